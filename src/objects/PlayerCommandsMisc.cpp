// Riding, reconnoitring, animations, model states and preloading, the replay's camera and
// checksum markers, elite units and walking on walls.
#include "core/Fixed.h"
#include "core/Logger.h"
#include "engine/maths/Vector3.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "game/GameServices.h"
#include "game/Player.h"
#include "objects/CommandRecorder.h"
#include "objects/FindToMsg.h"
#include "objects/FogState.h"
#include "objects/GroupCommandMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandlePlayerRecords.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleStatus.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/ObjectEffects.h"
#include "objects/PlayerCommands.h"
#include "objects/PropertyIds.h"
#include "objects/Tournament.h"
#include "path/GroupManager.h"
#include "path/UnitGroup.h"
#include "world/SectorGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Mount uses this code in its grid search, to pick out the horses around the one the player named.
constexpr int32_t HORSE_FILTER_CODE = 0x2016;
constexpr uint32_t HORSE_TAKEN = STATUS_CARRIING | STATUS_ISMOUNTEDONBOAT;
constexpr uint32_t RIDER_BUSY = STATUS_ISMOUNTED | STATUS_ISMOUNTEDONBOAT;
// Fixed holds 4096 per whole unit, so this is a radius of 5 units around the named horse.
constexpr Fixed HORSE_RANGE = 5 * 4096;
constexpr int32_t ACTION_SOUND_RECONNOITRE = 31, ACTION_SOUND_RECONNOITRE_KIND = 66;
constexpr int32_t RECONNOITRE_VIEW = FOG_VIEW_DISCOVER | FOG_VIEW_VISIBLE;
constexpr int32_t PERMANENT = -1;
// Game names are Latin-1: "\xE4" is the ä.
constexpr const char* EFFECT_RECONNOITRE = "data/effects/aufkl\xE4ren.pef";
// Added to the unit's type GUID to get the model for the state: type 1000 would show model 1005
// for state A and 1015 for state B.
constexpr GUID MODEL_STATE_A_OFFSET = 5, MODEL_STATE_B_OFFSET = 15;
// The in-game GUI's extra button (the tournament's offer): {60, 1, show}.
constexpr int32_t kGuiBuyEliteExtraButton = 60;
constexpr GUID MODEL_COUNT_A = 9301, MODEL_COUNT_B = 9291;
constexpr int32_t HUD_MODEL_STATE = 4;
constexpr int32_t ELITE_UNITS_MAX = 3;
// The bought unit's value falls with the slot in the offer: slot 0 gives 100, slot 1 gives 80,
// slot 2 gives 60. A unit taken for free gets the full 100.
constexpr int32_t ELITE_VALUE_FULL = 100, ELITE_VALUE_STEP = 20;
constexpr int32_t RANDOM_MAX = 32767;
constexpr int32_t CAMERA_WORDS = 6;

// Reinterprets the word's bits instead of converting its number: 0x3F800000 becomes 1.0f, not
// 1065353216.0f. memcpy does this without breaking the aliasing rules.
float WordToFloat(int32_t word)
{
    float f = 0.0f;
    std::memcpy(&f, &word, sizeof f);
    return f;
}
bool IsSpecialPlayerList(int32_t list) { return list >= 0 && list < HANDLE_LIST_PLAYER_COUNT; }
} // namespace

