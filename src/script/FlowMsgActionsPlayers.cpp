// CFlowMsgHandler: level-script actions on the script's own flow, the players (victory and
// defeat, resources, relations, AI modules) and the quests.
#include "script/FlowMsgHandler.h"

#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/PlayerCommandIds.h"

namespace {
constexpr int32_t kEndStatusLost = 1;
constexpr int32_t kEndStatusWon = 2;
// Accounting kinds of resources given or taken by a script: 2 and 3 have their own.
constexpr int32_t kAccountGeneric = 9, kAccountResource2 = 8, kAccountResource3 = 10;
// These values go into QuestEntry::Flag. kQuestSet comes with a new text, while the other three
// leave the entry's TextID as it was.
constexpr int32_t kQuestSet = 3, kQuestState6 = 6, kQuestState10 = 10, kQuestReset = 1;
// Holds for the main and the sub list alike: scripts number quests 1 to 10, the engine is asked
// for 0 to 9.
constexpr int32_t kFlowQuestCount = 10;

bool IsScriptPlayer(int32_t player) { return player >= 0 && player < MAX_PLAYERS; }

// The words from index on: {count, words...} as the AI control takes a module's arguments.
std::vector<int32_t> ModuleArguments(const FlowBlock& b, size_t from)
{
    // The first element is kept free for the count, which is known after the copy. A block of 7
    // words read from 4 gives {3, b[4], b[5], b[6]}; a block that ends before that gives {0}.
    std::vector<int32_t> args{0};
    for (size_t i = from; i < b.size(); ++i)
        args.push_back(b[i]);
    args[0] = int32_t(args.size() - 1);
    return args;
}

enum class QuestList { Main, Sub };

// Reads the entry, changes it and writes it back, so fields not touched here survive. A null text
// keeps the present TextID.
void SetQuest(CGameEngine& game, QuestList list, int32_t number, int32_t state, const int32_t* text)
{
    // Number 1 becomes index 0 and 10 becomes 9; numbers 0 and 11 fall outside and are ignored.
    const int32_t index = number - 1;
    if (index < 0 || index >= kFlowQuestCount)
        return;
    // This is a copy, so the changes below take effect only through the SetMainQuest or
    // SetSubQuest call at the end.
    QuestEntry entry = list == QuestList::Main ? game.GetMainQuest(index) : game.GetSubQuest(index);
    entry.Flag = state;
    if (text)
        entry.TextID = *text;
    if (list == QuestList::Main)
        game.SetMainQuest(index, entry);
    else
        game.SetSubQuest(index, entry);
}

// Resets the first count quests. A count of 3 resets numbers 1 to 3, zero or less does nothing,
// and anything above 10 stops at 10. The i + 1 is needed because SetQuest takes script numbers.
void ResetQuests(CGameEngine& game, QuestList list, int32_t count)
{
    for (int32_t i = 0; i < count && i < kFlowQuestCount; ++i)
        SetQuest(game, list, i + 1, kQuestReset, nullptr);
}
} // namespace

void CFlowMsgHandler::ActStartDialogTrigger(FlowBlock& b)
{
    size_t cursor = 2;
    // The path was made by the engine from its own folder; the name is lower-cased as loaded.
    std::string path;
    const int32_t length = Word(b, cursor);
    // One character per word, in the low byte. With a length of 3 in word 2, the characters are
    // words 3, 4 and 5; a length of zero or less leaves the path empty.
    for (int32_t i = 0; i < length; ++i)
        path.push_back(static_cast<char>(Word(b, cursor + 1 + size_t(i)) & 0xFF));
    m_GameEngine->StartDialogTrigger(path);
}

void CFlowMsgHandler::ActSpeechLength(FlowBlock& b)
{
    SetAnswer(b, m_GameEngine->GetSpeechLength(Word(b, 2)));
}

void CFlowMsgHandler::ActAreaGuidCount(FlowBlock& b)
{
    // Two numbers come before the area name, so the string starts at word 4.
    size_t cursor = 4;
    const std::string area = ReadString(b, cursor);
    // The engine takes word 3 before word 2, the reverse of their order in the block.
    SetAnswer(b, m_GameEngine->GetGuidCountInArea(Word(b, 3), Word(b, 2), area));
}

// Loss and victory go out as the same posted order and differ only in its last word, the end
// status.
void CFlowMsgHandler::ActPlayerLoses(FlowBlock& b)
{
    Post({PCMD_SET_GAME_END_STATUS, 2, Word(b, 2), kEndStatusLost});
}

void CFlowMsgHandler::ActPlayerWins(FlowBlock& b)
{
    Post({PCMD_SET_GAME_END_STATUS, 2, Word(b, 2), kEndStatusWon});
}

