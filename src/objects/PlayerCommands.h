#pragma once
// The player command executor: one handler per EPlayerCommand id, run for one command of one
// sender. Every command from outside is checked before it acts, from data all machines share:
// counts must fit the block, listed units must exist and belong to the sender, player-indexed
// commands act only for the sender (or, where a row allows it, for the host or the game).
//
// Order handlers share one frame: look each unit up, skip the missing and the foreign, post or
// queue one message per unit, and on direct commands acknowledge for the first unit and clear
// each unit's deferred queue, so that a new order replaces what the unit had queued.
#include "objects/HID.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>


// Shared by the command groups: the acknowledgement of an order.
inline constexpr int32_t ACK_ORDER = 12;

class CHandle;
class CHandleManager;
class CHandleManagerEconomy;
struct COrder;
class CPlayer;

class CPlayerCommands {
public:
    CPlayerCommands(CHandleManager& manager, int32_t sender);
    // False when the id has no handler (nothing happens then).
    bool Execute(const CMessageBlock& command);

    using Handler = void (CPlayerCommands::*)(const CMessageBlock&);

private:
    friend struct CPlayerCommandsTable;

    // ---- checks and the common frame (PlayerCommands.cpp) ----
    bool IsGameSender() const { return m_Sender == COMMAND_SENDER_GAME; }
    bool MayActFor(int32_t player) const;
    bool IsHostSender() const;
    bool CheatsAllowed() const;
    // An object the sender may order: it exists and, for a player sender, is in the sender's list.
    CHandle* OwnUnit(HID hid) const;
    CHandle* AnyHandle(HID hid) const;
    // A placement's float words: x and z on the map, the height and direction no larger than
    // the map, so that every later conversion to a cell or an int is defined.
    bool PlacementOnMap(int32_t directionBits, int32_t xBits, int32_t yBits, int32_t zBits) const;
    // A camera point may look from beyond the edge, but not from further than the map is wide.
    bool NearMap(float value) const;
    // The HIDs of a count word at parameter index; nothing when the count is negative or runs
    // past the block (then the whole command is refused with a log line).
    std::optional<std::vector<HID>> ReadList(const CMessageBlock& cmd, int32_t countParam) const;
    // The listed units the sender may order, in list order (missing and foreign ones skipped).
    std::vector<CHandle*> OwnUnits(const std::vector<HID>& hids) const;
    bool MayControlOtherUnits() const;
    // A group command again with only the given units, in their order.
    static CMessageBlock GroupCommandWithUnits(const CMessageBlock& cmd, const std::vector<CHandle*>& units);
    struct Delivery {
        bool queue = false;   // QueueOrder with the success and fault messages
        bool quietly = false; // post without interrupting
        bool send = false;    // synchronous
        int32_t ack = 0;      // acknowledgement action for the first unit, 0 none
        bool clears = false;
        std::optional<CMessageBlock> success;
        std::optional<CMessageBlock> fault;
    };
    void Deliver(CHandle& unit, const CMessageBlock& msg, const Delivery& how, bool first) const;
    void Frame(const std::vector<CHandle*>& units, const CMessageBlock& msg, const Delivery& how) const;
    void PlayUnitResponse(CHandle& unit, int32_t action) const;
    bool IsDirect() const;
    CPlayer* Player(int32_t index) const;
    CHandleManagerEconomy& Economy() const;
    void Refuse(const CMessageBlock& cmd, const char* why) const;

    // Rows of the simple commands: a layout, the message and the delivery.
    void RunSimpleRow(const CMessageBlock& cmd);

    // ---- unit orders (PlayerCommandsUnits.cpp) ----
    void Attack(const CMessageBlock& cmd);
    void Stop(const CMessageBlock& cmd);
    void ScatterUnits(const CMessageBlock& cmd);
    void KillUnits(const CMessageBlock& cmd);
    void SetAttackMode(const CMessageBlock& cmd);
    void Construct(const CMessageBlock& cmd);
    void Deliver(const CMessageBlock& cmd);
    void Hunt(const CMessageBlock& cmd);
    void Healing(const CMessageBlock& cmd);
    void CastSpell(const CMessageBlock& cmd);
    void Arm(const CMessageBlock& cmd);
    void SetVariant(const CMessageBlock& cmd);
    void SiegeSet(const CMessageBlock& cmd);
    void SiegeOrder(const CMessageBlock& cmd);
    void SiegeAim(const CMessageBlock& cmd);
    void Train(const CMessageBlock& cmd);
    void PitchTent(const CMessageBlock& cmd);
    void TurnTo(const CMessageBlock& cmd);
    void ExtraEnergyCommand(const CMessageBlock& cmd);
    void MessageQueue(const CMessageBlock& cmd);
    void SendMessageCommand(const CMessageBlock& cmd);
    void ManSiegeEngine(const CMessageBlock& cmd);
    void DockAtWall(const CMessageBlock& cmd);
    void CutNearestTree(const CMessageBlock& cmd);
    void HeadHunter(const CMessageBlock& cmd);
    // Pays the special GUID's extra energy from the object; false (logged) when it has too little.
    bool PayExtraEnergy(CHandle& unit, GUID special, bool pay) const;

