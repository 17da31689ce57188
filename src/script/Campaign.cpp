/*
 * Holds the campaign entry lists read from a text file, the player profiles, and the position
 * within both: current campaign, current entry and current profile. Load fills the lists; profiles
 * come from LoadProfiles or AddProfile and record which entries a player owns and how they went.
 * OnLevelFinished scores the current entry, moves the position on and sets m_bLevelUnlocked, which
 * ShouldContinue and IsCurEntryPlayable read, so they are asked after it. Values that scripts
 * leave under a key are stored per owned entry and can be searched backwards through the
 * campaigns.
 */
#include "script/Campaign.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "core/EngineFile.h"
#include "core/File.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "core/TextArchive.h"

namespace {
const char16_t kNoProfileName[] = u"Jon Doe";
// The entries every new profile starts with: (campaign, entry).
constexpr int32_t START_ENTRIES[][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}};
// 100000 × high + low in one level value.
constexpr int32_t LEVEL_STATE_HIGH = 100000;

// Writes value only on a match. The keys end in a space, so "LEVELNAME 12" yields "12", while the
// bare word is not taken.
bool TakeValue(const std::string& line, std::string_view key, std::string& value)
{
    if (!line.starts_with(key))
        return false;
    value = line.substr(key.size());
    return true;
}
} // namespace

bool CCampaign::Load(const std::string& path)
{
    // The old lists go before the file is opened, so after a failed open they are empty.
    for (auto& list : m_arrayCampaign)
        list.clear();
    m_listAutoSaveNames.clear();
    CEngineFile file;
    if (!file.Open(path))
        return false;
    // Values stay pending across entries: a path line takes whatever names were read last.
    int campaign = 0;
    CCampaignEntry pending;
    std::string line;
    std::string value;
    const auto add = [&](int32_t kind) {
        // Entries after a campaign number no list has belong nowhere.
        if (campaign < 0)
            return;
        // A copy, since pending must keep its values for the entries that follow.
        CCampaignEntry entry = pending;
        entry.m_Kind = kind;
        m_arrayCampaign[static_cast<size_t>(campaign)].push_back(std::move(entry));
    };
    while (file.ReadLine(line)) {
        if (TakeValue(line, "HEADLINE ", value)) {
            pending.m_NameID = pending.m_TextID = std::atoi(value.c_str());
            pending.m_bStopHere = 0;
            pending.m_strPath.clear();
            add(CAMPAIGN_ENTRY_HEADLINE);
        } else if (TakeValue(line, "LEVELNAME ", value)) {
            // The name doubles as the text until a LEVELTEXT line replaces the latter: LEVELNAME
            // 10 followed by LEVELTEXT 11 gives name 10 and text 11.
            pending.m_NameID = pending.m_TextID = std::atoi(value.c_str());
            pending.m_bStopHere = 0;
        } else if (line == "STOP") {
            // Stays set until the next LEVELNAME or HEADLINE, so a video entry added in between
            // carries it too.
            pending.m_bStopHere = 1;
        } else if (TakeValue(line, "LEVELTEXT ", value)) {
            pending.m_TextID = std::atoi(value.c_str());
        } else if (TakeValue(line, "AUTOSAVENAME ", value)) {
            pending.m_TextID = std::atoi(value.c_str());
            m_listAutoSaveNames.push_back(pending.m_TextID);
        } else if (TakeValue(line, "VIDEONAME ", value)) {
            pending.m_NameID = pending.m_TextID = std::atoi(value.c_str());
        } else if (TakeValue(line, "VIDEOTEXT ", value)) {
            pending.m_TextID = std::atoi(value.c_str());
        } else if (TakeValue(line, "LEVELPATH ", value)) {
            pending.m_strPath = value;
            add(CAMPAIGN_ENTRY_LEVEL);
        } else if (TakeValue(line, "VIDEOPATH ", value)) {
            pending.m_strPath = value;
            add(CAMPAIGN_ENTRY_VIDEO);
        } else if (TakeValue(line, "CAMPAIGN ", value)) {
            char* end = nullptr;
            const long number = std::strtol(value.c_str(), &end, 10);
            // Without a number the line is ignored, and entries keep going to the campaign chosen
            // before.
            if (end == value.c_str())
                continue;
            if (number < 0 || number >= PROFILE_CAMPAIGN_COUNT) {
                Logger().Warning("%s: Kampagne %ld gibt es nicht, ihre Eintr\xE4" "ge werden \xFC" "bergangen.\n",
                                 path.c_str(), number);
                // While this is negative, add drops the entries; the next valid CAMPAIGN line ends
                // that.
                campaign = -1;
            } else {
                campaign = static_cast<int>(number);
            }
        }
    }
    m_CurCampaignID = 0;
    return true;
}

