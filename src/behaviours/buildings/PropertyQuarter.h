#pragma once
// Behaviour: units inside an object. A building houses its player's units up to its capacity
// (value 23) and lets the ranged fighters among them shoot from inside; a headquarters worn down
// to its last fifth can be stormed by enemies, who die one by one inside or take it; a carrier
// loads the units waiting at its gathering point; a tunnel sends units to its exit; a pitch
// kitchen turns the workers inside into pitch. Units inside are off the map (CHandle::EnterQuarter)
// and come out at the exit (CHandle::LeaveQuarter).
#include "behaviours/Property.h"
#include "core/IntList.h"
#include "core/Point2D.h"

class CPropertyQuarter : public CProperty {
public:
    // Match bits: a place is free; a unit is inside; the object is a pitch kitchen.
    static constexpr int32_t kFreeForQuarter = 0x0117;
    static constexpr int32_t kQuartered = 0x0217;
    static constexpr int32_t kPitchKitchen = 0x0817;
    // Answers of a unit's entry.
    static constexpr int32_t kTakenIn = 0;
    static constexpr int32_t kRefused = 1;

    explicit CPropertyQuarter(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    void ReadTypeValues(const CValueArray* values) override;
    void ApplyUpgrades(const std::vector<GUID>& upgrades) override;
    void OnOwnerChange(HID oldHID, HID newHID) override;
    std::string toString() override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Abort() override;
    void DoGameTick(int32_t ms) override;
    bool SerializeMembers(CTextArchive& archive) override;
    bool CheckLoaded(const CHandleManager& manager) const override;

    int32_t GetMaxQuarterCount() const { return m_MaxQuarterCount; }
    int32_t GetCurQuarterCount() const { return m_CurQuarterCount; }
    const CIntList& GetQuarterList() const { return m_QuarterList; }
    const CIntList& GetGarison() const { return m_Garison; }
    const CIntList& GetEnemyQuarterList() const { return m_EnemyQuarterList; }
    const CIntList& GetWaitingList() const { return m_WaitingList; }
    int32_t GetStatus() const { return m_Status; }
    int32_t GetPech() const { return m_Pech; }

private:
    int32_t Quarter(CMessageBlock& msg);
    int32_t Enter(CHandle& unit);
    int32_t Disquarter(CMessageBlock& msg, bool searchExit);
    int32_t DisquarterAll(int32_t flag);
    int32_t LoadWaiting();
    bool StandsAtGatherPos(const CHandle& unit) const;
    int32_t Arrived(HID unit);
    int32_t Empty();
    void Capture();
    void PitchStep();
    bool IsTunnel() const;
    bool OwnerIsBuilding() const;
    bool OwnerFinished() const;
    // FreeForQuarter while a place is free on a finished object.
    void UpdateFreeBit();
    void RefreshHud(bool onlySelected);
    CHandle* Unit(HID hid) const;
    void DropFromLists(HID hid);

    int32_t m_MaxQuarterCount = -1;
    int32_t m_CurQuarterCount = 0;
    CIntList m_QuarterList;
    CIntList m_WaitingList;
    CIntList m_Garison;
    int32_t m_Status = 0;
    CIntList m_EnemyQuarterList;
    int32_t m_EnemyDies = 5000;
    HID m_SpecialSecretExit = -1;
    int32_t m_SpecialSecretQuarterTime = 0;
    int32_t m_Pech = 0;
    CPoint2D m_GatherPos;
};
