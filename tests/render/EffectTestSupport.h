#pragma once
// Effects read from text in memory, on the animation clock the tests set themselves.
#include <memory>
#include <sstream>
#include <string>

#include "engine/maths/KeyTrack.h"
#include "render/effects/EffectManager.h"

namespace effecttest {

inline PefLineSource Lines(const std::string& text)
{
    auto in = std::make_shared<std::istringstream>(text);
    return [in](std::string& line) {
        if (!std::getline(*in, line))
            return false;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    };
}

inline std::unique_ptr<CEffect> Load(CEffectManager& manager, const std::string& name, const std::string& text)
{
    return manager.GetEffectFromLines(name, true, Lines(text));
}

// One particle block inside an effect.
inline std::string ParticleEffect(const std::string& body)
{
    return "EFFECT\n{\n\tPARTICLEEFFECT\n\t{\n" + body + "\t}\n}\n";
}

// The clock the effects read, held by the test.
struct GameClock {
    GameClock() { SetRealTimeAnimation(false); SetAnimationClock(1000); }
    ~GameClock() { SetRealTimeAnimation(true); }
    void Step(uint32_t ms) { AdvanceAnimationClock(ms); }
};

} // namespace effecttest
