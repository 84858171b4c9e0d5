/*
 * Refuses every capture with an error line naming the device asked for; the processor is never
 * called.
 */
#include "services/media/NoMicrophone.h"

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"

namespace services {

bool NoMicrophone::start(const std::string& device, int, int, SampleProcessor&) {
    engine::Log::error("Microphone: there is none (asked for " + engine::quoteForLog(device) + ")");
    return false;
}

}  // namespace services
