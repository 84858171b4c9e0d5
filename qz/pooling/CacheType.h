#pragma once
// A pooled type as a value: its identity, its readable name and how to make one by default
// construction.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>

#include "qz/pooling/ICacheable.h"
#include "qz/utils/AnyRef.h"

namespace QZ::Pooling {

struct CacheType {
    std::type_index type = typeid(void);
    std::string name;
    std::function<std::shared_ptr<ICacheable>()> create;

    template <class T> static CacheType of() {
        static_assert(std::is_base_of_v<ICacheable, T>, "pooled objects implement ICacheable");
        static_assert(std::is_default_constructible_v<T>, "pools make their objects by default construction");
        return CacheType{typeid(T), Utils::AnyRef::readableTypeName(typeid(T)),
                         [] { return std::static_pointer_cast<ICacheable>(std::make_shared<T>()); }};
    }
};

}  // namespace QZ::Pooling
