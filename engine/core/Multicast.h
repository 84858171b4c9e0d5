#pragma once
// A multicast callback: an ordered list of handlers that one raise calls in turn, on the raising
// thread, before it returns.
//
// A handler is normally a (target object, member function) pair and compares equal on both, so
// `unsubscribe(this, &World::_onChangeMode)` removes exactly what `subscribe` added, even though
// the caller builds a fresh pair. Static member functions / free functions compare on the
// function; lambdas are subscribed under an owner key and removed by that key.
//
// Lists are immutable. Subscribing or unsubscribing builds a new list and swaps it into the slot
// with a compare-exchange loop; a raise reads the slot once and walks the list it read, so
// handlers that subscribe or unsubscribe during a raise take effect from the next raise on.
//
// Subscribe and unsubscribe are safe from any thread and take no lock. std::atomic<shared_ptr>
// is not used for the slot: libstdc++ guards it with a spin bit, which is a lock by another
// name. The slot is a plain atomic pointer instead, and a list that was swapped out is retired,
// not freed at once, because another thread may still be reading it (a raise walking it, or a
// subscriber copying it). Every access to the slot is counted in `_readers`; retired lists are
// freed by whichever operation ends while that count is zero. The count is zero whenever nobody
// is inside the slot, so a list retired while others were reading waits at most until the next
// quiet moment (in the app: the end of the next raise), and the destructor frees whatever is
// left. Because a list cannot be freed while anyone who loaded it is still counted, its address
// cannot come back while a compare-exchange still expects it, so the loop has no ABA hazard.
#include <atomic>
#include <cstddef>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

