// The console's sound group on the sound manager the game plays through (null back end, no
// worker thread): each command's answer, the manager's error texts it passes on, and the reset
// a failed music start makes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SoundTestWorld.h"
#include "input/CommandGroup.h"
#include "input/Console.h"
#include "app/SoundCommandGroup.h"

namespace {

class SoundCommandsRoot : public CCommandGroup {
public:
    SoundCommandsRoot() : CCommandGroup("") {}

protected:
    std::string Execute(int32_t) override { return std::string(); }
};

class SoundCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetAudioBackEnd(AudioBackEnd::Null);
        SetNullAudioSettings(NullAudioSettings{0, -1});
        m_Folder.Write("data/sfx/long.wav", ToneWav(44100 * 10));
        CSoundManager& sound = SoundManager();
        sound.SetWorkerThreadEnabled(false);
        ASSERT_TRUE(sound.SetOutput(-1));
        ASSERT_TRUE(sound.Init(0, 0));
        m_Root.AddSubGroup(std::make_unique<CSoundCommandGroup>());
        m_Console.Init(640, 240);
        m_Console.SetRootGroup(&m_Root);
    }
    void TearDown() override
    {
        SoundManager().Shutdown();
        SetNullAudioSettings(NullAudioSettings{});
    }

    GameFolder m_Folder{"sound_commands", false};
    SoundCommandsRoot m_Root;
    CConsole m_Console;
};

TEST_F(SoundCommands, EachCommandAnswersAsTheManagerFares)
{
    LogCapture log;
    const int32_t music = SoundManager().PlayMusicStream("data/sfx/long.wav", 6, 0, true);
    ASSERT_GE(music, 0) << SoundManager().GetLastErrorText();
    const std::string id = std::to_string(music);
    const std::string unknown = std::to_string(music + 1000);
    const std::string notFound = "SoundId not found in channellist";
    struct Case {
        std::string line;
        std::string answer;
    };
    // In order: each row finds the manager as the rows before it left it.
    const Case cases[] = {
        {"/sound/fadeout(" + id + ", 200)", "ok"},
        {"/sound/fadein(" + id + ", 200, 0.5)", "ok"},
        {"/sound/fadeout(" + unknown + ", 200)", notFound},
        {"/sound/fadein(" + unknown + ", 200, 0.5)", notFound},
        {"/sound/close(" + id + ")", "ok"},
        {"/sound/fadeout(" + id + ", 200)", notFound},
        // Closing what is closed still answers ok.
        {"/sound/close(" + id + ")", "ok"},
        {"/sound/playmusic(\"data/sfx/long.wav\", 6, 0.0)", "ok"},
        // Both tries fail; the answer is the second one's reason.
        {"/sound/playmusic(\"data/sfx/none.wav\", 6, 1.0)", "Filedata/sfx/none.wav doest not exist"},
        // The output is dropped; the next music start brings the sound system up again.
        {"/sound/setoutput(0)", "ok"},
        {"/sound/fadeout(" + id + ", 200)", notFound},
        {"/sound/playmusic(\"data/sfx/long.wav\", 6, 1.0)", "ok"},
        {"/sound/choosedriver(3)", "Unknown error"},
        {"/sound/choosedriver(0)", "driver set"},
        {"/sound/init", ""},
        {"/sound/listdriver", ""},
        {"/sound/playmusic(\"data/sfx/long.wav\", 6, 1.0)", "ok"},
        {"/sound/louder", "Methode nicht vorhanden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(m_Console.ExecuteLine(c.line), c.answer);
    }
    EXPECT_TRUE(log.Contains("0: Null\n")) << "listdriver logs the drivers";
}

// The volume a command names is taken and has no effect: music plays at the music group's volume.
TEST_F(SoundCommands, PlayedMusicTakesTheMusicVolumeWhateverTheCommandNames)
{
    CSoundManager& sound = SoundManager();
    sound.SetVolume(0, 500);
    for (const char* volume : {"0.0", "1.0"}) {
        SCOPED_TRACE(volume);
        ASSERT_EQ(m_Console.ExecuteLine(std::string("/sound/playmusic(\"data/sfx/long.wav\", 6, ") + volume + ")"), "ok");
    }
    const auto& calls = *static_cast<CPlatformSoundInterface*>(sound.GetInterface())->GetAudioOutput()->GetCallLog();
    size_t musicVolumes = 0;
    const std::string expected = " " + std::to_string(CPlatformSoundInterface::ToLibraryVolume(500));
    for (const std::string& call : calls)
        if (call.rfind("SetVolume ch=", 0) == 0) {
            EXPECT_EQ(call.substr(call.rfind(' ')), expected) << call;
            ++musicVolumes;
        }
    EXPECT_GE(musicVolumes, 2u);
}

}  // namespace
