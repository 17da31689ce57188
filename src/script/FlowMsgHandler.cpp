/*
 * Runs the actions and queries of a level script, each of which arrives as a block of words with
 * its id in front. ExecuteAction and Query find the id in one of two sorted tables and call the
 * member function of that row with the same block. The function takes its arguments from the block
 * with Word and ReadString, moving one cursor from left to right, and a query can write its result
 * back with SetAnswer. Game orders go through Post, which completes the block and executes it at
 * once. The functions share m_GameEngine, which is tested before the call and not again in the
 * helpers.
 */
#include "script/FlowMsgHandler.h"

#include "core/PathFunctions.h"
#include "core/TextArchive.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"

#include <algorithm>
#include <string_view>

// Sorted by id: looked up by binary search. Several ids share one effect.
const CFlowMsgHandler::ActionEntry CFlowMsgHandler::kActions[] = {
    {0, &CFlowMsgHandler::ActRunAIModule},
    {1, &CFlowMsgHandler::ActStartAIModule},
    {2, &CFlowMsgHandler::ActCenterCameraOnArea},
    {3, &CFlowMsgHandler::ActCreateUnitsInArea},
    {4, &CFlowMsgHandler::ActPlayerLoses},
    {5, &CFlowMsgHandler::ActShowInfoMessage},
    {6, &CFlowMsgHandler::ActRemoveObjectsInArea},
    {7, &CFlowMsgHandler::ActMapSignal},
    {8, &CFlowMsgHandler::ActMoveObjectsInArea},
    {9, &CFlowMsgHandler::ActPlayMusic},
    {13, &CFlowMsgHandler::ActPlayerWins},
    {17, &CFlowMsgHandler::ActNothing},
    {18, &CFlowMsgHandler::ActPauseGui},
    {19, &CFlowMsgHandler::ActResumeGui},
    {20, &CFlowMsgHandler::ActAddAreaView},
    {21, &CFlowMsgHandler::ActGiveResource},
    {22, &CFlowMsgHandler::ActTakeResource},
    {24, &CFlowMsgHandler::ActRemoveAreaView},
    {27, &CFlowMsgHandler::ActSetMainQuest},
    {28, &CFlowMsgHandler::ActShareView},
    {29, &CFlowMsgHandler::ActUnshareView},
    {30, &CFlowMsgHandler::ActMakeAlly},
    {31, &CFlowMsgHandler::ActMakeEnemy},
    {32, &CFlowMsgHandler::ActMakeNeutral},
    {34, &CFlowMsgHandler::ActKillObjectsInArea},
    {35, &CFlowMsgHandler::ActRecolourObjectsInArea},
    {37, &CFlowMsgHandler::ActDeleteAIEngine},
    {38, &CFlowMsgHandler::ActApplyUpgrade},
    {39, &CFlowMsgHandler::ActStartDialogTrigger},
    {141, &CFlowMsgHandler::ActSetCamera},
    {142, &CFlowMsgHandler::ActQueueCameraFlight},
    {143, &CFlowMsgHandler::ActSaveCamera},
    {144, &CFlowMsgHandler::ActRestoreCamera},
    {145, &CFlowMsgHandler::ActFadeOut},
    {146, &CFlowMsgHandler::ActFadeIn},
    {147, &CFlowMsgHandler::ActCinemascopeOn},
    {148, &CFlowMsgHandler::ActCinemascopeOff},
    {149, &CFlowMsgHandler::ActShowPortrait},
    {150, &CFlowMsgHandler::ActShowDialogueText},
    {151, &CFlowMsgHandler::ActCreateNamedUnit},
    {152, &CFlowMsgHandler::ActHighlightUnits},
    {153, &CFlowMsgHandler::ActMoveUnits},
    {154, &CFlowMsgHandler::ActTurnUnits},
    {155, &CFlowMsgHandler::ActClearHighlight},
    {156, &CFlowMsgHandler::ActHidePortrait},
    {157, &CFlowMsgHandler::ActSpecialMove},
    {158, &CFlowMsgHandler::ActStopSpecialMove},
    {159, &CFlowMsgHandler::ActStopPlayer},
    {160, &CFlowMsgHandler::ActStartPlayer},
    {161, &CFlowMsgHandler::ActFreezeObjects},
    {162, &CFlowMsgHandler::ActFreezeObjects},
    {163, &CFlowMsgHandler::ActTrain},
    {164, &CFlowMsgHandler::ActTrain},
    {165, &CFlowMsgHandler::ActDoor},
    {166, &CFlowMsgHandler::ActDoor},
    {167, &CFlowMsgHandler::ActAttackUnit},
    {168, &CFlowMsgHandler::ActAddInfoFrame},
    {169, &CFlowMsgHandler::ActRemoveInfoFrame},
    {170, &CFlowMsgHandler::ActCenterCameraOnUnit},
    {171, &CFlowMsgHandler::ActSetLight},
    {172, &CFlowMsgHandler::ActCameraLookAtArea},
    {173, &CFlowMsgHandler::ActTerrainUpgrade},
    {174, &CFlowMsgHandler::ActAbortInArea},
    {175, &CFlowMsgHandler::ActCameraFollowUnit},
    {176, &CFlowMsgHandler::ActCameraFollowNone},
    {177, &CFlowMsgHandler::ActCameraFollowNone},
    {178, &CFlowMsgHandler::ActCameraFollowNone},
    {179, &CFlowMsgHandler::ActSetAttackMode},
    {181, &CFlowMsgHandler::ActMoveUnitsToUnit},
    {182, &CFlowMsgHandler::ActSetSubQuest},
    {183, &CFlowMsgHandler::ActShowInfoText},
    {184, &CFlowMsgHandler::ActSubQuestState6},
    {185, &CFlowMsgHandler::ActMainQuestState6},
    {186, &CFlowMsgHandler::ActSubQuestState10},
    {187, &CFlowMsgHandler::ActMainQuestState10},
    {188, &CFlowMsgHandler::ActMoveUnits},
    {189, &CFlowMsgHandler::ActUseAbility},
    {190, &CFlowMsgHandler::ActOrderUnits},
    {191, &CFlowMsgHandler::ActStopUnits},
    {193, &CFlowMsgHandler::ActKillUnits},
    {194, &CFlowMsgHandler::ActRemoveUnits},
    {195, &CFlowMsgHandler::ActRemoveObjectsInArea},
    {196, &CFlowMsgHandler::ActRemoveObjectsInArea},
    {197, &CFlowMsgHandler::ActRecolourObjectsInArea},
    {198, &CFlowMsgHandler::ActResetSubQuests},
    {199, &CFlowMsgHandler::ActResetMainQuests},
    {200, &CFlowMsgHandler::ActSetTask},
    {202, &CFlowMsgHandler::ActConvertUnits},
    {203, &CFlowMsgHandler::ActSetPlayerFightMode},
    {204, &CFlowMsgHandler::ActSetAttackModeInArea},
    {205, &CFlowMsgHandler::ActTerrainUpgrade},
    {207, &CFlowMsgHandler::ActEnableGuid},
    {208, &CFlowMsgHandler::ActEnableGuid},
    {209, &CFlowMsgHandler::ActSetWeather},
    {210, &CFlowMsgHandler::ActClearWeather},
    {211, &CFlowMsgHandler::ActFreezeObjectsInArea},
    {212, &CFlowMsgHandler::ActRotateCamera},
    {213, &CFlowMsgHandler::ActStartIngameDialog},
    {214, &CFlowMsgHandler::ActFreezeObjectsInArea},
    {215, &CFlowMsgHandler::ActRefillExtraEnergy},
    {216, &CFlowMsgHandler::ActQueueCameraHold},
    {217, &CFlowMsgHandler::ActCreateNamedUnit},
    {231, &CFlowMsgHandler::ActClearTriggerFlag},
    {334, &CFlowMsgHandler::ActEnterUnits},
    {335, &CFlowMsgHandler::ActEnterUnits},
    {336, &CFlowMsgHandler::ActEnterUnits},
    {337, &CFlowMsgHandler::ActEnterUnits},
    {338, &CFlowMsgHandler::ActDismountUnits},
    {340, &CFlowMsgHandler::ActSetAIData},
    {341, &CFlowMsgHandler::ActTransferAllObjects},
    {342, &CFlowMsgHandler::ActClearHitFactor},
    {343, &CFlowMsgHandler::ActResetHitFactor},
    {344, &CFlowMsgHandler::ActNothing},
    {345, &CFlowMsgHandler::ActNothing},
    {346, &CFlowMsgHandler::ActNothing},
    {347, &CFlowMsgHandler::ActAddAreaView},
    {365, &CFlowMsgHandler::ActFreezeObjects},
    {366, &CFlowMsgHandler::ActFreezeObjects},
    {370, &CFlowMsgHandler::ActSetAttackMusic},
    {371, &CFlowMsgHandler::ActSetAttackMusicPoints},
    {372, &CFlowMsgHandler::ActUndiscoverArea},
    {373, &CFlowMsgHandler::ActMoveObjectsInArea},
    {374, &CFlowMsgHandler::ActMoveUnits},
    {375, &CFlowMsgHandler::ActMoveUnitsToUnit},
    {376, &CFlowMsgHandler::ActMoveUnits},
    {377, &CFlowMsgHandler::ActSetMusicPool},
    {380, &CFlowMsgHandler::ActHeadquartersCommand},
    {381, &CFlowMsgHandler::ActRestoreLight},
    {382, &CFlowMsgHandler::ActSaveVariableToProfile},
    {383, &CFlowMsgHandler::ActLoadVariableFromProfile},
    {384, &CFlowMsgHandler::ActChangeUnitValue},
    {385, &CFlowMsgHandler::ActChangeUnitValue},
    {386, &CFlowMsgHandler::ActChangeUnitValue},
    {387, &CFlowMsgHandler::ActChangeUnitValue},
    {390, &CFlowMsgHandler::ActTurnUnits},
    {391, &CFlowMsgHandler::ActUnitStatusBit},
    {392, &CFlowMsgHandler::ActUnitStatusBit},
    {393, &CFlowMsgHandler::ActAddName},
    {394, &CFlowMsgHandler::ActRemoveFromName},
    {395, &CFlowMsgHandler::ActForgetName},
    {396, &CFlowMsgHandler::ActCreateNamedUnitsInArea},
    {397, &CFlowMsgHandler::ActNameObjectsInAreaOfPlayer},
    {400, &CFlowMsgHandler::ActGuiMessage255Off},
    {401, &CFlowMsgHandler::ActGuiMessage255On},
    {402, &CFlowMsgHandler::ActSiegeCrew},
    {403, &CFlowMsgHandler::ActSiegeCrew},
    {406, &CFlowMsgHandler::ActStartCameraMove},
    {407, &CFlowMsgHandler::ActCameraMoveTime},
    {410, &CFlowMsgHandler::ActTeleportUnits},
    {411, &CFlowMsgHandler::ActSetFire},
    {412, &CFlowMsgHandler::ActTeleportUnits},
    {415, &CFlowMsgHandler::ActSiegeAssembly},
    {416, &CFlowMsgHandler::ActSiegeAssembly},
    {420, &CFlowMsgHandler::ActSendUnitsToWall},
    {425, &CFlowMsgHandler::ActMakeInvulnerable},
    {426, &CFlowMsgHandler::ActMakeVulnerable},
    {427, &CFlowMsgHandler::ActShakeCamera},
    {428, &CFlowMsgHandler::ActCreateObject},
    {429, &CFlowMsgHandler::ActCreateObject},
    {430, &CFlowMsgHandler::ActSetHandleTableEntry},
    {431, &CFlowMsgHandler::ActWallMessage},
    {440, &CFlowMsgHandler::ActRemoveNeutralDying},
    {441, &CFlowMsgHandler::ActQuarterMessage},
    {442, &CFlowMsgHandler::ActReplaceUnits},
    {450, &CFlowMsgHandler::ActNameObjects},
    {451, &CFlowMsgHandler::ActNameObjects},
    {460, &CFlowMsgHandler::ActAttachEffect},
    {461, &CFlowMsgHandler::ActPlaceEffect},
    {462, &CFlowMsgHandler::ActRemoveEffects},
    {463, &CFlowMsgHandler::ActKillObjectsInArea},
    {464, &CFlowMsgHandler::ActTransferCastle},
    {465, &CFlowMsgHandler::ActAllowMinimap},
    {466, &CFlowMsgHandler::ActForbidMinimap},
    {467, &CFlowMsgHandler::ActShowToolbar},
    {468, &CFlowMsgHandler::ActHideToolbar},
    {469, &CFlowMsgHandler::ActGuiMessage298},
    {470, &CFlowMsgHandler::ActCameraLookAtUnit},
    {471, &CFlowMsgHandler::ActClearProduction},
    {500, &CFlowMsgHandler::ActSpeechLength},
    {501, &CFlowMsgHandler::ActFogOn},
    {502, &CFlowMsgHandler::ActFogOff},
    {503, &CFlowMsgHandler::ActFogOfWarOn},
    {504, &CFlowMsgHandler::ActFogOfWarOff},
    {505, &CFlowMsgHandler::ActSetFog},
    {506, &CFlowMsgHandler::ActFadeFog},
    {507, &CFlowMsgHandler::ActPlaySound},
    {508, &CFlowMsgHandler::ActAutosave},
    {513, &CFlowMsgHandler::ActAreaGuidCount},
    {520, &CFlowMsgHandler::ActSetTargetUnit},
    {521, &CFlowMsgHandler::ActAbortUnits},
    {522, &CFlowMsgHandler::ActMakeNeutralToAll},
    {523, &CFlowMsgHandler::ActBlinkUnits},
    {524, &CFlowMsgHandler::ActGuiMessage54},
    {530, &CFlowMsgHandler::ActSetHandleSetting1},
    {531, &CFlowMsgHandler::ActSetHandleSetting2},
    {532, &CFlowMsgHandler::ActSetResource},
    {534, &CFlowMsgHandler::ActPreloadModel},
    {535, &CFlowMsgHandler::ActSetToolbarButton},
    {540, &CFlowMsgHandler::ActPlaySound2},
    {541, &CFlowMsgHandler::ActCopyPlayerColour},
    {542, &CFlowMsgHandler::ActRecolourUnits},
    {543, &CFlowMsgHandler::ActSetVisionCone},
    {544, &CFlowMsgHandler::ActClearVisionCone},
    {551, &CFlowMsgHandler::ActStartAmbient},
    {552, &CFlowMsgHandler::ActSetBypass},
};