// Word 0 names a horse, and the unit list has its count in word 1. The horses are gathered first,
// the named one at the front, then dealt out in list order. Riders beyond the number of horses get
// no order.
void CPlayerCommands::Mount(const CMessageBlock& cmd)
{
    const auto hids = ReadList(cmd, 1);
    if (!hids)
        return;
    const std::vector<CHandle*> units = OwnUnits(*hids);
    if (units.empty())
        return;
    // A rider takes the sender's own horses or free ones, never another player's.
    const int32_t owner = IsGameSender() ? units.front()->GetHandleList() : m_Sender;
    auto mayRide = [&](const CHandle* horse) {
        const int32_t list = horse->GetHandleList();
        return (list == owner || !IsSpecialPlayerList(list)) && !(horse->GetStatus() & STATUS_CARRIING);
    };
    std::vector<CHandle*> horses;
    CHandle* given = AnyHandle(cmd.Param(0));
    if (given && mayRide(given))
        horses.push_back(given);
    const CSectorGrid* grid = m_Manager.GetSectorGrid();
    // The named horse also gives the centre of the search, so without it nothing is searched. The
    // search still runs when that horse exists but may not be ridden, and is skipped once there is
    // a horse for each unit.
    if (given && horses.size() < units.size() && grid && grid->IsInitialized()) {
        MatchRule rule;
        rule.m_Mode = MM_CHECKHANDLETYPE | MM_CHECKNOTSTATUS;
        rule.m_MatchCode = HORSE_FILTER_CODE;
        rule.m_StatusMask = HORSE_TAKEN;
        HandlePtrList found;
        grid->CollectInRange(found, CPoint2D(given->GetPosX(), given->GetPosZ()), rule, HORSE_RANGE, -1, false);
        // The search can return the named horse again, and a horse listed twice would be given to
        // two riders, hence the check for duplicates.
        for (CHandle* horse : found)
            if (horse != given && mayRide(horse) && std::find(horses.begin(), horses.end(), horse) == horses.end())
                horses.push_back(horse);
    }
    Delivery how;
    how.ack = ACK_ORDER;
    how.clears = true;
    // Index of the next horse to hand out. It advances only when a unit gets its order, so a unit
    // that cannot ride or is already mounted uses up no horse: with three units, the second
    // already riding, and two horses, the first and third unit mount.
    size_t next = 0;
    bool first = true;
    for (CHandle* unit : units) {
        if (next >= horses.size())
            break;
        if (!unit->HasProperty(PROPERTY_RIDING, false) || (unit->GetStatus() & RIDER_BUSY))
            continue;
        Deliver(*unit, CMessageBlock(PMSG_RIDING_MOUNT, {horses[next++]->GetHID()}), how, first);
        first = false;
    }
}

// Checks the unit and the right to the view before PayExtraEnergy, so a refused command costs
// nothing. The view, the effect and the sound follow only after payment.
void CPlayerCommands::Reconnoitre(const CMessageBlock& cmd)
{
    if (cmd.Count() < 7)
        return;
    CHandle* unit = OwnUnit(cmd.Param(0));
    const int32_t x = cmd.Param(1), z = cmd.Param(2), owner = cmd.Param(3), radius = cmd.Param(4);
    const GUID special = cmd.Param(6);
    if (!unit)
        return;
    // The view goes to the scout's own player (the game may give it to any player).
    if (!IsSpecialPlayerList(owner) || (!IsGameSender() && owner != unit->GetHandleList())) {
        Refuse(cmd, "Sicht f\xfcr einen anderen Spieler");
        return;
    }
    if (!PayExtraEnergy(*unit, special, true))
        return;
    m_Manager.GetFog().AddTempView(x, z, radius, owner, PERMANENT, cmd.Param(5) != 0, RECONNOITRE_VIEW);
    if (IObjectEffects* effects = GetObjectEffects()) {
        // The position comes in whole cells and is converted to Fixed for the effect. The height
        // starts at 0 and stays there when no engine can supply the terrain's height.
        CPoint3D cell(CPoint2D(IntToFixed(x), IntToFixed(z)), 0);
        if (CGameEngine* engine = m_Manager.GetGameEngine())
            cell.m_y = engine->GetTerrainHeightAt(cell);
        effects->StartEffectAt(EFFECT_RECONNOITRE, unit->GetWorldPos(cell));
    }
    if (IsDirect()) {
        // The sound belongs to the player at this machine, so it is not played for another
        // player's scout.
        if (unit->GetHandleList() == m_Manager.GetLocalPlayer())
            m_Manager.GetEconomy().Feedback().PlayActionSound(ACTION_SOUND_RECONNOITRE, ACTION_SOUND_RECONNOITRE_KIND, special, 0, 0);
        unit->ClearMsgQueue();
    }
}

