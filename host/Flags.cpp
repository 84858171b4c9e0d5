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
