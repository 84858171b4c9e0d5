#pragma once
// Stack and queue operations on an ordinary list. Taking an element from a place that does not
// exist returns none and leaves the list as it was.
#include <algorithm>
#include <optional>
#include <vector>

#include "qz/utils/Nullness.h"

namespace QZ::Utils {

class ListExtension {
public:
    ListExtension() = delete;

    template <class T> static T Push(std::vector<T>& pList, const T& pObject) {
        pList.push_back(pObject);
        return pObject;
    }

    // Removes and returns the element at pIndex; later elements move down.
    template <class T> static std::optional<T> Splice(std::vector<T>& pList, long pIndex) {
        if (pIndex < 0 || static_cast<size_t>(pIndex) >= pList.size()) return std::nullopt;
        auto at = pList.begin() + pIndex;
        std::optional<T> taken(std::move(*at));
        pList.erase(at);
        return taken;
    }

    template <class T> static std::optional<T> Pop(std::vector<T>& pList) {
        return Splice(pList, static_cast<long>(pList.size()) - 1);
    }

    template <class T> static std::optional<T> Shift(std::vector<T>& pList) { return Splice(pList, 0); }

    template <class T> static std::optional<T> Last(const std::vector<T>& pList) {
        if (pList.empty()) return std::nullopt;
        return pList.back();
    }

    // Appends unless an equal element is already in the list; with pIgnoreNull a null element is
    // never added. Returns the object either way.
    template <class T> static T PushWithoutDuplicate(std::vector<T>& pList, const T& pObject, bool pIgnoreNull) {
        if (pIgnoreNull && isNullElement(pObject)) return pObject;
        if (std::find(pList.begin(), pList.end(), pObject) == pList.end()) pList.push_back(pObject);
        return pObject;
    }
    template <class T> static T PushWithoutDuplicate(std::vector<T>& pList, const T& pObject) {
        return PushWithoutDuplicate(pList, pObject, false);
    }
};

}  // namespace QZ::Utils
