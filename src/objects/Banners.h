#pragma once
// CBanners: squads led by a standard bearer. The leader -> members map and the formation of the
// banner selected last; joining and leaving give and take the bonuses of the formation and the
// leader. Part of the handle manager, which it asks for objects, values and the HUD.
//
// Threads: game thread only.
#include "objects/HID.h"

#include <cstdint>
#include <map>
#include <vector>

class CHandle;
class CHandleManager;
class CTextArchive;

// Formation GUIDs: 902 + the formation index 0..4; banners use 903..905.
inline constexpr int32_t BANNER_FORMATION_BASE = 902;
inline constexpr int32_t BANNER_FORMATION_FIRST = 903;
inline constexpr int32_t BANNER_FORMATION_LAST = 905;

class CBanners {
public:
    explicit CBanners(CHandleManager& manager);

    // Null for HID 0 and for a HID that leads no banner.
    std::vector<HID>* FindBanner(HID leader);
    bool IsBannerLeader(HID hid);
    // Also forgets a leader that no longer lists the object.
    bool IsInBanner(HID hid);
    void AddToBanner(HID leader, HID member);
    void RemoveFromBanner(HID leader, HID member);
    void DissolveBanner(HID leader);
    void RemoveFromAllBanners(HID hid);
    void ClearBanners();
    // Level teardown: every banner dropped without telling its objects.
    void Forget() { m_BannerMap.clear(); }
    void SetBannerFormation(HID leader, int32_t formation);
    // True when the group order back into formation was issued.
    bool ReformBanner(HID leader);
    void SelectBanner(HID hid);
    int32_t GetFormationID() const { return m_FormationID; }
    void SetFormationID(int32_t id) { m_FormationID = id; }
    // "m_BannerMap" (leader -> members); a loaded entry naming no leader, a leader twice or
    // itself is dropped with a log line.
    void Serialize(CTextArchive& archive);
    // After the objects are loaded: a banner whose leader or member is a HID no object of the
    // level can carry, or an object outside the leader's player list, is dropped with a log line.
    void DropStrayLoadedBanners();

private:
    GUID GetBannerBonusGuid(const CHandle* leader, CHandle* member) const;
    void ApplyBannerModifiers(CHandle* member, GUID key, bool add);
    void MarkBannerMember(const CHandle* leader, CHandle* member, bool joining);

    CHandleManager& m_Manager;
    std::map<HID, std::vector<HID>> m_BannerMap;
    int32_t m_FormationID = -1;
};
