#pragma once
// Shared fixtures of the model and animation file tests.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "ModelBuilder.h"
#include "ModelFileWriter.h"
#include "core/Logger.h"
#include "engine/models/AnimationResource.h"
#include "engine/models/ModelGeometry.h"

// Collects the error lines logged while it lives.
class LogCapture : public CLogListener {
public:
    LogCapture()
    {
        m_OldFlags = Logger().GetOutputFlags();
        Logger().SetOutputFlags(LOGOUT_LISTENERS, 0);
        Logger().AddListener(this);
    }
    ~LogCapture() override
    {
        Logger().RemoveListener(this);
        Logger().SetOutputFlags(m_OldFlags, ~m_OldFlags);
    }
    void OnLogMessage(const char* text, int level, int, int) override
    {
        if (level == LOG_ERROR)
            m_Errors.push_back(text);
    }
    std::vector<std::string> m_Errors;

private:
    uint32_t m_OldFlags = 0;
};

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

// A folder below the working directory (the engine's files take relative lower-case names),
// one per process: ctest runs the tests of one executable side by side.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : m_Path("korvanth_scratch_" + name + "_" + std::to_string(getpid()))
    {
        std::filesystem::remove_all(m_Path);
        std::filesystem::create_directories(m_Path);
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};
