/*
 * Turns HUD buttons and pointed-at targets into command blocks for the network and notices for the
 * GUI. HandleGuiCommand sorts a button by its kind byte and passes plain actions to
 * ExecuteGuiCommand; IssueOrder takes orders that need a point or an object. Both work on
 * m_HandleList, a copy of the selection's ids renewed only on request, while some actions read the
 * live selection instead. A command block holds the command id, the number of words that follow,
 * then the parameters. Choices made in several steps, such as head-hunting and trade, keep the
 * earlier steps in members until the last button posts the command.
 */
#include "input/CommandController.h"

#include "core/Logger.h"
#include "engine/maths/Vector3.h"
#include "game/GameEngine.h"
#include "game/GameServices.h"
#include "game/Player.h"
#include "gui/MessageReceiver.h"
#include "gui/MousePointer.h"
#include "input/DIEngine.h"
#include "input/KeyMap.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyIds.h"
#include "objects/Banners.h"
#include "sound/SoundManager.h"
#include "world/DiscoveredHandle.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kKindShift = 24;
constexpr int32_t kButtonForwarded = 38;
constexpr int32_t kButtonProduceTwice = 39;
// The search by colour covers players 0 to 7, so 8 stands for no match.
constexpr int32_t kNoPlayer = 8;
constexpr uint32_t kStatusRemoving = STATUS_DIED;
// Rule codes of CHandle::CheckMatchBits used by the controller.
constexpr int32_t kMatchBuildingBit4 = 0x403;
constexpr int32_t kMatchTradePartner = 0x8000003;
constexpr int32_t kMatchSpecialUnit = 0x8000ff;
// Binding groups of the key map by what is selected.
constexpr int32_t kKeysNothing = 1;
constexpr int32_t kKeysUnit = 2;
constexpr int32_t kKeysBuilding = 3;
constexpr int32_t kKeysSiegeEngine = 4;
constexpr int32_t kKeysSpecialUnit = 5;
// Response sounds of a selection.
constexpr int32_t kSoundBuildingSelected = 103;
constexpr int32_t kSoundUnitSelected = 100;
constexpr int32_t kOrderMarkerWords = 3;
// The constants ending in First are the lowest button id of a run; subtracting one turns an id
// into an index. Button 492 is trade good 2, and button 4101 is head-hunter slot 1.
constexpr int32_t kTradeGoodFirst = 490;
constexpr int32_t kTradePartnerFirst = 520;
constexpr int32_t kColourFirst = 470;
constexpr int32_t kFormationFirst = 511;
constexpr int32_t kMarketFirst = 920;
constexpr int32_t kEliteFirst = 9302;
constexpr int32_t kBackSlot = 13;
constexpr int32_t kOfferedHunterSlots = 3;
constexpr int32_t kHunterButtonFirst = 4100;
constexpr int32_t kReconnoitreRange = 30;
constexpr int32_t kReconnoitreTime = 5000;

int32_t ButtonKindByte(const ButtonDef& button) { return int32_t(button.flags >> kKindShift); }

// Blocks carry only 32-bit integers, so a float travels as its bit pattern: 1.0f becomes
// 0x3F800000. The reader has to copy the bits back rather than convert the number. memcpy does
// this without breaking the aliasing rules.
int32_t ControllerFloatBits(float f)
{
    int32_t bits = 0;
    static_assert(sizeof bits == sizeof f);
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

}  // namespace

CCommandController::CCommandController(CGameEngine* engine, CMessageReceiver* receiver)
    : m_GameEngine(engine), m_HandleManager(engine ? engine->GetHandleManager() : nullptr), m_Receiver(receiver)
{
}

CCommandController::~CCommandController() { m_HandleList.clear(); }

bool CCommandController::KeyActive(const char* binding) const
{
    if (m_IsKeyActive)
        return m_IsKeyActive(binding);
    return DIEngine().IsKeyActive(binding, false);
}

// The one way from this class to the network; nothing is applied locally here. Without an engine
// or a network the block is logged and dropped, and the caller gets no sign of it.
void CCommandController::Post(const std::vector<int32_t>& block)
{
    IGameNetwork* network = m_GameEngine ? m_GameEngine->GetNetwork() : nullptr;
    if (!network) {
        Logger().Warning("Befehl 0x%08X ohne Netzwerk verworfen\n", block.empty() ? 0 : block[0]);
        return;
    }
    network->PostCommand(block);
}

// Works on its own copy, so whatever the receiver writes into the block is lost; NotifyInPlace is
// the one to use for reading an answer.
int CCommandController::Notify(std::vector<int32_t> block) { return NotifyInPlace(block); }

// The receiver gets a bare pointer without a length, so the block must already have room for each
// word that may be written back. Without a receiver the result is -1.
int CCommandController::NotifyInPlace(std::vector<int32_t>& block)
{
    return m_Receiver ? m_Receiver->OnMessage(block.data()) : -1;
}

// Reads the live selection, which can differ from m_HandleList when that was not refreshed or was
// narrowed to one unit by IssueOrder.
CHandle* CCommandController::FirstSelected() const
{
    if (!m_HandleManager)
        return nullptr;
    const std::vector<CHandle*>& selected = m_HandleManager->GetSelection().GetSelected();
    return selected.empty() ? nullptr : selected.front();
}

int32_t CCommandController::LocalPlayerId() const
{
    const CPlayer* player = m_GameEngine ? m_GameEngine->GetAktPlayer() : nullptr;
    return player ? player->GetPlayerID() : -1;
}

// Stores ids rather than pointers and keeps the selection's order, because several commands go to
// the front entry alone.
void CCommandController::RefreshFromSelection()
{
    m_HandleList.clear();
    if (!m_HandleManager)
        return;
    for (CHandle* handle : m_HandleManager->GetSelection().GetSelected())
        m_HandleList.push_back(handle->GetHID());
}

// ---- block builders ----

std::vector<int32_t> CCommandController::BuildSelectionCommand(int32_t id, int32_t value) const
{
    if (m_HandleList.empty())
        return {};
    const int32_t n = int32_t(m_HandleList.size());
    // A value of 0 is left out of the block: three units give {id, 4, 3, a, b, c}, and with value
    // 7 {id, 5, 7, 3, a, b, c}. Commands for which 0 has a meaning need SelectionWithValue.
    std::vector<int32_t> block{id, value != 0 ? n + 2 : n + 1};
    if (value != 0)
        block.push_back(value);
    block.push_back(n);
    block.insert(block.end(), m_HandleList.begin(), m_HandleList.end());
    return block;
}

