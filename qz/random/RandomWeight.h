#pragma once
// Named lists of weighted objects, and picks from them with probability proportional to the
// weight. The session names are free strings, independent of the random sessions that supply
// the numbers. Main thread only.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "qz/random/WeightPair.h"
#include "qz/utils/AnyRef.h"
#include "qz/utils/ManagedArray.h"

namespace QZ::Utils::Random {

class RandomWeight {
public:
    class WeightTracker {
    public:
        const std::vector<WeightPair>& list() const { return _list; }
        double totalValue() const;
        // The weight of the first pair whose object equals pObject, or 0.
        double getValueForObject(const AnyRef& pObject) const;

    private:
        friend class RandomWeight;
        std::vector<WeightPair> _list;
    };

    RandomWeight();

    // Opens the session empty (ending it first if it exists).
    void start(std::string_view pSessionId);
    // Removes the session; its tracker is kept for reuse.
    void end(std::string_view pSessionId);
    // Adds each pair in order, opening the session when it does not exist (or when
    // pClearSession): a pair for the very same object as an existing pair replaces it in place;
    // any other pair is appended.
    void add(std::string_view pSessionId, const std::vector<WeightPair>& pParams);
    void add(std::string_view pSessionId, bool pClearSession, const std::vector<WeightPair>& pParams);
    // Removes the first pair whose object equals pObject.
    void remove(std::string_view pSessionId, const AnyRef& pObject);
    int size(std::string_view pSessionId) const;
    bool contains(std::string_view pSessionId, const AnyRef& pObject) const;
    // The session's pairs, or null for an unknown session.
    const std::vector<WeightPair>* list(std::string_view pSessionId) const;
    // The session's tracker, or null for an unknown session.
    const WeightTracker* tracker(std::string_view pSessionId) const { return _find(pSessionId); }

    // A pick with a number from the default random session, or from the random session pSeed.
    AnyRef get(std::string_view pSessionId);
    AnyRef get(std::string_view pSessionId, std::string_view pSeed);
    // The same picks as a T; an object of another type is a logged failure and none.
    template <class T> std::shared_ptr<T> get(std::string_view pSessionId) { return _typed<T>(get(pSessionId)); }
    template <class T> std::shared_ptr<T> get(std::string_view pSessionId, std::string_view pSeed) {
        return _typed<T>(get(pSessionId, pSeed));
    }

    // The pick for a number pRandomValue in [0, 1): walks the list subtracting weights until the
    // rest falls below a pair's weight.
    AnyRef _get(std::string_view pSessionId, double pRandomValue) const;

private:
    template <class T> static std::shared_ptr<T> _typed(const AnyRef& pPicked) {
        if (!pPicked) return nullptr;
        auto typed = pPicked.as<T>();
        if (!typed) _logCastFailure(pPicked, typeid(T));
        return typed;
    }
    static void _logCastFailure(const AnyRef& pPicked, const std::type_info& pWanted);
    WeightTracker* _find(std::string_view pSessionId) const;

    std::map<std::string, std::shared_ptr<WeightTracker>, std::less<>> _sessions;
    ManagedArray<std::shared_ptr<WeightTracker>> _poolTracker;
};

}  // namespace QZ::Utils::Random