// Has to stay in ascending order like the actions, since FindQuery searches it by halves; a row in
// the wrong place could make its own id or others impossible to find. The ids are separate from
// those of the actions: 200, 400 and 500 occur in both tables with different functions, so a block
// must be given to the right one of ExecuteAction and Query.
const CFlowMsgHandler::ActionEntry CFlowMsgHandler::kQueries[] = {
    {62, &CFlowMsgHandler::QUnitsUnderAttack},
    {63, &CFlowMsgHandler::QTradeValueAbove},
    {64, &CFlowMsgHandler::QTradeValueBelow},
    {100, &CFlowMsgHandler::QResource},
    {200, &CFlowMsgHandler::QGuidCountInArea},
    {300, &CFlowMsgHandler::QAreaInSight},
    {400, &CFlowMsgHandler::QGuidCount},
    {500, &CFlowMsgHandler::QAreaCentre},
    {600, &CFlowMsgHandler::QSpeechFinished},
    {700, &CFlowMsgHandler::QUnitsHaveFlag},
    {800, &CFlowMsgHandler::QUnitsNamed},
    {900, &CFlowMsgHandler::QDifficulty},
    {1000, &CFlowMsgHandler::QUnitsAlive},
    {1100, &CFlowMsgHandler::QUnitsNotAlive},
    {1200, &CFlowMsgHandler::QBodyCount},
    {1300, &CFlowMsgHandler::QUnitsInArea},
    {1400, &CFlowMsgHandler::QUnitHitPoints},
    {1500, &CFlowMsgHandler::QAIData},
    {1600, &CFlowMsgHandler::QUnitsAllSelected},
    {1700, &CFlowMsgHandler::QUnitsNoneSelected},
    {1800, &CFlowMsgHandler::QGuidSelected},
    {1900, &CFlowMsgHandler::QEngineValue},
    {2000, &CFlowMsgHandler::QUnitSeesUnit},
    {2100, &CFlowMsgHandler::QGuidCountInSight},
    {2200, &CFlowMsgHandler::QUnitCellVisible},
    {2300, &CFlowMsgHandler::QHMGuidCount},
    {2400, &CFlowMsgHandler::QHMGuidPresent},
    {2500, &CFlowMsgHandler::QUnitsFlagConsume},
    {2600, &CFlowMsgHandler::QUnitSeesGuid},
    {2700, &CFlowMsgHandler::QSiegeEnginesAssembled},
    {2800, &CFlowMsgHandler::QSiegeEnginesAssembled},
};

