#pragma once
// A shared reference to an object of any type, for the places that keep "any object": the
// blackboard's object map and the weighted picks. It knows the object's type, so reading it back
// as another type is a checked failure (none), never a reinterpretation. Two notions of sameness:
// sameObject (the very same object) and equals (equal values: == of the type where it has one,
// otherwise the same object).
#include <concepts>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace QZ::Utils {

class AnyRef {
public:
    AnyRef() = default;
    AnyRef(std::nullptr_t) {}
    template <class T>
    AnyRef(std::shared_ptr<T> pObject)
        : _pointer(std::const_pointer_cast<std::remove_cv_t<T>>(std::move(pObject))),
          _type(&typeid(std::remove_cv_t<T>)),
          _thrower(&_throwAs<std::remove_cv_t<T>>),
          _equal(&_equalAs<std::remove_cv_t<T>>) {
        if (!_pointer) *this = AnyRef();
    }
    // A fresh object holding a copy of the value.
    template <class T> static AnyRef box(T pValue) {
        return AnyRef(std::make_shared<std::decay_t<T>>(std::move(pValue)));
    }

    explicit operator bool() const { return static_cast<bool>(_pointer); }
    const std::shared_ptr<void>& pointer() const { return _pointer; }
    const std::type_info& type() const { return _type == nullptr ? typeid(void) : *_type; }
    std::string typeName() const { return readableTypeName(type()); }

    bool sameObject(const AnyRef& pOther) const { return _pointer.get() == pOther._pointer.get(); }
    bool equals(const AnyRef& pOther) const {
        if (!_pointer || !pOther._pointer) return !_pointer && !pOther._pointer;
        if (sameObject(pOther)) return true;
        return *_type == *pOther._type && _equal(_pointer.get(), pOther._pointer.get());
    }
    bool operator==(const AnyRef& pOther) const { return equals(pOther); }

    // The object as a T when it is one (its own type or an unambiguous public base of it);
    // none when empty or of another type.
    template <class T> std::shared_ptr<T> as() const {
        if (!_pointer) return nullptr;
        if (*_type == typeid(std::remove_cv_t<T>)) return std::static_pointer_cast<T>(_pointer);
        // Throwing the pointer as its own type and catching it as T* lets the language decide
        // whether the object is a T, which nothing else can answer for an arbitrary stored type.
        try {
            _thrower(_pointer.get());
        } catch (T* asWanted) {
            return std::shared_ptr<T>(_pointer, asWanted);
        } catch (...) {}
        return nullptr;
    }

    static std::string readableTypeName(const std::type_info& pType);

private:
    template <class T> static void _throwAs(void* p) { throw static_cast<T*>(p); }
    template <class T> static bool _equalAs(const void* a, const void* b) {
        if constexpr (std::equality_comparable<T>) return *static_cast<const T*>(a) == *static_cast<const T*>(b);
        else return a == b;
    }

    std::shared_ptr<void> _pointer;
    const std::type_info* _type = nullptr;
    void (*_thrower)(void*) = nullptr;
    bool (*_equal)(const void*, const void*) = nullptr;
};

}  // namespace QZ::Utils