// Puts the position back on entry 0, so a caller wanting another entry calls SetCurLevel
// afterwards.
void CCampaign::SelectCampaign(int campaign)
{
    if (campaign < 0 || campaign >= PROFILE_CAMPAIGN_COUNT)
        return;
    m_CurCampaignID = campaign;
    m_CurLevelID = 0;
}

// Takes the number unchecked; CurEntry answers null when it lies outside the list.
void CCampaign::SetCurLevel(int entry)
{
    m_CurLevelID = entry;
}

// An unknown campaign counts as empty. FindLevelState relies on this when it asks for campaign -1.
int CCampaign::GetLevelCount(int campaign) const
{
    if (campaign < 0 || campaign >= PROFILE_CAMPAIGN_COUNT)
        return 0;
    return static_cast<int>(m_arrayCampaign[static_cast<size_t>(campaign)].size());
}

// The pointer leads into the campaign's list, so it must not be kept across a Load.
const CCampaignEntry* CCampaign::CurEntry() const
{
    if (m_CurLevelID < 0 || m_CurLevelID >= GetLevelCount(m_CurCampaignID))
        return nullptr;
    return &m_arrayCampaign[static_cast<size_t>(m_CurCampaignID)][static_cast<size_t>(m_CurLevelID)];
}

// Null while no profile is current. Each profile has its own unique_ptr, so the pointer survives
// AddProfile but not the deletion of that profile.
CProfile* CCampaign::CurProfile() const
{
    if (m_CurProfileID < 0 || m_CurProfileID >= GetProfileCount())
        return nullptr;
    return m_Profiles[static_cast<size_t>(m_CurProfileID)].get();
}

int CCampaign::GetCurEntryKind() const
{
    const CCampaignEntry* entry = CurEntry();
    return entry ? entry->m_Kind : -1;
}

int CCampaign::GetCurEntryText() const
{
    const CCampaignEntry* entry = CurEntry();
    return entry ? entry->m_TextID : 0;
}

// Returns true in every case; without a current entry the path comes back empty.
bool CCampaign::GetCurLevelPath(std::string& path) const
{
    const CCampaignEntry* entry = CurEntry();
    path = entry ? entry->m_strPath : std::string();
    return true;
}

// Appends names up to the first entry the profile lacks, so in a vector that was empty a name's
// place equals its entry number. With entries 0, 1 and 3 owned, only 0 and 1 are listed. Without a
// profile the whole campaign is listed.
void CCampaign::GetLevelNames(std::vector<int32_t>& nameIds) const
{
    if (m_CurCampaignID < 0 || m_CurCampaignID >= PROFILE_CAMPAIGN_COUNT)
        return;
    const CProfile* profile = CurProfile();
    const auto& entries = m_arrayCampaign[static_cast<size_t>(m_CurCampaignID)];
    for (size_t i = 0; i < entries.size(); ++i) {
        if (profile && !profile->FindLevel(m_CurCampaignID, static_cast<int32_t>(i)))
            break;
        nameIds.push_back(entries[i].m_NameID);
    }
}

// 0 also stands for having no profile or no owned entry in this campaign.
int CCampaign::GetHighestLevel() const
{
    const CProfile* profile = CurProfile();
    int highest = 0;
    if (profile)
        for (const auto& level : profile->m_LevelList)
            if (level->m_CampaignID == m_CurCampaignID)
                highest = std::max(highest, static_cast<int>(level->m_LevelID));
    return highest;
}

