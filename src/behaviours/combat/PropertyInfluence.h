#pragma once
// CPropertyInfluence: an aura of temporary upgrades around a hero, a standard or a shrine. Its
// type lists the upgrades it can use; an aura upgrade, once on, goes to every walker of the
// matching side (friends, or enemies) and type that comes within a quarter of the owner's sight
// and is taken away when it leaves, checked four times a second. The same list serves one-shot
// upgrades: every matching object around the owner, or of its whole player, gets one once.
#include "behaviours/AnimList.h"
#include "behaviours/Property.h"
#include "objects/TempUpgradeDefs.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CHandle;

// An aura upgrade that is on: the upgrade's record and the side it applies to.
struct InfluenceRecord : CSerializable {
    TempUpgradeDef m_Upgrade;
    uint32_t m_MatchMode = 0;
    bool Serialize(CTextArchive& archive) override;
};

class CPropertyInfluence : public CProperty {
public:
    explicit CPropertyInfluence(CHandle* owner) : CProperty(owner) {}
    ~CPropertyInfluence() override;
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    void OnOwnerChange(HID oldHID, HID newHID) override;
    void DoGameTick(int32_t ms) override { ProcessEvents(ms); }
    bool SerializeMembers(CTextArchive& archive) override;
    bool SerializeChecksumMembers(CTextArchive&) override { return true; }

    const std::vector<InfluenceRecord>& GetActive() const { return m_InfluenceUpgrade; }
    // The units inside the aura; null while no aura upgrade has had a pass.
    const std::vector<HID>* GetInside() const { return m_InfluenceHandles.get(); }

private:
    GUID UpgradeOf(int32_t index) const { return GUID(m_UpgradeGUID.Get(index)); }
    int32_t RadiusUpgrade(int32_t index);
    void Add(int32_t index);
    void Remove(int32_t index);
    int32_t Update();
    // Gives (takes) one record to (from) the units; a unit that refuses is dropped from units.
    void Apply(std::vector<HID>& units, const InfluenceRecord& record, int32_t player);
    void Take(const std::vector<HID>& units, const InfluenceRecord& record, int32_t player);
    void TakeAll(int32_t player);
    bool Upgradable(const CHandle& unit, const InfluenceRecord& record, int32_t player) const;

    CAnimList m_DirectSTART;
    std::vector<InfluenceRecord> m_InfluenceUpgrade;
    CAnimList m_UpgradeGUID;
    std::string m_TempRadiusEffect;
    std::array<std::string, 3> m_TempRadiusHEF;
    std::string m_TempInfluenceEffect;
    std::unique_ptr<std::vector<HID>> m_InfluenceHandles;
};
