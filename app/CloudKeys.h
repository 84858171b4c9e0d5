#pragma once
// The blackboard keys in use, each with the map it lives in as its prefix.
#include <string_view>

class CLOUD {
public:
    CLOUD() = delete;
    // Set by the start-up defaults, then by the saved state; cleared when the game starts.
    static constexpr std::string_view BOOL_FIRST_PLAY = "bool_first_play";
    // Carried by the saved state.
    static constexpr std::string_view INT_HIGH_SCORE = "int_high_score";
    // The world's loading state waits for this.
    static constexpr std::string_view BOOL_REMOTE_SETTINGS_LOADED = "bool_remote_settings_loaded";
    // The uid of the photo the preview shows or the map centres on; empty for none.
    static constexpr std::string_view STRING_PREVIEW_IMAGE = "string_preview_image";
    // The uids, one a line, of photos pinned at one spot that the preview browses among when the
    // map opens it on their pin; empty: the preview browses every photo. The preview takes it
    // once, as it opens.
    static constexpr std::string_view STRING_PREVIEW_GROUP = "string_preview_group";
};
