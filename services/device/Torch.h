#pragma once
// The camera's torch (flash light). Its state is readable so that a host without one can show it.
namespace services {

class Torch {
public:
    virtual ~Torch() = default;
    // False when the device has no torch; on() and off() still keep the state.
    virtual bool isAvailable() const = 0;
    virtual bool isOn() const = 0;
    virtual void on() = 0;
    virtual void off() = 0;
    void toggle() { isOn() ? off() : on(); }
};

// A device without a torch; the state is kept all the same.
class NoTorch : public Torch {
public:
    bool isAvailable() const override { return false; }
    bool isOn() const override { return _on; }
    void on() override { _on = true; }
    void off() override { _on = false; }

private:
    bool _on = false;
};

}  // namespace services
