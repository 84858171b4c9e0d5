#pragma once
// A faster way through a saved photo list as this app writes it: its records are read a piece
// (some hundred kilobytes) at a time, each piece parsed on its own and let go before the next,
// so the parser's nodes for tens of megabytes never exist at once (touching fresh memory for
// them was most of the time), and the pieces are shared out among a few threads.
//
// Only text in the writer's exact layout is taken this way: the declaration and root start tag
// as written, the root's end tag last, the records each starting on a line of their own, and no
// declaration, processing instruction, document type or NUL inside. Anything else, and any piece
// that is not well-formed or holds a value that does not read, gives nullopt: the caller reads
// the whole text as one document then, which yields what it always yielded, error and all.
#include <optional>
#include <string_view>

#include "photos/PhotoData.h"

namespace photos {

// The records, or nullopt when the text is to be read as one document. Never throws.
std::optional<PhotoList> readPhotoListInPieces(std::string_view text, int threads);

}  // namespace photos
