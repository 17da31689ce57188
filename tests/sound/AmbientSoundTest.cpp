// Ambient sounds: the file, the distance of the listener to an area, loops that fade with it,
// one-shots on their random delays and positional one-shots kept inside the area.
#include "SoundTestWorld.h"
#include "core/DataLines.h"

#include <gtest/gtest.h>

namespace {

// Runs ambient areas against a sound back end that logs its calls, and checks the areas, the
// channels and the log. The tests build a world that parses the definitions below, place the
// listener, start an area and, where time matters, let it run with WorkerPass. Starting an area
// plays a near one-shot at once, so the listener has to be placed first. Random draws come from
// the world's draw member, which makes delays and places predictable.
constexpr const char* kAmbients = "AMBIENT wald\n"
                                  "SOUNDLOOP 0 0 data/sfx/long.wav\n"
                                  "/AMBIENT\n"
                                  "AMBIENT voegel\n"
                                  "SOUND 1 3 data/sfx/s0.wav\n"
                                  "/AMBIENT\n"
                                  "AMBIENT ufer\n"
                                  "3DSOUND 2 2 data/sfx/s1.wav\n"
                                  "/AMBIENT\n";

// Puts the listener at a point of sound units.
void ListenAt(CSoundManager& m, float x, float z)
{
    // One sound unit is 128 world units. The point looked at counts as the listener's place, not
    // the eye 100 units behind it: the positional test expects 49.000 from 50 and an offset of -1.
    Vector3 eye(x * 128.0f, 500.0f, z * 128.0f - 100.0f);
    m.SetListener(eye, Vector3(x * 128.0f, 0.0f, z * 128.0f));
}

struct AmbientWorld : SoundTestWorld {
    explicit AmbientWorld(const std::string& name) : SoundTestWorld(name)
    {
        CDataLines lines(kAmbients);
        EXPECT_TRUE(manager.GetAmbients().Parse(lines));
        // The source reads draw at each call, so a test may still set it after the world is built.
        manager.GetAmbients().SetRandomSource([this] { return draw; });
        manager.SetAmbientsPaused(false);
    }
    // The one sound of the one running area.
    int32_t SoundId()
    {
        int32_t id = -2;
        manager.GetAmbients().VisitAreas([&](const CAmbientArea& a) { id = a.GetSounds().front()->GetSoundId(); });
        return id;
    }
    int32_t draw = 0;
};

}  // namespace

TEST(AmbientSound, ALoopFadesWithTheListenersDistanceToTheArea)
{
    AmbientWorld w("ambient_loop");
    // The distance is the larger of the gaps along x and z, and each unit takes 100 from a scale
    // of 1000: at (7, 3) the gaps to 10 are 3 and 7, so distance 7 and scale 300. The order of the
    // rows matters, since the last one needs the loop stopped by the one before.
    struct Row {
        float x, z;
        int32_t distance;
        bool playing;
        int32_t scale;  // volume scale of the loop, -1 none
    } rows[] = {
        {15.0f, 15.0f, 0, true, 1000},   // inside
        {7.0f, 3.0f, 7, true, 300},      // 3 outside along x, 7 along z
        {25.0f, 15.0f, 5, true, 500},
        {30.0f, 15.0f, 10, true, 0},     // at 10: still on, silent
        {31.0f, 15.0f, 11, false, -1},   // beyond: stopped
        {29.0f, 29.0f, 9, true, 100},    // started again on the way back
    };
    ListenAt(w.manager, 15.0f, 15.0f);
    ASSERT_TRUE(w.manager.StartAmbient("wald", AmbientRect{10, 10, 20, 20}));
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.x) + ", " + std::to_string(r.z));
        ListenAt(w.manager, r.x, r.z);
        w.manager.WorkerPass(10);
        int32_t distance = -1;
        w.manager.GetAmbients().VisitAreas([&](const CAmbientArea& a) { distance = a.GetDistance(); });
        EXPECT_EQ(distance, r.distance);
        const int32_t id = w.SoundId();
        EXPECT_EQ(id != -1, r.playing);
        if (r.scale >= 0) {
            // The loop's last volume: the scale of the group's 599.
            const std::string expected =
                "SetVolume ch=0 " + std::to_string(CPlatformSoundInterface::ToLibraryVolume(599 * r.scale / 1000));
            // The log keeps the volumes of earlier rows too, so the last line counts. Scale 300
            // gives 599 x 300 / 1000 = 179.
            std::string last;
            for (const std::string& line : w.Log())
                if (line.rfind("SetVolume ch=0 ", 0) == 0)
                    last = line;
            EXPECT_EQ(last, expected);
        }
    }
}

TEST(AmbientSound, OneShotsWaitTheirRandomDelayAndStayQuietFarAway)
{
    AmbientWorld w("ambient_oneshot");
    // rand() 16383 of 32767: 1 + 16383 x 2 / 32767 = 1 s (integer arithmetic).
    w.draw = 16383;
    ListenAt(w.manager, 0.0f, 0.0f);
    ASSERT_TRUE(w.manager.StartAmbient("voegel", AmbientRect{2, 2, 4, 4}));
    EXPECT_EQ(w.CountLog("PlaySample"), 1u) << "scheduled and played at once";
    int32_t countdown = 0;
    w.manager.GetAmbients().VisitAreas([&](const CAmbientArea& a) { countdown = a.GetSounds().front()->GetCountdown(); });
    EXPECT_EQ(countdown, 1000);
    // The sample (100 ms) ends; the next one comes after the countdown.
    for (int i = 0; i < 99; ++i)
        w.manager.WorkerPass(10);
    EXPECT_EQ(w.CountLog("PlaySample"), 1u);
    // The 99 passes made 990 ms. The first pass here uses up the last 10 ms, the second lets the
    // sound start one pass after the countdown has run out.
    w.manager.WorkerPass(10);
    w.manager.WorkerPass(10);
    EXPECT_EQ(w.CountLog("PlaySample"), 2u);
    // At distance 10 nothing is scheduled; the countdown stays run out and tries each pass.
    ListenAt(w.manager, 14.0f, 0.0f);
    for (int i = 0; i < 300; ++i)
        w.manager.WorkerPass(10);
    EXPECT_EQ(w.CountLog("PlaySample"), 2u);
    ListenAt(w.manager, 13.0f, 0.0f);
    // One pass is enough at distance 9, because the countdown ran out long ago and was not started
    // anew out of range.
    w.manager.WorkerPass(10);
    EXPECT_EQ(w.CountLog("PlaySample"), 3u);
}

