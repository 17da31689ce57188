// The demo data's sound files: every event the game asks for is named, every file the sound
// data names is in the archive and decodes, and the synthesiser writes the same bytes each run.
#include "SoundTestWorld.h"
#include "SoundSynth.h"
#include "core/DataLines.h"
#include "core/EngineFile.h"
#include "platform/AudioDecoder.h"
#include "sound/AmbientManager.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Demo data is checked from both ends: names and object actions the game uses must lead to a sound
// file, and files named in the data must open and decode. The helper gathers those file names into
// a set, so a file named twice is decoded once. From the sound list it takes what follows the
// first colon, and from the other texts everything from "data/sfx/" to the end of the line, so
// nothing may follow a file name there. It reads through the engine's file layer, so a test must
// set up its demo world before calling it.
std::set<std::string> NamedFiles()
{
    std::set<std::string> files;
    std::map<int32_t, std::string> list;
    CDataLines lines("");
    EXPECT_TRUE(CDataLines::FromFile("data/sfx/soundlist.txt", lines));
    std::string line;
    while (lines.Next(line)) {
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            files.insert(line.substr(colon + 1));
    }
    for (const char* file : {"data/sfx/ambients.ini", "data/gifcon/musicconfig.ini", "data/men\xFC/start.dlg"}) {
        CDataLines more("");
        EXPECT_TRUE(CDataLines::FromFile(file, more));
        while (more.Next(line)) {
            const size_t at = line.find("data/sfx/");
            if (at != std::string::npos)
                files.insert(line.substr(at));
        }
    }
    return files;
}

}  // namespace

TEST(SoundDemoData, EveryEventTheGameAsksForIsNamed)
{
    // The world must exist before the database loads, since it provides the demo folder that the
    // files are read from.
    SoundTestWorld w("demo_events", 0, SoundTestWorld::DEMO_DATA);
    ASSERT_TRUE(w.manager.LoadDatabase());
    std::vector<std::string> events = {"SFX_KLICK", "SFX_STARTMENU", "SFX_ENDMENU", "SFX_TEST", "SFX_TEXT",
                                       "SFX_SIGNAL", "SFX_REGEN", "SFX_CONVERT", "SFX_STEUERSCHRAUBEHOCH",
                                       "SFX_STEUERSCHRAUBERUNTER", "SFX_BANNERBILDEN", "SFX_HEADHUNTERSTART",
                                       "SFX_HEADHUNTERSUCCESS", "SFX_EXPLOSION1", "SFX_BUILDINGEXPLODE",
                                       "SFX_PATTERNBUILD", "SFX_WRONGPLACE", "SFX_TREEFALL", "SFX_PECH1", "SFX_PECH2",
                                       // The fight's sounds at their place.
                                       "SFX_SWORDCLASH", "SFX_SWORDCLASH2", "SFX_BOWRELEASE", "SFX_ARROWHIT",
                                       "SFX_DEATH"};
    // Adds the eight numbered names, SFX_WATERWALK0 to SFX_WATERWALK7.
    for (int k = 0; k < 8; ++k)
        events.push_back("SFX_WATERWALK" + std::to_string(k));
    for (const std::string& e : events) {
        const int32_t guid = w.manager.GetEventSoundGUID(e);
        std::string file;
        float factor = 0.0f;
        // One check covers both steps, from event name to sound number and from number to file.
        // The message prints the number to show which step failed.
        EXPECT_TRUE(w.manager.GetDatabase().GetSoundFile(guid, file, factor)) << e << " names sound " << guid;
    }
    EXPECT_TRUE(w.manager.GetAmbients().HasDefinition("river"));
    EXPECT_TRUE(w.manager.GetAmbients().HasDefinition("forest"));
}

TEST(SoundDemoData, EveryNamedFileIsPackedAndDecodes)
{
    SoundTestWorld w("demo_files", 0, SoundTestWorld::DEMO_DATA);
    if (!w.folder.HasArchive())
        GTEST_SKIP() << "the demo archive is not built";
    const std::set<std::string> files = NamedFiles();
    // Without this lower bound an empty set would let the loop below pass without checking
    // anything.
    EXPECT_GT(files.size(), 20u);
    for (const std::string& name : files) {
        CEngineFile f;
        std::vector<uint8_t> bytes;
        // A file that cannot be read ends the test at once, as there would be no bytes to decode.
        ASSERT_TRUE(f.Open(name) && f.ReadAll(bytes)) << name;
        std::vector<int16_t> pcm;
        int32_t rate = 0, channels = 0;
        std::string error;
        EXPECT_TRUE(CAudioDecoder::DecodeAll(bytes.data(), bytes.size(), false, pcm, rate, channels, error))
            << name << ": " << error;
        EXPECT_EQ(rate, 22050) << name;
        // At 22050 Hz, 500 mono samples last about 23 ms, so a file that decodes to next to
        // nothing fails.
        EXPECT_GT(pcm.size(), 500u) << name;
    }
}

TEST(SoundDemoData, TheSynthesiserIsRepeatable)
{
    // Both runs happen in one process, so state carried over from the first, such as a random
    // generator that is not reseeded, would show as a difference.
    const std::vector<SynthSound> first = SynthesiseAll();
    const std::vector<SynthSound> second = SynthesiseAll();
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].name, second[i].name);
        EXPECT_EQ(first[i].samples, second[i].samples) << first[i].name;
    }
    // The music loop is exactly sixteen beats at 120 per minute.
    for (const SynthSound& s : first) {
        if (s.name == "music_loop.wav") {
            // Sixteen beats of half a second make 8 seconds, which is 176400 samples at 22050 Hz.
            // A length off by even one sample fails.
            EXPECT_EQ(s.samples.size(), 8u * 22050u);
        }
    }
}

TEST(SoundDemoData, TheDemosTypesAnswerWhatTheGameAsksThemFor)
{
    SoundTestWorld w("demo_actions", 0, SoundTestWorld::DEMO_DATA);
    ASSERT_TRUE(w.manager.LoadDatabase());
    struct Case {
        int32_t guid;
        int32_t action;
        const char* why;
    };
    // Each row pairs an object's GUID with an action number, and the text is what a failure
    // prints. The same action can stand for different objects, as 103 does for the house and the
    // woodcutter.
    const Case cases[] = {
        {5101, 100, "a soldier selected"},  {5102, 100, "a woodcutter selected"},
        {5103, 100, "an archer selected"},  {5104, 100, "a pikeman selected"},
        {5201, 103, "a house selected"},    {5101, 12, "a soldier ordered"},
        {5101, 6, "a soldier's blow"},      {5103, 5, "an archer's shot"},
        {5102, 105, "chopping"},            {5102, 103, "hammering"},
        {5101, 10, "walking"},              {5201, 101, "a house collapsing"},
    };
    for (const Case& c : cases) {
        // Variant 0 asks for the first sound, which keeps chance out of the test. A pair the
        // database lacks yields -1, and the file lookup below then has to fail, so that one check
        // covers both tables.
        const int32_t sound = w.manager.GetDatabase().GetSoundGUID(c.guid, c.action, 0);
        std::string file;
        float factor = 0.0f;
        EXPECT_TRUE(w.manager.GetDatabase().GetSoundFile(sound, file, factor)) << c.why;
    }
}
