#pragma once
// The demo level with its own data and the built archive, stepped by a scenario test: a scratch
// folder holds both and is the working folder while the test runs.
#include "DemoDataFolder.h"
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
    explicit DemoLevelScenario(const std::string& scratchName) : m_ScratchName(scratchName) {}
    void SetUp() override
    {
        m_Folder = std::make_unique<DemoDataFolder>(m_ScratchName);
        SimRunOptions options;
        options.level = "riverford";
        options.steps = 100000;
        ASSERT_TRUE(m_Run.Start(options));
    }
    void TearDown() override { m_Folder.reset(); }
    CHandleManager& hm() { return *m_Run.GetGame()->GetHandleManager(); }

    std::string m_ScratchName;
    std::unique_ptr<DemoDataFolder> m_Folder;
    CSimRun m_Run;
};
