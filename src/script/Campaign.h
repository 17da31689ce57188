#pragma once
// Campaigns of "data/gifcon/campaign.ini" and the player profiles of "profiles.ini".
//
// "profiles.ini" is outside input: a current index, a next id or a campaign position that no
// profile list can hold is put right with a log line, and profiles sharing one id (their
// savegames would mix) keep only the first.
//
// TODO(script): reading the campaigns, their levels and values, the campaign progress and
// unlocking every level of a profile (UnlockAllLevels) once the campaigns' entries are known.
#include <memory>
#include <string>
#include <vector>

#include "core/Serializable.h"
#include "script/Profile.h"

class CCampaign : public CSerializable {
public:
    // False (and no profiles) when the file cannot be read; a damaged file is refused whole.
    bool LoadProfiles(const std::string& file);
    // The same from an open file; `path` names it in the log.
    bool LoadProfilesFrom(class CFile& file, const std::string& path);
    // Written to a temporary file that replaces the old one only when complete.
    bool SaveProfiles(const std::string& file);
    // The profiles file's members.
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
    std::vector<std::unique_ptr<CProfile>> m_Profiles;
    int32_t m_CurProfileID = -1;
    int32_t m_NextProfileGUID = 0;
    int32_t m_CurProfileGUID = 0;
    int32_t m_CurCampaignID = 0;
    int32_t m_CurLevelID = 0;
};