// Owning entry 0 opens a campaign. START_ENTRIES holds (1, 0), so a new profile already has
// campaigns 0 and 1 open.
bool CCampaign::IsCampaignUnlocked(int campaign) const
{
    const CProfile* profile = CurProfile();
    return profile && profile->FindLevel(campaign, 0);
}

// A win moves on at once, a loss only from the second trial: a count going from 0 to 1 returns
// early, one going from 1 to 2 opens the next entry as a win would.
void CCampaign::OnLevelFinished(bool won)
{
    CProfile* profile = CurProfile();
    if (!profile)
        return;
    int32_t trials = 0;
    for (const auto& level : profile->m_LevelList) {
        if (level->m_CampaignID != m_CurCampaignID || level->m_LevelID != m_CurLevelID)
            continue;
        if (won)
            level->m_LevelComplete = 1;
        else
            ++level->m_TrialCount;
        if (!trials)
            trials = level->m_TrialCount;
    }
    // Cleared ahead of the early returns, so the unlock of an earlier result does not linger.
    m_bLevelUnlocked = false;
    if (!won && trials < 2)
        return;
    // The next entry, or the first of the next campaign after the last one.
    const auto advance = [this] {
        if (m_CurLevelID < GetLevelCount(m_CurCampaignID) - 1) {
            ++m_CurLevelID;
            return true;
        }
        // Behind the last campaign there is nothing to open, so the position stays where it is.
        if (m_CurCampaignID >= PROFILE_CAMPAIGN_COUNT - 1)
            return false;
        ++m_CurCampaignID;
        m_CurLevelID = 0;
        return true;
    };
    // The position has moved even when the profile already owns the new entry; only the unlock
    // flag stays false.
    if (!advance() || profile->FindLevel(m_CurCampaignID, m_CurLevelID))
        return;
    // A headline is added like any other entry, since GetLevelNames stops at the first one not
    // owned.
    profile->AddLevel(m_CurCampaignID, m_CurLevelID);
    m_bLevelUnlocked = true;
    // A headline is no place to stop: the entry behind it opens with it.
    if (GetCurEntryKind() == CAMPAIGN_ENTRY_HEADLINE) {
        ++m_CurLevelID;
        if (!profile->FindLevel(m_CurCampaignID, m_CurLevelID))
            profile->AddLevel(m_CurCampaignID, m_CurLevelID);
    }
}

// Judges the entry that OnLevelFinished moved to, not the one just played.
bool CCampaign::ShouldContinue() const
{
    const CCampaignEntry* entry = CurEntry();
    return m_bLevelUnlocked && entry && entry->m_bStopHere == 0;
}

bool CCampaign::IsCurEntryPlayable() const
{
    const CCampaignEntry* entry = CurEntry();
    return m_bLevelUnlocked && entry && entry->m_Kind != CAMPAIGN_ENTRY_VIDEO;
}

// A matching beginning is enough, so a name with something added behind the automatic text still
// counts.
bool CCampaign::IsAutoSaveName(const std::u16string& name, const std::function<std::u16string(int32_t)>& text) const
{
    return std::any_of(m_listAutoSaveNames.begin(), m_listAutoSaveNames.end(),
                       [&](int32_t id) { return name.starts_with(text(id)); });
}

void CCampaign::UnlockAllLevels(int index)
{
    if (index < 0 || index >= GetProfileCount())
        return;
    CProfile& profile = *m_Profiles[static_cast<size_t>(index)];
    // Headlines and videos are included. Entries already owned are left alone and keep their
    // trials and stored values.
    for (int campaign = 0; campaign < PROFILE_CAMPAIGN_COUNT; ++campaign)
        for (int entry = 0; entry < GetLevelCount(campaign); ++entry)
            if (!profile.FindLevel(campaign, entry))
                profile.AddLevel(campaign, entry);
}

