#pragma once
// A torch that remembers every switch with the frame and the scaled time it happened at, so
// tests can check how long it was lit.
#include <vector>

#include "services/device/Torch.h"

namespace services {

class FakeTorch : public Torch {
public:
    struct Switch {
        bool on;
        long frame;
        double time;  // scaled seconds
    };
    bool available = true;
    std::vector<Switch> switches;  // calls that changed nothing are recorded too
    int onCalls() const;
    int offCalls() const;

    bool isAvailable() const override { return available; }
    bool isOn() const override { return _on; }
    void on() override { record(true); }
    void off() override { record(false); }

private:
    void record(bool on);
    bool _on = false;
};

}  // namespace services