bool CFlowMsgHandler::Serialize(CTextArchive& archive)
{
    // If the archive is being loaded and MemberInt reports failure, the id is set to 1. A failure
    // while saving leaves the member as it is, and the method reports success in either case.
    if (!archive.MemberInt("m_TriggerEngineID", m_TriggerEngineID, 0) && archive.IsLoading())
        m_TriggerEngineID = 1;
    return true;
}

// Lists the ids that ExecuteAction accepts, in table order and thus ascending. An id is listed
// even if it shares its function with others or leads to ActNothing.
std::vector<int32_t> CFlowMsgHandler::ActionIds()
{
    std::vector<int32_t> ids;
    for (const ActionEntry& e : kActions)
        ids.push_back(e.id);
    return ids;
}

// The same list for the ids that Query accepts. It is built from the table on each call, so a new
// row appears here without further work.
std::vector<int32_t> CFlowMsgHandler::QueryIds()
{
    std::vector<int32_t> ids;
    for (const ActionEntry& e : kQueries)
        ids.push_back(e.id);
    return ids;
}

// Returns the row for an action id, or null if there is none. The pointer refers to the static
// table, so the caller neither frees it nor has to copy the row.
const CFlowMsgHandler::ActionEntry* CFlowMsgHandler::FindAction(int32_t id)
{
    const auto* end = std::end(kActions);
    // Finds the first row whose id is not smaller than the one wanted. That is the right row if
    // the id exists, and otherwise the next higher one or the end of the table.
    const auto* it = std::lower_bound(std::begin(kActions), end, id,
                                      [](const ActionEntry& e, int32_t key) { return e.id < key; });
    // The end has to be ruled out before the id is read, because there is no row there. Id 10
    // lands on the row of 13 and gives null, as the ids differ; id 600 lands on the end and gives
    // null as well.
    return it != end && it->id == id ? it : nullptr;
}

