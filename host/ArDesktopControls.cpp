/*
 * Turns window events into a camera motion and applies it to the AR session's pose once a frame.
 * Events only update the shared Controls state; frame() then reads the session's pose, steps it
 * and writes it back. The motion adopts the session's pose before its first turn or step, and
 * again after a loss of focus.
 */
#include "host/ArDesktopControls.h"

#include <SDL2/SDL.h>

#include <memory>

#include "engine/core/FrameLoop.h"
#include "engine/core/Time.h"
#include "host/WindowEvents.h"
#include "services/Services.h"
#include "services/camera/ArSession.h"
#include "services/camera/PhoneMotion.h"
#include "services/gallery/linux/DroppedFilePicker.h"

namespace host {
namespace {

struct Controls {
    services::PhoneMotion motion;
    bool turning = false;
    // Whether motion has taken over the session's pose since the start or the last loss of focus.
    bool adopted = false;
    // A mouse turn not yet applied; without it a drag with no key held would never reach the
    // session.
    bool turned = false;

    void key(SDL_Keycode code, bool held) {
        switch (code) {
            case SDLK_w: motion.forward = held; break;
            case SDLK_s: motion.back = held; break;
            case SDLK_a: motion.left = held; break;
            case SDLK_d: motion.right = held; break;
            case SDLK_q: motion.down = held; break;
            case SDLK_e: motion.up = held; break;
            default: break;
        }
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (!e.key.repeat) key(e.key.keysym.sym, e.type == SDL_KEYDOWN);
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_RIGHT) turning = true;
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_RIGHT) turning = false;
                break;
            case SDL_MOUSEMOTION:
                // The event's own button mask is asked too, so a release that went unseen does not
                // leave the camera turning.
                if (turning && (e.motion.state & SDL_BUTTON_RMASK)) {
                    adoptOnce();
                    motion.turn(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel));
                    turned = true;
                }
                break;
            case SDL_WINDOWEVENT:
                // Keys let go while the window had no focus would otherwise stay held.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    // The fresh motion has lost the adopted pose along with the held keys, so
                    // adopted must fall with it.
                    motion = services::PhoneMotion{};
                    adopted = false;
                    turning = false;
                }
                break;
            case SDL_DROPFILE:
                if (e.drop.file) {
                    services::DroppedFilePicker::offerDroppedFile(e.drop.file);
                    // SDL2 leaves the dropped name to the receiver to free, so this comes after
                    // its last use.
                    SDL_free(e.drop.file);
                }
                break;
            default: break;
        }
    }

    void adoptOnce() {
        if (adopted) return;
        motion.adopt(services::Services::arSession().cameraPose());
        adopted = true;
    }

    void frame() {
        // With nothing to apply the session's pose is left unwritten.
        if (!motion.anyHeld() && !turned) return;
        adoptOnce();
        services::ArSession& session = services::Services::arSession();
        session.cameraPose(motion.step(session.cameraPose(), engine::Time::unscaledDeltaTime()));
        turned = false;
    }
};

}  // namespace

void installArDesktopControls() {
    // Both callbacks share ownership, so the state outlives this function.
    auto controls = std::make_shared<Controls>();
    addWindowEventHandler([controls](const SDL_Event& e) { controls->handle(e); });
    engine::FrameLoop::addSystem(engine::FrameStage::BeforeUpdate, [controls] { controls->frame(); });
}

}  // namespace host