// Splits the stored value: 300250 gives high 3 and low 250. On false, high and low are left
// untouched.
bool CCampaign::GetLevelState(int campaign, int entry, int key, int32_t& high, int32_t& low) const
{
    const CProfile* profile = CurProfile();
    const CProfileLevel* level = profile ? profile->FindLevel(campaign, entry) : nullptr;
    if (!level)
        return false;
    const auto it = level->m_Experience.find(key);
    if (it == level->m_Experience.end())
        return false;
    high = it->second / LEVEL_STATE_HIGH;
    low = it->second % LEVEL_STATE_HIGH;
    return true;
}

void CCampaign::SetCurLevelState(int key, int32_t high, int32_t low)
{
    SetLevelState(m_CurCampaignID, m_CurLevelID, key, high, low);
}

// Searches backwards for the nearest entry holding the key, down the current campaign and then
// from the end of each earlier one. From campaign 1, entry 2 the order is (1, 2), (1, 1), (1, 0),
// then the last entry of campaign 0; skipCurrent leaves out (1, 2).
bool CCampaign::FindLevelState(int key, int32_t& high, int32_t& low, bool skipCurrent) const
{
    int campaign = m_CurCampaignID;
    // A position beyond its campaign's list (an edited profiles file) starts at its last entry.
    int entry = std::min(m_CurLevelID, GetLevelCount(campaign) - 1);
    // A position beyond the list is not in the search anyway: with 5 entries and position 9 it
    // starts at entry 4, which must not be skipped.
    if (m_CurLevelID < GetLevelCount(campaign) && skipCurrent)
        --entry;
    for (; campaign >= 0; --campaign) {
        for (; entry >= 0; --entry)
            if (GetLevelState(campaign, entry, key, high, low))
                return true;
        // After campaign 0 this yields -1, and the outer loop ends.
        entry = GetLevelCount(campaign - 1) - 1;
    }
    return false;
}

// Stores nothing unless the current profile owns the entry. With high not negative, low must lie
// between 0 and 99999 to come back unchanged; a low of 100000 would return as one more in high.
void CCampaign::SetLevelState(int campaign, int entry, int key, int32_t high, int32_t low)
{
    CProfile* profile = CurProfile();
    CProfileLevel* level = profile ? profile->FindLevel(campaign, entry) : nullptr;
    // The product is formed in 64 bits, but the sum must fit 32: any valid low fits up to a high
    // of 21473.
    if (level)
        level->m_Experience[key] = static_cast<int32_t>(int64_t(high) * LEVEL_STATE_HIGH + low);
}

// Loads into copies, so a savegame with an impossible position returns false and leaves the
// current one standing.
bool CCampaign::Serialize(CTextArchive& a)
{
    int32_t campaign = m_CurCampaignID;
    int32_t level = m_CurLevelID;
    a.MemberInt("m_CurCampaignID", campaign, 0);
    a.MemberInt("m_CurLevelID", level, 0);
    if (!a.IsLoading())
        return true;
    if (campaign < 0 || campaign >= PROFILE_CAMPAIGN_COUNT || level < 0) {
        Logger().Warning("Spielstand: Kampagne %d, Level %d gibt es nicht.\n", campaign, level);
        return false;
    }
    m_CurCampaignID = campaign;
    m_CurLevelID = level;
    return true;
}

