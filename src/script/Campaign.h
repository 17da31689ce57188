#pragma once
// Campaigns of "data/gifcon/campaign.ini" and the player profiles of "profiles.ini".
//
// TODO(script): reading the campaigns, the profiles in the named-member format, their
// levels, values and the campaign progress.
#include <string>

class CCampaign {
public:
    void LoadProfiles(const std::string& file) { m_ProfileFile = file; }
    int GetCurCampaignID() const { return m_CurCampaignID; }
    int GetCurLevelID() const { return m_CurLevelID; }
    // Id of the current player profile; savegames in "savegame" carry it as their suffix.
    // TODO(script): the profile chosen from the profiles; until then profile 0.
    int GetCurrentProfileGUID() const { return m_CurrentProfileGUID; }

private:
    std::string m_ProfileFile;
    int m_CurCampaignID = 0;
    int m_CurLevelID = 0;
    int m_CurrentProfileGUID = 0;
};