TEST(AmbientSound, PositionalOneShotsArePlacedNearTheListenerInsideTheArea)
{
    AmbientWorld w("ambient_3d");
    // The same draw serves both axes: draw x 20 / 32767 - 10 is added to x and z, which are then
    // held within 2 to 4 and 40 to 60. Draw 16383 gives 9 - 10 = -1, so 2 and 49.
    struct Row {
        int32_t draw;
        float x, z;
        const char* placed;
    } rows[] = {
        {0, 3.0f, 50.0f, "Set3D ch=0 2.000 0.000 40.000"},      // 10 left and up, held at the area's edge
        {32767, 3.0f, 50.0f, "Set3D ch=0 4.000 0.000 60.000"},  // 10 right and down, held inside
        {16383, 3.0f, 50.0f, "Set3D ch=0 2.000 0.000 49.000"},  // 16383 x 20 / 32767 is 9
    };
    int index = 0;
    for (const Row& r : rows) {
        AmbientWorld one("ambient_3d_" + std::to_string(index++));
        one.draw = r.draw;
        ListenAt(one.manager, r.x, r.z);
        ASSERT_TRUE(one.manager.StartAmbient("ufer", AmbientRect{2, 40, 4, 60}));
        EXPECT_EQ(one.CountLog("Set3D"), 1u);
        for (const std::string& line : one.Log()) {
            if (line.rfind("Set3D", 0) == 0) {
                EXPECT_EQ(line, r.placed) << "draw " << r.draw;
            }
        }
    }
}

TEST(AmbientSound, TheFileIsReadUpToAnUnclosedDefinition)
{
    AmbientWorld w("ambient_file");
    LogCapture log;
    CDataLines bad("junk before\nAMBIENT kurz\nSOUND 1 2\nSOUND 1 2 data/sfx/with blank.wav\n/AMBIENT\n"
                   "AMBIENT offen\nSOUND 1 2 data/sfx/s0.wav\n");
    CAmbientManager& ambients = w.manager.GetAmbients();
    // The answer is false because of the definition left open at the end, yet the closed one
    // before it is kept.
    EXPECT_FALSE(ambients.Parse(bad));
    EXPECT_TRUE(ambients.HasDefinition("kurz"));
    EXPECT_FALSE(ambients.HasDefinition("offen"));
    EXPECT_FALSE(ambients.StartAmbient("offen", AmbientRect{}));
    EXPECT_TRUE(log.Contains("sorry ambient offen not found!"));
    EXPECT_FALSE(ambients.Load("data/sfx/nothing.ini"));
    // The literal is split because a hex escape takes in every hex digit after it, and the f that
    // follows is one.
    EXPECT_TRUE(log.Contains("sorry konnte data/sfx/nothing.ini nicht zum lesen \xF6" "ffnen"));
    w.folder.Write("data/sfx/cut.ini", "AMBIENT x\nSOUND 1 2 a.wav\n");
    EXPECT_FALSE(ambients.Load("data/sfx/cut.ini"));
    EXPECT_TRUE(log.Contains("sorry ein Fehler ist beim parsen von data/sfx/cut.ini aufgetreten"));
    ListenAt(w.manager, 0.0f, 0.0f);
    // Starting succeeds although the sample cannot be opened: the area counts as running and the
    // log tells of the failure. The blank in the logged name shows that the file name runs to the
    // end of the line.
    ASSERT_TRUE(ambients.StartAmbient("kurz", AmbientRect{0, 0, 1, 1}));
    EXPECT_TRUE(log.Contains("Sound data/sfx/with blank.wav konnte nicht ge\xF6" "ffnet werden"));
    EXPECT_EQ(ambients.GetAreaCount(), 1u);
    w.manager.StopAmbients();
    EXPECT_EQ(ambients.GetAreaCount(), 0u);
}

TEST(AmbientSound, StoppingTheAmbientsStopsTheirSounds)
{
    AmbientWorld w("ambient_stop");
    ListenAt(w.manager, 15.0f, 15.0f);
    ASSERT_TRUE(w.manager.StartAmbient("wald", AmbientRect{10, 10, 20, 20}));
    w.manager.WorkerPass(10);
    ASSERT_NE(w.manager.GetChannelObject(0), nullptr);
    w.manager.StopAmbients();
    EXPECT_EQ(w.manager.GetChannelObject(0), nullptr);
    // Paused ambients are not advanced.
    w.manager.SetAmbientsPaused(true);
    // While paused the start still succeeds, but the loop gets no channel, even after a pass.
    ASSERT_TRUE(w.manager.StartAmbient("wald", AmbientRect{10, 10, 20, 20}));
    w.manager.WorkerPass(10);
    EXPECT_EQ(w.manager.GetChannelObject(0), nullptr);
}
