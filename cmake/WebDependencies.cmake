# The engine's libraries for a WebAssembly build (the "web" preset, Emscripten's toolchain): the
# same targets cmake/Dependencies.cmake makes on Linux, found in the prefix tools/web/build-deps.sh
# fills from Debian's source packages, or supplied by Emscripten itself (OpenGL ES 3 over WebGL 2,
# EGL, OpenAL over Web Audio). The services' Linux backends that need the desktop (FFmpeg, curl,
# gpsd, D-Bus, SDL) are not built: the web host binds the browser's own in their place.
set(ORMALINE_WEB_PREFIX "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH
  "Where tools/web/build-deps.sh installed the libraries compiled for WebAssembly")
if(NOT EXISTS ${ORMALINE_WEB_PREFIX}/lib)
  message(FATAL_ERROR "No WebAssembly libraries in ${ORMALINE_WEB_PREFIX}: run tools/web/build-deps.sh")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${ORMALINE_WEB_PREFIX})
list(APPEND CMAKE_PREFIX_PATH ${ORMALINE_WEB_PREFIX})

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Standard headers the toolchain's libc++ lacks (tools/web/compat), ahead of its own.
include_directories(SYSTEM ${CMAKE_SOURCE_DIR}/tools/web/compat)
# Its coroutines are the experimental ones (tools/web/compat/coroutine), which it warns of using.
add_compile_options(-Wno-deprecated-experimental-coroutine)

# The engine runs work on threads: every object is compiled for shared memory, and the page must be
# served cross-origin isolated (SharedArrayBuffer) for the module to start.
add_compile_options(-pthread)
add_link_options(-pthread)
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

find_package(SQLite3 REQUIRED)
find_package(pugixml CONFIG REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Freetype REQUIRED)
# ICU's libraries are static here, so its data library (a stub: the data is the icudt*.dat archive
# read at run time) is linked by name, where the shared Linux libraries bring it themselves.
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(libzip CONFIG REQUIRED)

# A library in the prefix as an imported target under the name the layers link on Linux.
function(ormaline_web_library target header library)
  find_path(${target}_INCLUDE ${header} PATH_SUFFIXES ${ARGN} REQUIRED)
  find_library(${target}_LIBRARY ${library} REQUIRED)
  add_library(${target} UNKNOWN IMPORTED)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${${target}_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${${target}_INCLUDE})
endfunction()
ormaline_web_library(PkgConfig::HARFBUZZ hb.h harfbuzz harfbuzz)
ormaline_web_library(PkgConfig::SNDFILE sndfile.h sndfile)

# Header-only libraries: the installed -dev packages' headers do not depend on the target.
foreach(header_only IN ITEMS nlohmann_json::nlohmann_json glm::glm CLI11::CLI11)
  add_library(${header_only} INTERFACE IMPORTED)
  set_target_properties(${header_only} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${ORMALINE_WEB_PREFIX}/include)
endforeach()

# Emscripten's own: WebGL 2 as OpenGL ES 3, EGL on the canvas, OpenAL on Web Audio.
add_library(ormaline_web_gl INTERFACE)
target_link_options(ormaline_web_gl INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFULL_ES3=1)
add_library(ormaline_web_openal INTERFACE)
target_include_directories(ormaline_web_openal SYSTEM INTERFACE ${ORMALINE_WEB_PREFIX}/include-alext)
# Emscripten's al.h predates the calling-convention macros OpenAL Soft's extension headers use.
target_compile_definitions(ormaline_web_openal INTERFACE AL_APIENTRY= ALC_APIENTRY=)
target_link_libraries(ormaline_web_openal INTERFACE openal)

# Not built for WebAssembly: fontconfig (fallback fonts; a page has no system fonts to search). Its
# target carries only the header the Linux package installs, so the engine compiles against the
# same interface; a program linking the engine fails on its symbols until the web has its own
# fallback list (see the web notes).
add_library(ormaline_web_headers_only INTERFACE)
set_target_properties(ormaline_web_headers_only PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${ORMALINE_WEB_PREFIX}/include-unbuilt)

set(ORMALINE_ENGINE_DEPS
  SQLite::SQLite3 nlohmann_json::nlohmann_json pugixml::pugixml glm::glm
  PNG::PNG JPEG::JPEG Freetype::Freetype PkgConfig::HARFBUZZ ICU::uc ICU::i18n ICU::data
  ormaline_web_headers_only
  ormaline_web_gl ormaline_web_openal PkgConfig::SNDFILE Threads::Threads)
# The offline map's tiles: Cairo's image surface over pixman, its labels' glyphs from FreeType.
ormaline_web_library(ormaline_web_pixman pixman.h pixman-1 pixman-1)
ormaline_web_library(PkgConfig::CAIRO cairo.h cairo cairo)
set_property(TARGET PkgConfig::CAIRO PROPERTY INTERFACE_LINK_LIBRARIES ormaline_web_pixman Freetype::Freetype)
set(ORMALINE_SERVICE_DEPS Threads::Threads PkgConfig::CAIRO)
set(ORMALINE_QZ_DEPS libzip::zip)

# Exceptions are thrown and caught inside a few libraries' calls (JSON parsing, number text): the
# web build keeps them, as the Linux build does.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# The Linux backends that are plain C++ over files, threads and SQLite, built for the web as well:
# fixed and scripted positions, the gazetteer, tiles from a folder, an MBTiles file, a tile
# server over the HTTP service or the offline basemap (Cairo), the gallery's folders and scripted
# picks, and the desktop's neutral device services.
set(ORMALINE_WEB_PORTABLE_BACKENDS
  services/camera/linux/CameraArSession.cpp
  services/camera/linux/CameraSource.cpp
  services/device/linux/DesktopPermissions.cpp
  services/device/linux/DesktopTorch.cpp
  services/device/linux/JsonLinesAnalytics.cpp
  services/device/linux/LocalSocialSdk.cpp
  services/device/linux/StatvfsDiskSpace.cpp
  services/gallery/linux/BackgroundImageLoader.cpp
  services/gallery/linux/FolderGallery.cpp
  services/gallery/linux/ScriptedPicker.cpp
  services/location/linux/FixedLocation.cpp
  services/location/linux/ScriptedLocation.cpp
  services/location/linux/StoredFix.cpp
  services/location/linux/TrackSource.cpp
  services/map/linux/DirectoryTileSource.cpp
  services/map/linux/MbTilesSource.cpp
  services/map/linux/OfflineBasemap.cpp
  services/map/linux/OfflineLabelFont.cpp
  services/map/linux/OfflineTileRenderer.cpp
  services/map/linux/OfflineTileSource.cpp
  services/map/linux/TileCacheRules.cpp
  services/map/linux/TileDiskCache.cpp
  services/map/linux/TileImages.cpp
  services/map/linux/TileSetting.cpp
  services/map/linux/TileWorker.cpp
  services/map/linux/UrlTileSource.cpp
  services/media/linux/ToneMicrophone.cpp
  services/places/linux/GazetteerIndex.cpp
  services/places/linux/GazetteerPlaceNames.cpp
  services/places/linux/MappedFile.cpp)

# The page's virtual file system holds the resources at /resources (packaged by host/web).
set(ORMALINE_RESOURCES_DIR /resources)

# The layers are linked whole (their components register from static initialisers); CMake knows
# the flags for GNU-style linkers but not for Emscripten's, which takes the same ones.
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
