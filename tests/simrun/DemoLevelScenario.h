#pragma once
// The demo level with its own data and the built archive, stepped by a scenario test: a scratch
// folder holds both and is the working folder while the test runs.
#include "SimRun.h"
#include "core/ResourceArchive.h"
#include "game/GameEngine.h"
#include "objects/CreateHandleRequest.h"
#include "objects/HandleManager.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

// World units of a map cell.
inline constexpr int32_t kScenarioCellWorld = 128;

// A unit of type guid for list (its colour the list's) in the middle of cell (cx, cz).
inline CHandle* PutUnitAtCell(CHandleManager& hm, GUID guid, int32_t list, int32_t cx, int32_t cz)
{
    CreateHandleRequest request;
    request.flags = CREATE_VALID | CREATE_HAS_POSITION;
    request.guid = guid;
    request.handleList = list;
    request.color = list;
    request.position = Vector3((static_cast<float>(cx) + 0.5f) * kScenarioCellWorld, 0.0f,
                               (static_cast<float>(cz) + 0.5f) * kScenarioCellWorld);
    return hm.CreateHandle(request, "");
}

class DemoLevelScenario : public ::testing::Test {
protected:
    explicit DemoLevelScenario(const std::string& scratchName) : m_Scratch(scratchName) {}
    void SetUp() override
    {
        namespace fs = std::filesystem;
        const fs::path folder = m_Scratch.Absolute();
        fs::create_directory_symlink(fs::path(KORVANTH_SOURCE_DIR) / "data", folder / "data");
        fs::create_symlink(fs::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma", folder / "kvt0.qma");
        m_InFolder = std::make_unique<ScopedWorkingFolder>(folder);
        ResourceArchive().SetFolder(folder.string());
        ResourceArchive().Mount("kvt");
        SimRunOptions options;
        options.level = "riverford";
        options.steps = 100000;
        ASSERT_TRUE(m_Run.Start(options));
    }
    void TearDown() override
    {
        ResourceArchive().SetFolder("");
        m_InFolder.reset();
    }
    CHandleManager& hm() { return *m_Run.GetGame()->GetHandleManager(); }

    ScratchFolder m_Scratch;
    std::unique_ptr<ScopedWorkingFolder> m_InFolder;
    CSimRun m_Run;
};
