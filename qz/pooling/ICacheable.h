#pragma once
// An object that can be parked in a pool and handed out again. The pool gives it a return
// function; ending its use (dispose) calls that function, which parks it.
#include <functional>
#include <memory>

namespace engine {
class Transform;
}

namespace QZ::Pooling {

class ICacheable : public std::enable_shared_from_this<ICacheable> {
public:
    using ReturnFunction = std::function<void(ICacheable&)>;

    virtual ~ICacheable() = default;
    // Ends the current use; expected to call the return function.
    virtual void dispose() = 0;
    // Destroys the object's scene presence for good.
    virtual void destroy() = 0;
    // The placement node of the object's scene object, re-parented when parked.
    virtual engine::Transform* rootTransform() const = 0;
    virtual void setReturnFunction(ReturnFunction pReturnFunction) = 0;
};

}  // namespace QZ::Pooling
