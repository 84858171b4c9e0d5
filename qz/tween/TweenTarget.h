#pragma once
// What the tween engine animates: objects that publish named float properties. Each class keeps
// one table of (name, getter, setter); a step looks its names up once, when it is created, and
// afterwards only calls the bound accessors. Targets are told apart by identity (their address as
// a TweenTarget), never by value.
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace QZ::Tween {

class TweenTarget;

// A float getter bound to its object: the object and a plain function that knows its class.
// Two words, copied freely, never allocates.
class GetterDelegate {
public:
    using Function = float (*)(const TweenTarget&);
    GetterDelegate() = default;
    GetterDelegate(const TweenTarget& target, Function read) : _target(&target), _read(read) {}
    // An unbound getter reads 0.
    float operator()() const { return _read ? _read(*_target) : 0.0f; }
    explicit operator bool() const { return _read != nullptr; }

private:
    const TweenTarget* _target = nullptr;
    Function _read = nullptr;
};

// A float setter bound to its object.
class SetterDelegate {
public:
    using Function = void (*)(TweenTarget&, float);
    SetterDelegate() = default;
    SetterDelegate(TweenTarget& target, Function write) : _target(&target), _write(write) {}
    // An unbound setter writes nothing.
    void operator()(float value) const {
        if (_write) _write(*_target, value);
    }
    explicit operator bool() const { return _write != nullptr; }

private:
    TweenTarget* _target = nullptr;
    Function _write = nullptr;
};

// One published property: its exact (case-sensitive) name and its accessors.
struct FloatProperty {
    std::string name;
    GetterDelegate::Function get = nullptr;
    SetterDelegate::Function set = nullptr;
};

// The properties a class publishes, in publishing order; names are unique.
class PropertyTable {
public:
    PropertyTable() = default;
    explicit PropertyTable(std::vector<FloatProperty> entries) : _entries(std::move(entries)) {}

    // The property published under exactly this name, or nullptr.
    const FloatProperty* find(std::string_view name) const {
        for (const FloatProperty& entry : _entries)
            if (entry.name == name) return &entry;
        return nullptr;
    }
    const std::vector<FloatProperty>& entries() const { return _entries; }

private:
    std::vector<FloatProperty> _entries;
};

class TweenTarget {
public:
    TweenTarget() = default;
    TweenTarget(const TweenTarget&) = default;
    TweenTarget& operator=(const TweenTarget&) = default;
    virtual ~TweenTarget() = default;

    // The table of the object's class; the same table for the object's whole life.
    virtual const PropertyTable& tweenProperties() const = 0;
    // How the object appears in log lines: its class name unless the class says better.
    virtual std::string tweenTargetName() const;

    // The getter and setter of a published property bound to this object; unbound (reads 0,
    // writes nothing) when the name is not published.
    GetterDelegate getter(std::string_view name) const;
    SetterDelegate setter(std::string_view name);
};

// Builds a class's table from its accessor pairs, e.g.
//   PropertyTableBuilder<Clip>().add<&Clip::volume, &Clip::volume>("volume").build()
// where `float volume() const` and `void volume(float)` are the two overloads. Virtual accessors
// stay virtual, so a subclass that overrides one is animated through its override. A subclass
// that publishes more starts from its base's table.
template <class T> class PropertyTableBuilder {
    static_assert(std::is_base_of_v<TweenTarget, T>, "tween targets derive from TweenTarget");

public:
    PropertyTableBuilder() = default;
    explicit PropertyTableBuilder(const PropertyTable& base) : _entries(base.entries()) {}

    // Publishes (or, for a name the base already has, replaces) one property.
    template <float (T::*Get)() const, void (T::*Set)(float)> PropertyTableBuilder& add(std::string name) {
        FloatProperty entry{std::move(name),
                            [](const TweenTarget& target) { return (static_cast<const T&>(target).*Get)(); },
                            [](TweenTarget& target, float value) { (static_cast<T&>(target).*Set)(value); }};
        for (FloatProperty& existing : _entries) {
            if (existing.name == entry.name) {
                existing = std::move(entry);
                return *this;
            }
        }
        _entries.push_back(std::move(entry));
        return *this;
    }

    PropertyTable build() { return PropertyTable(std::move(_entries)); }

private:
    std::vector<FloatProperty> _entries;
};

}  // namespace QZ::Tween
