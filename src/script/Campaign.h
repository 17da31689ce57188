#pragma once
// Campaigns of "data/gifcon/campaign.ini" and the player profiles of "profiles.ini".
//
// "profiles.ini" is outside input: a current index, a next id or a campaign position that no
// profile list can hold is put right with a log line, and profiles sharing one id (their
// savegames would mix) keep only the first.
#include <array>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/Serializable.h"
#include "script/Profile.h"

inline constexpr int32_t CAMPAIGN_ENTRY_LEVEL = 0;
inline constexpr int32_t CAMPAIGN_ENTRY_VIDEO = 1;
inline constexpr int32_t CAMPAIGN_ENTRY_HEADLINE = 2;

// One line of a campaign's list: a level, a video or a headline.
struct CCampaignEntry {
    int32_t m_Kind = CAMPAIGN_ENTRY_LEVEL;
    int32_t m_NameID = 0;
    int32_t m_TextID = 0;
    // The game does not go on to this entry by itself.
    int32_t m_bStopHere = 0;
    std::string m_strPath;
};

class CCampaign : public CSerializable {
public:
    // The four campaign lists; false (and empty lists) when the file cannot be opened.
    bool Load(const std::string& path);
    // Outside 0..3 nothing changes.
    void SelectCampaign(int campaign);
    void SetCurLevel(int entry);
    // Entries of campaign 0..3; 0 for any other number.
    int GetLevelCount(int campaign) const;
    // Of the current entry; -1, 0 and empty when the position names no entry.
    int GetCurEntryKind() const;
    int GetCurEntryText() const;
    bool GetCurLevelPath(std::string& path) const;
    // Name text ids of the current campaign's entries up to the first one the current profile
    // has not reached (every entry without a current profile).
    void GetLevelNames(std::vector<int32_t>& nameIds) const;
    // The furthest entry of the current campaign the current profile has reached; 0 for none.
    int GetHighestLevel() const;
    bool IsCampaignUnlocked(int campaign) const;
    // Records a won or lost level in the current profile and moves on: a lost level is passed
    // over once it is lost the second time.
    void OnLevelFinished(bool won);
    // The last result opened a new entry and the game may go on to it by itself.
    bool ShouldContinue() const;
    // A campaign runs (the last result opened a new entry) and its current entry is no video.
    bool IsCurEntryPlayable() const;
    // Whether the name begins with the text of one of the campaigns' autosave names; the texts
    // come from the caller's text table.
    bool IsAutoSaveName(const std::u16string& name, const std::function<std::u16string(int32_t)>& text) const;
    // Every entry of every campaign for the profile at that index.
    void UnlockAllLevels(int index);
    // Level values of the current profile: high × 100000 + low under a key of an entry it holds.
    bool GetLevelState(int campaign, int entry, int key, int32_t& high, int32_t& low) const;
    void SetLevelState(int campaign, int entry, int key, int32_t high, int32_t low);
    // The same at the current entry, and the key's latest value there or at any entry before it
    // (from the one before the current with skipCurrent), back through the earlier campaigns.
    void SetCurLevelState(int key, int32_t high, int32_t low);
    bool FindLevelState(int key, int32_t& high, int32_t& low, bool skipCurrent) const;

    // False (and no profiles) when the file cannot be read; a damaged file is refused whole.
    bool LoadProfiles(const std::string& file);
    // The same from an open file; `path` names it in the log.
    bool LoadProfilesFrom(class CFile& file, const std::string& path);
    // Written to a temporary file that replaces the old one only when complete.
    bool SaveProfiles(const std::string& file);
    // The profiles file's members.
    bool SerializeProfiles(CTextArchive& archive);
    // The savegame's part: the current campaign and entry. A campaign no list has, or a
    // negative entry, is refused with a log line and the position stays.
    bool Serialize(CTextArchive& archive) override;

    int GetCurCampaignID() const { return m_CurCampaignID; }
    int GetCurLevelID() const { return m_CurLevelID; }
    // Id of the current player profile; savegames in "savegame" carry it as their suffix.
    // 0 without a current profile.
    int GetCurrentProfileGUID() const { return m_CurProfileGUID; }

    // Creates a profile with the start entries unlocked and returns its index; -1 when no
    // profile id is left. Does not select it.
    int AddProfile(const std::u16string& name);
    void SelectProfile(int index);
    void DeleteProfile(int index);
    bool FindProfile(const std::u16string& name) const;
    int GetProfileGUID(int index) const;
    std::u16string GetCurrentName() const;
    void GetProfileNames(std::vector<std::u16string>& names) const;
    int GetCurProfileIndex() const { return m_CurProfileID; }
    int GetProfileCount() const { return static_cast<int>(m_Profiles.size()); }
    // Values level scripts keep in the current profile (keys lower-cased); 0 and nothing
    // without a current profile.
    int32_t GetProfileVar(const std::string& key) const;
    void SetProfileVar(const std::string& key, int32_t value);

private:
    const CCampaignEntry* CurEntry() const;
    CProfile* CurProfile() const;

    bool m_bLevelUnlocked = false;
    std::array<std::vector<CCampaignEntry>, PROFILE_CAMPAIGN_COUNT> m_arrayCampaign;
    std::vector<std::unique_ptr<CProfile>> m_Profiles;
    std::list<int32_t> m_listAutoSaveNames;
    int32_t m_CurProfileID = -1;
    int32_t m_NextProfileGUID = 0;
    int32_t m_CurProfileGUID = 0;
    int32_t m_CurCampaignID = 0;
    int32_t m_CurLevelID = 0;
};