// Unlike BuildSelectionCommand it writes the value even when it is 0, which attack mode 0 and
// formation 0 depend on.
std::vector<int32_t> CCommandController::SelectionWithValue(int32_t id, int32_t value) const
{
    if (m_HandleList.empty())
        return {};
    const int32_t n = int32_t(m_HandleList.size());
    std::vector<int32_t> block{id, n + 2, value, n};
    block.insert(block.end(), m_HandleList.begin(), m_HandleList.end());
    return block;
}

std::vector<int32_t> CCommandController::BuildFirstUnitCommand(int32_t id, int32_t value) const
{
    if (m_HandleList.empty())
        return {};
    return {id, 2, m_HandleList.front(), value};
}

void CCommandController::PostSelectionCommand(int32_t id)
{
    std::vector<int32_t> block = BuildSelectionCommand(id, 0);
    if (!block.empty())
        Post(block);
}

// Shift or Control turns an order into a queued one by wrapping it, and Shift wins when both are
// held. The keys are read at the moment of posting.
void CCommandController::PostQueueable(const std::vector<int32_t>& block)
{
    if (block.empty())
        return;
    int32_t wrapper = 0;
    if (KeyActive("KD_SHIFT_BUTTON"))
        wrapper = PCMD_MSGQUEUE;
    else if (KeyActive("KD_CONTROL_BUTTON"))
        wrapper = PCMD_MSGQUEUE_GROUP;
    if (wrapper == 0) {
        Post(block);
        return;
    }
    // The inner block goes in whole, with its own id and count: six words become eight, the second
    // of them 6.
    std::vector<int32_t> wrapped{wrapper, int32_t(block.size())};
    wrapped.insert(wrapped.end(), block.begin(), block.end());
    Post(wrapped);
}

// One command per unit, with the unit's id ahead of the given words: {3, 0, 0, 482} goes out as
// {id, 5, unit, 3, 0, 0, 482}. An empty list posts nothing.
void CCommandController::PostEach(int32_t id, const std::vector<int32_t>& words)
{
    for (HID hid : m_HandleList) {
        std::vector<int32_t> block{id, int32_t(words.size()) + 1, hid};
        block.insert(block.end(), words.begin(), words.end());
        Post(block);
    }
}

void CCommandController::PostAttackMode(int32_t mode)
{
    std::vector<int32_t> block = SelectionWithValue(PCMD_SET_ATTACK_MODE, mode);
    if (!block.empty())
        Post(block);
}

// The GUI hears of the formation even when the list holds no unit. Formations of a banner lie 5
// higher in the command, so formation 1 goes out as 6.
void CCommandController::PostFormation(int32_t formation, bool banner)
{
    Notify({GUINOTIFY_FORMATION, 1, formation});
    std::vector<int32_t> block = SelectionWithValue(PCMD_SET_FORMATION, banner ? formation + 5 : formation);
    if (!block.empty())
        Post(block);
}

int32_t CCommandController::Formation() const
{
    const int32_t formation = m_HandleManager ? m_HandleManager->GetBanners().GetFormationID() : 0;
    return formation < 0 || formation > 4 ? 0 : formation;
}

// Ten head words, then the extras, then the units in reverse order, so the front unit ends up
// last. n counts extras and units together: two of each give n = 4, a count of 12 and 14 words in
// all.
std::vector<int32_t> CCommandController::GroupBlock(int32_t id, Fixed x, Fixed z, Fixed facing, Fixed spread,
                                                    int32_t orderFlags, const std::vector<HID>& hids,
                                                    const std::vector<int32_t>& extra) const
{
    const int32_t n = int32_t(hids.size()) + int32_t(extra.size());
    std::vector<int32_t> block{id, n + 8, x, z, -1, Formation(), facing, spread, orderFlags, n};
    block.insert(block.end(), extra.begin(), extra.end());
    block.insert(block.end(), hids.rbegin(), hids.rend());
    return block;
}

// Divides by the tile size along the axis, so the result is in tiles: 640 with tiles 64 wide is 10
// in Fixed. A tile size of 0 counts as 1 to keep the division defined.
Fixed CCommandController::WorldToMapUnits(float world, int32_t axis) const
{
    const int64_t cell = m_HandleManager ? m_HandleManager->GetTileSize(axis) : 1;
    return Fixed(int64_t(FloatToFixed(world)) / (cell == 0 ? 1 : cell));
}

// ---- buttons ----

bool CCommandController::HandleGuiCommand(const ButtonDef& button, bool refresh)
{
    if (refresh)
        RefreshFromSelection();
    // The kind byte decides how buttonMsg is read, for example as a type to produce, an action id
    // or a colour button. A result of true means the press was taken, even when there was no unit
    // to command.
    switch (ButtonKindByte(button)) {
    case 0x02: {
        int32_t times = 1;
        // Button 39 orders two and ignores the keys; another button orders five while Shift,
        // Control or Alt is held. Each piece is a command of its own.
        if (button.buttonId == kButtonProduceTwice)
            times = 2;
        else if (KeyActive("KD_SHIFT_BUTTON") || KeyActive("KD_CONTROL_BUTTON") || KeyActive("KD_ALT_BUTTON"))
            times = 5;
        for (int32_t i = 0; i < times; ++i)
            Produce(button.buttonMsg, false);
        return true;
    }
    case 0x03: Produce(button.buttonMsg, true); return true;
    case 0x04:
    case 0x08:
    case 0x0f: return ExecuteGuiCommand(button, refresh);
    case 0x06: CancelProduction(button); return true;
    // These two kinds refresh the list whatever the caller asked for, and count as handled even if
    // the action id is unknown.
    case 0x0a:
    case 0x13: ExecuteGuiCommand(button, true); return true;
    case 0x0b:
        if (!m_HandleList.empty())
            Post({PCMD_LEAVE_BUILDING, 2, m_HandleList.front(), button.buttonMsg});
        return true;
    case 0x0c: SelectHeadHunterTarget(button.buttonMsg - kColourFirst); return true;
    case 0x0e: OrderHeadHunter(button.buttonMsg); return true;
    case 0x10:
        if (!m_HandleList.empty())
            Post({PCMD_START_COUNTER_UPGRADE, 2, button.buttonMsg, m_HandleList.front()});
        return true;
    case 0x11: Produce(button.buttonMsg, false); return true;
    case 0x15: SelectByShortcut(button.buttonMsg); return true;
    default: return false;
    }
}

