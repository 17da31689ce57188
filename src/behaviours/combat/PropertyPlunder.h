#pragma once
// CPropertyPlunder: a unit robs corpses: it walks to the nearest robbable corpse it can reach,
// plays its robbing there, takes the corpse's gold for its player and goes on to the next, until
// none is left within a quarter of its sight. Its attack behaviour is off while it plunders.
#include "behaviours/AnimList.h"
#include "behaviours/Property.h"

class CPropertyPlunder : public CProperty {
public:
    explicit CPropertyPlunder(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Abort() override;
    void DoGameTick(int32_t ms) override { ProcessEvents(ms); }
    bool SerializeMembers(CTextArchive& archive) override;
    bool SerializeChecksumMembers(CTextArchive&) override { return true; }

    // The nearest robbable corpse in the unit's reach (its region of the path plane), skipping one.
    HID FindCorpse(HID skip) const;

private:
    void Search(HID skip);
    void Arrived(HID corpse);
    void Rob(HID corpse);

    CAnimList m_RobAnim;
};
