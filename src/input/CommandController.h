#pragma once
// CCommandController: turns what the player does on the in-game HUD (a pressed button, a picked
// target, a selection) into player commands for the selected objects. A command leaves only as
// a block posted through the game's network service, so that a network game runs it on every
// machine at the same turn; nothing here changes the simulation directly.
//
// The HUD that owns it gets its notifications (GuiNotifyId blocks) through its receiver.
#include "core/Fixed.h"
#include "objects/HID.h"
#include "objects/ToolbarDefs.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CGameEngine;
class CHandle;
class CHandleManager;
class CKeyMap;
class CMessageReceiver;
struct CButtonMouseMode;

enum GuiNotifyId : int32_t {
    GUINOTIFY_CLOSE_SUBMENU = 100001,
    GUINOTIFY_CONTEXT_MENU = 100002,
    GUINOTIFY_CLEAR_SLOTS = 100003,
    GUINOTIFY_OFFER_BUTTON = 100004,
    GUINOTIFY_SHOW_INFO = 100005,
    GUINOTIFY_INFO_GUID = 100006,
    GUINOTIFY_TOGGLE_VIEW = 100007,
    GUINOTIFY_FORMATION = 100008,
    GUINOTIFY_PANEL = 100011,
    GUINOTIFY_NO_BUILDING = 100012,
    GUINOTIFY_ORDER_MARKER = 250,
};

// What the HUD filled in while the player picked the target of a target order.
struct TargetOrder {
    enum : uint8_t {
        TARGET_OBJECT = 0x01,
        TARGET_POINT = 0x02,
        TARGET_POINTER = 0x04,
        TARGET_MATCHED = 0x08,
        TARGET_DIRECTION = 0x10,
        TARGET_SINGLE = 0x20,
        TARGET_MOUSEMODE = 0x40,
    };
    uint8_t m_Flags = 0;
    HID m_TargetHID = HID_NONE;
    int32_t m_PointerID = 0;
    int32_t m_GuiCommand = 0;
    Fixed m_MapX = 0;
    Fixed m_MapZ = 0;
    float m_WorldX = 0.0f, m_WorldY = 0.0f, m_WorldZ = 0.0f;
    // Radians as the HUD measured the drag; spread 1.0 .. 2.0.
    float m_Facing = 0.0f;
    float m_Spread = 1.0f;
    // The target is a fog-of-war snapshot of the object, not the object.
    bool m_RememberedTarget = false;
    HID m_SingleHID = HID_NONE;
    const CButtonMouseMode* m_MouseMode = nullptr;
};

class CCommandController {
public:
    // Order flags the HUD passes to IssueOrder.
    enum : int32_t { ORDER_DIRECT = 1, ORDER_MODIFIER = 4 };
    static constexpr int32_t NO_FACING = -200 * 4096;

    CCommandController(CGameEngine* engine, CMessageReceiver* receiver);
    virtual ~CCommandController();

    bool HandleGuiCommand(const ButtonDef& button, bool refresh);
    bool ExecuteGuiCommand(const ButtonDef& button, bool refresh);
    void IssueOrder(const TargetOrder& order, int32_t orderFlags);
    void PlaySelectionResponse(CHandle* handle);
    void UpdateKeyContext(CHandle* handle);
    void ClearSelection() { m_HandleList.clear(); }
    void AddSelected(HID hid) { m_HandleList.push_back(hid); }
    const std::vector<HID>& GetHandleList() const { return m_HandleList; }

    void Produce(GUID guid, bool useBuilding);
    void CancelProduction(const ButtonDef& button);
    void SelectHeadHunterTarget(int32_t colour);
    void OrderHeadHunter(int32_t message);
    void OfferHuntedPlayers(int32_t guiId);
    void SelectByShortcut(GUID guid);
    void ShowTradePartners(int32_t guiId);
    void Trade(int32_t guiId);
    void KillOrDemolish();
    std::vector<int32_t> BuildSelectionCommand(int32_t id, int32_t value) const;
    std::vector<int32_t> BuildFirstUnitCommand(int32_t id, int32_t value) const;
    void PostSelectionCommand(int32_t id);
    void PostQueueable(const std::vector<int32_t>& block);

    // Where the HUD's surroundings come in. Defaults: the input engine's bindings (force off),
    // the sound manager, no key map, no menus.
    std::function<bool(const char* binding)> m_IsKeyActive;
    std::function<void(int32_t action, int32_t flags, GUID guid, int32_t variant, int32_t group)> m_PlaySound;
    CKeyMap* m_KeyMap = nullptr;
    bool m_UnitResponse = true;
    std::function<void(int32_t)> m_ShowDiplomacyMenu;
    std::function<void()> m_ShowIngameOptions;

    int32_t m_TradeGood = -1;
    int32_t m_HeadHunterSlot = -1;
    int32_t m_HeadHunterTargetPlayer = -1;
    int32_t m_LastResponseGUID = -1;

private:
    void RefreshFromSelection();
    void Post(const std::vector<int32_t>& block);
    int Notify(std::vector<int32_t> block);
    // For blocks the receiver may answer in.
    int NotifyInPlace(std::vector<int32_t>& block);
    bool KeyActive(const char* binding) const;
    CHandle* FirstSelected() const;
    int32_t LocalPlayerId() const;
    // The selection or sel(id, value) forms of the tables.
    std::vector<int32_t> SelectionWithValue(int32_t id, int32_t value) const;
    void PostEach(int32_t id, const std::vector<int32_t>& words);
    void PostAttackMode(int32_t mode);
    void PostFormation(int32_t formation, bool banner);
    std::vector<int32_t> GroupBlock(int32_t id, Fixed x, Fixed z, Fixed facing, Fixed spread, int32_t orderFlags,
                                    const std::vector<HID>& hids, const std::vector<int32_t>& extra) const;
    int32_t Formation() const;
    Fixed WorldToMapUnits(float world, int32_t axis) const;
    void IssuePointOrder(const TargetOrder& order, int32_t orderFlags, const std::vector<HID>& hids);
    void IssueObjectOrder(const TargetOrder& order, int32_t orderFlags, const std::vector<HID>& hids);
    void MapSignal();
    void SelectNextOfGuids(const std::vector<GUID>& guids);
    void SelectIdleWorker(bool centre);

    CGameEngine* m_GameEngine;
    CHandleManager* m_HandleManager;
    CMessageReceiver* m_Receiver;
    std::vector<HID> m_HandleList;
};
