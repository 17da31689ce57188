// The running game heard through the null back end: a soldier walking across the demo level's
// ford makes its steps and splashes at its place while the listener follows it, the unit's
// answer plays without a position, the nation's music loop plays on, and none of it changes
// the simulation.
#include "SoundTestWorld.h"
#include "SoundSynth.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"

#include "behaviours/locomotion/WalkingIds.h"
#include "core/Logger.h"
#include "game/GameFeedback.h"
#include "sound/GameSound.h"
#include "sound/MusicBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kRiverfordLevel = "data/levels/multiplayer/riverford.lvl";
constexpr GUID kSoldier = 5101;
constexpr int32_t kWestmark = 0;
constexpr int32_t kTickLimit = 1500;

bool LoadWholeLevel(CGameEngine& engine, const std::string& level)
{
    if (!engine.StartLoadingLevel(level, false))
        return false;
    while (engine.LoadNextWldSection(false) >= 0) {
    }
    return !engine.HasLevelFailed();
}

CHandle* FirstSoldier(CHandleManager& hm)
{
    for (int32_t slot = 0; slot < hm.Registry().GetCapacity(kWestmark); ++slot)
        if (CHandle* h = hm.Registry().InSlot(kWestmark, slot))
            if (h->GetTypeGUID() == kSoldier)
                return h;
    return nullptr;
}

struct Walk {
    bool loaded = false;
    std::vector<std::vector<int32_t>> checksums;  // per tick, per list
    std::vector<std::string> calls;
    int32_t waterPlays = 0;
};

// Frames of the demo sounds as the null back end logs them when loaded.
std::string LoadLine(const std::string& file, uint32_t mode)
{
    static const std::vector<SynthSound> sounds = SynthesiseAll();
    for (const SynthSound& s : sounds)
        if (s.name == file)
            return "frames=" + std::to_string(s.samples.size()) + " mode=" + std::to_string(mode);
    return "?";
}

// The soldier walks east through the ford; with sound, the manager hears it all.
Walk WalkWithSound(const std::string& name, bool sound)
{
    Walk run;
    SoundTestWorld w(name, 0, SoundTestWorld::DEMO_DATA);
    if (!w.folder.HasArchive())
        return run;
    EXPECT_TRUE(w.manager.LoadDatabase());
    CGameSoundFeedback feedback(w.manager);
    CWalkSound walkSound(w.manager);
    CGameEngine engine;
    const bool level = LoadWholeLevel(engine, kRiverfordLevel);
    CHandleManager& hm = *engine.GetHandleManager();
    CHandle* soldier = FirstSoldier(hm);
    run.loaded = level && soldier != nullptr;
    if (!run.loaded)
        return run;
    if (sound) {
        hm.GetEconomy().SetFeedback(&feedback);
        SetWalkPresentation(&walkSound);
        feedback.PlayActionSound(12, 24, kSoldier, 0, SOUND_GROUP_SPEECH);
    }
    // Into the ford and out on its far side.
    const CMessageBlock order(PMSG_PTTOPT_FINDTO, {Fixed(70.5 * 4096), Fixed(62.5 * 4096), 0, 0, 5, 0});
    soldier->IssueOrder(COrder(order));
    for (int32_t tick = 0; tick < kTickLimit && soldier->HasStatus(STATUS_MOVE); ++tick) {
        hm.DoGameTick(50);
        hm.DoGameTick(50);
        // The world's checksums, now and then (they cost a walk over every object).
        if (tick % 8 == 0 || !soldier->HasStatus(STATUS_MOVE)) {
            std::vector<int32_t> sums;
            for (int32_t list = 0; list < HANDLE_LIST_COUNT; ++list)
                sums.push_back(hm.GetListChecksum(list));
            run.checksums.push_back(sums);
        }
        if (sound) {
            // The camera looks at the soldier from behind and above.
            Vector3 eye(soldier->GetPosition().x - 800.0f, 1500.0f, soldier->GetPosition().z - 800.0f);
            w.manager.SetListener(eye, soldier->GetPosition());
            w.manager.WorkerPass(100);
        }
    }
    SetWalkPresentation(nullptr);
    hm.GetEconomy().SetFeedback(nullptr);
    run.calls = w.Log();
    return run;
}

}  // namespace