// Serves both the play and the stop command. Playing needs three words (unit, animation, a third
// value), stopping just the unit, so the minimum length depends on the id.
void CPlayerCommands::Animation(const CMessageBlock& cmd)
{
    const bool play = cmd.Id() == PCMD_PLAY_ANIMATION;
    if (cmd.Count() < (play ? 3 : 1))
        return;
    CHandle* unit = OwnUnit(cmd.Param(0));
    if (!unit)
        return;
    // A negative third word is raised to 0 before it reaches the unit.
    if (play)
        unit->PlaySpecialAnimation(cmd.Param(1), std::max(cmd.Param(2), 0));
    else
        unit->StopSpecialAnimation();
    if (IsDirect())
        unit->ClearMsgQueue();
}

// Swaps the unit's model and then moves the player's GUID counters from one state to the other.
// The two ids run the same steps with the counters exchanged.
void CPlayerCommands::SetModelState(const CMessageBlock& cmd)
{
    if (cmd.Count() < 2)
        return;
    CHandle* unit = OwnUnit(cmd.Param(1));
    if (!unit)
        return;
    const bool a = cmd.Id() == PCMD_SET_MODEL_STATE_A;
    unit->CreateRenderHandle(unit->GetTypeGUID() + (a ? MODEL_STATE_A_OFFSET : MODEL_STATE_B_OFFSET), nullptr, false);
    const int32_t list = unit->GetHandleList();
    // State A takes one from 9301 and enters 9291, state B the reverse.
    const GUID leaving = a ? MODEL_COUNT_A : MODEL_COUNT_B;
    const GUID entering = a ? MODEL_COUNT_B : MODEL_COUNT_A;
    // The test keeps the counter from going below zero when the player has no count for this GUID.
    if (m_Manager.GetGuidGroups().GetGuidCount(list, leaving) > 0)
        m_Manager.Guids().AddGuidCount(list, leaving, -1);
    // Raised only from 0 to 1, so switching several units into the same state one after another
    // does not push this counter above 1 here.
    if (m_Manager.GetGuidGroups().GetGuidCount(list, entering) == 0)
        m_Manager.Guids().AddGuidCount(list, entering, 1);
    // Comes after both counters are changed, so that the refresh can show the new state.
    m_Manager.GetEconomy().RefreshHud(list, HUD_MODEL_STATE);
}

void CPlayerCommands::PreloadModel(const CMessageBlock& cmd)
{
    // Only the model manager's cache changes: nothing of the game state.
    if (cmd.Count() >= 1)
        m_Manager.Services().PreloadModel(cmd.Param(0));
}

// Six words carry the raw bits of floats: the first three are the point looked at, the last three
// the eye.
void CPlayerCommands::Camera(const CMessageBlock& cmd)
{
    // The view of this machine: set by a replay (the game) or by the local player only.
    if (cmd.Count() < CAMERA_WORDS || (!IsGameSender() && m_Sender != m_Manager.GetLocalPlayer()))
        return;
    float v[CAMERA_WORDS];
    // All six values are converted and checked before the camera is touched, so one bad value
    // refuses the command and leaves the view as it was.
    for (int32_t i = 0; i < CAMERA_WORDS; ++i) {
        v[i] = WordToFloat(cmd.Param(i));
        if (!NearMap(v[i])) {
            Refuse(cmd, "Kamera au\xdf" "erhalb der Welt");
            return;
        }
    }
    CGameEngine* engine = m_Manager.GetGameEngine();
    IGameCamera* camera = engine ? engine->GetCamera() : nullptr;
    if (!camera)
        return;
    camera->SetLookAt(Vector3(v[0], v[1], v[2]));
    camera->SetEye(Vector3(v[3], v[4], v[5]));
}

// Compares the checksum stored in a recording with the one this machine has computed, and pauses
// the game at the first difference. Outside playback the marker does nothing.
void CPlayerCommands::Checksum(const CMessageBlock& cmd)
{
    CGameEngine* engine = m_Manager.GetGameEngine();
    if (cmd.Count() < 1 || !engine || !m_Manager.GetRecorder().IsPlayingBack())
        return;
    const CHandleManagerTick& tick = m_Manager.Tick();
    if (cmd.Param(0) == tick.GetLastCheckSum())
        return;
    Logger().Warning("Aufzeichnung: Pr\xFC" "fsumme %08X bei Schritt %08X, aufgezeichnet war %08X; das Spiel h\xE4lt an.\n",
                     static_cast<unsigned>(tick.GetLastCheckSum()), static_cast<unsigned>(tick.GetRecordStamp()),
                     static_cast<unsigned>(cmd.Param(0)));
    engine->PauseGame();
}

