// Player profiles and their level records as saved: what is written comes back the same,
// records saved as none come back as defaults, and values no campaign can hold are refused.
#include "core/MemFile.h"
#include "core/TextArchive.h"
#include "script/Profile.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {
using Profiles = std::vector<std::unique_ptr<CProfile>>;

// The second argument of Attach chooses the direction, false for writing and true for reading;
// MemberArray is the same call both ways, which is why the list is taken by non-const reference.
// The bytes are copied into the string because the memory file ends with this function.
std::string SaveProfiles(Profiles& profiles)
{
    CMemFile file;
    CTextArchive archive;
    archive.Attach(&file, false);
    archive.MemberArray("m_Profiles", profiles, 0);
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}

// Fails either when the archive does not accept the text at all or when reading the members set
// the failure flag. The flag is asked for last, after the whole list has been read.
bool LoadProfiles(const std::string& text, Profiles& profiles)
{
    // Declared before the file and the archive, so the bytes outlive both of them.
    std::string data = text;
    CMemFile file(reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()));
    CTextArchive archive;
    if (!archive.Attach(&file, true))
        return false;
    archive.MemberArray("m_Profiles", profiles, 0);
    return !archive.HasLoadFailed();
}

std::unique_ptr<CProfileLevel> Level(int32_t campaign, int32_t level, int32_t trials, bool complete)
{
    auto record = std::make_unique<CProfileLevel>();
    record->m_CampaignID = campaign;
    record->m_LevelID = level;
    record->m_TrialCount = trials;
    record->m_LevelComplete = complete ? 1 : 0;
    return record;
}

// The second level record differs from the first in level, trials and completion, so its saved
// text can be found without hitting the first. The -4 makes sure that negative experience values
// survive as well.
std::unique_ptr<CProfile> Played()
{
    auto profile = std::make_unique<CProfile>();
    profile->SetName(u"Walburga von der Furt");
    profile->m_ProfileGUID = 0x1A;
    profile->m_LevelList.push_back(Level(0, 0, 1, true));
    profile->m_LevelList.push_back(Level(0, 1, 3, false));
    profile->m_LevelList.back()->m_Experience = {{5101, 120}, {5102, -4}};
    profile->m_VarMap = {{"brueckegebaut", 1}, {"gold", 2500}};
    return profile;
}
} // namespace

TEST(ProfileRecords, WhatIsSavedLoadsTheSame)
{
    struct Case {
        const char* name;
        // A function instead of a ready list: the profiles are held by unique_ptr and could not be
        // copied into the table.
        std::function<Profiles()> make;
        // What the loaded profiles must show besides saving to the same text.
        std::function<void(const Profiles&)> check;
    };
    const Case cases[] = {
        {"a new profile", [] { Profiles p; p.push_back(std::make_unique<CProfile>()); return p; },
         [](const Profiles& p) { EXPECT_EQ(p[0]->GetName(), u"Jon Doe"); }},
        {"a played profile and a new one", [] { Profiles p; p.push_back(Played()); p.push_back(std::make_unique<CProfile>()); return p; },
         [](const Profiles& p) {
             ASSERT_EQ(p.size(), 2u);
             EXPECT_EQ(p[0]->GetName(), u"Walburga von der Furt");
             EXPECT_EQ(p[0]->m_ProfileGUID, 0x1A);
             ASSERT_EQ(p[0]->m_LevelList.size(), 2u);
             EXPECT_EQ(p[0]->m_LevelList.back()->m_TrialCount, 3);
             EXPECT_EQ(p[0]->m_LevelList.back()->m_Experience.at(5102), -4);
             EXPECT_EQ(p[0]->m_VarMap.at("gold"), 2500);
         }},
        {"no profiles", [] { return Profiles{}; }, [](const Profiles& p) { EXPECT_TRUE(p.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Profiles saved = c.make();
        const std::string text = SaveProfiles(saved);
        Profiles loaded;
        ASSERT_TRUE(LoadProfiles(text, loaded)) << text;
        c.check(loaded);
        // Comparing the second save with the first covers every saved field, also those the case's
        // own check does not look at.
        EXPECT_EQ(SaveProfiles(loaded), text);
    }
}

TEST(ProfileRecords, RecordsSavedAsNoneLoadAsDefaults)
{
    Profiles saved;
    saved.push_back(nullptr);
    saved.push_back(Played());
    // A missing record is placed inside a profile too, behind its two real levels, so the
    // replacement is tested at both depths of nesting.
    saved.back()->m_LevelList.push_back(nullptr);
    Profiles loaded;
    ASSERT_TRUE(LoadProfiles(SaveProfiles(saved), loaded));
    ASSERT_EQ(loaded.size(), 2u);
    // The loaded list must hold no null pointer, so that code walking the profiles need not test
    // for one.
    ASSERT_NE(loaded[0], nullptr);
    EXPECT_EQ(loaded[0]->GetName(), u"Jon Doe");
    ASSERT_EQ(loaded[1]->m_LevelList.size(), 3u);
    ASSERT_NE(loaded[1]->m_LevelList.back(), nullptr);
    EXPECT_EQ(loaded[1]->m_LevelList.back()->m_CampaignID, 0);
}

TEST(ProfileRecords, ValuesNoCampaignHoldsAreRefused)
{
    Profiles saved;
    saved.push_back(Played());
    // The sound text is saved once; each case copies it and changes a single value, so a refusal
    // can only come from that value.
    const std::string text = SaveProfiles(saved);
    struct Case {
        const char* name;
        std::string from;
        std::string to;
    };
    const Case cases[] = {
        {"a fifth campaign", "<m_CampaignID>0</><m_LevelID>1<", "<m_CampaignID>4</><m_LevelID>1<"},
        {"a negative campaign", "<m_CampaignID>0</><m_LevelID>1<", "<m_CampaignID>-1</><m_LevelID>1<"},
        {"a negative level", "<m_LevelID>1<", "<m_LevelID>-2<"},
        {"negative trials", "<m_TrialCount>3<", "<m_TrialCount>-1<"},
        {"an id beyond three digits", "<m_ProfileGUID>26<", "<m_ProfileGUID>4096<"},
        {"a negative id", "<m_ProfileGUID>26<", "<m_ProfileGUID>-1<"},
    };
    // Campaigns count from 0, so 4 is the fifth. The campaign cases also search for level 1,
    // because both records have campaign 0 and only the second has that level. The id 0x1A stands
    // in the text as 26, and 4096 is 0x1000, one above the largest number of three hex digits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bad = text;
        const size_t at = bad.find(c.from);
        // Stops here if the searched text is gone, for instance after a change of the saved
        // layout; otherwise the replacement would have no valid position.
        ASSERT_NE(at, std::string::npos) << text;
        bad.replace(at, c.from.size(), c.to);
        // Opened just before the damaged load, so only that load's lines are counted.
        LogCapture log;
        Profiles loaded;
        EXPECT_FALSE(LoadProfiles(bad, loaded));
        EXPECT_GE(log.Count(LOG_WARNING), 1u);
    }
}