void CCommandController::Produce(GUID guid, bool useBuilding)
{
    const HID building = useBuilding && !m_HandleList.empty() ? m_HandleList.front() : 0;
    Post({PCMD_PRODUCE, 3, building, guid, LocalPlayerId()});
}

void CCommandController::CancelProduction(const ButtonDef& button)
{
    Post({PCMD_CANCEL_PRODUCTION, 4, 0, int32_t(button.flags & 0xFF), LocalPlayerId(), button.buttonMsg});
}

void CCommandController::SelectHeadHunterTarget(int32_t colour)
{
    // Reset first, so that a colour no player has cannot leave the former target in place.
    m_HeadHunterTargetPlayer = kNoPlayer;
    for (int32_t i = 0; i < 8 && m_GameEngine; ++i) {
        const CPlayer* player = m_GameEngine->GetPlayer(i);
        if (player && player->GetColor() == colour) {
            m_HeadHunterTargetPlayer = i;
            break;
        }
    }
    // Four words that the receiver may overwrite with candidate GUIDs; word i offers slot i.
    std::vector<int32_t> candidates{GUINOTIFY_CLEAR_SLOTS, 0, 0, 0};
    NotifyInPlace(candidates);
    if (!m_GameEngine || !m_HandleManager || !m_GameEngine->GetPlayer(m_HeadHunterTargetPlayer))
        return;
    // A candidate is offered only if its word is not 0 and the target player owns at least one
    // object of that type. The button gets kind 0x0e, so a press on it leads to OrderHeadHunter
    // with the GUID as its message.
    auto offer = [&](int32_t slot) {
        const GUID guid = candidates[std::size_t(slot)];
        if (guid == 0 || m_HandleManager->GetGuidGroups().GetGuidCount(m_HeadHunterTargetPlayer, guid) < 1)
            return false;
        Notify({GUINOTIFY_OFFER_BUTTON, 5, slot, 0x0e000000, slot, guid, 0, 0, 0, 0, 0});
        return true;
    };
    bool offered = false;
    // The call stands left of the ||, so it runs for each of the three slots; the other way round,
    // the first success would keep the later slots from being offered.
    for (int32_t i = 0; i < kOfferedHunterSlots; ++i)
        offered = offer(i) || offered;
    // The fourth candidate is a fallback, tried only when none of the first three was offered and
    // the chosen slot has a head-hunter.
    if (!offered && m_HandleManager->Guids().GetHeadHunter(m_HeadHunterSlot))
        offer(kOfferedHunterSlots);
    Notify({GUINOTIFY_OFFER_BUTTON, 5, kBackSlot, 0x04000000, kBackSlot, 409, 0, 0, 0, 0, 0});
}

// A head-hunter button picks the hunter whom the next order hires, and offers the players he
// may hunt by their colours.
void CCommandController::OfferHuntedPlayers(int32_t guiId)
{
    // Kept until OrderHeadHunter posts it; SelectHeadHunterTarget fills in the hunted player
    // between the two.
    m_HeadHunterSlot = guiId - kHunterButtonFirst;
    Notify({GUINOTIFY_CLEAR_SLOTS, 0});
    const int32_t local = LocalPlayerId();
    int32_t slot = 0;
    for (int32_t i = 0; i < 8 && m_GameEngine && m_HandleManager; ++i) {
        const CPlayer* player = m_GameEngine->GetPlayer(i);
        if (i == local || !player || !m_HandleManager->Registry().First(i))
            continue;
        // slot counts the buttons offered, not the players, so they stand without gaps. The button
        // carries the player's colour, 473 for colour 3, and SelectHeadHunterTarget finds the
        // player from it again.
        Notify({GUINOTIFY_OFFER_BUTTON, 5, slot, 0x0c000000, slot, kColourFirst + player->GetColor(), 0, 0, 0, 0, 0});
        ++slot;
    }
    Notify({GUINOTIFY_OFFER_BUTTON, 5, kBackSlot, 0x04000000, kBackSlot, 409, 0, 0, 0, 0, 0});
}

// The last of three steps: the hunter's slot and the target player come from the two buttons
// pressed before, and message is the GUID offered for that player. The front unit of the list
// closes the block.
void CCommandController::OrderHeadHunter(int32_t message)
{
    if (m_HandleList.empty())
        return;
    Post({PCMD_HEADHUNTER, 4, m_HeadHunterSlot, m_HeadHunterTargetPlayer, message, m_HandleList.front()});
    Notify({GUINOTIFY_CLOSE_SUBMENU, 0});
}

void CCommandController::SelectByShortcut(GUID guid)
{
    const int32_t player = LocalPlayerId();
    if (!m_HandleManager || player < 0 || m_HandleManager->GetGuidGroups().GetGuidCount(player, guid) < 1)
        return;
    // Has to be worked out before ClearSelection, or a second press could not be told from the
    // first.
    bool wasSelected = false;
    for (CHandle* handle : m_HandleManager->GetSelection().GetSelected())
        wasSelected = wasSelected || handle->GetTypeGUID() == guid;
    m_HandleManager->GetSelection().ClearSelection();
    CHandle* found = nullptr;
    // Next takes only the player, so the registry itself keeps the place of the walk; the loop
    // body must not start another walk over the same player.
    for (CHandle* handle = m_HandleManager->Registry().First(player); handle;
         handle = m_HandleManager->Registry().Next(player)) {
        if (handle->GetTypeGUID() == guid) {
            found = handle;
            break;
        }
    }
    if (!found)
        return;
    m_HandleManager->GetSelection().SelectHandle(found, false);
    // The first press selects, the second also looks.
    if (wasSelected && m_GameEngine)
        m_GameEngine->MoveCameraTo(found->GetPosition().x, found->GetPosition().z);
}

