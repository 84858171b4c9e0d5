#pragma once
// The torch of the phone's back camera in the browser: the open camera track's own light, where
// the track says it has one (getCapabilities().torch), switched with applyConstraints. Without
// an open back camera, or on a camera without a light (a laptop's, a desktop's), it is as a
// desktop's torch: unavailable, the state kept and each switch logged, so the app's flash control
// behaves as it does there.
#include <functional>

#include "services/device/Torch.h"

namespace services {

class BrowserTorch : public Torch {
public:
    // backCameraStream: the page's stream number of the open back camera, 0 when none is open.
    explicit BrowserTorch(std::function<int()> backCameraStream) : _stream(std::move(backCameraStream)) {}

    bool isAvailable() const override;
    bool isOn() const override { return _on; }
    void on() override;
    void off() override;

private:
    void light(bool on);

    std::function<int()> _stream;
    bool _on = false;
    bool _toldNone = false;
};

}  // namespace services
