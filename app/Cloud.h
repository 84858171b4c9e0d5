#pragma once
// The in-memory blackboard: named values that parts of the app share without knowing each other.
// Five independent maps (float, int, bool, string, object), each keyed by a case-sensitive
// name: the same name may hold a float and a bool at once, and a key never set in a map reads as
// that map's default (0, 0, false, "", none). Nothing here is persistent; the photo library
// copies the keys it keeps to and from the preference store. Main thread only.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "qz/utils/AnyRef.h"

namespace QZ {

class Cloud {
public:
    Cloud() = delete;

    static float getFloat(std::string_view pId);
    static int getInt(std::string_view pId);
    static bool getBool(std::string_view pId);
    static std::string getString(std::string_view pId);
    static std::shared_ptr<void> getObject(std::string_view pId);
    // The stored object as a T: none when absent; the object when it is a T (or T is a public
    // base of it); otherwise a logged cast failure and none.
    template <class T> static std::shared_ptr<T> getObject(std::string_view pId) {
        const Utils::AnyRef stored = _object(pId);
        if (!stored) return nullptr;
        auto typed = stored.as<T>();
        if (!typed) _logCastFailure(pId, stored, typeid(T));
        return typed;
    }

    // Each returns the value now stored under the key.
    static float set(std::string_view pId, float pValue);
    static int set(std::string_view pId, int pValue);
    static bool set(std::string_view pId, bool pValue);
    static std::string set(std::string_view pId, std::string pValue);
    // A literal would otherwise become a bool; a null pointer stores the empty string.
    static std::string set(std::string_view pId, const char* pValue);
    static std::string set(std::string_view pId, std::string_view pValue);
    template <class T> static std::shared_ptr<T> set(std::string_view pId, std::shared_ptr<T> pValue) {
        _storeObject(pId, Utils::AnyRef(pValue));
        return pValue;
    }
    static std::nullptr_t set(std::string_view pId, std::nullptr_t);

    // Current value (default 0) plus the delta, stored and returned.
    static float modify(std::string_view pId, float pDelta);
    static int modify(std::string_view pId, int pDelta);
    // The negation of the current bool (default false), stored and returned.
    static bool toggle(std::string_view pId);

private:
    static Utils::AnyRef _object(std::string_view pId);
    static void _storeObject(std::string_view pId, Utils::AnyRef pObject);
    static void _logCastFailure(std::string_view pId, const Utils::AnyRef& pStored, const std::type_info& pWanted);
};

}  // namespace QZ
