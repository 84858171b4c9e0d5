#pragma once
// The window's microphone, told on screen when it fails: a recording that finds no microphone,
// or one that will not start, goes on silent, and the user is told so in the HUD's notice box
// (the log lines of the microphone stay as they are).
#include <functional>
#include <memory>

#include "services/media/Microphone.h"

namespace host {

class NoticedMicrophone : public services::Microphone {
public:
    NoticedMicrophone(std::shared_ptr<services::Microphone> inner, std::function<void()> onMissing)
        : _inner(std::move(inner)), _onMissing(std::move(onMissing)) {}

    std::vector<std::string> devices() override;
    bool start(const std::string& device, int sampleRate, int channelCount,
               services::SampleProcessor& processor) override;
    void stop() override { _inner->stop(); }
    bool isRunning() const override { return _inner->isRunning(); }

private:
    std::shared_ptr<services::Microphone> _inner;
    std::function<void()> _onMissing;
};

}  // namespace host
