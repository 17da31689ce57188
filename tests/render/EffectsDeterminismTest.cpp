// Effects are presentation: the same game run headless, drawn with its effects and drawn with
// effects off gives the same checksums at every report and the same savegame. The drawn runs
// burn a house (in all three runs alike) and walk units with random orders, so fires, dust,
// footprints and their frame steps all run beside the game.
#include "SimRun.h"
#include "render/world/GameView.h"
#include "render/world/GameWorldView.h"
#include "core/ResourceArchive.h"
#include "engine/device/RenderDevice.h"
#include "engine/maths/KeyTrack.h"
#include "engine/maths/MathsUtil.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/PropertyIds.h"
#include "platform/NullGraphicsDevice.h"
#include "render/effects/EffectWalkPresentation.h"
#include "render/effects/WorldEffects.h"
#include "render/world/WorldRender.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include "support/TestPaths.h"

namespace {

// Must be at least CSimRun::REPORT_INTERVAL: with fewer steps no report is taken, the expected
// count rounds down to 0, and the checksum comparisons pass on empty lists.
constexpr int32_t kEffectRunSteps = 160;
constexpr uint32_t kEffectRunSeed = 3;

enum class Drawing { Headless, EffectsOn, EffectsOff };

// What one run leaves behind for comparison. effectObjects stays 0 in a headless run, because it
// is only updated while drawing.
struct EffectRun {
    std::vector<std::string> checksums;
    std::string savegame;
    size_t effectObjects = 0;  // the most world effect objects seen at once
};

// Sets fire to the first building in player 0's list and stops there; without one it does nothing
// and reports nothing. The fire is set through the game object in every run, so it belongs to the
// compared state and is no difference between runs.
void BurnFirstHouse(CGameEngine& game)
{
    CHandleManager& hm = *game.GetHandleManager();
    for (HID hid = hm.GetFirstHIDOfList(0); !IsNoHID(hid); hid = hm.Registry().NextHID(hid))
        if (CHandle* h = hm.GetHandle(hid, false))
            if (h->HasProperty(PROPERTY_BUILDING, true)) {
                h->SetFireStatus(50);
                return;
            }
}

// Plays one game from the same level, seed and step count, so the drawing mode is the only thing
// that varies. The device may be null for Headless only; the other modes dereference it every
// step.
EffectRun RunDrawn(Drawing drawing, CRenderDevice* device)
{
    EffectRun result;
    SimRunOptions options;
    options.level = "riverford";
    options.steps = kEffectRunSteps;
    options.randomCommands = true;
    options.seed = kEffectRunSeed;
    CSimRun run;
    EXPECT_TRUE(run.Start(options));
    CGameEngine* game = run.GetGame();
    // EXPECT_TRUE above does not leave the function, so a failed start has to return here. The
    // empty result then fails the test's check on the number of reports.
    if (!game)
        return result;
    if (drawing != Drawing::Headless) {
        AttachGameWorldView(*game, device);
        game->PrepareWorldDrawing();
        // EffectsOff still renders the scene each step; it goes without the presentation and has
        // the effects bit cleared in the render mask.
        if (drawing == Drawing::EffectsOn)
            AttachEffectPresentation();
        else
            CGameView(*game).GetWorldRender()->m_RenderMask &= ~uint32_t(RENDERMASK_EFFECTS);
    }
    BurnFirstHouse(*game);
    SeedEffectRand(99);
    uint32_t clock = 0;
    while (run.GetStep() < kEffectRunSteps) {
        run.Step();
        // One frame follows each game step, with the clock at step count times GAME_STEP_MS.
        // Drawing between steps lets anything it changed in the game carry into later steps and
        // their checksums.
        if (drawing != Drawing::Headless) {
            clock += GAME_STEP_MS;
            SetAnimationClock(clock);
            game->FrameUpdate(GAME_STEP_MS);
            device->GetD3DDevice()->BeginScene();
            CGameView::Render(*game, *device);
            device->GetD3DDevice()->EndScene();
            // Keeps the peak, since effects can end before the run does.
            if (CWorldEffects* effects = GetWorldEffects())
                result.effectObjects = std::max(result.effectObjects, effects->GetList().GetCount());
        }
        // Taken after the frame, so a change made by drawing in this very step is caught too.
        if (run.GetStep() % CSimRun::REPORT_INTERVAL == 0)
            result.checksums.push_back(run.ChecksumLines());
    }
    result.savegame = run.SavegameText();
    DetachEffectPresentation();
    return result;
}

class EffectsDeterminism : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::filesystem::path folder = m_Scratch.Absolute();
        std::filesystem::create_directory_symlink(std::filesystem::path(KORVANTH_SOURCE_DIR) / "data", folder / "data");
        std::filesystem::create_symlink(std::filesystem::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma",
                                        folder / "kvt0.qma");
        m_InFolder = std::make_unique<ScopedWorkingFolder>(folder);
        ResourceArchive().SetFolder(folder.string());
        ResourceArchive().Mount("kvt");
        // From here the animation clock moves only when a run sets it; TearDown turns real time
        // back on for later tests.
        SetRealTimeAnimation(false);
        NullGfxConfig config;
        config.displayMode = GfxDisplayMode{320, 240, 60, D3DFMT_X8R8G8B8};
        m_Device = std::make_unique<CRenderDevice>(std::make_unique<CNullGfxSystem>(config));
        ASSERT_TRUE(m_Device->Init(nullptr, 0, D3DDEVTYPE_HAL, 320, 240, false, false, true, 1));
    }
    void TearDown() override
    {
        m_Device.reset();
        SetRealTimeAnimation(true);
        ResourceArchive().SetFolder("");
        m_InFolder.reset();
    }
    // Declared first so that it is destroyed last, after the working folder has been left.
    ScratchFolder m_Scratch{"effects_determinism"};
    std::unique_ptr<ScopedWorkingFolder> m_InFolder;
    std::unique_ptr<CRenderDevice> m_Device;
};

TEST_F(EffectsDeterminism, OnOffAndHeadlessGiveTheSameChecksums)
{
    const EffectRun on = RunDrawn(Drawing::EffectsOn, m_Device.get());
    const EffectRun off = RunDrawn(Drawing::EffectsOff, m_Device.get());
    const EffectRun headless = RunDrawn(Drawing::Headless, nullptr);
    ASSERT_EQ(on.checksums.size(), size_t(kEffectRunSteps / CSimRun::REPORT_INTERVAL));
    // Without this, a run that never created an effect would match the others and prove nothing.
    EXPECT_GT(on.effectObjects, 0u) << "the effects ran beside the game";
    EXPECT_EQ(on.checksums, off.checksums);
    EXPECT_EQ(on.checksums, headless.checksums);
    // The savegames of the drawn runs too (a headless game differs in the drawing flags it
    // saves), named by their first differing member.
    std::string member, a, b;
    EXPECT_FALSE(FirstArchiveDifference(on.savegame, off.savegame, member, a, b)) << member << ": " << a << " / " << b;
}

}  // namespace
