#include "services/gallery/Gallery.h"

#include "services/Services.h"
#include "services/gallery/NoGallery.h"

namespace services {

const char* toString(GalleryPermission permission) {
    switch (permission) {
        case GalleryPermission::Denied: return "Denied";
        case GalleryPermission::Granted: return "Granted";
        case GalleryPermission::ShouldAsk: return "ShouldAsk";
    }
    return "Unknown";
}

Gallery& Services::gallery() {
    return boundOrNeutral<Gallery, NoGallery>("gallery; access is refused", 0);
}

}  // namespace services
