#pragma once
// Recording in a browser page: each committed frame is drawn on a canvas of the page's own, whose
// stream the browser's MediaRecorder encodes (MP4 with H.264 where the browser records it, else
// WebM), with the sound of the microphone the page was given (BrowserMicrophone) as its audio
// track; finishing writes the recorded bytes to a temporary file named for its container (".mp4"
// or ".webm") and hands its path over as the desktop recorder does. The browser's encoder keeps
// its own clock: the video's timing is the wall clock's between frames, not the timestamps given.
#include <memory>

#include "services/media/Mp4Recorder.h"

namespace engine {
class Texture;
}

namespace services {

class BrowserMp4Recorder : public Mp4Recorder {
public:
    explicit BrowserMp4Recorder(const RecorderSettings& settings);
    ~BrowserMp4Recorder() override;

    std::shared_ptr<engine::RenderTarget> acquireFrame() override;
    void commitFrame(engine::RenderTarget& frame, long long timestamp) override;
    void commitFrame(const engine::Texture& frame, long long timestamp) override;
    // The sound is the microphone's track, which the page's recorder takes itself; samples given
    // here are not recorded.
    void commitSamples(std::span<const float>, long long) override {}
    void finishWriting() override;
    long droppedFrames() const override { return 0; }
    bool finishing() const override;

    // The page's recorder said its file is written (ok; WebM or MP4) or could not be (called
    // from the page).
    static void written(int id, bool ok, bool webm);

private:
    void _send(const engine::Texture& frame);
    RecorderSettings _settings;
    int _id = 0;  // the page's recorder; 0 when the browser records nothing
    std::shared_ptr<engine::RenderTarget> _frame;
    std::unique_ptr<engine::Texture> _readBack;
    bool _accepting = true, _finishing = false;
    std::string _path;
};

class BrowserRecorderFactory : public RecorderFactory {
public:
    std::unique_ptr<Mp4Recorder> create(const RecorderSettings& settings) override {
        return std::make_unique<BrowserMp4Recorder>(settings);
    }
};

}  // namespace services
