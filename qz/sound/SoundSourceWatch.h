#pragma once
// Tells the sound manager when an object that carries its sources goes, whoever destroyed it,
// so nothing is left pointing at a destroyed audio source.
#include <functional>

#include "engine/core/Component.h"

namespace QZ::Utils::Sound {

class SoundSourceWatch : public engine::Component {
public:
    std::function<void()> onGone;

protected:
    void onDestroy() override {
        auto gone = std::move(onGone);
        onGone = nullptr;
        if (gone) gone();
    }
};

}  // namespace QZ::Utils::Sound
