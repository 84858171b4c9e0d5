#pragma once
// A desktop has no torch: the state is kept (the window host draws a small torch indicator from
// it) and each switch is logged.
#include "services/device/Torch.h"

namespace services {

class DesktopTorch : public Torch {
public:
    bool isAvailable() const override { return false; }
    bool isOn() const override { return _on; }
    void on() override;
    void off() override;

private:
    bool _on = false;
};

}  // namespace services
