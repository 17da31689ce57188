#pragma once
// CPropertyAssassin: a unit digs itself into the ground and waits there unseen; while it is
// down only its digging out and its death reach it through its queue. It kills the first enemy
// walker that comes within a cell, shows itself for the blow, hides again and looks for the
// next after five seconds, until it is told to dig out.
#include "behaviours/Property.h"
#include "objects/HID.h"

class CPropertyAssassin : public CProperty {
public:
    explicit CPropertyAssassin(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    std::string toString() override { return "CPropertyAssassin"; }
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool IsBusy() override { return m_IsBusy; }
    bool Abort() override { return m_IsBusy; }
    void DoGameTick(int32_t ms) override { ProcessEvents(ms); }
    bool SerializeMembers(CTextArchive& archive) override;
    bool SerializeChecksumMembers(CTextArchive&) override { return true; }
    bool CheckLoaded(const CHandleManager& manager) const override;

    bool IsDown() const { return m_IsDown; }
    HID GetTarget() const { return m_TargetHID; }

private:
    void GoDown();
    void GoUp();
    void CheckTarget();
    void DownReady();
    void UpReady();
    void Attack();
    void AttackFinished();
    void ShowEffect(const char* file);

    int32_t m_AttackPoints = 0;
    int32_t m_GoDownAnim = 0;
    int32_t m_GoUpAnim = 0;
    bool m_IsBusy = false;
    bool m_IsDown = false;
    int32_t m_KillAnim = 0;
    HID m_TargetHID = 0;
};
