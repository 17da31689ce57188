#pragma once
// A recording device that keeps the vertices of every coloured triangle strip drawn, for tests of
// what the HUD lays on the world (range circles, the order marker).
#include "engine/device/RenderDevice.h"
#include "support/RecordingGfxSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

class StripKeepingDevice final : public CRecordingDeviceBase {
public:
    using CRecordingDeviceBase::CRecordingDeviceBase;
    std::vector<std::vector<ColouredVertex>> strips;

protected:
    void OnDraw(const GfxDrawCall& call) override
    {
        if (call.stride != sizeof(ColouredVertex) || call.type != D3DPT_TRIANGLESTRIP)
            return;
        ASSERT_EQ(call.primCount + 2, call.vertexCount) << "a strip of n vertices holds n - 2 triangles";
        std::vector<ColouredVertex> strip(call.vertexCount);
        std::memcpy(strip.data(), call.vertices, size_t(call.vertexCount) * sizeof(ColouredVertex));
        strips.push_back(std::move(strip));
    }
};
using StripKeepingSystem = CRecordingGfxSystem<StripKeepingDevice>;
