#include "host/Flags.h"

#include "engine/core/Settings.h"

namespace host {

const std::vector<Flag>& knownFlags() {
    static const std::vector<Flag> flags = {
        {"help", nullptr, "Print this help and exit."},
        {"data-dir", "DIR", "Persistent data folder (default $XDG_DATA_HOME/ormaline)."},
        {"resources", "DIR", "The built-in resources folder (default: the one in the source tree)."},
        {"headless", nullptr, "Render off-screen, with no window."},
        {"frames", "N", "Stop after N frames (headless runs stop after 1 frame unless told otherwise)."},
        {"realtime", nullptr, "Headless: follow the wall clock instead of 1/60 s per frame."},
        {"log-file", "FILE", "Also append the log to FILE."},
        {"scene", "N", "Start in the scene with build index N (default 0; 2 is the AR scene)."},
        {"screen", "WxH", "Screen size in pixels (default 1080x1920 headless, 540x960 in a window)."},
        {"screenshot", "FILE", "When the run ends, write its last frame to FILE as PNG."},
        {"window", nullptr, "Open a window even without DISPLAY set or with --headless (headless if none opens)."},
        {"rotate-at-frame", "N", "Turn the device between portrait and landscape at frame N, as the R key does.", true},
        {"location", "SOURCE", "Location: gpsd[:HOST:PORT] (default), nmea:FILE or gpx:FILE (a track replayed), fixed:LAT,LON[,ACCURACY], off."},
        {"tiles", "SOURCE", "Street-map tiles: mbtiles:FILE, dir:DIR ({z}/{x}/{y}.png), url:TEMPLATE (cached in the data folder); none by default."},
        {"deny", "PERMISSION", "Refuse this permission (e.g. RECORD_AUDIO or android.permission.RECORD_AUDIO); may be repeated.", true},
        {"free-mb", "N", "Report N megabytes free instead of measuring the gallery folder's disk."},
        {"geocoding-endpoint", "URL", "Reverse-geocoding places endpoint, ending in a slash."},
        {"geocoding-token", "TOKEN", "Geocoding access token (a secret, never logged; ORMALINE_GEOCODING_TOKEN keeps it off the process list)."},
        {"privacy-url", "URL", "Address of the site whose /privacy-policy page the app opens."},
        {"camera", "SOURCE", "Back (AR) camera: test (a generated moving scene, the default; test:WxH sets its size), a video file (looped), a still image, a V4L2 device such as /dev/video0, or none."},
        {"front-camera", "SOURCE", "Front (selfie) camera, as --camera (default test)."},
        {"microphone", "DEVICE", "Microphone: tone (a generated 440 Hz signal; the headless default), none, system (every capture device; the window's default) or one capture device by name."},
        {"gallery-dir", "DIR", "Folder whose sub-folders are the gallery's albums (default the XDG pictures folder)."},
        {"pick", "FILE", "Answer gallery picks with FILE without asking (headless runs ask nobody: without it a pick is cancelled)."},
    };
    return flags;
}

std::string helpText() {
    std::string text = "Usage: ormaline [flags]\n\nFlags:\n";
    for (const Flag& f : knownFlags()) {
        std::string left = std::string("  --") + f.name + (f.argument ? std::string(" ") + f.argument : "");
        if (left.size() < 28) left.resize(28, ' ');
        text += left + " " + f.help + "\n";
    }
    text += "\nEvery flag can also be given as the environment variable ORMALINE_<NAME>\n"
            "(upper case, '-' as '_'); a flag wins over the environment.\n";
    return text;
}

bool parseFlags(int argc, char** argv, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0) {
            error = "unexpected argument '" + arg + "'";
            return false;
        }
        std::string name = arg.substr(2), value;
        bool inlineValue = false;
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        const Flag* flag = nullptr;
        for (const Flag& f : knownFlags())
            if (name == f.name) flag = &f;
        if (!flag) {
            error = "unknown flag --" + name + " (see --help)";
            return false;
        }
        if (flag->argument && !inlineValue) {
            if (i + 1 >= argc) {
                error = "--" + name + " needs " + flag->argument;
                return false;
            }
            value = argv[++i];
        } else if (!flag->argument) {
            value = inlineValue ? value : "1";
        }
        if (flag->repeatable)
            if (auto previous = engine::Settings::find(name); previous && !previous->empty())
                value = *previous + "," + value;
        engine::Settings::set(name, value);
    }
    return true;
}

}  // namespace host