// Shared by giving and taking, with sign as 1 or -1. The amount is in word 3 and the resource in
// word 4, the other way round from ActSetResource.
void CFlowMsgHandler::ResourceChange(FlowBlock& b, int32_t sign)
{
    const int32_t player = Word(b, 2);
    const int32_t resource = Word(b, 4);
    CPlayer* record = IsScriptPlayer(player) ? m_GameEngine->GetPlayer(player) : nullptr;
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    if (!record || resource < 0 || resource >= PLAYER_RESOURCE_COUNT)
        return;
    // Multiplying as unsigned lets extreme values wrap instead of overflowing a signed int. Taking
    // 50 gives 50 * 4294967295, which wraps to 4294967246 and reads back as -50.
    const int32_t amount = static_cast<int32_t>(static_cast<uint32_t>(Word(b, 3)) * static_cast<uint32_t>(sign));
    record->AddResource(resource, amount);
    // Resource 2 is booked as kind 8, resource 3 as kind 10 and the others as 9.
    const int32_t kind = resource == 2 ? kAccountResource2 : resource == 3 ? kAccountResource3 : kAccountGeneric;
    // The booking carries the signed amount, so a taking appears as a negative entry. Without a
    // handle manager the resource still changes, but nothing is booked.
    if (handles)
        handles->GetEconomy().AddAccountingEvent(player, kind, amount);
}

void CFlowMsgHandler::ActGiveResource(FlowBlock& b) { ResourceChange(b, 1); }
void CFlowMsgHandler::ActTakeResource(FlowBlock& b) { ResourceChange(b, -1); }

// Replaces the stock instead of adding to it, and makes no accounting entry, unlike
// ResourceChange.
void CFlowMsgHandler::ActSetResource(FlowBlock& b)
{
    const int32_t player = Word(b, 2);
    const int32_t resource = Word(b, 3);
    CPlayer* record = IsScriptPlayer(player) ? m_GameEngine->GetPlayer(player) : nullptr;
    if (record && resource >= 0 && resource < PLAYER_RESOURCE_COUNT)
        record->SetResource(resource, Word(b, 4));
}

void CFlowMsgHandler::ActShareView(FlowBlock& b)
{
    if (IsScriptPlayer(Word(b, 2)) && IsScriptPlayer(Word(b, 3)))
        m_GameEngine->GetHandleManager()->GetFog().SetSharedView(Word(b, 2), Word(b, 3), true);
}

void CFlowMsgHandler::ActUnshareView(FlowBlock& b)
{
    if (IsScriptPlayer(Word(b, 2)) && IsScriptPlayer(Word(b, 3)))
        m_GameEngine->GetHandleManager()->GetFog().SetSharedView(Word(b, 2), Word(b, 3), false);
}

// Both flags are written each time, so a former enemy made an ally also loses the enemy flag. The
// pair is set in block order only; a script that wants the reverse too needs a second action.
void CFlowMsgHandler::Relation(FlowBlock& b, bool isFriend, bool isEnemy)
{
    const int32_t a = Word(b, 2), other = Word(b, 3);
    if (!IsScriptPlayer(a) || !IsScriptPlayer(other))
        return;
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    handles->GetFog().SetFriend(a, other, isFriend);
    handles->GetFog().SetEnemy(a, other, isEnemy);
}

void CFlowMsgHandler::ActMakeAlly(FlowBlock& b) { Relation(b, true, false); }
void CFlowMsgHandler::ActMakeEnemy(FlowBlock& b) { Relation(b, false, true); }
void CFlowMsgHandler::ActMakeNeutral(FlowBlock& b) { Relation(b, false, false); }

void CFlowMsgHandler::ActMakeNeutralToAll(FlowBlock& b)
{
    const int32_t player = Word(b, 2);
    if (!IsScriptPlayer(player))
        return;
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    // Clears friend and enemy in both directions for each other player, where Relation sets one
    // direction. The player's relation to itself is left alone.
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (i == player)
            continue;
        handles->GetFog().SetFriend(i, player, false);
        handles->GetFog().SetEnemy(i, player, false);
        handles->GetFog().SetFriend(player, i, false);
        handles->GetFog().SetEnemy(player, i, false);
    }
}

void CFlowMsgHandler::ActApplyUpgrade(FlowBlock& b)
{
    Post({PCMD_APPLY_UPGRADE, 2, Word(b, 2), Word(b, 3)});
}

