#pragma once
// CPropertyGetResource: the gather cycle every gatherer shares. An order names the resource,
// the subclass walks there and works it into the unit's load, then this base carries the load
// to the nearest headquarters that takes it, books it to the owner and sends the unit back
// while its worker behaviour still holds the job. The subclass supplies the walk to the
// resource, the work and its per-class ids (GatherIds).
//
// Threads: game thread only.
#include "behaviours/Property.h"

#include <cstdint>

struct COrder;

// What differs between the gatherers (fixed per class, not saved).
struct GatherIds {
    int32_t destReachedMsg;
    int32_t abortMsg;
    int32_t deliverMsg;
    int32_t deliverDoneMsg;
    int32_t hqMatchWord;
    uint32_t workStatusBit;
    int32_t workerStatus;
};

// Load kinds of CHandle::SetLoad.
inline constexpr int32_t LOAD_WOOD = 1;
inline constexpr int32_t LOAD_FOOD = 2;
inline constexpr int32_t LOAD_GOLD = 3;
inline constexpr int32_t LOAD_WATER = 4;

// States of the cycle (m_Status); the subclasses' working states are 100..400.
enum EGatherStatus : int32_t {
    GATHER_IDLE = 0,
    GATHER_TO_RESOURCE = 1,
    GATHER_TO_HQ = 2,
    GATHER_DELIVERING = 3,
    GATHER_BACK_TO_WORK = 6,
};

// The interval of one work step for a yield per minute and the owner's morale, carrying the
// remainder below 100 ms in leak so that the steps move in whole ticks and add up.
int32_t GatherStepInterval(int32_t yieldPerMinute, int32_t morale, int32_t& leak);
// What a delivery of load units books with a resource factor in percent.
int32_t GatherDeliveryAmount(int32_t load, int32_t resourceFactor);

class CPropertyGetResource : public CProperty {
public:
    CPropertyGetResource(CHandle* owner, const GatherIds& ids) : CProperty(owner), m_Ids(ids) {}

    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Abort() override;
    bool OnOrder(const COrder& order) override;
    bool SerializeMembers(CTextArchive& archive) override;
    bool CheckLoaded(const CHandleManager& manager) const override;
    bool SerializeChecksumMembers(CTextArchive& archive) override { return SerializeMembers(archive); }

    virtual bool SerializeResourceMembers(CTextArchive& archive) = 0;
    virtual bool OnDestReached(const COrder& order);
    virtual bool GoToResource() = 0;
    // hq -1: the nearest one that takes this load.
    virtual bool GoToHeadquarters(HID hq);

    int32_t GetStatus() const { return m_Status; }
    HID GetResourceHID() const { return m_ResourceHID; }
    HID GetHQHID() const { return m_HQHID; }

protected:
    // The base part of the tick, outside the subclass's working states.
    void BaseTick();
    // A walking order whose replies are this class's arrival and abort messages.
    bool Walk(CMessageBlock walk);
    // Answer of the worker behaviour to a message (-1 without one).
    int32_t TellWorker(int32_t id, std::initializer_list<int32_t> params);
    int32_t GetOwnerMorale() const;
    // The load the unit carries when it is of this kind; a load of another kind counts as none
    // (it is replaced, not added to).
    int32_t CarriedLoadOf(int32_t kind) const;
    // Plane of the unit's path-plane handle (outside 0..3: none).
    int32_t GetPathPlane();
    CHandle* GetHandleByHID(HID hid) const;
    void UnregisterAt(HID hid);

    const GatherIds m_Ids;
    HID m_ResourceHID = HID_INVALID;
    HID m_HQHID = HID_INVALID;
    int32_t m_Status = GATHER_IDLE;
    int32_t m_DeliverAnim = -1;
    int32_t m_TimedStatus = -1;
    int32_t m_Timer = -1;

private:
    void DeliverOrder(const CMessageBlock& msg);
    void StartDelivery();
    void EndDelivery();
};