template <class... Args> class Multicast {
    static_assert((!std::is_rvalue_reference_v<Args> && ...),
                  "a raise hands the same arguments to every handler; rvalue references cannot be shared");

public:
    constexpr Multicast() noexcept = default;
    Multicast(const Multicast&) = delete;
    Multicast& operator=(const Multicast&) = delete;
    // Only once no other thread can touch it any more (the app's static events are never destroyed).
    ~Multicast() {
        _destroyList(_slot.load());
        _destroyChain(_retired.load());
    }

    // (target, member function) handlers. The target is remembered as the class that declares
    // the member function, so subscribing through a derived pointer and unsubscribing through the
    // same derived pointer always compare equal.
    template <class T, class M>
    requires std::is_base_of_v<M, T>
    void subscribe(T* pTarget, void (M::*pHandler)(Args...)) {
        _add(_memberDelegate<M, false>(static_cast<M*>(pTarget), pHandler));
    }
    template <class T, class M>
    requires std::is_base_of_v<M, T>
    void subscribe(const T* pTarget, void (M::*pHandler)(Args...) const) {
        _add(_memberDelegate<M, true>(static_cast<const M*>(pTarget), pHandler));
    }
    template <class T, class M>
    requires std::is_base_of_v<M, T>
    void unsubscribe(T* pTarget, void (M::*pHandler)(Args...)) {
        _remove(_memberDelegate<M, false>(static_cast<M*>(pTarget), pHandler));
    }
    template <class T, class M>
    requires std::is_base_of_v<M, T>
    void unsubscribe(const T* pTarget, void (M::*pHandler)(Args...) const) {
        _remove(_memberDelegate<M, true>(static_cast<const M*>(pTarget), pHandler));
    }

    // Free functions and static member functions compare on the function.
    void subscribe(void (*pHandler)(Args...)) { _add(_functionDelegate(pHandler)); }
    void unsubscribe(void (*pHandler)(Args...)) { _remove(_functionDelegate(pHandler)); }

    // A callable under an owner key (any address the owner controls). unsubscribe(owner) removes
    // the owner's most recent callable; member and function handlers are never matched by it.
    void subscribe(const void* pOwner, std::function<void(Args...)> pHandler) {
        if (!pHandler) {
            Log::info("[Multicast](subscribe) empty callable ignored");
            return;
        }
        Delegate d;
        d.target = const_cast<void*>(pOwner);
        d.thunk = &_callableThunk;
        d.callable = std::make_shared<const std::function<void(Args...)>>(std::move(pHandler));
        _add(std::move(d));
    }
    void unsubscribe(const void* pOwner) {
        Delegate d;
        d.target = const_cast<void*>(pOwner);
        d.thunk = &_callableThunk;
        _remove(d);
    }

    // Calls every handler of the list in the slot, in subscription order. A handler that throws
    // is logged and the raise goes on with the next one.
    void raise(Args... args) const {
        ReadScope scope(*this);
        const List* list = _slot.load();
        if (list == nullptr) return;
        for (const Delegate& d : list->items) {
            try {
                d.thunk(d, args...);
            } catch (const std::exception& e) {
                Log::error(std::string("[Multicast](raise) handler failed: ") + e.what());
            } catch (...) {
                Log::error("[Multicast](raise) handler failed");
            }
        }
    }

    // How many handlers the next raise would call (a pair subscribed twice counts twice).
    size_t count() const {
        ReadScope scope(*this);
        const List* list = _slot.load();
        return list == nullptr ? 0 : list->items.size();
    }
    bool empty() const { return count() == 0; }

    template <class T, class M>
    requires std::is_base_of_v<M, T>
    bool contains(T* pTarget, void (M::*pHandler)(Args...)) const {
        return _contains(_memberDelegate<M, false>(static_cast<M*>(pTarget), pHandler));
    }
    bool contains(void (*pHandler)(Args...)) const { return _contains(_functionDelegate(pHandler)); }

private:
    struct Delegate;
    using Thunk = void (*)(const Delegate&, Args...);
    // Big enough for a pointer to member function of any class under the Itanium ABI
    // (function pointer or vtable offset, plus this-adjustment) and for a function pointer.
    static constexpr size_t kMethodBytes = 2 * sizeof(void*);

    struct Delegate {
        void* target = nullptr;
        alignas(void*) unsigned char method[kMethodBytes] = {};
        Thunk thunk = nullptr;
        std::shared_ptr<const std::function<void(Args...)>> callable;

        // The thunk stands for the class and the kind of handler, so equal bytes of unrelated
        // member pointers (two classes' first virtual function, say) never compare equal.
        bool sameHandler(const Delegate& o) const {
            return target == o.target && thunk == o.thunk && std::memcmp(method, o.method, kMethodBytes) == 0;
        }
    };

    struct List {
        std::vector<Delegate> items;
        List* nextRetired = nullptr;
    };

    // Counts one access to the slot; on leaving, frees retired lists if nobody is inside.
    class ReadScope {
    public:
        explicit ReadScope(const Multicast& m) : _m(m) { _m._readers.fetch_add(1); }
        ~ReadScope() {
            _m._readers.fetch_sub(1);
            _m._reclaim();
        }
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

    private:
        const Multicast& _m;
    };

    template <class M, bool IsConst, class Fn, class Target>
    static Delegate _memberDelegateImpl(Target* pTarget, Fn pHandler) {
        static_assert(sizeof(Fn) <= kMethodBytes, "pointer to member function larger than expected");
        Delegate d;
        d.target = const_cast<void*>(static_cast<const void*>(pTarget));
        std::memcpy(d.method, &pHandler, sizeof(Fn));
        d.thunk = &_memberThunk<M, IsConst>;
        return d;
    }
    template <class M, bool IsConst> static Delegate _memberDelegate(M* pTarget, void (M::*pHandler)(Args...)) {
        return _memberDelegateImpl<M, IsConst>(pTarget, pHandler);
    }
    template <class M, bool IsConst>
    static Delegate _memberDelegate(const M* pTarget, void (M::*pHandler)(Args...) const) {
        return _memberDelegateImpl<M, IsConst>(pTarget, pHandler);
    }

    template <class M, bool IsConst> static void _memberThunk(const Delegate& d, Args... args) {
        if constexpr (IsConst) {
            void (M::*fn)(Args...) const;
            std::memcpy(&fn, d.method, sizeof(fn));
            (static_cast<const M*>(d.target)->*fn)(args...);
        } else {
            void (M::*fn)(Args...);
            std::memcpy(&fn, d.method, sizeof(fn));
            (static_cast<M*>(d.target)->*fn)(args...);
        }
    }

    static Delegate _functionDelegate(void (*pHandler)(Args...)) {
        Delegate d;
        std::memcpy(d.method, &pHandler, sizeof(pHandler));
        d.thunk = &_functionThunk;
        return d;
    }
    static void _functionThunk(const Delegate& d, Args... args) {
        void (*fn)(Args...);
        std::memcpy(&fn, d.method, sizeof(fn));
        fn(args...);
    }
    static void _callableThunk(const Delegate& d, Args... args) { (*d.callable)(args...); }

    void _add(Delegate pDelegate) {
        try {
            ReadScope scope(*this);
            List* seen = _slot.load();
            for (;;) {
                auto* next = new List;
                if (seen != nullptr) {
                    next->items.reserve(seen->items.size() + 1);
                    next->items = seen->items;
                }
                next->items.push_back(pDelegate);
                if (_slot.compare_exchange_strong(seen, next)) {
                    _retire(seen);
                    return;
                }
                delete next;  // never published; `seen` now holds the list another thread swapped in
            }
        } catch (const std::bad_alloc&) {
            Log::error("[Multicast](subscribe) out of memory; handler not added");
        }
    }

    void _remove(const Delegate& pDelegate) {
        try {
            ReadScope scope(*this);
            List* seen = _slot.load();
            for (;;) {
                if (seen == nullptr) return;
                const auto& items = seen->items;
                size_t at = items.size();
                while (at > 0 && !items[at - 1].sameHandler(pDelegate)) --at;
                if (at == 0) return;  // not subscribed: the list stays as it is
                List* next = nullptr;
                if (items.size() > 1) {
                    next = new List;
                    next->items.reserve(items.size() - 1);
                    next->items.insert(next->items.end(), items.begin(), items.begin() + (at - 1));
                    next->items.insert(next->items.end(), items.begin() + at, items.end());
                }
                if (_slot.compare_exchange_strong(seen, next)) {
                    _retire(seen);
                    return;
                }
                delete next;
            }
        } catch (const std::bad_alloc&) {
            Log::error("[Multicast](unsubscribe) out of memory; handler not removed");
        }
    }

    bool _contains(const Delegate& pDelegate) const {
        ReadScope scope(*this);
        const List* list = _slot.load();
        if (list == nullptr) return false;
        for (const Delegate& d : list->items)
            if (d.sameHandler(pDelegate)) return true;
        return false;
    }

    // Called while still counted as a reader, so the list cannot be freed before the caller's
    // ReadScope ends.
    void _retire(List* pList) const {
        if (pList == nullptr) return;
        List* head = _retired.load();
        do {
            pList->nextRetired = head;
        } while (!_retired.compare_exchange_weak(head, pList));
    }

    void _reclaim() const {
        while (_retired.load() != nullptr && _readers.load() == 0) {
            List* batch = _retired.exchange(nullptr);
            if (batch == nullptr) return;
            // Every list in the batch left the slot before the exchange. A reader that could
            // still hold one entered before it left, so a zero count read after the exchange
            // means all of them are gone.
            if (_readers.load() == 0) {
                _destroyChain(batch);
                continue;
            }
            // Someone is inside: hand the batch back for whoever leaves last.
            List* tail = batch;
            while (tail->nextRetired != nullptr) tail = tail->nextRetired;
            List* head = _retired.load();
            do {
                tail->nextRetired = head;
            } while (!_retired.compare_exchange_weak(head, batch));
        }
    }

    static void _destroyList(List* pList) { delete pList; }
    static void _destroyChain(List* pList) {
        while (pList != nullptr) {
            List* next = pList->nextRetired;
            delete pList;
            pList = next;
        }
    }

    static_assert(std::atomic<List*>::is_always_lock_free);
    static_assert(std::atomic<int>::is_always_lock_free);

    std::atomic<List*> _slot{nullptr};
    mutable std::atomic<int> _readers{0};
    mutable std::atomic<List*> _retired{nullptr};
};

}  // namespace engine