// The first of two steps: the good is remembered here, and Trade posts it with the partner chosen.
// The loop includes index 8, whose button 528 is the last one that ExecuteGuiCommand takes as a
// partner.
void CCommandController::ShowTradePartners(int32_t guiId)
{
    m_TradeGood = guiId;
    Notify({GUINOTIFY_CLEAR_SLOTS, 0});
    const int32_t local = LocalPlayerId();
    int32_t slot = 0;
    for (int32_t i = 0; i <= 8 && m_HandleManager; ++i) {
        if (i == local)
            continue;
        bool partner = false;
        for (CHandle* handle = m_HandleManager->Registry().First(i); handle && !partner;
             handle = m_HandleManager->Registry().Next(i))
            partner = handle->CheckMatchBits(kMatchTradePartner);
        if (!partner)
            continue;
        Notify({GUINOTIFY_OFFER_BUTTON, 5, slot, 0x04000000, slot, kTradePartnerFirst + i, 0, 0, 0, 0, 0});
        ++slot;
    }
    Notify({GUINOTIFY_OFFER_BUTTON, 5, kBackSlot, 0x04000000, kBackSlot, 494, 0, 0, 0, 0, 0});
}

// With good button 491, partner button 523 and two units the block is {PCMD_TRADE, 5, 1, 3, 2, a,
// b}. The units come from the live selection, not from m_HandleList.
void CCommandController::Trade(int32_t guiId)
{
    Notify({GUINOTIFY_CLOSE_SUBMENU, 0});
    if (!m_HandleManager)
        return;
    const std::vector<CHandle*>& selected = m_HandleManager->GetSelection().GetSelected();
    const int32_t c = int32_t(selected.size());
    std::vector<int32_t> block{PCMD_TRADE, c + 3, m_TradeGood - kTradeGoodFirst, guiId - kTradePartnerFirst, c};
    for (CHandle* handle : selected)
        block.push_back(handle->GetHID());
    Post(block);
}

// The first selected object decides for all of them: it must belong to the current player, and if
// it is a building, a pattern or a tower, the command is to demolish instead of to kill.
void CCommandController::KillOrDemolish()
{
    CHandle* first = FirstSelected();
    if (!first || !m_GameEngine || first->GetHandleList() != m_GameEngine->GetAktPlayerIndex())
        return;
    if (first->HasProperty(PROPERTY_BUILDING, true) || first->HasProperty(PROPERTY_PATTERN, true) ||
        first->HasProperty(PROPERTY_TOWER, true)) {
        PostSelectionCommand(PCMD_DEMOLISH);
        return;
    }
    const std::vector<CHandle*>& selected = m_HandleManager->GetSelection().GetSelected();
    std::vector<int32_t> block{PCMD_KILL_UNITS, int32_t(selected.size())};
    for (CHandle* handle : selected)
        block.push_back(handle->GetHID());
    Post(block);
}

void CCommandController::MapSignal()
{
    const CPlayer* player = m_GameEngine ? m_GameEngine->GetAktPlayer() : nullptr;
    const IGameCamera* camera = m_GameEngine ? m_GameEngine->GetCamera() : nullptr;
    if (!player || !camera || !m_HandleManager)
        return;
    const Vector3 at = camera->GetLookAt();
    // The signal goes to the tile the camera looks at, with the fraction cut off. The lower limit
    // of 1 keeps a tile size of 0 from becoming the divisor.
    const int32_t tileX = std::max(1, m_HandleManager->GetTileSize(0));
    const int32_t tileZ = std::max(1, m_HandleManager->GetTileSize(2));
    Post({PCMD_MAP_SIGNAL, 4, player->GetPlayerID(), player->GetChatMask(), int32_t(at.x / float(tileX)),
          int32_t(at.z / float(tileZ))});
}

// The order of guids is the order of preference. The selection is cleared before the search and
// stays empty if nothing is found.
void CCommandController::SelectNextOfGuids(const std::vector<GUID>& guids)
{
    if (!m_HandleManager)
        return;
    m_HandleManager->GetSelection().ClearSelection();
    const int32_t player = LocalPlayerId();
    for (GUID guid : guids) {
        for (CHandle* handle = m_HandleManager->Registry().First(player); handle;
             handle = m_HandleManager->Registry().Next(player)) {
            if (handle->GetTypeGUID() == guid) {
                m_HandleManager->GetSelection().SelectHandle(handle, false);
                return;
            }
        }
    }
}

// FirstSelected is asked only after SelectNextWaitingWorker has changed the selection, so it gives
// the worker just chosen. Of the buttons, only number 38 also centres the camera.
void CCommandController::SelectIdleWorker(bool centre)
{
    const int32_t player = LocalPlayerId();
    if (!m_HandleManager || player < 0 || !m_HandleManager->GetSelection().SelectNextWaitingWorker(player))
        return;
    CHandle* worker = FirstSelected();
    if (centre && worker && m_GameEngine)
        m_GameEngine->CenterCamera(worker->GetPosition().x, worker->GetPosition().z, false);
}

