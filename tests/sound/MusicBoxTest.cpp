// The music box: pools played in turn, attack music after lasting attack points and back,
// the pause between attacks, and the table it reads.
#include "SoundTestWorld.h"
#include "core/DataLines.h"
#include "core/MemFile.h"
#include "core/TextArchive.h"
#include "sound/MusicBox.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kConfig = "MUSIC data/sfx/ignored.wav\n"
                                "ATTACKSTARTPOINTS 100\n"
                                "ATTACKSTARTTIME 1000\n"
                                "ATTACKSTOPPOINTS 20\n"
                                "ATTACKSTOPTIME 2000\n"
                                "ATTACKPAUSE 3000\n"
                                "ATTACKMAXTIME 4000\n"
                                "NATION 1\n"
                                "MUSIC data/sfx/a.wav\n"
                                "MUSIC data/sfx/b.wav\n"
                                "MUSIC data/sfx/c.wav\n"
                                "ATTACK data/sfx/attack.wav\n"
                                "/NATION\n"
                                "NATION 3\n"
                                "MUSIC data/sfx/d.wav\n"
                                "/NATION\n"
                                "MUSIC data/sfx/e.wav\n";

struct MusicWorld : SoundTestWorld {
    explicit MusicWorld(const std::string& name) : SoundTestWorld(name)
    {
        for (const char* track : {"a", "b", "c", "d", "e", "attack"})
            folder.Write(std::string("data/sfx/") + track + ".wav", ToneWav(44100 * 5));
        folder.Write("data/gifcon/music.ini", kConfig);
        box = std::make_unique<CMusicBox>(manager, "data/gifcon/music.ini");
    }
    ~MusicWorld() { box.reset(); }
    // Frames of 100 ms: the box's tick, then the sound worker.
    void Run(int32_t ms)
    {
        for (int32_t t = 0; t < ms; t += 100) {
            box->Tick(100);
            manager.WorkerPass(100);
        }
    }
    std::string Playing() const
    {
        // The stream opened last is the one that plays.
        std::string name;
        for (const std::string& line : Log())
            if (line.rfind("OpenStream", 0) == 0)
                name = line;
        return name;
    }
    std::unique_ptr<CMusicBox> box;
};

}  // namespace

TEST(MusicBox, ThePoolPlaysInTurnWithCycleAndRepeatsWithout)
{
    MusicWorld w("music_cycle");
    EXPECT_EQ(w.box->GetPoolCount(), 2u);
    w.box->SelectNation(0);
    EXPECT_EQ(w.box->GetCurPoolIndex(), 1);
    EXPECT_EQ(w.box->GetStatus(), 0);
    w.box->RestartMusic();
    std::vector<std::string> order{w.box->GetCurMusicFilename()};
    for (int i = 0; i < 3; ++i) {
        w.Run(4100);
        order.push_back(w.box->GetCurMusicFilename());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"data/sfx/a.wav", "data/sfx/b.wav", "data/sfx/c.wav", "data/sfx/a.wav"}));
    // The pool's last MUSIC line after "/NATION" still belongs to pool 3.
    w.box->SelectNation(2);
    EXPECT_EQ(w.box->GetCurPoolIndex(), 3);
    EXPECT_EQ(w.box->GetStatus(), 0);
    EXPECT_EQ(w.box->GetCurMusicHandle(), -1);
    w.box->PlayMusicFile("data/sfx/d.wav");
    EXPECT_EQ(w.box->GetStatus(), 0);
    EXPECT_NE(w.Playing().find("loop=1"), std::string::npos);
    w.box->SetAttackStartPoints(100);
    EXPECT_EQ(w.box->GetStatus(), 1);
    // Without cycle the same track comes again.
    w.Run(4100);
    EXPECT_EQ(w.box->GetCurMusicFilename(), "data/sfx/d.wav");
}

