#pragma once
// The named render passes everything is drawn in. A pass is a state block of the render
// device: the drawing code switches to it by name and then sets only what changes per draw.
//
// A pass records only its own states. Whatever it leaves out keeps the value the device holds
// when the pass is applied (the device-wide set-up, or what the previous pass set), so adding
// a state to a pass changes every pass drawn after it: keep the lists exactly as they are.
#include "platform/GraphicsDevice.h"

#include <cstdint>
#include <string>
#include <vector>

class CRenderDevice;

struct RenderPassState {
    enum EKind : uint8_t {
        RENDER,      // SetRenderState(State, Value)
        STAGE,       // SetTextureStageState(Stage, State, Value)
        NO_TEXTURE,  // SetTexture(Stage, none)
        FOG_FLAG,    // fog on with linear vertex fog when the fog flag is set, else off
    };
    EKind Kind = RENDER;
    uint32_t Stage = 0;
    uint32_t State = 0;
    uint32_t Value = 0;
};

struct RenderPassDefinition {
    const char* Name;
    std::vector<RenderPassState> States;
};

class CRenderPasses {
public:
    static constexpr size_t PASS_COUNT = 25;

    // All passes in recording order.
    static const std::vector<RenderPassDefinition>& Definitions();
    // Null for an unknown name (names are case-sensitive).
    static const RenderPassDefinition* Find(const std::string& name);

    // The device-wide set-up that every pass builds on; applied, not recorded.
    static void ApplyDeviceSetup(CRenderDevice& device);
    // Sets one pass's states on the device (recorded when a state block is open).
    static void Record(IGfxDevice& device, const RenderPassDefinition& pass, bool enableFog);
    // Set-up, then every pass recorded as a state block under its name, replacing older ones.
    // Fog is read now: a change of the flag takes effect when the passes are defined again.
    static void Define(CRenderDevice& device, bool enableFog);
};