void CFlowMsgHandler::ActTransferAllObjects(FlowBlock& b)
{
    const int32_t from = Word(b, 2), to = Word(b, 3);
    // The bound is the number of handle lists, not of players, because whole lists are moved here.
    if (from >= 0 && from < HANDLE_LIST_COUNT && to >= 0 && to < HANDLE_LIST_COUNT)
        m_GameEngine->GetHandleManager()->MoveAllHandlesToList(from, to);
}

void CFlowMsgHandler::ActStopPlayer(FlowBlock& b)
{
    if (Word(b, 2) >= 0 && Word(b, 2) < HANDLE_LIST_COUNT)
        m_GameEngine->GetHandleManager()->StopHandleList(Word(b, 2));
}

void CFlowMsgHandler::ActStartPlayer(FlowBlock& b)
{
    if (Word(b, 2) >= 0 && Word(b, 2) < HANDLE_LIST_COUNT)
        m_GameEngine->GetHandleManager()->StartHandleList(Word(b, 2));
}

// Differs from ActStartAIModule only in the engine call. The arguments are whatever follows word
// 3, so their number may vary with the module.
void CFlowMsgHandler::ActRunAIModule(FlowBlock& b)
{
    m_GameEngine->RunKIModuleToEnd(Word(b, 2), Word(b, 3), ModuleArguments(b, 4));
}

void CFlowMsgHandler::ActStartAIModule(FlowBlock& b)
{
    m_GameEngine->StartKIModule(Word(b, 2), Word(b, 3), ModuleArguments(b, 4));
}

void CFlowMsgHandler::ActDeleteAIEngine(FlowBlock& b)
{
    m_GameEngine->DeleteKIEngine(Word(b, 2));
}

void CFlowMsgHandler::ActSetMainQuest(FlowBlock& b)
{
    const int32_t text = Word(b, 3);
    // SetQuest reads the text through the pointer before it returns, so the address of a local is
    // enough.
    SetQuest(*m_GameEngine, QuestList::Main, Word(b, 2), kQuestSet, &text);
}

void CFlowMsgHandler::ActSetSubQuest(FlowBlock& b)
{
    const int32_t text = Word(b, 3);
    SetQuest(*m_GameEngine, QuestList::Sub, Word(b, 2), kQuestSet, &text);
}

// The four state actions pass no text, so the quest goes on showing the one it already has.
void CFlowMsgHandler::ActMainQuestState6(FlowBlock& b) { SetQuest(*m_GameEngine, QuestList::Main, Word(b, 2), kQuestState6, nullptr); }
void CFlowMsgHandler::ActSubQuestState6(FlowBlock& b) { SetQuest(*m_GameEngine, QuestList::Sub, Word(b, 2), kQuestState6, nullptr); }
void CFlowMsgHandler::ActMainQuestState10(FlowBlock& b) { SetQuest(*m_GameEngine, QuestList::Main, Word(b, 2), kQuestState10, nullptr); }
void CFlowMsgHandler::ActSubQuestState10(FlowBlock& b) { SetQuest(*m_GameEngine, QuestList::Sub, Word(b, 2), kQuestState10, nullptr); }

void CFlowMsgHandler::ActResetMainQuests(FlowBlock& b)
{
    // Word 2 is how many quests to reset, counted from the first, not the number of one quest.
    ResetQuests(*m_GameEngine, QuestList::Main, Word(b, 2));
}

void CFlowMsgHandler::ActResetSubQuests(FlowBlock& b)
{
    ResetQuests(*m_GameEngine, QuestList::Sub, Word(b, 2));
}

void CFlowMsgHandler::ActSaveVariableToProfile(FlowBlock& b)
{
    size_t cursor = 2;
    const std::string name = ReadString(b, cursor);
    // The value follows the name, at the place where ReadString left the cursor. With no front end
    // nothing is stored.
    if (IGameFrontEnd* frontEnd = m_GameEngine->GetFrontEnd())
        frontEnd->SetProfileVar(name, Word(b, cursor));
}

void CFlowMsgHandler::ActLoadVariableFromProfile(FlowBlock& b)
{
    size_t cursor = 2;
    const std::string name = ReadString(b, cursor);
    const IGameFrontEnd* frontEnd = m_GameEngine->GetFrontEnd();
    // Without a front end the script gets 0 as its answer.
    SetAnswer(b, frontEnd ? frontEnd->GetProfileVar(name) : 0);
    // Set after SetAnswer, so that word 1 holds 1 whatever that call leaves there.
    b[1] = 1;
}

void CFlowMsgHandler::ActSetTask(FlowBlock& b)
{
    // The task is read from word 3, not from word 2 where most actions here begin.
    m_GameEngine->SetQuestTask(Word(b, 3), 1);
}