TEST(MusicBox, AttackMusicNeedsLastingPointsAndHandsBackWhereTheTrackWasLeft)
{
    MusicWorld w("music_attack");
    w.box->SelectNation(0);
    w.box->RestartMusic();
    w.Run(1500);
    // Points for less than the start time, then too few: the countdown starts again.
    w.box->SetAttackPoints(100);
    w.Run(800);
    w.box->SetAttackPoints(99);
    w.Run(100);
    w.box->SetAttackPoints(150);
    w.Run(900);
    EXPECT_EQ(w.box->GetStatus(), 1);
    w.Run(200);
    EXPECT_EQ(w.box->GetStatus(), 2);
    EXPECT_EQ(w.box->GetCurAttackMusicFilename(), "data/sfx/attack.wav");
    const int32_t left = w.box->GetCurMusicPosition();
    EXPECT_GE(left, 3200);
    EXPECT_LE(left, 3400);
    // Calm for the stop time: the normal track resumes at its place.
    w.box->SetAttackPoints(10);
    w.Run(2100);
    EXPECT_EQ(w.box->GetStatus(), 1);
    bool resumed = false;
    const std::string at = " " + std::to_string(left);
    for (const std::string& line : w.Log())
        resumed = resumed || (line.rfind("SetStreamTime", 0) == 0 && line.size() > at.size() &&
                              line.compare(line.size() - at.size(), at.size(), at) == 0);
    EXPECT_TRUE(resumed) << "no stream was set to " << left;
    // The pause keeps a new attack from starting at once.
    w.box->SetAttackPoints(500);
    w.Run(2500);
    EXPECT_EQ(w.box->GetStatus(), 1);
    w.Run(1600);
    EXPECT_EQ(w.box->GetStatus(), 2);
    // Points that stay high end the attack after the longest time.
    w.Run(3700);
    EXPECT_EQ(w.box->GetStatus(), 2);
    w.Run(200);
    EXPECT_EQ(w.box->GetStatus(), 1);
}

TEST(MusicBox, ABadPoolIsRefusedAndStopSilencesTheBox)
{
    MusicWorld w("music_pool");
    LogCapture log;
    w.box->SetPool(7);
    EXPECT_EQ(w.box->GetCurPoolIndex(), -1);
    EXPECT_TRUE(log.Contains("es wurde versucht einen falschen Musicpool zu setzen!"));
    w.box->SetPool(1);
    w.box->RestartMusic();
    const int32_t handle = w.box->GetCurMusicHandle();
    EXPECT_GT(handle, 0);
    w.box->Stop();
    EXPECT_EQ(w.box->GetStatus(), 0);
    EXPECT_EQ(w.box->GetCurMusicHandle(), -1);
    // The old track fades out and is released at the end of its fade.
    w.manager.WorkerPass(1000);
    EXPECT_TRUE(w.manager.IsSoundPlaying(handle));
    w.manager.WorkerPass(1000);
    EXPECT_FALSE(w.manager.IsSoundPlaying(handle));
}

TEST(MusicBox, ASavedBoxPlaysItsPoolAgainWhenLoaded)
{
    MusicWorld w("music_save");
    w.box->SetPool(1);
    w.box->RestartMusic();
    w.Run(4100);
    CMemFile file;
    {
        CTextArchive out;
        out.Attach(&file, false);
        out.MemberObject("m_MusicBox", *w.box, 0);
    }
    const std::string text(reinterpret_cast<const char*>(file.GetData()), size_t(file.GetLength()));
    for (const char* member : {"m_CurMusicFilename", "m_CurAttackMusicFilename", "m_CurMusicHandle", "m_AttackStartPoints",
                               "m_AttackMaxTime", "m_CurPoolIndex", "m_CurMusicIndex", "m_CurMusicPosition",
                               "m_CurAttackMaxCounter", "m_Status"})
        EXPECT_NE(text.find(member), std::string::npos) << member;
    CMusicBox loaded(w.manager, "data/gifcon/music.ini");
    CMemFile in(file.GetData(), file.GetLength());
    CTextArchive archive;
    archive.Attach(&in, true);
    ASSERT_TRUE(archive.MemberObject("m_MusicBox", loaded, 0));
    EXPECT_EQ(loaded.GetStatus(), 1);
    EXPECT_EQ(loaded.GetCurPoolIndex(), 1);
    EXPECT_GT(loaded.GetCurMusicHandle(), 0);
    EXPECT_NE(loaded.GetCurMusicHandle(), w.box->GetCurMusicHandle());
}