bool CCommandController::ExecuteGuiCommand(const ButtonDef& button, bool refresh)
{
    if (refresh)
        RefreshFromSelection();
    const int32_t id = button.buttonMsg;
    const std::size_t n = m_HandleList.size();
    const HID first = n > 0 ? m_HandleList.front() : HID_NONE;
    // Single ids are handled in the switch, runs of ids after it. An action that finds no suitable
    // unit does nothing but still returns true; false is left for ids that neither part knows.
    switch (id) {
    case 399: KillOrDemolish(); return true;
    case 405: PostSelectionCommand(PCMD_DISMOUNT); return true;
    case 406: PostSelectionCommand(PCMD_LEAVE_BOAT); return true;
    case 408:
    case 532: PostSelectionCommand(PCMD_KILL_UNITS); return true;
    case 409:
    case 417:
    case 494: Notify({GUINOTIFY_CLOSE_SUBMENU, 0}); return true;
    case 4100:
    case 4101:
    case 4102: OfferHuntedPlayers(id); return true;
    // Taken without a command. 411 becomes an attack only when IssueObjectOrder receives it
    // together with a target.
    case 411:
    case 577: return true;
    case 415:
        if (m_KeyMap)
            m_KeyMap->SetGuidContext(415);
        Notify({GUINOTIFY_CONTEXT_MENU, 0});
        return true;
    case 416: PostEach(PCMD_EMPTY_BUILDING, {}); return true;
    // The mode numbers do not follow the button ids: 420, 422, 423 and 424 stand for modes 3, 1, 2
    // and 0.
    case 420: PostAttackMode(3); return true;
    case 422: PostAttackMode(1); return true;
    case 423: PostAttackMode(2); return true;
    case 424: PostAttackMode(0); return true;
    case 421: {
        CHandle* selected = FirstSelected();
        if (!selected)
            return true;
        // Mode 4 is sent only when the first selected object is a building; for anything else the
        // GUI gets a notice instead.
        if (selected->HasProperty(PROPERTY_BUILDING, true))
            PostAttackMode(4);
        else
            Notify({GUINOTIFY_NO_BUILDING, 0});
        return true;
    }
    case 430: PostEach(PCMD_OPEN_DOOR, {}); return true;
    case 431: PostEach(PCMD_CLOSE_DOOR, {}); return true;
    case 432: PostSelectionCommand(PCMD_DIVE); return true;
    case 433: PostSelectionCommand(PCMD_SURFACE); return true;
    case 434: PostSelectionCommand(PCMD_START_MASKING); return true;
    case 435: PostSelectionCommand(PCMD_END_MASKING); return true;
    case 437: PostSelectionCommand(PCMD_ASSASSIN_GO_DOWN); return true;
    case 438: PostSelectionCommand(PCMD_ASSASSIN_GO_UP); return true;
    case 436:
    case 439:
    case 441:
    case 442:
    case 443:
    case 547:
    case 550:
    case 553:
    case 558:
    case 562: {
        // The ids not named here, 439, 547, 550, 553, 558 and 562, all become PCMD_BANISH. The
        // button id goes along as the value, so the receiver can still tell them apart.
        const int32_t command = id == 436   ? PCMD_EVOKE_GHOST
                                : id == 441 ? PCMD_EVOKE_ANIMAL
                                : id == 442 ? PCMD_EVOKE_ANIMAL2
                                : id == 443 ? PCMD_EVOKE_ANIMAL3
                                            : PCMD_BANISH;
        std::vector<int32_t> block = BuildFirstUnitCommand(command, id);
        if (!block.empty())
            Post(block);
        return true;
    }
    case 449:
    case 450:
    case 451:
    case 452:
        if (n > 0)
            Post({id == 449   ? PCMD_TRAIN_FORWARD
                  : id == 450 ? PCMD_TRAIN_BACKWARD
                  : id == 451 ? PCMD_TRAIN_STOP
                              : PCMD_TOGGLE_TENT,
                  1, first});
        return true;
    case 453: {
        CHandle* selected = FirstSelected();
        if (!selected || !m_HandleManager)
            return true;
        // The answer to this message is itself an object id. It is looked up before use, so an id
        // that finds no object opens no info panel, and neither does a paused game.
        CMessageBlock ask(PMSG_TRANSPORTTENT_GET_TENT, {});
        CHandle* info = m_HandleManager->GetHandle(selected->SendMessage(ask), false);
        if (info && m_GameEngine && !m_GameEngine->IsPaused()) {
            Notify({GUINOTIFY_SHOW_INFO, 0});
            Notify({GUINOTIFY_INFO_GUID, 1, info->GetTypeGUID()});
        }
        return true;
    }
    case 458:
    case 554: PostSelectionCommand(PCMD_START_HEALING); return true;
    case 459:
    case 564: PostSelectionCommand(PCMD_STOP_HEALING); return true;
    case 482: PostEach(PCMD_CAST_SPELL, {3, 0, 0, 482}); return true;
    case 485: PostSelectionCommand(PCMD_ARM); return true;
    case 486: PostSelectionCommand(PCMD_ARM2); return true;
    case 487: PostSelectionCommand(PCMD_SET_VARIANT_A); return true;
    case 488: PostSelectionCommand(PCMD_SET_VARIANT_B); return true;
    case 490:
    case 491:
    case 492:
    case 493: ShowTradePartners(id); return true;
    case 509: Notify({GUINOTIFY_TOGGLE_VIEW, 1, 0}); return true;
    case 510: Notify({GUINOTIFY_TOGGLE_VIEW, 1, 1}); return true;
    case 519:
        Notify({GUINOTIFY_FORMATION, 1, -1});
        PostSelectionCommand(PCMD_SCATTER_UNITS);
        return true;
    case 530: PostSelectionCommand(PCMD_DEMOLISH); return true;
    case 537: PostSelectionCommand(PCMD_RING_ALARM); return true;
    case 538: PostSelectionCommand(PCMD_END_ALARM); return true;
    case 540: PostEach(PCMD_PLUNDER, {540}); return true;
    case 542: PostEach(PCMD_SPECIAL_MOVE, {542}); return true;
    case 543: PostSelectionCommand(PCMD_SIEGE_ORDER_A); return true;
    case 544: PostSelectionCommand(PCMD_SIEGE_ORDER_B); return true;
    case 549:
    case 552:
    case 557:
    case 560:
    case 561:
    case 563: PostEach(PCMD_CAST_SPELL, {4, 0, 0, id}); return true;
    case 559: PostEach(PCMD_CAST_SPELL, {4, 0, 1, 559}); return true;
    case 555: PostEach(PCMD_SELF_HEAL, {555}); return true;
    case 570:
        if (m_GameEngine)
            (void)m_GameEngine->JumpToLastSignal();
        return true;
    case 571: MapSignal(); return true;
    case 572:
    case 580:
        if (m_ShowDiplomacyMenu)
            m_ShowDiplomacyMenu(1);
        return true;
    case 573: Notify({GUINOTIFY_PANEL, 1, 1}); return true;
    case 574: Notify({GUINOTIFY_PANEL, 1, 2}); return true;
    case 575: Notify({GUINOTIFY_PANEL, 1, 0}); return true;
    case 576: SelectIdleWorker(button.buttonId == kButtonForwarded); return true;
    case 579:
        if (m_ShowIngameOptions)
            m_ShowIngameOptions();
        return true;
    case 620:
    case 914: {
        CHandle* selected = FirstSelected();
        if (selected)
            Post({id == 620 ? PCMD_EMPTY_BUILDING2 : PCMD_PATTERN_ACTION, 1, selected->GetHID()});
        return true;
    }
    case 901:
        // The banner command goes first, since the formation order behind it already uses the
        // banner numbering and sends 6.
        PostSelectionCommand(PCMD_FORM_BANNER);
        PostFormation(1, true);
        return true;
    case 902: {
        // The loop does not stop at a match, so with several leaders selected the last one is
        // named. HID_NONE after it means that no leader was found and no command goes out.
        HID leader = HID_NONE;
        if (m_HandleManager)
            for (CHandle* handle : m_HandleManager->GetSelection().GetSelected())
                if (m_HandleManager->GetBanners().IsBannerLeader(handle->GetHID()))
                    leader = handle->GetHID();
        if (leader != HID_NONE)
            Post({PCMD_DISBAND_BANNER, 1, leader});
        return true;
    }
    case 903: PostFormation(1, false); return true;
    case 904: PostFormation(2, false); return true;
    case 905: PostFormation(3, false); return true;
    case 910: PostSelectionCommand(PCMD_SIEGE_MODE_1); return true;
    case 911:
    case 913: PostSelectionCommand(PCMD_SIEGE_STOP); return true;
    case 912: PostSelectionCommand(PCMD_SIEGE_MODE_2); return true;
    case 1690:
    case 2690:
    case 3690: PostSelectionCommand(PCMD_SET_MODEL_STATE_A); return true;
    case 1700:
    case 2700:
    case 3700: PostSelectionCommand(PCMD_SET_MODEL_STATE_B); return true;
    case 6805: PostSelectionCommand(PCMD_UPGRADE_PATTERN); return true;
    case 9306: SelectNextOfGuids({1685, 2685, 3685}); return true;
    default: break;
    }
    // Ids 511 to 518 are formations 0 to 7; 519 never gets here because the switch has taken it.
    // The number is sent as it is, while Formation reports only 0 to 4.
    if (id >= kFormationFirst && id <= 518) {
        PostFormation(id - kFormationFirst, false);
        return true;
    }
    if (id >= kTradePartnerFirst && id <= 528) {
        Trade(id);
        return true;
    }
    if (id >= kMarketFirst && id <= 925) {
        Post({PCMD_MARKET_TRADE, 2, m_GameEngine ? m_GameEngine->GetAktPlayerIndex() : 0, id - kMarketFirst});
        return true;
    }
    if (id >= kEliteFirst && id <= 9304) {
        if (n > 0)
            Post({PCMD_BUY_ELITE_UNIT, 2, first, id - kEliteFirst});
        return true;
    }
    return false;
}

