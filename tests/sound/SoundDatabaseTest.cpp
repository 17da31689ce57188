// The sound database and the event names: which sound an object's action makes, which file and
// factor a sound GUID names, and how the files are read.
#include "core/DataLines.h"
#include "sound/SoundDatabase.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Database text is parsed from strings, and the tests then ask for sounds, files and event names
// and compare the answers. The helper's callback stands in for the file system: a list named in
// the text is looked up in a map, and a name not found there returns false like a file that cannot
// be opened. Object, action and sound lines build on each other, so their order within the text
// matters.
CSoundDatabase Parse(const std::string& text, const std::map<std::string, std::string>& lists = {})
{
    CSoundDatabase db;
    CDataLines lines(text);
    db.Parse(lines, [&](const std::string& file, CDataLines& out) {
        const auto it = lists.find(file);
        if (it == lists.end())
            return false;
        out = CDataLines(it->second);
        return true;
    });
    return db;
}

}  // namespace

TEST(SoundDatabase, VariantsPickByIndexModuloOrAtRandom)
{
    CSoundDatabase db = Parse("GUID=1203\nACTIONID=31\nSOUNDGUID=11\nSOUNDGUID=12\nSOUNDGUID=13\n");
    struct Row {
        int32_t variant;
        int32_t sound;
    } rows[] = {{0, 11}, {1, 12}, {2, 13}, {3, 11}, {4, 12}, {-2, 12}};
    // The index wraps round the three sounds: 3 gives 0 and 4 gives 1. Negative values wrap
    // upwards, so -2 gives 1, while -1 is reserved for the random pick.
    for (const Row& r : rows)
        EXPECT_EQ(db.GetSoundGUID(1203, 31, r.variant), r.sound) << r.variant;
    // The draws are reduced modulo 3 as well: 5 gives index 2, 0 gives 0 and 32767 gives 1. A
    // further random pick in this test needs another entry here.
    int32_t draws[] = {5, 0, 32767};
    int next = 0;
    db.SetRandomSource([&] { return draws[next++]; });
    EXPECT_EQ(db.GetSoundGUID(1203, 31, -1), 13);
    EXPECT_EQ(db.GetSoundGUID(1203, 31, -1), 11);
    EXPECT_EQ(db.GetSoundGUID(1203, 31, -1), 12);
    EXPECT_EQ(db.GetSoundGUID(1203, 32, 0), -1);
    EXPECT_EQ(db.GetSoundGUID(1204, 31, 0), -1);
}

TEST(SoundDatabase, LinesAreTrimmedInFrontAndMatchedCaseSensitively)
{
    // The lower-case lines are passed over, so "guid=8" does not end object 7 and ACTIONID=3 still
    // belongs to it.
    const char* text = "   GUID=7\n"
                       "\tACTIONID=1\n"
                       "  SOUNDGUID=40012\n"
                       "guid=8\n"
                       "actionid=2\n"
                       "soundguid=5\n"
                       "ACTIONID=3\n"
                       "SOUNDGUID=x\n"
                       "SOUNDGUID=\n";
    CSoundDatabase db = Parse(text);
    EXPECT_EQ(db.GetSoundGUID(7, 1, 0), 40012);
    EXPECT_EQ(db.GetSoundGUID(8, 2, 0), -1);
    EXPECT_EQ(db.GetSoundGUID(7, 2, 0), -1);
    EXPECT_EQ(db.GetSoundGUID(7, 3, 0), -1) << "an action without a readable sound has none";
}

TEST(SoundDatabase, LinesBeforeTheirOwnerAreIgnoredAndDuplicatesMerge)
{
    LogCapture log;
    // The first three lines have no object yet, and SOUNDGUID=4 has an object but no action, so
    // all four are dropped.
    CSoundDatabase db = Parse("SOUNDGUID=1\nACTIONID=2\nSOUNDGUID=3\n"
                              "GUID=5\nSOUNDGUID=4\nACTIONID=6\nSOUNDGUID=7\n"
                              "GUID=5\nACTIONID=6\nSOUNDGUID=8\n");
    EXPECT_EQ(db.GetSoundGUID(5, 2, 0), -1);
    EXPECT_EQ(db.GetSoundGUID(5, 6, 0), 7);
    // Had the second block not been appended, index 1 would wrap round to 7 again.
    EXPECT_EQ(db.GetSoundGUID(5, 6, 1), 8);
    EXPECT_TRUE(log.Contains("achtung doppelte guid in GuidActionIDList: 5"));
    EXPECT_TRUE(log.Contains("achtung doppelte Actionid in GAMAP: 6"));
}

TEST(SoundDatabase, TheSoundListNamesFactorAndFile)
{
    // The list splits at the first colon, so a later one stays in the file name, and a line
    // without a colon gets factor 1. "40012x" reads as 40012 and replaces the earlier entry.
    CSoundDatabase db = Parse("SOUNDGUIDLIST=data/sfx/list.txt\nACTIONIDLIST=data/sfx/names.txt\n"
                              "SOUNDGUIDLIST=data/sfx/missing.txt\n",
                              {{"data/sfx/list.txt", "40012=0.5:data/sfx/hit.wav\n"
                                                     "   40013=2:data/sfx/c:/odd.wav\n"
                                                     "40014=data/sfx/plain.wav\n"
                                                     "40012x=0.25:data/sfx/later.wav\n"
                                                     "=1:data/sfx/none.wav\n"
                                                     "no number=1:x.wav\n"},
                               {"data/sfx/names.txt", "6=Treffer\n10=Gehen\n"}});
    struct Row {
        int32_t guid;
        bool found;
        const char* file;
        float factor;
    } rows[] = {
        {40012, true, "data/sfx/later.wav", 0.25f},
        {40013, true, "data/sfx/c:/odd.wav", 2.0f},
        {40014, true, "data/sfx/plain.wav", 1.0f},
        {40015, false, "", 0.0f},
    };
    for (const Row& r : rows) {
        std::string file;
        float factor = 0.0f;
        EXPECT_EQ(db.GetSoundFile(r.guid, file, factor), r.found) << r.guid;
        if (r.found) {
            EXPECT_EQ(file, r.file);
            EXPECT_FLOAT_EQ(factor, r.factor);
        }
    }
    // Six lines leave three entries: 40012 counts once, and the two lines without a leading number
    // are dropped.
    EXPECT_EQ(db.GetSoundFileCount(), 3u);
    EXPECT_EQ(db.GetActionNameCount(), 2u);
}

TEST(SoundDatabase, EventNamesAreTakenAsWritten)
{
    std::map<std::string, int32_t> events;
    CDataLines lines("SFX_KLICK=5\n SFX_KLICK=6\nSFX_TEST=abc\nSFX_A=1=2\n=9\nnothing\nSFX_KLICK=7\n");
    // A leading blank stays part of the name here, unlike in the database. An unreadable number
    // becomes 0, "1=2" reads as 1, and the later SFX_KLICK wins. Lines without a name or without
    // "=" add nothing.
    ParseEventNames(lines, events);
    EXPECT_EQ(events.at("SFX_KLICK"), 7);
    EXPECT_EQ(events.at(" SFX_KLICK"), 6);
    EXPECT_EQ(events.at("SFX_TEST"), 0);
    EXPECT_EQ(events.at("SFX_A"), 1);
    EXPECT_EQ(events.size(), 4u);
}