// Works like FindAction, but on the query table: 150 lands on the row of 200 and is turned down,
// while 2700 and 2800 each have a row, although both call the same function.
const CFlowMsgHandler::ActionEntry* CFlowMsgHandler::FindQuery(int32_t id)
{
    const auto* end = std::end(kQueries);
    const auto* it = std::lower_bound(std::begin(kQueries), end, id,
                                      [](const ActionEntry& e, int32_t key) { return e.id < key; });
    return it != end && it->id == id ? it : nullptr;
}

bool CFlowMsgHandler::ExecuteAction(FlowBlock& block)
{
    // An empty block has no id word to read, so it is treated like an unknown id.
    const ActionEntry* entry = block.empty() ? nullptr : FindAction(block[0]);
    // The functions in the table use the engine without testing it, so none is called while it is
    // missing.
    if (entry && m_GameEngine)
        (this->*entry->run)(block);
    // Tells whether the id is known, not whether the action had an effect. A known id returns true
    // even without an engine, or when the action gave up because its area or units were not found.
    return entry != nullptr;
}

// Takes the same path as ExecuteAction, with the query table. The block is not const because the
// answer is written into it; the return value just says that the id is known and must not be taken
// for the answer.
bool CFlowMsgHandler::Query(FlowBlock& block)
{
    const ActionEntry* entry = block.empty() ? nullptr : FindQuery(block[0]);
    if (entry && m_GameEngine)
        (this->*entry->run)(block);
    return entry != nullptr;
}