TEST(GameSound, AWalkThroughTheFordIsHeardWhereItHappensAndChangesNothing)
{
    const Walk silent = WalkWithSound("sound_walk_silent", false);
    if (!silent.loaded)
        GTEST_SKIP() << "the demo archive is not built";
    const Walk heard = WalkWithSound("sound_walk_heard", true);
    ASSERT_TRUE(heard.loaded);
    EXPECT_EQ(heard.checksums, silent.checksums) << "sound changed the simulation";
    ASSERT_GT(heard.checksums.size(), 30u);

    auto count = [&](const std::string& part) {
        return std::count_if(heard.calls.begin(), heard.calls.end(),
                             [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    // The answer: a 2D sample; the steps and the splashes: positional samples.
    EXPECT_EQ(count(LoadLine("response_1.wav", AUDIO_2D)), 1);
    EXPECT_EQ(count(LoadLine("step_grass_1.wav", 0)) + count(LoadLine("step_grass_2.wav", 0)) > 0, true);
    int splashes = 0;
    for (int k = 0; k < 8; ++k)
        splashes += int(count(LoadLine("water_" + std::to_string(k) + ".wav", 0)));
    EXPECT_GT(splashes, 0) << "no splash in the ford";
    EXPECT_GT(count("Set3D"), 10);
    EXPECT_GT(count("Listener"), 100);
    for (const std::string& line : heard.calls) {
        if (line.rfind("Set3D", 0) != 0)
            continue;
        int ch = 0;
        float x = 0, y = 0, z = 0;
        ASSERT_EQ(sscanf(line.c_str(), "Set3D ch=%d %f %f %f", &ch, &x, &y, &z), 4) << line;
        EXPECT_EQ(y, 0.0f) << "positions are on the ground in sound units";
    }
}

TEST(GameSound, TheNationsMusicLoopsOn)
{
    SoundTestWorld w("sound_music", 0, SoundTestWorld::DEMO_DATA);
    if (!w.folder.HasArchive())
        GTEST_SKIP() << "the demo archive is not built";
    CMusicBox box(w.manager);
    box.SelectNation(0);
    box.RestartMusic();
    ASSERT_GT(box.GetCurMusicHandle(), 0) << w.manager.GetLastErrorText();
    EXPECT_EQ(box.GetCurMusicFilename(), "data/sfx/music_loop.wav");
    EXPECT_EQ(w.manager.GetSoundLength(box.GetCurMusicHandle()), 8000);
    for (int frame = 0; frame < 200; ++frame) {
        box.Tick(100);
        w.manager.WorkerPass(100);
    }
    // 20 s of an 8 s loop: started three times, each start faded in to the music volume.
    EXPECT_EQ(w.CountLog("OpenStream"), 3u);
    EXPECT_EQ(w.CountLog("PlayStream"), 3u);
    EXPECT_GE(w.CountLog("SetVolume ch=0 " + std::to_string(CPlatformSoundInterface::ToLibraryVolume(349))), 1u);
    EXPECT_TRUE(w.manager.IsSoundPlaying(box.GetCurMusicHandle()));
}

TEST(GameSound, AFightIsHeardFromWhereItHappens)
{
    SoundTestWorld w("sound_fight", 0, SoundTestWorld::DEMO_DATA);
    if (!w.folder.HasArchive())
        GTEST_SKIP() << "the demo archive is not built";
    ASSERT_TRUE(w.manager.LoadDatabase());
    CGameSoundFeedback feedback(w.manager);
    // The listener looks at the ford (world 8192, 8192: sound units 64, 64).
    Vector3 eye(7000.0f, 1500.0f, 7000.0f);
    ASSERT_TRUE(w.manager.SetListener(eye, Vector3(8192.0f, 0.0f, 8192.0f)));
    struct Case {
        const char* event;
        const char* file;
        float x, z;  // world units
        bool heard;
    };
    const Case cases[] = {
        {"SFX_SWORDCLASH", "sword_clash_1.wav", 8448.0f, 8192.0f, true},
        {"SFX_SWORDCLASH2", "sword_clash_2.wav", 8192.0f, 7936.0f, true},
        {"SFX_BOWRELEASE", "bow_release.wav", 7680.0f, 8960.0f, true},
        {"SFX_ARROWHIT", "arrow_hit.wav", 9216.0f, 8192.0f, true},
        {"SFX_DEATH", "death.wav", 8192.0f, 8704.0f, true},
        // Beyond the audible limit (20 units, 2560 world units): dropped, nothing is loaded.
        {"SFX_DEATH", "death.wav", 8192.0f + 2600.0f, 8192.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event) + " " + std::to_string(c.x));
        const size_t before = w.Log().size();
        feedback.PlaySoundEvent3D(c.event, Vector3(c.x, 900.0f, c.z));
        const std::vector<std::string> calls(w.Log().begin() + long(before), w.Log().end());
        char where[64];
        std::snprintf(where, sizeof(where), "%.3f 0.000 %.3f", c.x / 128.0f, c.z / 128.0f);
        size_t placed = 0;
        for (const std::string& line : calls)
            placed += line.rfind("Set3D", 0) == 0 && line.find(where) != std::string::npos ? 1 : 0;
        EXPECT_EQ(placed, c.heard ? 1u : 0u);
        if (!c.heard) {
            EXPECT_TRUE(calls.empty());
        }
        w.manager.WorkerPass(10);
    }
    // The behaviours' own form: an object type's action sound at its place (a soldier's blow,
    // a woodcutter's chop), any of the action's sounds.
    const size_t before = w.Log().size();
    feedback.PlayActionSound3D(6, 67, Vector3(8320.0f, 0.0f, 8320.0f), kSoldier, -1);
    feedback.PlayActionSound3D(105, 17, Vector3(8064.0f, 0.0f, 8064.0f), 5102, -1);
    const std::vector<std::string> blows(w.Log().begin() + long(before), w.Log().end());
    auto placedAt = [&blows](const char* where) {
        return std::count_if(blows.begin(), blows.end(), [where](const std::string& l) {
            return l.rfind("Set3D", 0) == 0 && l.find(where) != std::string::npos;
        });
    };
    EXPECT_EQ(placedAt(" 65.000 0.000 65.000"), 1);
    EXPECT_EQ(placedAt(" 63.000 0.000 63.000"), 1);
    EXPECT_EQ(w.CountLog(LoadLine("axe.wav", 0)), 1u);
    // Each sample was loaded once, as a positional one (the two clashes are equally long).
    EXPECT_EQ(w.CountLog(LoadLine("sword_clash_1.wav", 0)), 2u);
    for (const char* file : {"bow_release.wav", "arrow_hit.wav", "death.wav"})
        EXPECT_EQ(w.CountLog(LoadLine(file, 0)), 1u) << file;
}
