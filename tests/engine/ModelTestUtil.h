#pragma once
// Shared fixtures of the model and animation file tests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ModelBuilder.h"
#include "ModelFileWriter.h"
#include "core/Logger.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "engine/models/AnimationResource.h"
#include "engine/models/ModelGeometry.h"

inline void PutInt32(std::vector<uint8_t>& data, size_t offset, int32_t value)
{
    ASSERT_LE(offset + 4, data.size());
    for (int i = 0; i < 4; ++i)
        data[offset + size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
}

// A skinned arm (two bones), a box and a dummy, as the writer builds them.
inline void BuildArmModel(ModelGeometry& g)
{
    CModelBuilder b(g);
    int32_t skin = b.AddMaterial("Haut", Vector3(0.8f, 0.6f, 0.5f), "haut.tga");
    b.AddSkinnedArm("Arm", skin, 4.0f, 0.5f, 6, 5);
    b.AddDummy("Hand", Vector3(0, 4.2f, 0));
    b.Finish();
}
