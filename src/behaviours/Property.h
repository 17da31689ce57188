#pragma once
// CProperty: the base of every behaviour of a game object. The owning CHandle drives it
// through the virtual operations below (in this order in every class), routes the messages
// whose low byte is the behaviour's property id to HandleMessage, and saves it by member name.
// A behaviour does its timed work by giving itself messages later (AddTimer, AddEvent), run
// by ProcessEvents at the end of its DoGameTick.
//
// Threads: game thread only.
#include "behaviours/PropertyEventList.h"
#include "core/ObjectArena.h"
#include "core/Serializable.h"
#include "objects/HID.h"
#include "objects/MessageBlock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IGameContext;
class CHandle;
class CHandleManager;
struct COrder;
class CValueArray;

class alignas(64) CProperty : public CSerializable, public CArenaObject {
public:
    explicit CProperty(CHandle* owner);
    ~CProperty() override;
    CProperty(const CProperty&) = delete;
    CProperty& operator=(const CProperty&) = delete;

    // ---- what the owner calls ----
    // Base members in table order, then SerializeMembers; always true.
    bool Serialize(CTextArchive& archive) override;
    // After the owner put the behaviour on its active list (on) or took it off.
    virtual void OnEnable(bool on);
    // The base members again, then SerializeChecksumMembers.
    virtual bool SerializeChecksum(CTextArchive& archive);
    virtual int32_t GetChecksum();
    // With the value block of this behaviour's variant in the object type.
    virtual void ReadTypeValues(const CValueArray* values);
    virtual void OnOwnerChange(HID oldHID, HID newHID);
    virtual std::string toString();
    // -1: not handled. The handler may answer into the block's parameters.
    virtual int32_t HandleMessage(CMessageBlock& msg);
    virtual void ApplyUpgrades(const std::vector<GUID>& upgrades);
    // Once, right after creation (not after loading).
    virtual bool Init(const CValueArray* values, int32_t handleList, bool flag) = 0;
    virtual bool IsBusy();
    virtual bool Abort();
    virtual bool OnOrder(const COrder& order);
    virtual void DoGameTick(int32_t ms);
    virtual void DoFrameTick(int32_t ms);
    virtual bool SerializeChecksumMembers(CTextArchive& archive);
    virtual bool SerializeMembers(CTextArchive& archive);
    // After a load, once every object is back: the HIDs the behaviour carries name objects of
    // the kinds its fields expect (the base: its replies' targets). False with a log line per
    // fault; a derived check calls the base.
    virtual bool CheckLoaded(const CHandleManager& manager) const;

    // ---- for derived classes ----
    void LogDebug(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LogWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LogDebugFor(HID hid, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void LogWarningFor(HID hid, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Take over the order's success (fault) message and its target.
    void SetSuccessMessage(const COrder& order);
    void SetFaultMessage(const COrder& order);
    // End the current order: the opposite message is dropped, this one sent (once).
    void SendSuccessMessage();
    void SendFaultMessage();

    // code = (bits << 8) | property id; the low byte is never stored.
    void SetMatchBits(int32_t code) { m_MatchInt |= code & ~0xFF; }
    void ClearMatchBits(int32_t code) { m_MatchInt &= ~(code & ~0xFF); }
    bool HasMatchBits(int32_t code) const { return (m_MatchInt & code & ~0xFF) != 0; }

    void SetEnabled(bool on);

    // Timers and events (saved with the behaviour).
    bool AddTimer(int32_t delayMs, const CMessageBlock& msg, bool repeat, int32_t group);
    int32_t AddEvent(int32_t flags, int32_t key, int32_t threshold, const CMessageBlock& msg, int32_t group);
    int32_t AppendEvent(PropertyEvent event);
    void RemoveEvents(uint32_t group);
    void ClearEvents(int32_t group);
    // Most behaviours wait for nothing most steps: they skip the pass (timers added meanwhile
    // still wait in m_TimersWS and are taken over by the next pass).
    void ProcessEvents(int32_t ms)
    {
        if (m_ClearEvents != 0 || !m_Events.IsEmpty() || !m_TimersWS.IsEmpty())
            RunEvents(ms);
    }
    int32_t GetCurPropTime() const { return m_CurPropTime; }
    // A timer or event waits (also one added since the last pass).
    bool HasPendingEvents() const { return !m_Events.IsEmpty() || !m_TimersWS.IsEmpty(); }

    // ---- state ----
    int32_t GetPropertyId() const { return m_PropertyId; }
    void SetPropertyId(int32_t id) { m_PropertyId = id; }
    CHandle* GetHandle() const { return m_Handle; }
    bool IsEnabled() const { return m_Enabled; }
    int32_t GetPropBits() const { return m_PropBits; }
    int32_t GetMatchInt() const { return m_MatchInt; }
    bool IsIdle() const { return m_IsIdle; }
    // The Store* setters only store (SetEnabled also tells the behaviour through OnEnable).
    void StorePropBits(int32_t bits) { m_PropBits = bits; }
    void StoreMatchInt(int32_t word) { m_MatchInt = word; }
    void StoreEnabled(bool on) { m_Enabled = on; }
    void StoreIdle(bool idle) { m_IsIdle = idle; }

protected:
    int32_t m_PropBits = -1;
    int32_t m_MatchInt = 0;
    bool m_Enabled = true;
    bool m_IsIdle = false;

public:

    // ---- the current replies, for a behaviour that gives its order again (walking) ----
    const OptionalBlock& GetSuccessMessage() const { return m_Replies ? m_Replies->success : NoReply(); }
    const OptionalBlock& GetFaultMessage() const { return m_Replies ? m_Replies->fault : NoReply(); }
    HID GetSuccessMessageTarget() const { return m_SuccessMsgTargetHID; }
    HID GetFaultMessageTarget() const { return m_FaultMsgTargetHID; }

protected:
    // Shared form of Init: read the values, succeed.
    bool InitFromValues(const CValueArray* values);
    // The timers alone, under names of the behaviour's own record (flags as the archive's).
    void SerializeTimers(CTextArchive& archive, const char* time, const char* timers, const char* events, int flags);

    CHandle* m_Handle;
    IGameContext* m_GameEngine;

private:
    bool SerializeBase(CTextArchive& archive);
    void SendReply(bool success);
    static const OptionalBlock& NoReply();
    void LogTagged(bool warning, HID hid, const char* format, va_list args);
    // Counter of the sector grid for a compare event.
    int32_t ReadEventCounter(int32_t key) const;
    void RunEvents(int32_t ms);

    // Asked by every tick (ProcessEvents): next to the state above, the replies behind.
    int32_t m_CurPropTime = 0;
    int32_t m_ClearEvents = 0;
    int32_t m_PropertyId = -1;
    CPropertyEventList m_TimersWS;
    CPropertyEventList m_Events;
    // The replies of the current order ("m_SuccessMsg", "m_FaultMsg"), made when an order
    // brings one and dropped once both are gone: most behaviours of most units never get one,
    // and the two blocks would take a cache line of every behaviour.
    struct Replies {
        OptionalBlock success;
        OptionalBlock fault;
    };
    std::unique_ptr<Replies> m_Replies;
    HID m_SuccessMsgTargetHID = HID_INVALID;
    HID m_FaultMsgTargetHID = HID_INVALID;
};
