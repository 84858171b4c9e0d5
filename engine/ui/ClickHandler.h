#pragma once
// Something above a button that turns its operation name into an action (the screens do).
#include <string>

namespace engine {

class Button;

class ClickHandler {
public:
    virtual ~ClickHandler() = default;
    // True when the operation was known and run.
    virtual bool handleClick(const std::string& operation, Button& button) = 0;
};

}  // namespace engine