// Reads past the end as 0, so a script line may leave out trailing arguments. The caller cannot
// tell a missing word from a written 0 this way; where the difference matters, as for the sound
// flag of ActConvertUnits, it has to compare the index with the block size itself.
int32_t CFlowMsgHandler::Word(const FlowBlock& block, size_t index)
{
    return index < block.size() ? block[index] : 0;
}

// A string is stored as a length word followed by one word per character. The cursor comes in at
// the length and goes out at the word behind the text, which is where the next argument starts.
// With 3, 'T', 'o', 'r' from word 2 on, the result is "tor" and the cursor ends at 6.
std::string CFlowMsgHandler::ReadString(const FlowBlock& block, size_t& cursor)
{
    const int32_t length = Word(block, cursor);
    // Moves on even if the string is empty, so that the next argument is not read from the length
    // word.
    ++cursor;
    std::string text;
    // A negative length has to be caught before the cast below, which would turn it into a huge
    // unsigned number. The second test keeps the subtraction below from wrapping around when the
    // cursor is past the end.
    if (length <= 0 || cursor >= block.size()) {
        return text;
    }
    // Limits the length to the words that are there: a length of 10 with three words left reads
    // three. The cursor then stands at the end of the block, and later reads give 0 or an empty
    // string.
    const size_t n = std::min(static_cast<size_t>(length), block.size() - cursor);
    text.reserve(n);
    for (size_t i = 0; i < n; ++i)
        text.push_back(static_cast<char>(block[cursor + i] & 0xFF));
    cursor += n;
    // Lowers the text here, once for all callers, so the names of areas, units and effects reach
    // the actions in lower case however the script wrote them.
    MakeLowerUmlaut(text);
    return text;
}

