#pragma once
// Picks through the browser's own file chooser (an <input type="file" accept="image/*">; on a phone
// it offers the gallery and the camera). The chosen file is copied into the page's memory file
// system and its path is the answer, so the gallery reads and decodes it as any picked file; a
// cancelled chooser answers nothing, as on the desktop.
//
// Browsers open a chooser only while the page has the user's activation. The app asks for the
// pick in the frame after the tap that pressed its button (the page's input is held until the
// next frame), inside the few seconds of activation a tap gives, so the chooser opens at once.
// Where the page has no activation then (a scripted tap, a frame held up for long, an old
// browser that cannot say), a small page-level prompt asks the user to tap once more, and that
// tap opens the chooser.
//
// A scripted session's queued answers come first: a page played by a scenario answers its picks
// as the headless host does, and only a pick it did not script goes to the chooser.
#include <string>

#include "services/gallery/linux/ImagePicker.h"
#include "services/gallery/linux/ScriptedPicker.h"

namespace services {

class BrowserFilePicker : public ImagePicker {
public:
    // Where picked files are copied: in memory, never in lasting storage.
    static constexpr const char* PICK_FOLDER = "/tmp/ormaline-picks";

    BrowserFilePicker();
    ~BrowserFilePicker() override;

    void pick(const std::string& title, const std::string& mimeType, Answer answer) override;

    // From the page, on its main thread: the pick numbered `pick` was answered.
    void chosen(int pick, double bytes, bool cut);
    void cancelled(int pick);
    void failed(int pick);

private:
    std::string pathOf(int pick) const;

    ScriptedPicker _scripted;
    int _pick = 0;  // the pick that waits for the page's answer; 0: none
    Answer _answer;
    std::string _lastFile;  // the previous pick's copy, removed when the next one is made
};

}  // namespace services
