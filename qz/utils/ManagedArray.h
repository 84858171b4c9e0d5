#pragma once
// A growable array used as a stack: elements sit in slots 0 .. Length - 1 of a backing array that
// grows by a fixed step when full, or refuses the push when growing is not allowed.
#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "qz/utils/Nullness.h"

namespace QZ::Utils {

template <class T> class ManagedArray {
    static_assert(!std::is_same_v<T, bool>, "std::vector<bool> has no element references");

public:
    ManagedArray() : ManagedArray(100, true, 100) {}
    ManagedArray(int pSize, bool pAllowResize, int pResizeStep)
        : _array(static_cast<size_t>(std::max(pSize, 0))),
          _initialSize(std::max(pSize, 0)),
          // A step below one would leave a full array full and the push would write past it.
          _resizeStep(std::max(pResizeStep, 1)),
          _allowResize(pAllowResize) {}

    int Length() const { return _currentMaxIndex + 1; }
    int Count() const { return Length(); }
    // Slots in the backing array.
    int capacity() const { return static_cast<int>(_array.size()); }
    bool allowResize() const { return _allowResize; }
    int resizeStep() const { return _resizeStep; }

    // Stores p on top and returns it; when the array is full and may not grow, logs and returns
    // p without storing it.
    T Push(const T& p) {
        const int next = _currentMaxIndex + 1;
        if (next >= capacity()) {
            if (!_allowResize) {
                engine::Log::info(
                    "[ManagedArray](Push) Push failed, array already at max size and resizing is disabled.");
                return p;
            }
            _array.resize(_array.size() + static_cast<size_t>(_resizeStep));
        }
        _array[static_cast<size_t>(next)] = p;
        _currentMaxIndex = next;
        return p;
    }

    // Pushes p unless an equal element is already stored.
    T PushWithoutDuplicate(const T& p) {
        if (indexOf(p) < 0) Push(p);
        return p;
    }

    // Removes and returns the element at pIndex; later elements move down one slot.
    std::optional<T> Splice(int pIndex) {
        if (pIndex < 0 || pIndex > _currentMaxIndex) return std::nullopt;
        auto at = static_cast<size_t>(pIndex);
        std::optional<T> taken(std::move(_array[at]));
        for (size_t i = at; i < static_cast<size_t>(_currentMaxIndex); ++i) _array[i] = std::move(_array[i + 1]);
        _array[static_cast<size_t>(_currentMaxIndex)] = T{};
        --_currentMaxIndex;
        return taken;
    }
    std::optional<T> Pop() { return Splice(_currentMaxIndex); }
    std::optional<T> Shift() { return Splice(0); }
    std::optional<T> Last() const {
        if (_currentMaxIndex < 0) return std::nullopt;
        return _array[static_cast<size_t>(_currentMaxIndex)];
    }

    // The element at pIndex; outside 0 .. Length - 1 a logged default value.
    const T& operator[](int pIndex) const {
        if (pIndex < 0 || pIndex > _currentMaxIndex) {
            engine::Log::info("[ManagedArray](get) Index " + std::to_string(pIndex) + " is outside 0.." +
                              std::to_string(_currentMaxIndex));
            static const T none{};
            return none;
        }
        return _array[static_cast<size_t>(pIndex)];
    }

    int indexOf(const T& p) const {
        for (int i = 0; i <= _currentMaxIndex; ++i)
            if (_array[static_cast<size_t>(i)] == p) return i;
        return -1;
    }
    bool contains(const T& p) const { return indexOf(p) >= 0; }

    // Orders the stored elements by a less-than predicate.
    template <class Less> void Sort(Less pSorter) { std::sort(_array.begin(), _array.begin() + Length(), pSorter); }

    // Empties the array, releasing the stored elements. Aggressive also gives back the slots grown
    // since construction.
    void Clear(bool pAggressive = false) {
        for (int i = 0; i <= _currentMaxIndex; ++i) _array[static_cast<size_t>(i)] = T{};
        _currentMaxIndex = -1;
        if (pAggressive) {
            _array.assign(static_cast<size_t>(_initialSize), T{});
            _array.shrink_to_fit();
        }
    }

    // The stored elements, bottom to top.
    auto begin() const { return _array.begin(); }
    auto end() const { return _array.begin() + Length(); }
    auto begin() { return _array.begin(); }
    auto end() { return _array.begin() + Length(); }

private:
    std::vector<T> _array;
    int _initialSize;
    int _currentMaxIndex = -1;
    int _resizeStep;
    bool _allowResize;
};

// Pushes pObject onto pArray unless it is already there; with pIgnoreNull a null element is
// never added.
template <class T> T PushWithoutDuplicate(ManagedArray<T>& pArray, const T& pObject, bool pIgnoreNull) {
    if (pIgnoreNull && isNullElement(pObject)) return pObject;
    return pArray.PushWithoutDuplicate(pObject);
}

}  // namespace QZ::Utils
