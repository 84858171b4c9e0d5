/*
 * Gives GalleryPermission its printable names, "Unknown" for a value outside them, and defines the
 * Services accessor for the gallery, with NoGallery as its neutral type.
 */
#include "services/gallery/Gallery.h"

#include "engine/core/EnumNames.h"
#include "services/Services.h"
#include "services/gallery/NoGallery.h"

ENGINE_ENUM_NAMES(services::GalleryPermission, Denied, Granted, ShouldAsk);

namespace services {

const char* toString(GalleryPermission permission) { return engine::enumNameOr(permission, "Unknown"); }

Gallery& Services::gallery() { return boundOrNeutral<Gallery, NoGallery>("gallery; access is refused", 0); }

}  // namespace services