bool CCampaign::SerializeProfiles(CTextArchive& a)
{
    a.MemberInt("m_CurProfileID", m_CurProfileID, 0);
    a.MemberInt("m_NextProfileGUID", m_NextProfileGUID, 0);
    a.MemberArray("m_Profiles", m_Profiles, 0);
    if (a.IsLoading()) {
        // Profiles sharing an id would share savegames: the later ones go.
        std::set<int32_t> ids;
        // Erasing moves the next profile to index i, so i advances only past a profile that is
        // kept. Null profiles go as well.
        for (size_t i = 0; i < m_Profiles.size();) {
            if (!m_Profiles[i] || !ids.insert(m_Profiles[i]->m_ProfileGUID).second) {
                Logger().Warning("Profil %d: Kennung doppelt, verworfen.\n", static_cast<int>(i));
                m_Profiles.erase(m_Profiles.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        // The set is sorted, so its last element is the highest id: 0, 2 and 5 give 6. A larger
        // stored value within the limit is kept, so ids of deleted profiles are not handed out
        // again.
        const int32_t next = ids.empty() ? 0 : *ids.rbegin() + 1;
        if (m_NextProfileGUID < next || m_NextProfileGUID > PROFILE_GUID_MAX + 1) {
            Logger().Warning("Profile: n\xE4" "chste Kennung %d ersetzt durch %d.\n", m_NextProfileGUID, next);
            m_NextProfileGUID = next;
        }
        // -1 is valid only with an empty list; otherwise the first profile steps in.
        if (m_CurProfileID < -1 || m_CurProfileID >= GetProfileCount() || (m_CurProfileID < 0 && !m_Profiles.empty())) {
            Logger().Warning("Profile: aktuelles Profil %d gibt es nicht.\n", m_CurProfileID);
            m_CurProfileID = m_Profiles.empty() ? -1 : 0;
        }
        // The current profile's id is not in the archive and is derived from the index, which must
        // be corrected first.
        SelectProfile(m_CurProfileID);
    }
    a.MemberInt("m_CurLevelID", m_CurLevelID, 0);
    a.MemberInt("m_CurCampaignID", m_CurCampaignID, 0);
    if (a.IsLoading() && (m_CurCampaignID < 0 || m_CurCampaignID >= PROFILE_CAMPAIGN_COUNT || m_CurLevelID < 0)) {
        Logger().Warning("Profile: Kampagne %d, Level %d gibt es nicht.\n", m_CurCampaignID, m_CurLevelID);
        m_CurCampaignID = 0;
        m_CurLevelID = 0;
    }
    return true;
}

bool CCampaign::LoadProfiles(const std::string& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary)) {
        Logger().Info("Konnte Profiles nicht \xF6" "ffnen, m\xFCssen neu angelegt werden\n");
        return false;
    }
    const bool ok = LoadProfilesFrom(file, path);
    file.Close();
    return ok;
}

// Reads into a separate campaign and takes its members over only when the archive reports no
// failure, so a damaged file leaves the present profiles as they were. The entry lists are not
// taken over, because loaded has none.
bool CCampaign::LoadProfilesFrom(CFile& file, const std::string& path)
{
    CCampaign loaded;
    CTextArchive archive;
    // A file without a profile list is no profiles file, whatever else it holds.
    const bool parsed = archive.Attach(&file, true) && archive.HasMember("m_Profiles");
    if (parsed)
        loaded.SerializeProfiles(archive);
    if (!parsed || archive.HasLoadFailed()) {
        Logger().Warning("%s ist besch\xE4" "digt, Profile nicht geladen.\n", path.c_str());
        return false;
    }
    m_Profiles = std::move(loaded.m_Profiles);
    m_CurProfileID = loaded.m_CurProfileID;
    m_NextProfileGUID = loaded.m_NextProfileGUID;
    m_CurProfileGUID = loaded.m_CurProfileGUID;
    m_CurCampaignID = loaded.m_CurCampaignID;
    m_CurLevelID = loaded.m_CurLevelID;
    Logger().Info("Es wurden %d Profiles eingeladen\n", GetProfileCount());
    return true;
}

bool CCampaign::SaveProfiles(const std::string& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
        Logger().Error("Konnte Profiles nicht schreiben!\n");
        return false;
    }
    CTextArchive archive;
    if (!archive.Attach(&file, false)) {
        file.Abort();
        Logger().Error("Konnte Profiles nicht schreiben!\n");
        return false;
    }
    // The return value is true in every case; a failed write shows in HasWriteFailed.
    SerializeProfiles(archive);
    if (archive.HasWriteFailed()) {
        file.Abort();
        Logger().Error("Konnte Profiles nicht schreiben!\n");
        return false;
    }
    // Closing can fail too, so success is reported only after it.
    if (!file.Close()) {
        Logger().Error("Konnte Profiles nicht schreiben!\n");
        return false;
    }
    return true;
}