// Counts the slots before the new unit is added: with two elite units a third is allowed, with
// three the request is turned down. Both the purchase and the free unit pass through here.
bool CPlayerCommands::MayGetEliteUnit(int32_t player) const
{
    if (static_cast<int32_t>(m_Manager.Players().GetEliteSlots(player).size()) < ELITE_UNITS_MAX)
        return true;
    Logger().Info("man darf nur %d EliteUnits besitzen!\n", ELITE_UNITS_MAX);
    return false;
}

// Returns whether the building accepted the order. The tournament entry is marked as taken only
// after a positive answer, so after a refusal the unit stays on offer.
bool CPlayerCommands::MakeEliteUnit(CHandle& building, GUID guid, int32_t value) const
{
    CMessageBlock make(PMSG_BUILDING_CREATEUNITHP, {building.GetHandleList(), guid, value});
    if (building.SendMessage(make) <= 0)
        return false;
    m_Manager.GetTournament().MarkTaken(guid);
    return true;
}

// Runs through its conditions from building to limit, offer and gold, and changes nothing until
// all of them hold.
void CPlayerCommands::BuyEliteUnit(const CMessageBlock& cmd)
{
    if (cmd.Count() < 2)
        return;
    CHandle* building = OwnUnit(cmd.Param(0));
    const int32_t slot = cmd.Param(1);
    if (!building)
        return;
    const int32_t player = building->GetHandleList();
    CPlayer* owner = Player(player);
    if (!owner || !MayGetEliteUnit(player))
        return;
    GUID guid = 0;
    int32_t price = 0;
    // Fills in guid and price on success; both are needed for the steps below.
    if (!m_Manager.GetTournament().GetEliteUnit(slot, player, guid, price))
        return;
    // Gold equal to the price is enough and leaves the player with 0.
    if (owner->GetResource(RESOURCE_GOLD) < price) {
        Logger().Info("not enough moneten\n");
        return;
    }
    owner->AddResource(RESOURCE_GOLD, -price);
    // A building that does not take the order gives the price back.
    if (!MakeEliteUnit(*building, guid, ELITE_VALUE_FULL - ELITE_VALUE_STEP * slot))
        owner->AddResource(RESOURCE_GOLD, price);
    // With all his elite units the local player has nothing more to buy from the offer.
    if (player == m_Manager.GetLocalPlayer() && int32_t(m_Manager.Players().GetEliteSlots(player).size()) >= ELITE_UNITS_MAX)
        m_Manager.GetEconomy().Feedback().SendToolbarMessage({kGuiBuyEliteExtraButton, 1, 0});
}

// Gives the building's owner a random elite unit that is not yet used, without charging gold. The
// limit of three applies here too.
void CPlayerCommands::TakeEliteUnit(const CMessageBlock& cmd)
{
    if (cmd.Count() < 1)
        return;
    CHandle* building = OwnUnit(cmd.Param(0));
    CGameEngine* engine = m_Manager.GetGameEngine();
    if (!building || !engine || !MayGetEliteUnit(building->GetHandleList()))
        return;
    int32_t free = 0;
    for (int32_t i = 0; i < ELITE_UNIT_COUNT; ++i)
        free += m_Manager.GetTournament().IsEliteUnitUsed(i) ? 0 : 1;
    // Must come before the clamp below, whose upper bound would be -1 with no unit free.
    if (free == 0) {
        Logger().Info("keine Eliteeinheiten mehr zur Verf\xfcgung!\n");
        return;
    }
    // Scales the random number to an index among the free units. With 4 free, 16384 gives 65536 /
    // 32767 = 2, while 32767 gives 4, one too many, which the clamp brings back to 3.
    int32_t c = free * engine->NextRandom() / RANDOM_MAX;
    c = std::clamp(c, 0, free - 1);
    for (int32_t i = 0; i < ELITE_UNIT_COUNT; ++i) {
        // A used unit is skipped without counting down, because the second test is not evaluated
        // for it. With unit 0 used, units 1 to 3 free and c = 1, unit 1 lowers c to 0 and unit 2
        // is chosen.
        if (m_Manager.GetTournament().IsEliteUnitUsed(i) || c-- > 0)
            continue;
        MakeEliteUnit(*building, m_Manager.GetTournament().GetEliteUnitGuid(i), ELITE_VALUE_FULL);
        return;
    }
    Logger().Error("mhhh... das ist ein fehler!!!!\n");
}

