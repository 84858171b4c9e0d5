#include "services/media/Mp4Recorder.h"

#include "services/Services.h"
#include "services/media/linux/FfmpegMp4Recorder.h"

namespace services {
namespace {

class FfmpegRecorderFactory : public RecorderFactory {
public:
    std::unique_ptr<Mp4Recorder> create(const RecorderSettings& settings) override {
        return std::make_unique<FfmpegMp4Recorder>(settings);
    }
};

}  // namespace

std::unique_ptr<Mp4Recorder> Services::recorder(const RecorderSettings& settings) {
    if (!bound<RecorderFactory>()) bind<RecorderFactory>(std::make_shared<FfmpegRecorderFactory>());
    return bound<RecorderFactory>()->create(settings);
}

}  // namespace services
