/*
 * Gives a target its default log name and binds published accessors to it by name through its
 * property table.
 */
#include "qz/tween/TweenTarget.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace QZ::Tween {

std::string TweenTarget::tweenTargetName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so std::free must release it; if demangling
    // fails, the mangled name is returned instead.
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(mangled);
}

GetterDelegate TweenTarget::getter(std::string_view name) const {
    const FloatProperty* property = tweenProperties().find(name);
    return property ? GetterDelegate(*this, property->get) : GetterDelegate();
}

SetterDelegate TweenTarget::setter(std::string_view name) {
    const FloatProperty* property = tweenProperties().find(name);
    return property ? SetterDelegate(*this, property->set) : SetterDelegate();
}

}  // namespace QZ::Tween