// Returns the index of the new profile, or -1 when the ids are used up. The profile does not
// become current; that takes SelectProfile.
int CCampaign::AddProfile(const std::u16string& name)
{
    if (m_NextProfileGUID > PROFILE_GUID_MAX) {
        Logger().Warning("Keine Profilkennung mehr frei.\n");
        return -1;
    }
    auto profile = std::make_unique<CProfile>();
    profile->SetName(name);
    profile->m_ProfileGUID = m_NextProfileGUID++;
    for (const auto& entry : START_ENTRIES) {
        auto level = std::make_unique<CProfileLevel>();
        level->m_CampaignID = entry[0];
        level->m_LevelID = entry[1];
        profile->m_LevelList.push_back(std::move(level));
    }
    m_Profiles.push_back(std::move(profile));
    return GetProfileCount() - 1;
}

// Index and id change together here; an index outside the list changes neither.
void CCampaign::SelectProfile(int index)
{
    if (index < 0 || index >= GetProfileCount())
        return;
    m_CurProfileID = index;
    m_CurProfileGUID = m_Profiles[static_cast<size_t>(index)]->m_ProfileGUID;
}

void CCampaign::DeleteProfile(int index)
{
    if (index < 0 || index >= GetProfileCount())
        return;
    m_Profiles.erase(m_Profiles.begin() + index);
    // A deletion at or before the current profile moves the index with it, so that the
    // current profile stays the same player (or, when it was deleted, the one before it).
    if (index <= m_CurProfileID)
        --m_CurProfileID;
    // Deleting profile 0 while it is current gives -1, which becomes 0 again if others remain.
    // With three profiles and 1 current, deleting 0 gives index 0, still the same player.
    if (m_CurProfileID < 0)
        m_CurProfileID = m_Profiles.empty() ? -1 : 0;
    // The index may now mean another profile, so its id is fetched anew.
    SelectProfile(m_CurProfileID);
}

// AddProfile does not check for an existing name, so a caller wanting unique names asks here
// first.
bool CCampaign::FindProfile(const std::u16string& name) const
{
    return std::any_of(m_Profiles.begin(), m_Profiles.end(),
                       [&](const std::unique_ptr<CProfile>& p) { return p->GetName() == name; });
}

// Keys pass through ToLowerUmlaut here and in SetProfileVar; both must do the same or stored
// values are not found. 0 also stands for a variable never set.
int32_t CCampaign::GetProfileVar(const std::string& key) const
{
    if (m_CurProfileID < 0 || m_CurProfileID >= GetProfileCount())
        return 0;
    const auto& vars = m_Profiles[static_cast<size_t>(m_CurProfileID)]->m_VarMap;
    const auto it = vars.find(ToLowerUmlaut(key));
    return it == vars.end() ? 0 : it->second;
}

// Without a current profile the value is dropped.
void CCampaign::SetProfileVar(const std::string& key, int32_t value)
{
    if (m_CurProfileID < 0 || m_CurProfileID >= GetProfileCount())
        return;
    m_Profiles[static_cast<size_t>(m_CurProfileID)]->m_VarMap[ToLowerUmlaut(key)] = value;
}

int CCampaign::GetProfileGUID(int index) const
{
    return index >= 0 && index < GetProfileCount() ? m_Profiles[static_cast<size_t>(index)]->m_ProfileGUID : -1;
}

std::u16string CCampaign::GetCurrentName() const
{
    if (m_CurProfileID < 0 || m_CurProfileID >= GetProfileCount())
        return kNoProfileName;
    return m_Profiles[static_cast<size_t>(m_CurProfileID)]->GetName();
}

// Appends in list order, so in a vector that was empty a name's place is its profile index.
void CCampaign::GetProfileNames(std::vector<std::u16string>& names) const
{
    for (const auto& p : m_Profiles)
        names.push_back(p->GetName());
}