// ---- target orders ----

void CCommandController::IssueOrder(const TargetOrder& order, int32_t orderFlags)
{
    if (order.m_Flags & TargetOrder::TARGET_SINGLE) {
        // An order for one named unit replaces m_HandleList for good, so the builders that read
        // the list agree with hids below. Until the next refresh, button actions reach this unit
        // as well.
        if (!m_HandleManager || !m_HandleManager->GetHandle(order.m_SingleHID, false))
            return;
        m_HandleList.assign(1, order.m_SingleHID);
    }
    if (m_HandleList.empty())
        return;
    const std::vector<HID> hids = m_HandleList;
    // A target with both flags set is treated as a point.
    if (order.m_Flags & TargetOrder::TARGET_POINT)
        IssuePointOrder(order, orderFlags, hids);
    else if (order.m_Flags & TargetOrder::TARGET_OBJECT)
        IssueObjectOrder(order, orderFlags, hids);
}

void CCommandController::IssuePointOrder(const TargetOrder& order, int32_t orderFlags, const std::vector<HID>& hids)
{
    if (!m_HandleManager)
        return;
    // Points off the map are dropped, though the far border itself is allowed. As m_MapX cannot be
    // negative after this, the point form of order 447 stays distinct from its object form, whose
    // first parameter is -1.
    if (order.m_MapX < 0 || order.m_MapX > IntToFixed(m_HandleManager->GetLevelXSize()) || order.m_MapZ < 0 ||
        order.m_MapZ > IntToFixed(m_HandleManager->GetLevelZSize()))
        return;
    const Fixed x = WorldToMapUnits(order.m_WorldX, 0);
    const Fixed z = WorldToMapUnits(order.m_WorldZ, 2);
    const bool dragged = (order.m_Flags & TargetOrder::TARGET_DIRECTION) != 0;
    // Radians plus a quarter turn, then degrees: a facing of 0 becomes 90. Without a drag the
    // block carries NO_FACING and a spread of -1.
    Fixed facing = dragged ? FloatToFixed((order.m_Facing + 1.5707964f) * 57.295776f) : NO_FACING;
    const Fixed spread = dragged ? FloatToFixed(order.m_Spread) : -1;
    const int32_t n = int32_t(hids.size());
    switch (order.m_GuiCommand) {
    case 427:
        // The units get attack mode 3 before they set out, and ORDER_MODIFIER takes the place of
        // orderFlags. The mode command is posted at once even when the order itself is queued.
        PostAttackMode(3);
        Logger().Info("Angriff auf Area\n");
        PostQueueable(GroupBlock(PCMD_GROUP_ORDER, x, z, facing, spread, ORDER_MODIFIER, hids, {}));
        Notify({GUINOTIFY_ORDER_MARKER, kOrderMarkerWords, x, 0, z});
        break;
    case 447: {
        std::vector<int32_t> block{PCMD_SET_MEETING_POINT, n + 3, order.m_MapX, order.m_MapZ, n};
        block.insert(block.end(), hids.begin(), hids.end());
        Post(block);
        break;
    }
    case 448: {
        CHandle* leader = FirstSelected();
        // A formation sent off without a drag faces the way it goes: the angle from the first
        // selected unit to the goal. If that unit already stands on the goal there is no
        // direction, and facing stays NO_FACING.
        if (!dragged && Formation() != 0 && leader) {
            const CPoint2D from(leader->GetPosX(), leader->GetPosZ());
            if (from.m_x != x || from.m_z != z)
                facing = from.AngleTo(CPoint2D(x, z));
        }
        PostQueueable(GroupBlock(PCMD_GROUP_ORDER, x, z, facing, spread, orderFlags, hids, {}));
        Notify({GUINOTIFY_ORDER_MARKER, kOrderMarkerWords, x, 0, z});
        break;
    }
    case 484:
    case 556:
        // Only the front unit is sent, and only if its id still finds an object. The goal goes out
        // in whole numbers, while the group orders keep Fixed.
        if (m_HandleManager->GetHandle(hids.front(), false))
            Post({PCMD_RECONNOITRE, 7, hids.front(), FixedToInt(order.m_MapX), FixedToInt(order.m_MapZ), kReconnoitreRange,
                  kReconnoitreTime, 1, order.m_GuiCommand});
        break;
    default: break;
    }
}

