#pragma once
// The enumerations that travel between the app's subsystems. Their numbers are fixed (flow events,
// HUD modes and swipe directions cross the event bus as these values); toString
// gives the member name that log lines print.
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "qz/utils/EnumNames.h"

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

#define ORMALINE_ENUM_MEMBER(E, M) std::pair { E::M, std::string_view(#M) }

template <>
struct QZ::EnumNames<FLOW_EVENT> {
    static constexpr std::string_view typeName = "FLOW_EVENT";
    static constexpr std::array members{
        ORMALINE_ENUM_MEMBER(FLOW_EVENT, SPLASH_PLAY),
        ORMALINE_ENUM_MEMBER(FLOW_EVENT, GAMEPLAY_LOADING_COMPLETE),
        ORMALINE_ENUM_MEMBER(FLOW_EVENT, GAMEPLAY_PAUSE),
        ORMALINE_ENUM_MEMBER(FLOW_EVENT, PAUSE_RESUME_GAME),
        ORMALINE_ENUM_MEMBER(FLOW_EVENT, PAUSE_EXIT_GAME),
        ORMALINE_ENUM_MEMBER(FLOW_EVENT, GAMEPLAY_WIN),
        ORMALINE_ENUM_MEMBER(FLOW_EVENT, GAMEPLAY_LOSE),
        ORMALINE_ENUM_MEMBER(FLOW_EVENT, IMAGE_PREVIEW_OPEN),
        ORMALINE_ENUM_MEMBER(FLOW_EVENT, IMAGE_PREVIEW_CLOSE),
        ORMALINE_ENUM_MEMBER(FLOW_EVENT, INTRO_OPEN),
        ORMALINE_ENUM_MEMBER(FLOW_EVENT, INTRO_CLOSE),
    };
};

template <>
struct QZ::EnumNames<HUD_STATE> {
    static constexpr std::string_view typeName = "HUD_STATE";
    static constexpr std::array members{
        ORMALINE_ENUM_MEMBER(HUD_STATE, CAPTURE),
        ORMALINE_ENUM_MEMBER(HUD_STATE, CAPTURE_PREVIEW),
        ORMALINE_ENUM_MEMBER(HUD_STATE, VIEW),
        ORMALINE_ENUM_MEMBER(HUD_STATE, MAP),
    };
};

template <>
struct QZ::EnumNames<SWIPE> {
    static constexpr std::string_view typeName = "SWIPE";
    static constexpr std::array members{
        ORMALINE_ENUM_MEMBER(SWIPE, UP),
        ORMALINE_ENUM_MEMBER(SWIPE, DOWN),
        ORMALINE_ENUM_MEMBER(SWIPE, LEFT),
        ORMALINE_ENUM_MEMBER(SWIPE, RIGHT),
    };
};

template <>
struct QZ::EnumNames<TUTORIAL_TYPE> {
    static constexpr std::string_view typeName = "TUTORIAL_TYPE";
    static constexpr std::array members{
        ORMALINE_ENUM_MEMBER(TUTORIAL_TYPE, CAPTURE),
        ORMALINE_ENUM_MEMBER(TUTORIAL_TYPE, ADD_PHOTO),
        ORMALINE_ENUM_MEMBER(TUTORIAL_TYPE, MAP),
        ORMALINE_ENUM_MEMBER(TUTORIAL_TYPE, VIEW),
        ORMALINE_ENUM_MEMBER(TUTORIAL_TYPE, AR_PREVIEW),
    };
};

template <>
struct QZ::EnumNames<WORLD_STATE> {
    static constexpr std::string_view typeName = "WORLD_STATE";
    static constexpr std::array members{
        ORMALINE_ENUM_MEMBER(WORLD_STATE, INIT),
        ORMALINE_ENUM_MEMBER(WORLD_STATE, INTRO),
        ORMALINE_ENUM_MEMBER(WORLD_STATE, GAMEPLAY),
        ORMALINE_ENUM_MEMBER(WORLD_STATE, ENDGAME),
        ORMALINE_ENUM_MEMBER(WORLD_STATE, EXIT),
    };
};

template <>
struct QZ::EnumNames<SCREEN_STATE> {
    static constexpr std::string_view typeName = "SCREEN_STATE";
    static constexpr std::array members{
        ORMALINE_ENUM_MEMBER(SCREEN_STATE, IDLE),
        ORMALINE_ENUM_MEMBER(SCREEN_STATE, TRANSITION_IN),
        ORMALINE_ENUM_MEMBER(SCREEN_STATE, TRANSITION_OUT),
        ORMALINE_ENUM_MEMBER(SCREEN_STATE, CLOSED),
    };
};

template <>
struct QZ::EnumNames<INTRO_STATE> {
    static constexpr std::string_view typeName = "INTRO_STATE";
    static constexpr std::array members{
        ORMALINE_ENUM_MEMBER(INTRO_STATE, EULA),
        ORMALINE_ENUM_MEMBER(INTRO_STATE, INTRO),
        ORMALINE_ENUM_MEMBER(INTRO_STATE, TIMEOUT),
        ORMALINE_ENUM_MEMBER(INTRO_STATE, DECLINED),
    };
};

#undef ORMALINE_ENUM_MEMBER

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
