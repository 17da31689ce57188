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

private:
    std::string m_ProfileFile;
    int m_CurCampaignID = 0;
    int m_CurLevelID = 0;
};
