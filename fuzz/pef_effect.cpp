// An effect file (".pef") read as the effect manager reads it, then started, stepped, scaled and
// written back, without a device. Whatever the text, reading ends at the end of the data and
// the effect runs within its fixed particle pools.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "render/effects/EffectManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto in = std::make_shared<std::istringstream>(std::string(reinterpret_cast<const char*>(data), size));
    CEffectManager manager;
    auto effect = manager.GetEffectFromLines("data/effects/fuzz.pef", true, [in](std::string& line) {
        return bool(std::getline(*in, line));
    });
    if (!effect)
        return 0;
    effect->Start(0);
    effect->SetScale(2.0f);
    effect->SetMoveTarget(Vector3(300.0f, 10.0f, -40.0f));
    for (int i = 1; i <= 40; ++i)
        for (const auto& part : effect->GetParts())
            part->Update(float(i) * 0.05f);
    effect->Stop();
    std::string text;
    for (const auto& part : effect->GetParts())
        part->Write(text);
    return 0;
}
