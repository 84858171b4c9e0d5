#include "services/gallery/Gallery.h"

#include "engine/core/EnumNames.h"
#include "services/Services.h"
#include "services/gallery/GalleryFiles.h"
#include "services/gallery/linux/FolderGallery.h"

ENGINE_ENUM_NAMES(services::GalleryPermission, Denied, Granted, ShouldAsk);

namespace services {

const char* toString(GalleryPermission permission) { return engine::enumNameOr(permission, "Unknown"); }

Gallery& Services::gallery() {
    if (auto* gallery = bound<Gallery>()) return *gallery;
    bind<Gallery>(std::make_shared<FolderGallery>(GalleryFiles::defaultRoot(), FolderGallery::pickerForThisHost()));
    return *bound<Gallery>();
}

}  // namespace services
