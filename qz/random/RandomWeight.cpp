/*
 * Keeps weighted candidates in named sessions and picks one by scaling a random number to the
 * session's total weight. A session is opened by start or by the first add, and end empties its
 * tracker into a pool from which start takes trackers again. Both untyped get overloads only
 * choose the random stream and leave the walk to _get.
 */
#include "qz/random/RandomWeight.h"

#include "engine/core/Log.h"
#include "qz/random/Random.h"

namespace QZ::Utils::Random {

double RandomWeight::WeightTracker::totalValue() const {
    double total = 0;
    for (const WeightPair& pair : _list) total += pair.weightValue;
    return total;
}

// Lookups here and in remove and contains use equals, while add decides on replacement with
// sameObject.
double RandomWeight::WeightTracker::getValueForObject(const AnyRef& pObject) const {
    for (const WeightPair& pair : _list)
        if (pair.objectValue.equals(pObject)) return pair.weightValue;
    return 0;
}

RandomWeight::RandomWeight() : _poolTracker(10, true, 10) {}

RandomWeight::WeightTracker* RandomWeight::_find(std::string_view pSessionId) const {
    auto it = _sessions.find(pSessionId);
    return it == _sessions.end() ? nullptr : it->second.get();
}

void RandomWeight::start(std::string_view pSessionId) {
    // Ending first matters because emplace leaves an existing key untouched, so the old list would
    // stay in place.
    end(pSessionId);
    auto reused = _poolTracker.Pop();
    // A new tracker is made when the pool gives nothing or an empty pointer.
    std::shared_ptr<WeightTracker> tracker = reused && *reused ? *reused : std::make_shared<WeightTracker>();
    _sessions.emplace(std::string(pSessionId), std::move(tracker));
}

void RandomWeight::end(std::string_view pSessionId) {
    auto it = _sessions.find(pSessionId);
    if (it == _sessions.end()) return;
    std::shared_ptr<WeightTracker> tracker = std::move(it->second);
    _sessions.erase(it);
    // Cleared before pooling, so a reused tracker starts empty and the old objects are not held
    // while it waits.
    tracker->_list.clear();
    _poolTracker.Push(tracker);
}

void RandomWeight::add(std::string_view pSessionId, const std::vector<WeightPair>& pParams) {
    add(pSessionId, false, pParams);
}

void RandomWeight::add(std::string_view pSessionId, bool pClearSession, const std::vector<WeightPair>& pParams) {
    // After this line the session exists, so the _find below cannot return null.
    if (pClearSession || _find(pSessionId) == nullptr) start(pSessionId);
    auto& list = _find(pSessionId)->_list;
    for (const WeightPair& pair : pParams) {
        bool replaced = false;
        for (WeightPair& existing : list) {
            // Adding one shared object with weight 2 and later with weight 5 leaves a single pair
            // of weight 5 at its first position.
            if (existing.objectValue.sameObject(pair.objectValue)) {
                existing = pair;
                replaced = true;
                break;
            }
        }
        if (!replaced) list.push_back(pair);
    }
}

void RandomWeight::remove(std::string_view pSessionId, const AnyRef& pObject) {
    WeightTracker* tracker = _find(pSessionId);
    if (tracker == nullptr) return;
    auto& list = tracker->_list;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->objectValue.equals(pObject)) {
            list.erase(it);
            // The erase invalidates the iterator, so the walk must stop here.
            return;
        }
    }
}

int RandomWeight::size(std::string_view pSessionId) const {
    const WeightTracker* tracker = _find(pSessionId);
    return tracker == nullptr ? 0 : static_cast<int>(tracker->_list.size());
}

bool RandomWeight::contains(std::string_view pSessionId, const AnyRef& pObject) const {
    const WeightTracker* tracker = _find(pSessionId);
    if (tracker == nullptr) return false;
    for (const WeightPair& pair : tracker->_list)
        if (pair.objectValue.equals(pObject)) return true;
    return false;
}

// The pointer refers to the live list: a later add changes what it shows, and end empties it.
const std::vector<WeightPair>* RandomWeight::list(std::string_view pSessionId) const {
    const WeightTracker* tracker = _find(pSessionId);
    return tracker == nullptr ? nullptr : &tracker->_list;
}

AnyRef RandomWeight::get(std::string_view pSessionId) {
    // The QZ:: prefix is needed because plain Random names the enclosing namespace here.
    return _get(pSessionId, QZ::Random::randomDouble(QZ::Random::_DEFAULT_SESSION));
}

// pSeed is the name of a random session, not a seed value.
AnyRef RandomWeight::get(std::string_view pSessionId, std::string_view pSeed) {
    return _get(pSessionId, QZ::Random::randomDouble(pSeed));
}

AnyRef RandomWeight::_get(std::string_view pSessionId, double pRandomValue) const {
    const WeightTracker* tracker = _find(pSessionId);
    if (tracker == nullptr) {
        engine::Log::info("[QZRandomWeight](get) No session named \"" + std::string(pSessionId) +
                          "\" exists! Returning null.");
        return nullptr;
    }
    // With weights 1 and 3 and a random value of 0.5, t starts at 2, is not below 1, drops to 1,
    // and is below 3: the second object is picked.
    double t = tracker->totalValue() * pRandomValue;
    for (const WeightPair& pair : tracker->_list) {
        // The strict comparison keeps a zero weight from being picked, since t does not go below
        // 0.
        if (t < pair.weightValue) return pair.objectValue;
        t -= pair.weightValue;
    }
    // An empty list, or one whose weights are all 0, ends here with t at 0.
    engine::Log::info("[QZRandomWeight](get) Get object failed! We've got an error somewhere!");
    return nullptr;
}

void RandomWeight::_logCastFailure(const AnyRef& pPicked, const std::type_info& pWanted) {
    engine::Log::error("[QZRandomWeight](get) Failed cast: the picked object is a " + pPicked.typeName() + ", not a " +
                       AnyRef::readableTypeName(pWanted));
}

}  // namespace QZ::Utils::Random
