// The saved photo list reader. Properties: a list it reads writes out to a text that reads back to
// the same list, and that text writes out again unchanged; and the reader in pieces, where it takes
// a text at all, takes exactly the list the one-document reader does.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/Log.h"
#include "photos/PhotoData.h"
#include "photos/PhotoListInPieces.h"
#include "photos/XmlObjectSerializer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Log::enabled(false);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto list = photos::xmlDeserialize<PhotoList>(text);
    if (const auto inPieces = photos::readPhotoListInPieces(text, 2)) {
        if (!list || photos::xmlSerialize(*inPieces) != photos::xmlSerialize(*list)) std::abort();
    }
    if (!list) return 0;
    const std::string written = photos::xmlSerialize(*list);
    const auto again = photos::xmlDeserialize<PhotoList>(written);
    if (!again) std::abort();  // our own output must read
    if (again->size() != list->size()) std::abort();
    if (photos::xmlSerialize(*again) != written) std::abort();
    return 0;
}