// Writes the answer at the given index and makes the block longer first if that index does not
// exist yet. A block of two words and index 4 grow to five words, with 0 in words 2 and 3. A block
// that is long enough keeps its size, and the old word is overwritten.
void CFlowMsgHandler::SetAnswer(FlowBlock& block, int32_t answer, size_t index)
{
    if (block.size() <= index)
        block.resize(index + 1, 0);
    block[index] = answer;
}

// Returns a list of its own, so an action can go through it while it removes units or changes the
// name table. The ids in it need not belong to objects that still exist, which is why callers that
// need the object look each one up and test it.
std::vector<HID> CFlowMsgHandler::NamedUnits(const std::string& name) const
{
    return m_GameEngine->FindHandlesByName(name);
}

// Goes through the ids in the order in which the name lists them and returns the first that still
// resolves to an object. Ids that no longer do are passed over, so null means that the name has no
// object left, or that there is no handle manager.
CHandle* CFlowMsgHandler::FirstNamedUnit(const std::string& name) const
{
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    if (!handles)
        return nullptr;
    for (HID hid : NamedUnits(name))
        if (CHandle* handle = handles->GetHandle(hid, false))
            return handle;
    return nullptr;
}

void CFlowMsgHandler::Post(const FlowBlock& block) const
{
    // Every machine runs the script at the same step, so its orders run here as the game's own
    // (any player's units, no turn delay); posted, they would carry the local player's rights
    // and, in a network game, go out once from every machine.
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    // Word 1 is written below, so a block needs at least two words. With fewer, the size minus 2
    // would also wrap around, as it is unsigned.
    if (!handles || block.size() < 2)
        return;
    // The caller's block is const, so the length goes into a copy. The copy also has to outlive
    // the call below, which works on its data.
    FlowBlock words = block;
    // Word 1 holds the number of words behind the first two, whatever the caller put there. A stop
    // order for one unit has four words and gets 2; a kill order for three objects has six and
    // gets 4. Callers that build a list of varying size can therefore leave a 0 in this place.
    words[1] = int32_t(words.size() - 2);
    handles->Commands().ExecuteCommandFrom(CMessageBlock::FromWords(words.data()), COMMAND_SENDER_GAME, true, false);
}
