/*
 * Callers get a reference either way: with no microphone bound, NoMicrophone stands in.
 */
#include "services/media/Microphone.h"

#include "services/Services.h"
#include "services/media/NoMicrophone.h"

namespace services {

Microphone& Services::microphone() {
    return boundOrNeutral<Microphone, NoMicrophone>("microphone; the device has none", 0);
}

}  // namespace services
