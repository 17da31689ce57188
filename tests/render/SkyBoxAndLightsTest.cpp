// Reading the sky box blocks of skybox.ini and the named lights of lightdata.ini.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "ModelDescription.h"
#include "engine/models/ModelManager.h"
#include "render/handles/SkyBox.h"
#include "render/world/WorldRender.h"
#include "support/ScratchFolder.h"

namespace {

// Returns a reader that yields one line per call and false once the text is used up. The stream
// sits behind a shared_ptr because std::function needs a copyable callable; copies of the reader
// therefore share one read position.
std::function<bool(std::string&)> Lines(const std::string& text)
{
    auto in = std::make_shared<std::istringstream>(text);
    return [in](std::string& line) { return bool(std::getline(*in, line)); };
}

class SkyBoxFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::istringstream sky("MODEL skybox01.qmo\nMATERIAL Himmel 1 1 1\nSKYBOX Himmel 0 1\n");
        std::filesystem::create_directories(m_Folder.Absolute() / "data/gfx");
        // A failed ASSERT in SetUp makes gtest skip the test body, so no case runs without the
        // model written here.
        ASSERT_TRUE(WriteModelsFromDescription(sky, m_Folder.File("data/gfx")));
    }
    ScratchFolder m_Folder{"skybox"};
};

TEST_F(SkyBoxFile, BlockOfTheAskedGuid)
{
    // Relative paths resolve against the scratch folder while this object lives, which is where
    // SetUp put data/gfx.
    ScopedWorkingFolder here(m_Folder.Absolute());
    struct Case {
        const char* name;
        const char* text;
        // Result of LoadLines, kept apart from `object`: a block without FILENAME returns true yet
        // leaves no model.
        bool loaded;
        bool object;
        // Scale and red are expected to be 1 wherever the asked block is absent or leaves them
        // out.
        float scale;
        float red;
    } cases[] = {
        {"second block is GUID 0", "GUID 1\nFILENAME x\nSCALE 5\nCOLOR 0.1 0 0 1\n}\nGUID 0\nFILENAME x\nSCALE 40.0\nCOLOR 0.5 1 1 1\n}\n",
         true, true, 40.0f, 0.5f},
        {"comment after the GUID", "GUID 0 ; der Himmel\nFILENAME x\nSCALE 7\n}\n", true, true, 7.0f, 1.0f},
        {"no SCALE keeps the model's size", "GUID 0\nFILENAME x\n}\n", true, true, 1.0f, 1.0f},
        {"file ends inside the block", "GUID 0\nFILENAME x\nSCALE 3\n", true, true, 3.0f, 1.0f},
        {"no block of GUID 0", "GUID 2\nFILENAME x\n}\n", false, false, 1.0f, 1.0f},
        {"commented-out GUID", "; GUID 0\nFILENAME x\n}\n", false, false, 1.0f, 1.0f},
        {"block without FILENAME: read, but no sky", "GUID 0\nSCALE 3\n}\n", true, false, 3.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager and sky per case, so no scale or colour carries over from the row before.
        CModelManager models(nullptr);
        CSkyBox sky;
        EXPECT_EQ(sky.LoadLines(&models, 0, Lines(c.text)), c.loaded);
        EXPECT_EQ(sky.GetObject() != nullptr, c.object);
        EXPECT_FLOAT_EQ(sky.GetScale().x, c.scale);
        EXPECT_FLOAT_EQ(sky.GetColor()[0], c.red);
        sky.Release();
        EXPECT_EQ(sky.GetObject(), nullptr);
    }
}

TEST(WorldLights, NamedPairsAndTheirBlocks)
{
    CWorldRender world(nullptr, nullptr, nullptr);
    // Three names: one with both blocks, one without an object light, one whose object block ends
    // at a bare LIGHT_POSITION.
    const char* text = "LIGHT_NAME \"Abend\"\n"
                       "[TERRAIN_LIGHT]\nLIGHT_POSITION 1 2 3\nLIGHT_COLOR 255 128 0\nLIGHT_INTENSITY 40\n"
                       "[OBJECT_LIGHT]\nLIGHT_POSITION -1 1 0\nLIGHT_COLOR 10 20 30\nLIGHT_INTENSITY 55\n"
                       "LIGHT_NAME \"Halb\"\n"
                       "[TERRAIN_LIGHT]\nLIGHT_POSITION 0 1 0\nLIGHT_COLOR 1 1 1\nLIGHT_INTENSITY 10\n"
                       "LIGHT_NAME \"Kurz\"\n[OBJECT_LIGHT]\nLIGHT_POSITION\n";
    // True even though the last block is cut short; the incomplete entries show up only when
    // SetLight refuses their names.
    EXPECT_TRUE(world.ReadLightLines(Lines(text)));
    EXPECT_TRUE(world.SetLight("ABEND")) << "names are found lower-cased";
    // GetLight gives the object light of the pair, not the terrain light at (1, 2, 3).
    EXPECT_EQ(world.GetLight().m_Position, Vector3(-1, 1, 0));
    // Red goes into the low byte: 10 20 30 becomes 0x1E140A.
    EXPECT_EQ(world.GetLight().m_Color, (30u << 16) | (20u << 8) | 10u);
    EXPECT_EQ(world.GetLight().m_Intensity, 55);
    EXPECT_FALSE(world.SetLight("Halb")) << "a pair without object light is never stored";
    EXPECT_FALSE(world.SetLight("Kurz")) << "a block cut off by the end of the file";
    EXPECT_FALSE(world.SetLight("Morgen"));
}

}  // namespace