void CCommandController::IssueObjectOrder(const TargetOrder& order, int32_t orderFlags, const std::vector<HID>& hids)
{
    const int32_t id = order.m_GuiCommand;
    const HID target = order.m_TargetHID;
    const HID first = hids.front();
    const int32_t n = int32_t(hids.size());
    auto postIfAny = [this](const std::vector<int32_t>& block) {
        if (!block.empty())
            Post(block);
    };
    auto attack = [&](int32_t flags) {
        // A remembered target is attacked at the place its snapshot holds, which goes into the
        // block as three Fixed world coordinates. Without a snapshot the order is dropped. In both
        // forms the flags stand behind the units.
        if (order.m_RememberedTarget) {
            const CDiscoveredHandle* snapshot = m_HandleManager ? m_HandleManager->World().FindDiscoveredHandle(target) : nullptr;
            if (!snapshot)
                return;
            const Vector3& at = snapshot->GetWorldPos();
            std::vector<int32_t> block{PCMD_ATTACK2, n + 6, target, FloatToFixed(at.x), FloatToFixed(at.y), FloatToFixed(at.z), n};
            block.insert(block.end(), hids.begin(), hids.end());
            block.push_back(flags);
            Post(block);
            return;
        }
        std::vector<int32_t> block{PCMD_ATTACK, n + 3, target, n};
        block.insert(block.end(), hids.begin(), hids.end());
        block.push_back(flags);
        Post(block);
    };
    // May be null, for instance without a manager. Orders that send only the id go out regardless;
    // those that ask the object something test the pointer first.
    CHandle* targetHandle = m_HandleManager ? m_HandleManager->GetHandle(target, false) : nullptr;
    // Orders to gather, deliver or construct go through PostQueueable and so heed Shift and
    // Control; the others are posted at once.
    switch (id) {
    case 398: PostQueueable(SelectionWithValue(PCMD_FISH, target)); break;
    case 400: PostQueueable(SelectionWithValue(PCMD_CUT_WOOD, target)); break;
    case 401: PostQueueable(SelectionWithValue(PCMD_HARVEST, target)); break;
    case 402: PostQueueable(SelectionWithValue(PCMD_MINE_GOLD, target)); break;
    case 403: postIfAny(SelectionWithValue(PCMD_MOUNT, target)); break;
    case 404: postIfAny(SelectionWithValue(PCMD_BOARD_BOAT, target)); break;
    case 410: postIfAny(SelectionWithValue(PCMD_QUARTER_ORDER, target)); break;
    case 411: attack(orderFlags); break;
    case 427: attack(orderFlags | ORDER_MODIFIER); break;
    case 412:
    case 413:
    case 569: PostQueueable(SelectionWithValue(PCMD_CONSTRUCT, target)); break;
    case 414: postIfAny(SelectionWithValue(PCMD_ENTER_BUILDING, target)); break;
    case 418: postIfAny(SelectionWithValue(PCMD_HUNT, target)); break;
    case 419: postIfAny(SelectionWithValue(PCMD_HUNT2, target)); break;
    case 428: postIfAny(SelectionWithValue(PCMD_WALK_ORDER, target)); break;
    case 444:
    case 445:
    case 446: PostQueueable(SelectionWithValue(PCMD_DELIVER, target)); break;
    case 447: {
        std::vector<int32_t> block{PCMD_SET_MEETING_POINT, n + 3, -1, target, n};
        block.insert(block.end(), hids.begin(), hids.end());
        Post(block);
        break;
    }
    case 454:
    case 460: Post({PCMD_BOMBERMAN_ORDER, 3, first, target, 454}); break;
    case 455: Post({PCMD_BOMBERMAN_ORDER2, 3, first, target, 455}); break;
    case 456:
    case 548: Post({PCMD_KILLER_ORDER, 3, first, target, id}); break;
    case 457:
    case 546: Post({PCMD_KILLER_ORDER2, 3, first, target, id}); break;
    case 480:
    case 481:
        // The spell is aimed at the place where the target stands now, not at the target itself:
        // its coordinates go out as float bits. The word before them is 1 for button 480 and 2 for
        // 481.
        if (targetHandle)
            Post({PCMD_CAST_SPELL, 5, first, id == 480 ? 1 : 2, ControllerFloatBits(targetHandle->GetPosition().x),
                  ControllerFloatBits(targetHandle->GetPosition().z), id});
        break;
    case 489: postIfAny(SelectionWithValue(PCMD_RIDING_ORDER, target)); break;
    case 529: {
        if (!targetHandle)
            break;
        // The wall is aimed where the player pointed at it; an order for one named unit has no
        // pointer behind it.
        Vector3 aim = targetHandle->GetPosition();
        if (!(order.m_Flags & TargetOrder::TARGET_SINGLE)) {
            const PointerPos mouse = MousePointer().GetPosition();
            float best = RENDER_PICK_FAR, bestCentre = RENDER_PICK_FAR;
            Vector3 hit;
            if (targetHandle->PickTest(mouse.x, mouse.y, best, bestCentre, hit))
                aim = hit;
        }
        const Fixed x = WorldToMapUnits(aim.x, 0);
        const Fixed z = WorldToMapUnits(aim.z, 2);
        // A pattern is named by its own id and asked for its wall point; anything else is asked
        // with the tower's message and named by its linked object. The answer r goes into the
        // block ahead of that id and also raises the order marker.
        const bool pattern = targetHandle->HasProperty(PROPERTY_PATTERN, true);
        const HID extra = pattern ? target : targetHandle->GetLinkedHID();
        CMessageBlock ask(pattern ? PMSG_PATTERN_WALLPOINT : PMSG_TOWER_WALLPOINT, {});
        const int32_t r = targetHandle->SendMessage(ask);
        std::vector<int32_t> block = GroupBlock(PCMD_GROUP_WALL_WALK, x, z, NO_FACING, -1, orderFlags, hids, {r, extra});
        Post(block);
        const Fixed h = m_GameEngine ? m_GameEngine->GetTerrainHeightAt(CPoint3D(CPoint2D(x, z), 0)) : 0;
        Notify({GUINOTIFY_ORDER_MARKER, kOrderMarkerWords, x, h + r, z});
        break;
    }
    case 531: postIfAny(BuildSelectionCommand(PCMD_MAN_SIEGE_ENGINE, target)); break;
    case 532: {
        CHandle* climber = m_HandleManager ? m_HandleManager->GetHandle(first, false) : nullptr;
        if (!climber || !targetHandle)
            break;
        CMessageBlock askSlot(PMSG_SIEGEENGINE_GET_KIND, {});
        // A negative answer ends the order. Otherwise r becomes the first parameter of the
        // question put to the wall below.
        const int32_t r = climber->SendMessage(askSlot);
        if (r < 0)
            break;
        // Measured from where the pointer meets the wall, the place on the side pointed at; when
        // the pointer meets nothing, from the engine: the place on its side.
        Vector3 aim = climber->GetPosition();
        const PointerPos mouse = MousePointer().GetPosition();
        float best = RENDER_PICK_FAR, bestCentre = RENDER_PICK_FAR;
        Vector3 hit;
        if (targetHandle->PickTest(mouse.x, mouse.y, best, bestCentre, hit))
            aim = hit;
        // The wall answers in the block itself: a return value of 1 means a place was found, and
        // parameter 0, which held r on the way in, then holds that place.
        CMessageBlock askDock(PMSG_PATTERN_FIND_DOCKPOS, {r, WorldToMapUnits(aim.x, 0), WorldToMapUnits(aim.z, 2)});
        if (targetHandle->SendMessage(askDock) != 1)
            break;
        // The docking place found near the pointer goes with the command.
        std::vector<int32_t> block{PCMD_DOCK_AT_WALL, n + 3, target, askDock.Param(0), n};
        block.insert(block.end(), hids.begin(), hids.end());
        Post(block);
        break;
    }
    case 533: {
        if (!targetHandle)
            break;
        const Fixed x = targetHandle->GetPosX();
        const Fixed z = targetHandle->GetPosZ();
        CMessageBlock ask(PMSG_PATTERNWALKING_GET_HEIGHT, {0});
        const int32_t r = targetHandle->SendMessage(ask);
        Post(GroupBlock(PCMD_GROUP_WALL_WALK, x, z, NO_FACING, -1, orderFlags, hids, {r, -1}));
        const float ground = m_GameEngine ? FixedToFloat(m_GameEngine->GetTerrainHeightAt(targetHandle->GetPos())) : 0.0f;
        Notify({GUINOTIFY_ORDER_MARKER, kOrderMarkerWords, x, int32_t(ground) + FixedToInt(r), z});
        break;
    }
    case 534: postIfAny(SelectionWithValue(PCMD_FIREGUARD, target)); break;
    case 535: Post({PCMD_SAP, 3, first, target, 0}); break;
    case 536: Post({PCMD_SAP, 3, first, target, 1}); break;
    case 541: Post({PCMD_SPELL_ON_TARGET, 3, first, target, 541}); break;
    case 551: Post({PCMD_SPECIAL_MOVE2, 3, first, target, 551}); break;
    case 565: postIfAny(BuildSelectionCommand(PCMD_HEALING_ORDER, target)); break;
    case 566:
    case 567: postIfAny(BuildSelectionCommand(PCMD_TURN_TO, target)); break;
    default: break;
    }
}

