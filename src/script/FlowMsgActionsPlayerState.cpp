// CFlowMsgHandler: level-script actions on a player's state as a whole: its fight mode, hit
// factor, production, colour and its AI engine's shared data; the settings and table the handle
// manager keeps for the level's script.
#include "script/FlowMsgHandler.h"

#include "core/Logger.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleManagerLevelData.h"
#include "objects/PlayerCommandIds.h"

namespace {
// Valid modes run from 0 to 3; ActSetPlayerFightMode turns away the rest with a warning.
constexpr int32_t kFightModeCount = 4;
// Percent-like base plus a step per handicap point: handicap 0 gives 100, handicap 2 gives 100 +
// 15 * 2 = 130.
constexpr int32_t kHitFactorBase = 100, kHitFactorPerHandicap = 15;
// The neutral list takes part where an action names a list rather than a player.
constexpr int32_t kLastScriptList = MAX_PLAYERS;

bool IsPlayer(int32_t player) { return player >= 0 && player < MAX_PLAYERS; }
// Accepts one index more than IsPlayer, the neutral list at MAX_PLAYERS, which must not be used to
// look up a CPlayer.
bool IsList(int32_t list) { return list >= 0 && list <= kLastScriptList; }

} // namespace

// Sets the mode twice: on the list's player entry directly, and on the objects through one posted
// order that names them all.
void CFlowMsgHandler::ActSetPlayerFightMode(FlowBlock& b)
{
    const int32_t list = Word(b, 2), mode = Word(b, 3);
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    if (!handles || !IsList(list))
        return;
    if (mode < 0 || mode >= kFightModeCount) {
        Logger().Warning("es versuchte jemand einen falschen AttackMode %d zu setzen\n", mode);
        return;
    }
    handles->Players().SetPlayerFightMode(list, mode);
    // Every object of the list takes the mode as its attack mode too, as the game's own order.
    FlowBlock order{PCMD_SET_ATTACK_MODE, 0, mode, 0};
    // Slots can be empty, so the loop runs over the capacity and skips the gaps instead of
    // counting objects.
    for (int32_t slot = 0; slot < handles->Registry().GetCapacity(list); ++slot)
        if (const CHandle* handle = handles->Registry().InSlot(list, slot))
            order.push_back(int32_t(handle->GetHID()));
    // The count can only be filled in after the loop. The first four words are the header, so
    // three objects make 7 words and a count of 3.
    order[3] = int32_t(order.size() - 4);
    // A list without objects has still had its mode set above; just the order is dropped.
    if (order[3] > 0)
        Post(order);
}

void CFlowMsgHandler::ActSetAIData(FlowBlock& b)
{
    m_GameEngine->SetKIVariable(Word(b, 2), Word(b, 3), Word(b, 4));
}

// Writes 0, not the base of 100, and takes the neutral list as well because no player record is
// needed.
void CFlowMsgHandler::ActClearHitFactor(FlowBlock& b)
{
    if (CHandleManager* handles = m_GameEngine->GetHandleManager(); handles && IsList(Word(b, 2)))
        handles->PlayerFactors().SetHitFactor(Word(b, 2), 0);
}

// The factor is worked out anew from the handicap, so a player record must exist and the neutral
// list is refused here.
void CFlowMsgHandler::ActResetHitFactor(FlowBlock& b)
{
    const int32_t player = Word(b, 2);
    const CPlayer* record = IsPlayer(player) ? m_GameEngine->GetPlayer(player) : nullptr;
    if (CHandleManager* handles = m_GameEngine->GetHandleManager(); handles && record)
        handles->PlayerFactors().SetHitFactor(player, kHitFactorBase + kHitFactorPerHandicap * record->GetHandicap());
}

void CFlowMsgHandler::ActClearProduction(FlowBlock& b)
{
    if (CHandleManager* handles = m_GameEngine->GetHandleManager(); handles && IsPlayer(Word(b, 2)))
        handles->GetEconomy().ProductionQueue().Clear(Word(b, 2));
}

void CFlowMsgHandler::ActCopyPlayerColour(FlowBlock& b)
{
    // The receiver comes first in the block, the player whose colour is copied second.
    const int32_t to = Word(b, 2), from = Word(b, 3);
    CPlayer* target = IsPlayer(to) ? m_GameEngine->GetPlayer(to) : nullptr;
    const CPlayer* source = IsPlayer(from) ? m_GameEngine->GetPlayer(from) : nullptr;
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    if (!target || !source || !handles)
        return;
    const int32_t colour = source->GetColor();
    target->SetColor(colour);
    // The player record and the objects each take the colour. This reaches the objects in the list
    // at this moment, and the value is copied once, so a later change to the source is not
    // followed.
    for (int32_t slot = 0; slot < handles->Registry().GetCapacity(to); ++slot)
        if (CHandle* handle = handles->Registry().InSlot(to, slot))
            handle->SetColorID(colour);
}

void CFlowMsgHandler::ActRecolourUnits(FlowBlock& b)
{
    size_t cursor = 2;
    const std::string name = ReadString(b, cursor);
    // ReadString has moved the cursor past the name, so the position of the player word depends on
    // the name's length.
    const int32_t player = Word(b, cursor);
    const CPlayer* source = IsPlayer(player) ? m_GameEngine->GetPlayer(player) : nullptr;
    if (!source)
        return;
    // Changes the colour alone; the units stay in their lists. A HID that no longer yields an
    // object is skipped.
    for (HID hid : NamedUnits(name))
        if (CHandle* handle = m_GameEngine->GetHandleManager()->GetHandle(hid, false))
            handle->SetColorID(source->GetColor());
}

// Player a's castle lot passes to player b.
void CFlowMsgHandler::ActTransferCastle(FlowBlock& b)
{
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    const int32_t from = Word(b, 2), to = Word(b, 3);
    if (!handles || !IsPlayer(from) || !IsPlayer(to))
        return;
    // Counting starts at 0, so this is the player's first lot. A negative slot means there is
    // none, and further lots stay where they are.
    const int32_t slot = handles->Castle().FindNthPlayerSlot(from, 0);
    if (slot >= 0)
        handles->Castle().TransferLot(slot, to);
}

void CFlowMsgHandler::ActSetHandleSetting1(FlowBlock& b)
{
    if (CHandleManager* handles = m_GameEngine->GetHandleManager())
        handles->LevelData().ScriptSettings().SetSetting1(Word(b, 2));
}

void CFlowMsgHandler::ActSetHandleSetting2(FlowBlock& b)
{
    if (CHandleManager* handles = m_GameEngine->GetHandleManager())
        handles->LevelData().ScriptSettings().SetSetting2(Word(b, 2));
}

// Index, then the entry's five values.
void CFlowMsgHandler::ActSetHandleTableEntry(FlowBlock& b)
{
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    if (!handles)
        return;
    const int32_t index = Word(b, 2);
    CHandleScriptSettings::Entry values{};
    // The index sits in word 2, so values[0] comes from word 3 and values[4] from word 7.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = Word(b, 3 + i);
    // The table checks the index itself and answers false for one outside it, which ends in the
    // warning.
    if (!handles->LevelData().ScriptSettings().SetTableEntry(index, values))
        Logger().Warning("Aktion 430: Tabelleneintrag %d gibt es nicht (0..%d)\n", index,
                         CHandleScriptSettings::kTableEntries - 1);
}
