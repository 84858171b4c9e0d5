// The scenario file's reader: JSON text to steps, with no side effects. Every refusal names the
// step (counted from 1) and what is wrong with it, so a person can mend the file.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "host/Scenario.h"

namespace host {
namespace {

using nlohmann::json;

// A refusal while reading one step; caught at the step's level only.
struct Refusal {
    // Worded without the step's number, which readScenario hands over separately as stepIndex.
    std::string reason;
};

// Being noreturn, it lets a function such as settingValue end in a refusal without a return after
// it.
[[noreturn]] void refuse(std::string reason) { throw Refusal{std::move(reason)}; }

// Both ends of the range are allowed: for 0 to 60, 60 passes and 60.5 is refused. NaN would slip
// through both comparisons, as it is neither below nor above anything, so isfinite is asked first.
double number(const json& value, const char* what, double min, double max) {
    if (!value.is_number()) refuse(std::string(what) + " wants a number, not " + value.dump());
    const double v = value.get<double>();
    if (!std::isfinite(v) || v < min || v > max)
        refuse(std::string(what) + " is " + value.dump() + ", out of range (" + json(min).dump() + " to " +
               json(max).dump() + ")");
    return v;
}

// A number written with a fraction or an exponent is not an integer to the JSON library, so 3
// passes and 3.0 is refused.
int whole(const json& value, const char* what, int min, int max) {
    if (!value.is_number_integer()) refuse(std::string(what) + " wants a whole number, not " + value.dump());
    // Read as long long so that the range is tested before narrowing: 3000000000 is refused here
    // instead of turning into some other int.
    const auto v = value.get<long long>();
    if (v < min || v > max) refuse(std::string(what) + " is " + value.dump() + ", out of range");
    return static_cast<int>(v);
}

// Strings must be non-empty unless the caller says otherwise. The tap and file branches rely on
// this when they call front() on the result.
std::string text(const json& value, const char* what, bool mayBeEmpty = false) {
    if (!value.is_string()) refuse(std::string(what) + " wants a string, not " + value.dump());
    std::string s = value.get<std::string>();
    if (s.empty() && !mayBeEmpty) refuse(std::string(what) + " wants a non-empty string");
    return s;
}

// Only JSON's own true and false pass; 0, 1 and "true" are refused.
bool boolean(const json& value, const char* what) {
    if (!value.is_boolean()) refuse(std::string(what) + " wants true or false, not " + value.dump());
    return value.get<bool>();
}

constexpr double PIXELS = 100000;  // any screen; a coordinate beyond is a typing slip
// Bounds positions and distances in scene units, for each component and in both directions.
constexpr double UNITS = 1e6;
// One day, 86400 seconds, the longest wait or until timeout. Drag and pinch have a shorter limit
// of their own.
constexpr double SECONDS = 24 * 3600;

// Negative values are let through because the same reader takes the offset of a drag, where [-200,
// 0] means 200 pixels to the left.
glm::vec2 point(const json& value, const char* what) {
    if (!value.is_array() || value.size() != 2)
        refuse(std::string(what) + " wants [X, Y] in pixels, not " + value.dump());
    return {static_cast<float>(number(value[0], what, -PIXELS, PIXELS)),
            static_cast<float>(number(value[1], what, -PIXELS, PIXELS))};
}

// The limit holds for each component and not for the length of the vector. The caller chooses it,
// since positions and angles have different ranges.
glm::vec3 vector3(const json& value, const char* what, double limit) {
    if (!value.is_array() || value.size() != 3) refuse(std::string(what) + " wants [X, Y, Z], not " + value.dump());
    return {static_cast<float>(number(value[0], what, -limit, limit)),
            static_cast<float>(number(value[1], what, -limit, limit)),
            static_cast<float>(number(value[2], what, -limit, limit))};
}

// The keys an object step may have, all of them needed unless listed as optional.
void keys(const json& object, const char* what, const std::set<std::string>& needed,
          const std::set<std::string>& optional = {}) {
    // Call this before reading any field: the callers then use the const operator[], which must
    // not be given a key that is missing.
    if (!object.is_object()) refuse(std::string(what) + " wants an object, not " + object.dump());
    for (const auto& [key, value] : object.items()) {
        (void)value;
        // Unknown fields are looked for before missing ones, so a drag with "form" in place of
        // "from" is told about the misspelt word itself.
        if (!needed.count(key) && !optional.count(key))
            refuse(std::string(what) + " has an unknown field \"" + key + "\"");
    }
    for (const auto& key : needed)
        if (!object.contains(key)) refuse(std::string(what) + " needs the field \"" + key + "\"");
}

// Used by both until and expect, so a new kind of condition becomes available to the two at once.
// It also needs a case in probe::failing, which decides whether it holds.
Condition condition(const json& value) {
    if (!value.is_object() || value.size() != 1)
        refuse(
            "a condition is an object with one of screen, active, inactive, photos, shown, pins, photoAt, record, "
            "log, file, near; not " +
            value.dump());
    // With exactly one key ensured above, begin() is the whole condition: its key is the kind and
    // its value the argument.
    const std::string key = value.begin().key();
    const json& arg = value.begin().value();
    Condition c;
    // Each branch sets the kind and the fields that failing reads for it; the others keep their
    // defaults. Counts stop at 1 << 30, which still fits an int.
    if (key == "screen") c.kind = Condition::Kind::Screen, c.text = text(arg, "screen");
    else if (key == "active") c.kind = Condition::Kind::Active, c.text = text(arg, "active");
    else if (key == "inactive") c.kind = Condition::Kind::Inactive, c.text = text(arg, "inactive");
    else if (key == "photos") c.kind = Condition::Kind::Photos, c.count = whole(arg, "photos", 0, 1 << 30);
    else if (key == "shown") c.kind = Condition::Kind::Shown, c.count = whole(arg, "shown", 0, 1 << 30);
    else if (key == "pins") c.kind = Condition::Kind::Pins, c.count = whole(arg, "pins", 0, 1 << 30);
    else if (key == "log") c.kind = Condition::Kind::Log, c.text = text(arg, "log");
    else if (key == "file") {
        c.kind = Condition::Kind::File;
        c.text = text(arg, "file");
        // The glob is looked for inside the gallery and data folders, never beside them.
        if (c.text.front() == '/' || c.text.find("..") != std::string::npos)
            refuse("file wants a pattern inside the gallery or data folder (no leading '/', no \"..\"), not " +
                   arg.dump());
    } else if (key == "photoAt") {
        keys(arg, "photoAt", {"index", "within"});
        c.kind = Condition::Kind::PhotoAt;
        // Counted from 0, unlike the step numbers in messages. Whether such a photo is saved is
        // found out only when the condition is checked in the running app.
        c.count = whole(arg["index"], "photoAt.index", 0, 1 << 30);
        c.within = static_cast<float>(number(arg["within"], "photoAt.within", 0, UNITS));
    } else if (key == "record") {
        keys(arg, "record", {"index"}, {"starred", "date", "place", "position", "within"});
        c.kind = Condition::Kind::Record;
        c.count = whole(arg["index"], "record.index", 0, 1 << 30);
        // A field left out keeps its optional empty and is not compared. That differs from
        // "starred": false, which demands a photo that is not starred.
        if (arg.contains("starred")) c.starred = boolean(arg["starred"], "record.starred");
        if (arg.contains("date")) c.date = text(arg["date"], "record.date");
        if (arg.contains("place")) c.place = text(arg["place"], "record.place");
        // The two tests differ when just one of the fields is there. A position without a
        // tolerance, or a tolerance without a position, would leave nothing definite to compare.
        if (arg.contains("position") != arg.contains("within")) refuse("record.position and record.within go together");
        if (arg.contains("position")) {
            c.stored = vector3(arg["position"], "record.position", UNITS);
            c.within = static_cast<float>(number(arg["within"], "record.within", 0, UNITS));
        }
        // An index alone would hold for any saved photo at that place in the list, so the
        // condition would say nothing about the record.
        if (!c.starred && !c.date && !c.place && !c.stored)
            refuse("record wants at least one of starred, date, place, position to compare");
    } else if (key == "near") {
        keys(arg, "near", {"object", "position", "within"});
        c.kind = Condition::Kind::Near;
        c.text = text(arg["object"], "near.object");
        c.position = vector3(arg["position"], "near.position", UNITS);
        c.within = static_cast<float>(number(arg["within"], "near.within", 0, UNITS));
    } else {
        refuse("unknown condition \"" + key + "\"");
    }
    return c;
}

TouchEvent touchEvent(const json& value) {
    keys(value, "a touch", {"finger", "phase", "at"});
    // Phase names are matched exactly, so "Began" is refused. The map is static and is built once,
    // on the first touch read.
    static const std::map<std::string, TouchEvent::Phase> phases = {{"began", TouchEvent::Phase::Began},
                                                                    {"moved", TouchEvent::Phase::Moved},
                                                                    {"ended", TouchEvent::Phase::Ended},
                                                                    {"canceled", TouchEvent::Phase::Canceled}};
    TouchEvent t;
    t.finger = whole(value["finger"], "touch.finger", 0, 9);
    const std::string phase = text(value["phase"], "touch.phase");
    auto found = phases.find(phase);
    if (found == phases.end()) refuse("touch.phase is began, moved, ended or canceled, not \"" + phase + "\"");
    t.phase = found->second;
    t.at = point(value["at"], "touch.at");
    return t;
}

// Like the field check in keys, but for the step object itself, where until is allowed a second
// field.
void only(const json& step, const std::set<std::string>& allowed) {
    for (const auto& [key, value] : step.items()) {
        (void)value;
        if (!allowed.count(key)) refuse("unexpected field \"" + key + "\" beside the step's own");
    }
}

// Turns one element of "steps" into a Step by its single key, filling the fields that kind uses.
// Throws a Refusal on the first thing wrong, so a Step that is returned has passed the checks of
// its kind.
Step step(const json& value) {
    if (!value.is_object() || value.empty()) refuse("a step is an object such as {\"wait\": 1}, not " + value.dump());
    Step s;
    // Kept for describeStep. dump writes it compactly and with sorted keys, so the spacing and
    // order may differ from the file.
    s.source = value.dump();
    // Handled ahead of the other kinds because until has two fields and would fail the one-field
    // test below.
    if (value.contains("until")) {
        only(value, {"until", "timeout"});
        s.kind = Step::Kind::Until;
        s.condition = condition(value["until"]);
        if (!value.contains("timeout")) refuse("until needs a \"timeout\" in seconds");
        // A timeout has no default and must be given; 0 is accepted.
        s.seconds = static_cast<float>(number(value["timeout"], "timeout", 0, SECONDS));
        return s;
    }
    if (value.size() != 1) refuse("a step has one field (until may add timeout), not " + value.dump());
    const std::string key = value.begin().key();
    const json& arg = value.begin().value();
    if (key == "wait") {
        s.kind = Step::Kind::Wait;
        s.seconds = static_cast<float>(number(arg, "wait", 0, SECONDS));
    } else if (key == "tap") {
        s.kind = Step::Kind::Tap;
        // The JSON type decides: an array is a point in pixels, and anything else must be a
        // string.
        if (arg.is_array()) {
            s.tapTarget = Step::TapTarget::Point;
            s.from = point(arg, "tap");
        } else {
            s.text = text(arg, "tap");
            // A leading @ marks an operation: "@save" is the operation "save", while "save" is the
            // name of an object. An object whose own name begins with @ therefore cannot be tapped
            // by name.
            s.tapTarget = s.text.front() == '@' ? Step::TapTarget::Operation : Step::TapTarget::Name;
            if (s.tapTarget == Step::TapTarget::Operation) {
                s.text.erase(0, 1);
                if (s.text.empty()) refuse("tap \"@\" names no operation");
            }
        }
    } else if (key == "drag") {
        keys(arg, "drag", {"from"}, {"to", "by", "seconds"});
        s.kind = Step::Kind::Drag;
        // A string names the object to start from and leaves from at zero, so a non-empty fromName
        // is what tells the two forms apart.
        if (arg["from"].is_string()) s.fromName = text(arg["from"], "drag.from");
        else s.from = point(arg["from"], "drag.from");
        // The two tests are equal when both fields are given or neither is, and both cases are
        // refused.
        if (arg.contains("to") == arg.contains("by"))
            refuse("drag wants either \"to\" (a point) or \"by\" (an offset)");
        s.relative = arg.contains("by");
        // The same field holds an end point or an offset, and only relative tells which. From
        // [100, 300], "by" [0, -50] and "to" [100, 250] describe the same drag.
        s.to = s.relative ? point(arg["by"], "drag.by") : point(arg["to"], "drag.to");
        s.seconds = arg.contains("seconds") ? static_cast<float>(number(arg["seconds"], "drag.seconds", 0, 60)) : 0.25f;
    } else if (key == "pinch") {
        keys(arg, "pinch", {"at", "from", "to"}, {"seconds"});
        s.kind = Step::Kind::Pinch;
        s.from = point(arg["at"], "pinch.at");
        // Spans start at 1 pixel, so neither end of the pinch has both fingers on one point. From
        // 100 to 300 the fingers spread, and from 300 to 100 they close.
        s.fromSpan = static_cast<float>(number(arg["from"], "pinch.from", 1, PIXELS));
        s.toSpan = static_cast<float>(number(arg["to"], "pinch.to", 1, PIXELS));
        s.seconds = arg.contains("seconds") ? static_cast<float>(number(arg["seconds"], "pinch.seconds", 0, 60)) : 0.5f;
    } else if (key == "touches") {
        s.kind = Step::Kind::Touches;
        if (!arg.is_array() || arg.empty()) refuse("touches wants a list of {finger, phase, at}");
        // Events keep the order of the list, and one bad event refuses the whole step.
        for (const auto& t : arg) s.touches.push_back(touchEvent(t));
    } else if (key == "back" || key == "lowMemory" || key == "restart" || key == "quit") {
        // These steps have no off state, so {"quit": false} is refused rather than read as a step
        // that does nothing.
        if (!boolean(arg, key.c_str())) refuse(key + " is only ever true");
        s.kind = key == "back"        ? Step::Kind::Back
                 : key == "lowMemory" ? Step::Kind::LowMemory
                 : key == "restart"   ? Step::Kind::Restart
                                      : Step::Kind::Quit;
    } else if (key == "orientation") {
        s.kind = Step::Kind::Orientation;
        s.text = text(arg, "orientation");
        if (s.text != "portrait" && s.text != "landscape-left" && s.text != "landscape-right" && s.text != "face-up")
            refuse("orientation is portrait, landscape-left, landscape-right or face-up, not \"" + s.text + "\"");
    } else if (key == "pose") {
        keys(arg, "pose", {"position"}, {"euler"});
        s.kind = Step::Kind::Pose;
        s.position = vector3(arg["position"], "pose.position", UNITS);
        // Left out, euler stays at (0, 0, 0). The step does not record whether it was given, so a
        // pose without it is the same as one with zero angles.
        if (arg.contains("euler")) s.euler = vector3(arg["euler"], "pose.euler", 36000);
    } else if (key == "fix") {
        keys(arg, "fix", {"lat", "lon"}, {"accuracy"});
        s.kind = Step::Kind::Fix;
        // Kept as double, unlike the other coordinates: near 180 degrees neighbouring floats are
        // about 0.000015 degrees apart, which is some 1.7 metres at the equator.
        s.latitude = number(arg["lat"], "fix.lat", -90, 90);
        s.longitude = number(arg["lon"], "fix.lon", -180, 180);
        if (arg.contains("accuracy")) s.accuracy = static_cast<float>(number(arg["accuracy"], "fix.accuracy", 0, 1e5));
    } else if (key == "locationEnabled" || key == "focus" || key == "background") {
        s.kind = key == "focus"        ? Step::Kind::Focus
                 : key == "background" ? Step::Kind::Background
                                       : Step::Kind::LocationEnabled;
        // Here false has a meaning of its own, so both values are accepted, unlike for back or
        // quit.
        s.on = boolean(arg, key.c_str());
    } else if (key == "pick") {
        s.kind = Step::Kind::Pick;
        // The one string that may be empty. loadScenario looks for the file only when there is a
        // path; an empty pick passes without that check.
        s.text = text(arg, "pick", true);
    } else if (key == "screenshot") {
        s.kind = Step::Kind::Screenshot;
        // Five characters is the shortest name allowed, as in "a.png"; ".png" alone is refused.
        // The length is tested before the ending because size() - 4 would wrap round for a shorter
        // string.
        s.text = text(arg, "screenshot");
        // Shots land in the --out folder and nowhere else.
        if (s.text.find('/') != std::string::npos || s.text == "." || s.text == ".." || s.text.size() < 5 ||
            s.text.compare(s.text.size() - 4, 4, ".png") != 0)
            refuse("screenshot wants a file name ending in .png, with no folder (it goes into --out), not " +
                   arg.dump());
    } else if (key == "expect") {
        s.kind = Step::Kind::Expect;
        // The condition has the same form as in until, but there is no timeout beside it: the
        // one-field rule above refuses one.
        s.condition = condition(arg);
    } else {
        refuse("unknown step \"" + key + "\"");
    }
    return s;
}

// Gives the text a flag would carry: true becomes "true", 12 becomes "12", and 1.5 is refused. An
// empty string is let through, because loadScenario takes it as clearing the setting.
std::string settingValue(const std::string& name, const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_number_integer()) return value.dump();
    refuse("the setting \"" + name + "\" wants a string, a whole number or true/false, not " + value.dump());
}

// No step needs more than a few levels; the JSON library parses, copies and writes nested values
// by recursion, so a file nested tens of thousands deep would end the reader on its own stack.
constexpr int MAX_NESTING = 64;

// How deep the text's arrays and objects nest, counted outside strings, stopping once past limit.
// Brackets that do not pair are the parser's to refuse.
int nestingDepth(std::string_view source, int limit) {
    // For {"steps": [{"wait": 1}]} the depth goes 1, 2, 3 and back to 0, and the result is 3.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : source) {
        if (inString) {
            // An escape covers just the next character. Without this, the quote in "a\"[" would
            // seem to end the string and the bracket after it would be counted.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            // Stopping here bounds the work on a very deep text. The caller needs to know only
            // that the limit was passed, so the true depth does not matter.
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

// Checks in turn the nesting, the JSON, the settings and the steps, and stops at the first error.
// The result has either a scenario or an error, never both.
ScenarioRead readScenario(std::string_view source) {
    ScenarioRead out;
    // Must stay ahead of the parse, since the limit is there to keep deep nesting from the JSON
    // library.
    if (nestingDepth(source, MAX_NESTING) > MAX_NESTING) {
        out.error = "the scenario nests arrays and objects more than " + std::to_string(MAX_NESTING) + " levels deep";
        return out;
    }
    // The last argument turns parse exceptions off; a syntax error comes back as a discarded
    // value, which is tested next.
    const json doc = json::parse(source.begin(), source.end(), nullptr, false);
    if (doc.is_discarded()) {
        out.error = "the scenario is not valid JSON";
        return out;
    }
    if (!doc.is_object()) {
        out.error = "the scenario is a JSON object with \"steps\" and optional settings";
        return out;
    }
    // Filled here and moved into the result only at the end, so an error halfway never hands out
    // part of a scenario.
    Scenario scenario;
    try {
        // The library keeps an object's keys sorted, so settings come out in alphabetical order
        // whatever their order in the file, and loadScenario applies them in that order.
        for (const auto& [key, value] : doc.items()) {
            if (key == "steps") continue;
            scenario.settings.emplace_back(key, settingValue(key, value));
        }
    } catch (const Refusal& r) {
        out.error = r.reason;
        return out;
    }
    // doc is const, so contains has to be asked before the key is read. Settings were read first,
    // so a bad one is reported ahead of a missing list.
    if (!doc.contains("steps") || !doc["steps"].is_array()) {
        out.error = "the scenario needs \"steps\", a list";
        return out;
    }
    const json& steps = doc["steps"];
    for (size_t i = 0; i < steps.size(); ++i) {
        try {
            scenario.steps.push_back(step(steps[i]));
        } catch (const Refusal& r) {
            out.error = r.reason;
            // Counted from 1 for people: a fault in steps[2] is reported as step 3. Errors outside
            // the steps leave it at -1, and loadScenario then names no step.
            out.stepIndex = static_cast<int>(i + 1);
            return out;
        } catch (const std::exception& e) {
            // Any other standard exception from reading a step becomes an ordinary error with its
            // step number.
            out.error = std::string("cannot be read: ") + e.what();
            out.stepIndex = static_cast<int>(i + 1);
            return out;
        }
        if (scenario.steps.back().kind == Step::Kind::Quit && i + 1 < steps.size()) {
            out.error = "quit ends the session: no step may follow it";
            // The error belongs to the step after quit: with quit as the second of three steps, i
            // is 1 and step 3 is named.
            out.stepIndex = static_cast<int>(i + 2);
            return out;
        }
    }
    out.scenario = std::move(scenario);
    return out;
}

// The index counts from 0 here, unlike ScenarioRead::stepIndex, so index 2 gives "step 3".
std::string describeStep(size_t index, const Step& step) {
    return "step " + std::to_string(index + 1) + " (" + step.source + ")";
}

}  // namespace host
