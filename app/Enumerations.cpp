/*
 * Gives the app's enumerations a text form for logs and streams. Each toString passes its value to
 * engine::enumName, which works with the ENGINE_ENUM_NAMES lists in the header, and each stream
 * operator prints what toString returns.
 */
#include "app/Enumerations.h"

std::string toString(FLOW_EVENT pValue) { return engine::enumName(pValue); }
std::string toString(HUD_STATE pValue) { return engine::enumName(pValue); }
std::string toString(SWIPE pValue) { return engine::enumName(pValue); }
std::string toString(TUTORIAL_TYPE pValue) { return engine::enumName(pValue); }
std::string toString(WORLD_STATE pValue) { return engine::enumName(pValue); }
std::string toString(SCREEN_STATE pValue) { return engine::enumName(pValue); }
std::string toString(INTRO_STATE pValue) { return engine::enumName(pValue); }

// An enum class does not convert to a number implicitly, so streaming one needs its own overload;
// HUD_STATE::MAP comes out as MAP.
std::ostream& operator<<(std::ostream& pOut, FLOW_EVENT pValue) { return pOut << toString(pValue); }
std::ostream& operator<<(std::ostream& pOut, HUD_STATE pValue) { return pOut << toString(pValue); }
std::ostream& operator<<(std::ostream& pOut, SWIPE pValue) { return pOut << toString(pValue); }
std::ostream& operator<<(std::ostream& pOut, TUTORIAL_TYPE pValue) { return pOut << toString(pValue); }
std::ostream& operator<<(std::ostream& pOut, WORLD_STATE pValue) { return pOut << toString(pValue); }
std::ostream& operator<<(std::ostream& pOut, SCREEN_STATE pValue) { return pOut << toString(pValue); }
std::ostream& operator<<(std::ostream& pOut, INTRO_STATE pValue) { return pOut << toString(pValue); }
