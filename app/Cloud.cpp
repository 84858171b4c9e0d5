/*
 * Holds the app's shared named values for the whole process, with typed getters and setters that
 * all run through two templates. A read goes through valueOr, which copies the value out and adds
 * no entry for an unknown key. A write goes through store, which creates or overwrites the entry
 * and returns a copy of what it now holds. Objects take the same path wrapped in Utils::AnyRef,
 * and the templates in the header convert them back to the wanted type.
 */
#include "app/Cloud.h"

#include <map>

#include "engine/core/Log.h"

namespace QZ {

namespace {

// The transparent std::less<> lets find take a string_view as it is; the default comparator would
// need a std::string built for each look-up.
template <class V> using Map = std::map<std::string, V, std::less<>>;

struct Maps {
    Map<float> floats;
    Map<int> ints;
    Map<bool> bools;
    Map<std::string> strings;
    Map<Utils::AnyRef> objects;
};

// Created on first use.
Maps& maps() {
    static Maps instance;
    return instance;
}

template <class V> V valueOr(const Map<V>& pMap, std::string_view pId, V pDefault) {
    auto it = pMap.find(pId);
    return it == pMap.end() ? pDefault : it->second;
}

// Looks up first, so the key is copied into a std::string only when it is new.
template <class V> V store(Map<V>& pMap, std::string_view pId, V pValue) {
    auto it = pMap.find(pId);
    if (it == pMap.end()) it = pMap.emplace(std::string(pId), std::move(pValue)).first;
    else it->second = std::move(pValue);
    return it->second;
}

}  // namespace

float Cloud::getFloat(std::string_view pId) { return valueOr(maps().floats, pId, 0.0f); }
int Cloud::getInt(std::string_view pId) { return valueOr(maps().ints, pId, 0); }
bool Cloud::getBool(std::string_view pId) { return valueOr(maps().bools, pId, false); }
std::string Cloud::getString(std::string_view pId) { return valueOr(maps().strings, pId, std::string()); }
std::shared_ptr<void> Cloud::getObject(std::string_view pId) { return _object(pId).pointer(); }

float Cloud::set(std::string_view pId, float pValue) { return store(maps().floats, pId, pValue); }
int Cloud::set(std::string_view pId, int pValue) { return store(maps().ints, pId, pValue); }
bool Cloud::set(std::string_view pId, bool pValue) { return store(maps().bools, pId, pValue); }
std::string Cloud::set(std::string_view pId, std::string pValue) {
    return store(maps().strings, pId, std::move(pValue));
}
std::string Cloud::set(std::string_view pId, const char* pValue) {
    return store(maps().strings, pId, std::string(pValue == nullptr ? "" : pValue));
}
std::string Cloud::set(std::string_view pId, std::string_view pValue) {
    return store(maps().strings, pId, std::string(pValue));
}
// Overwrites the entry with an empty AnyRef instead of erasing it, so the key stays in the map.
std::nullptr_t Cloud::set(std::string_view pId, std::nullptr_t) {
    _storeObject(pId, Utils::AnyRef());
    return nullptr;
}

float Cloud::modify(std::string_view pId, float pDelta) { return set(pId, getFloat(pId) + pDelta); }
// An unset key counts as 0: a delta of 5 applied twice stores 5, then 10.
int Cloud::modify(std::string_view pId, int pDelta) { return set(pId, getInt(pId) + pDelta); }
bool Cloud::toggle(std::string_view pId) { return set(pId, !getBool(pId)); }

Utils::AnyRef Cloud::_object(std::string_view pId) { return valueOr(maps().objects, pId, Utils::AnyRef()); }

void Cloud::_storeObject(std::string_view pId, Utils::AnyRef pObject) {
    store(maps().objects, pId, std::move(pObject));
}

void Cloud::_logCastFailure(std::string_view pId, const Utils::AnyRef& pStored, const std::type_info& pWanted) {
    engine::Log::error("[Cloud](getObject) Failed cast: the object under \"" + std::string(pId) + "\" is a " +
                       pStored.typeName() + ", not a " + Utils::AnyRef::readableTypeName(pWanted));
}

}  // namespace QZ
