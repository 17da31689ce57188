#pragma once
// The object's own message handler: messages whose low byte is 127 do the object-wide things
// (take a hit, heal, change owner, hand values over). One handler per message id.
#include <cstdint>

class CHandle;
class CMessageBlock;

class COwnMessages {
public:
    // -1 for an id without a handler or a block too short for it.
    static int32_t Handle(CHandle& handle, CMessageBlock& msg);

    // Words of the attack record of PMSG_ENERGY_ADDHITPOINTS (parameter indices).
    enum EAttackRecord : int32_t {
        HIT_ATTACKPOINTS = 0,
        HIT_ATTACKER_HID,
        HIT_ATTACKER_GUID,
        HIT_ATTACKER_STATUS,
        HIT_ATTACKER_X,
        HIT_ATTACKER_Y,
        HIT_ATTACKER_Z,
        HIT_TARGET_X,
        HIT_TARGET_Y,
        HIT_TARGET_Z,
        HIT_FIRE,
        HIT_PRIMARY,
        HIT_PEST,
        HIT_FIGHTRANGE,
        HIT_RECORD_SIZE,
    };

private:
    static int32_t AddHitPoints(CHandle& h, CMessageBlock& msg);
    static int32_t AddHitPointsPercent(CHandle& h, CMessageBlock& msg);
    static int32_t SetTriggerFlag(CHandle& h, CMessageBlock& msg);
    static int32_t ChangeOwner(CHandle& h, CMessageBlock& msg);
    static int32_t AddPlayerResources(CHandle& h, CMessageBlock& msg);
    static int32_t TransferValue(CHandle& h, CMessageBlock& msg);
    static int32_t MarkTriggerFlag(CHandle& h, CMessageBlock& msg);
    static int32_t SetQuarterParent(CHandle& h, CMessageBlock& msg);
    static int32_t TakeExtraEnergy(CHandle& h, CMessageBlock& msg);
    static int32_t OrderAnim(CHandle& h, CMessageBlock& msg);

    // The notices an object's building, walking, pattern and tower behaviours get when its hit
    // points changed by amount; attacker and position only for a hit.
    static void SendHitPointNotices(CHandle& h, int32_t amount, const CMessageBlock* hit);

    using Handler = int32_t (*)(CHandle&, CMessageBlock&);
    struct Entry {
        int32_t id;
        int32_t minCount;
        Handler handler;
    };
    static const Entry kHandlers[];
};
