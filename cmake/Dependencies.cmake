# Every library the project links, found once here. The Debian packages that provide them are
# listed in scripts/packages.txt and installed by scripts/setup.sh.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(pugixml REQUIRED)
find_package(glm REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Freetype REQUIRED)
find_package(CURL REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(SDL2 REQUIRED)
find_package(CLI11 CONFIG REQUIRED)  # the host's command line (header-only)

pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
  libavformat libavcodec libavdevice libavutil libswscale libswresample)
pkg_check_modules(LIBGPS REQUIRED IMPORTED_TARGET libgps)
# Text in every script: fallback fonts found through fontconfig, runs shaped with HarfBuzz (the
# bidi algorithm and line breaking come from ICU).
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
# The offline map's tiles are drawn with Cairo.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
# D-Bus for GeoClue2 and the desktop portals: GLib's GDBus.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)

find_package(GTest REQUIRED)
find_package(benchmark QUIET)

set(ORMALINE_ENGINE_DEPS
  SQLite::SQLite3 nlohmann_json::nlohmann_json pugixml::pugixml glm::glm
  PNG::PNG JPEG::JPEG Freetype::Freetype PkgConfig::FONTCONFIG PkgConfig::HARFBUZZ ICU::uc ICU::i18n
  PkgConfig::EGL PkgConfig::GLESV2 Threads::Threads)
set(ORMALINE_SERVICE_DEPS
  CURL::libcurl PkgConfig::FFMPEG PkgConfig::LIBGPS PkgConfig::CAIRO PkgConfig::GIO SDL2::SDL2 Threads::Threads)

# Where the built-in resources live when running from the build tree.
set(ORMALINE_RESOURCES_DIR ${CMAKE_SOURCE_DIR}/resources)

# Audio: OpenAL Soft mixes (a sound card, or its loopback device rendered in step with the frame
# clock), libsndfile decodes clips (WAV, FLAC, Ogg Vorbis).
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
list(APPEND ORMALINE_ENGINE_DEPS PkgConfig::OPENAL PkgConfig::SNDFILE)

# The framework library reads asset bundles, which are zip files.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
set(ORMALINE_QZ_DEPS PkgConfig::LIBZIP)
