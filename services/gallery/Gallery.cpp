#include "services/gallery/Gallery.h"

#include "services/Services.h"
#include "services/gallery/GalleryFiles.h"
#include "services/gallery/linux/FolderGallery.h"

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
    if (auto* gallery = bound<Gallery>()) return *gallery;
    bind<Gallery>(std::make_shared<FolderGallery>(GalleryFiles::defaultRoot(), FolderGallery::pickerForThisHost()));
    return *bound<Gallery>();
}

}  // namespace services
