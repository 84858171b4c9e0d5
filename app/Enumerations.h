#pragma once
// The enumerations that travel between the app's subsystems. Their numbers are fixed (flow events,
// HUD modes and swipe directions cross the event bus as these values); toString
// gives the member name that log lines print.
#include <cstdint>
#include <ostream>
#include <string>

#include "engine/core/EnumNames.h"

enum class FLOW_EVENT : int32_t {
    SPLASH_PLAY = 0,
    GAMEPLAY_LOADING_COMPLETE = 1,
    GAMEPLAY_PAUSE = 2,
    PAUSE_RESUME_GAME = 3,
    PAUSE_EXIT_GAME = 4,
    GAMEPLAY_WIN = 5,
    GAMEPLAY_LOSE = 6,
    IMAGE_PREVIEW_OPEN = 7,
    IMAGE_PREVIEW_CLOSE = 8,
    INTRO_OPEN = 9,
    INTRO_CLOSE = 10,
};

// The camera HUD's mode. CAPTURE_PREVIEW is declared but never entered.
enum class HUD_STATE : int32_t { CAPTURE = 0, CAPTURE_PREVIEW = 1, VIEW = 2, MAP = 3 };

enum class SWIPE : int32_t { UP = 0, DOWN = 1, LEFT = 2, RIGHT = 3 };

enum class TUTORIAL_TYPE : int32_t { CAPTURE = 0, ADD_PHOTO = 1, MAP = 2, VIEW = 3, AR_PREVIEW = 4 };

enum class WORLD_STATE : int32_t { INIT = 0, INTRO = 1, GAMEPLAY = 2, ENDGAME = 3, EXIT = 4 };

enum class SCREEN_STATE : int32_t { IDLE = 0, TRANSITION_IN = 1, TRANSITION_OUT = 2, CLOSED = 3 };

enum class INTRO_STATE : int32_t { EULA = 0, INTRO = 1, TIMEOUT = 2, DECLINED = 3 };

ENGINE_ENUM_NAMES(FLOW_EVENT, SPLASH_PLAY, GAMEPLAY_LOADING_COMPLETE, GAMEPLAY_PAUSE, PAUSE_RESUME_GAME,
                  PAUSE_EXIT_GAME, GAMEPLAY_WIN, GAMEPLAY_LOSE, IMAGE_PREVIEW_OPEN, IMAGE_PREVIEW_CLOSE, INTRO_OPEN,
                  INTRO_CLOSE);
ENGINE_ENUM_NAMES(HUD_STATE, CAPTURE, CAPTURE_PREVIEW, VIEW, MAP);
ENGINE_ENUM_NAMES(SWIPE, UP, DOWN, LEFT, RIGHT);
ENGINE_ENUM_NAMES(TUTORIAL_TYPE, CAPTURE, ADD_PHOTO, MAP, VIEW, AR_PREVIEW);
ENGINE_ENUM_NAMES(WORLD_STATE, INIT, INTRO, GAMEPLAY, ENDGAME, EXIT);
ENGINE_ENUM_NAMES(SCREEN_STATE, IDLE, TRANSITION_IN, TRANSITION_OUT, CLOSED);
ENGINE_ENUM_NAMES(INTRO_STATE, EULA, INTRO, TIMEOUT, DECLINED);

// The member name; a value outside the enumeration prints as its number, as the platform does.
std::string toString(FLOW_EVENT pValue);
std::string toString(HUD_STATE pValue);
std::string toString(SWIPE pValue);
std::string toString(TUTORIAL_TYPE pValue);
std::string toString(WORLD_STATE pValue);
std::string toString(SCREEN_STATE pValue);
std::string toString(INTRO_STATE pValue);

std::ostream& operator<<(std::ostream& pOut, FLOW_EVENT pValue);
std::ostream& operator<<(std::ostream& pOut, HUD_STATE pValue);
std::ostream& operator<<(std::ostream& pOut, SWIPE pValue);
std::ostream& operator<<(std::ostream& pOut, TUTORIAL_TYPE pValue);
std::ostream& operator<<(std::ostream& pOut, WORLD_STATE pValue);
std::ostream& operator<<(std::ostream& pOut, SCREEN_STATE pValue);
std::ostream& operator<<(std::ostream& pOut, INTRO_STATE pValue);
