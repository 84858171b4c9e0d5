#pragma once
// A load that finishes on a later pass of the asset manager rather than inside the call that
// started it. The manager carries each one forward with advance() once per pass until it is
// done; work is cut into steps so that no single frame pays for a whole batch or bundle.
namespace QZ::Utils::Assets {

class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    virtual bool isDone() const = 0;
    // 0 when started, 1 when done.
    virtual float progress() const = 0;
    // One step of the work; nothing once done.
    virtual void advance() = 0;
};

}  // namespace QZ::Utils::Assets