    // ---- buildings (PlayerCommandsBuildings.cpp) ----
    void PlaceBuilding(const CMessageBlock& cmd);
    void PlaceBuildingParts(const CMessageBlock& cmd);
    void Produce(const CMessageBlock& cmd);
    void CancelProduction(const CMessageBlock& cmd);
    void SetMeetingPoint(const CMessageBlock& cmd);
    void EnterBuilding(const CMessageBlock& cmd);
    void LeaveBuilding(const CMessageBlock& cmd);
    void Demolish(const CMessageBlock& cmd);
    void SetTax(const CMessageBlock& cmd);
    // The building made for a placement, or null (the payment is then refunded).
    CHandle* CreateBuilding(GUID guid, int32_t player, int32_t directionBits, int32_t xBits, int32_t yBits,
                            int32_t zBits) const;

    // ---- player, economy and game (PlayerCommandsEconomy.cpp) ----
    void AddResource(const CMessageBlock& cmd);
    void SendTribute(const CMessageBlock& cmd);
    void MarketTrade(const CMessageBlock& cmd);
    void SetWorkerRates(const CMessageBlock& cmd);
    void SetWorkerRatio(const CMessageBlock& cmd);
    void SetWorkerPriorities(const CMessageBlock& cmd);
    void Alarm(const CMessageBlock& cmd);
    void ReleaseWorkers(const CMessageBlock& cmd);
    void StartCounterUpgrade(const CMessageBlock& cmd);
    void ApplyUpgrade(const CMessageBlock& cmd);
    void RemoveUpgrade(const CMessageBlock& cmd);
    void SetDiplomacy(const CMessageBlock& cmd);
    void SetSharedView(const CMessageBlock& cmd);
    void PlayerFightCommand(const CMessageBlock& cmd);
    void MapSignal(const CMessageBlock& cmd);
    void Chat(const CMessageBlock& cmd);
    void SaveGame(const CMessageBlock& cmd);
    void GameControl(const CMessageBlock& cmd);
    // True when the text was a cheat code (then it is not shown as chat, weather codes aside).
    bool CheckCheatCode(int32_t player, const std::string& text, bool& alsoChat);
    // A bare file name from a text parameter, refused (nothing) when it could leave its folder.
    std::optional<std::string> ReadBareName(const CMessageBlock& cmd, int32_t lengthParam) const;

    // ---- riding, animations, views, models, camera, checksum, elite units and walking on
    // walls (PlayerCommandsMisc.cpp) ----
    void Mount(const CMessageBlock& cmd);
    void Reconnoitre(const CMessageBlock& cmd);
    void Animation(const CMessageBlock& cmd);
    void SetModelState(const CMessageBlock& cmd);
    void PreloadModel(const CMessageBlock& cmd);
    void Camera(const CMessageBlock& cmd);
    void Checksum(const CMessageBlock& cmd);
    void BuyEliteUnit(const CMessageBlock& cmd);
    void TakeEliteUnit(const CMessageBlock& cmd);
    void GroupWallWalk(const CMessageBlock& cmd);
    // False (logged) when the player owns the most elite units allowed.
    bool MayGetEliteUnit(int32_t player) const;
    // Sends the building the elite unit to make; true when it took the order.
    bool MakeEliteUnit(CHandle& building, GUID guid, int32_t value) const;

    // ---- castle planning and building placement (PlayerCommandsCastle.cpp) ----
    void LineTool(const CMessageBlock& cmd);
    void LineToolCancel(const CMessageBlock& cmd);
    void SetBuildingClick(const CMessageBlock& cmd);
    void LoadCastleTemplate(const CMessageBlock& cmd);
    void BuildCastlePlan(const CMessageBlock& cmd);
    void CancelCastlePlan(const CMessageBlock& cmd);
    void TogglePlannedRemoval(const CMessageBlock& cmd);
    void PatternCommand(const CMessageBlock& cmd);
    void BuildOnPattern(const CMessageBlock& cmd);
    void BuildAtHandle(const CMessageBlock& cmd);
    void ReplacePattern(const CMessageBlock& cmd);
    // The lot slot of word 2 when the sender may plan on it; -1 (logged) otherwise.
    int32_t OwnLotSlot(const CMessageBlock& cmd) const;
    // ---- unit groups and banners (PlayerCommandsGroups.cpp) ----
    void GroupOrder(const CMessageBlock& cmd);
    void FormBanner(const CMessageBlock& cmd);
    void DisbandBanner(const CMessageBlock& cmd);
    void SetFormation(const CMessageBlock& cmd);

    CHandleManager& m_Manager;
    int32_t m_Sender;
    // Placing a building for the deferred storage: the builders get a deferred construct order.
    bool m_QueueMode = false;
};
