#pragma once
// The phone's microphone through the page: getUserMedia({audio: true}) when a recording starts,
// every track stopped when it stops (so the browser's "microphone in use" sign goes with it). Its
// sound reaches the video as a track of the page's own recorder (BrowserMp4Recorder takes it from
// the page, cloned, when it starts), not as sample buffers: the processor is never called.
//
// The browser answers later. A microphone it cannot give (none there: NotFoundError; refused:
// NotAllowedError; held by another program: NotReadableError) leaves the recording silent and
// calls onMissing on the main thread, as a desktop microphone that will not start does.
#include <functional>

#include "services/media/Microphone.h"

namespace services {

class BrowserMicrophone : public Microphone {
public:
    static constexpr const char* DEVICE = "browser";

    explicit BrowserMicrophone(std::function<void()> onMissing = {});
    ~BrowserMicrophone() override;

    // The browser's own choice of microphone, where the page may ask for one at all (a secure
    // origin with getUserMedia); none otherwise.
    std::vector<std::string> devices() override;
    // Asks the browser; true once asked (its answer comes later), false where it cannot be asked.
    bool start(const std::string& device, int sampleRate, int channelCount, SampleProcessor& processor) override;
    void stop() override;
    bool isRunning() const override { return _ticket != 0; }

    // The page's answer to the request with this ticket: granted, or why not (the page's code).
    static void answered(int ticket, bool granted, int error);

private:
    std::function<void()> _onMissing;
    int _ticket = 0;  // the request of the capture running now; 0 when none
};

}  // namespace services