// Regroups the sender's units under this command, then queues the same walking order for each of
// them, either to the target on the wall or to a plain position.
void CPlayerCommands::GroupWallWalk(const CMessageBlock& cmd)
{
    CMessageBlock block = cmd;
    // The copy takes the id of a group order so that it can be read and grouped as one; cmd itself
    // stays unchanged for Refuse.
    block.SetId(PCMD_GROUP_ORDER);
    CGroupCommandMsg group(&block);
    const int32_t declared = block.Param(7);
    // Word 7 holds the declared number of units. A command that declares more than its list yields
    // is refused before any entry is used.
    if (declared > group.GetUnitCount()) {
        Refuse(cmd, "Anzahl passt nicht zur L\xe4nge des Befehls");
        return;
    }
    // The list: the target object or 0, the wall piece, then the units.
    if (group.GetUnitCount() < 3)
        return;
    const HID target = group.GetUnit(0);
    // The last listed unit speaks for the whole command: it gives the spoken answer, and its group
    // is the one compared below.
    CHandle* reference = OwnUnit(group.GetUnit(group.GetUnitCount() - 1));
    if (reference && IsDirect()) {
        PlayUnitResponse(*reference, ACK_ORDER);
        reference->ClearMsgQueue();
    }
    // The sender's listed units walk as one group; a group that holds just them goes on as it is.
    // The first two entries (target, wall piece) and other players' units stay out of it.
    std::vector<HID> listed;
    for (int32_t i = 2; i < group.GetUnitCount(); ++i)
        listed.push_back(group.GetUnit(i));
    CMessageBlock own = GroupCommandWithUnits(block, OwnUnits(listed));
    CGroupCommandMsg ownGroup(&own);
    CGroupManager& groups = m_Manager.GetGroupManager();
    CUnitGroup* found = groups.FindGroupOf(reference);
    // Keeping a group that already has the same command avoids building it anew when the order is
    // repeated.
    if (!found || !found->IsSameCommand(ownGroup))
        groups.CreateGroup(&m_Manager, own);
    CMessageBlock order;
    if (target != HID_NONE) {
        // TODO: the wall piece's placed pattern (its position and the player whose castle plan
        // holds it) comes with the pattern engine; until then the three words stay -1.
        order = CMessageBlock(PMSG_PATTERNWALKING_GOTO_WALL, {group.GetArg0(), target, group.GetArg1(), group.TestFlags(1) ? 1 : 0, -1, -1, -1});
    } else {
        // Without a target object the units walk to the position in the command's arguments. Flag
        // 1 chooses running here, and is passed on as a word in the wall order above.
        CFindToMsg walk(group.GetArg0(), group.GetArg1(), group.GetArg2(), group.GetArg4(), 0, false, 1);
        order = *walk.GetBlock();
        order.SetId(group.TestFlags(1) ? PMSG_PATTERNWALKING_RUNTO : PMSG_PATTERNWALKING_FINDTO);
    }
    const CMessageBlock mark(PMSG_HANDLE_MARKTRIGGERFLAG, {});
    for (int32_t i = 2; i < group.GetUnitCount(); ++i) {
        CHandle* unit = OwnUnit(group.GetUnit(i));
        if (!unit)
            continue;
        unit->SendMessage(CMessageBlock(PMSG_ATTACK_WASAUTOMATICTARGET, {1}));
        // The same mark message is given for success and for failure, so the trigger flag is
        // marked however the walk ends.
        unit->QueueOrder(COrder(order, mark, HID_INVALID, mark, HID_INVALID), true);
    }
}