// ---- selection ----

void CCommandController::PlaySelectionResponse(CHandle* handle)
{
    if (!handle || handle->HasStatus(kStatusRemoving))
        return;
    const GUID guid = handle->GetDisplayGUID();
    auto play = [&](int32_t action, int32_t flags, int32_t group) {
        if (m_PlaySound)
            m_PlaySound(action, flags, guid, -1, group);
        else
            SoundManager().PlayActionSound(action, flags, guid, -1, group);
        // Remembered only when a sound is played, so a unit kept silent by m_UnitResponse does not
        // count as the last to answer.
        m_LastResponseGUID = guid;
    };
    // The same type does not answer twice running, except for walking units, which answer each
    // time while m_UnitResponse is set. A building that matches kMatchBuildingBit4 is passed on to
    // the later branches.
    if (handle->HasProperty(PROPERTY_BUILDING, true) && !handle->CheckMatchBits(kMatchBuildingBit4)) {
        if (guid != m_LastResponseGUID)
            play(kSoundBuildingSelected, 0x12, 1);
    } else if (handle->HasProperty(PROPERTY_WALKING, true)) {
        if (m_UnitResponse)
            play(kSoundUnitSelected, 0x18, 2);
    } else if (guid != m_LastResponseGUID) {
        play(kSoundUnitSelected, 0x12, 1);
    }
}

void CCommandController::UpdateKeyContext(CHandle* handle)
{
    if (!m_KeyMap)
        return;
    if (!handle) {
        m_KeyMap->SelectBindingGroup(kKeysNothing);
        m_KeyMap->SetGuidContext(0);
        return;
    }
    // The tests run in a fixed order, so an object with several of these properties takes the
    // first that fits. One with none of them leaves the bindings as they were.
    int32_t group = -1;
    if (handle->HasProperty(PROPERTY_BUILDING, true))
        group = kKeysBuilding;
    else if (handle->HasProperty(PROPERTY_SIEGE_ENGINE, true))
        group = kKeysSiegeEngine;
    else if (handle->HasProperty(PROPERTY_WALKING, true))
        group = handle->CheckMatchBits(kMatchSpecialUnit) ? kKeysSpecialUnit : kKeysUnit;
    if (group < 0)
        return;
    m_KeyMap->SelectBindingGroup(group);
    m_KeyMap->SetGuidContext(handle->GetTypeGUID());
}
