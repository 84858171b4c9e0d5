/*
 * Each call creates a new recorder through the bound factory; with none bound, NoRecorderFactory
 * supplies one that drops everything.
 */
#include "services/media/Mp4Recorder.h"

#include "services/Services.h"
#include "services/media/NoRecorder.h"

namespace services {

std::unique_ptr<Mp4Recorder> Services::recorder(const RecorderSettings& settings) {
    return boundOrNeutral<RecorderFactory, NoRecorderFactory>("video recorder; nothing is recorded", 0)
        .create(settings);
}

}  // namespace services
