#pragma once
// CFlowMsgHandler: a level script's bridge to the running game. The trigger engine turns an
// action or a condition into a block {id, count, words} (a text is its length and one word per
// character) and hands it here: ExecuteAction carries the action out, Query answers a question
// in word 2 (and 3 where a question has two answers). Unknown ids leave the block as it came
// and answer false.
//
// Scripts run on every machine of a game at the same step, so what changes the simulation is
// either done here directly in the same order everywhere or posted as a player command; what
// only the local player sees (texts, camera, sounds) goes to the game's services.
//
// Blocks come from the script engine, but their texts come from the level's trigger file:
// every word is read through bounds-checked accessors, so a short block reads as 0 and "".
#include "core/Serializable.h"
#include "objects/HID.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CGameEngine;
class CHandle;
class CTextArchive;

using FlowBlock = std::vector<int32_t>;

class CFlowMsgHandler : public CSerializable {
public:
    CFlowMsgHandler(CGameEngine* engine, int32_t engineId) : m_GameEngine(engine), m_TriggerEngineID(engineId) {}
    bool Serialize(CTextArchive& archive) override;
    int32_t GetTriggerEngineID() const { return m_TriggerEngineID; }
    void SetTriggerEngineID(int32_t id) { m_TriggerEngineID = id; }

    // False when the id has no row (the block stays as it came); the caller reports it.
    bool ExecuteAction(FlowBlock& block);
    bool Query(FlowBlock& block);
    static bool HasAction(int32_t id) { return FindAction(id) != nullptr; }
    static bool HasQuery(int32_t id) { return FindQuery(id) != nullptr; }
    // Every id of the two tables, in table order (looked up by binary search, so kept sorted).
    static std::vector<int32_t> ActionIds();
    static std::vector<int32_t> QueryIds();

    // Word i of the block; 0 beyond its end.
    static int32_t Word(const FlowBlock& block, size_t index);
    // The text whose length word is at cursor, lower-cased (umlauts too); cursor moves past it.
    static std::string ReadString(const FlowBlock& block, size_t& cursor);
    static void SetAnswer(FlowBlock& block, int32_t answer, size_t index = 2);

private:
    using ActionFn = void (CFlowMsgHandler::*)(FlowBlock&);
    struct ActionEntry {
        int32_t id;
        ActionFn run;
    };
    static const ActionEntry* FindAction(int32_t id);
    static const ActionEntry* FindQuery(int32_t id);
    static const ActionEntry kActions[];
    static const ActionEntry kQueries[];

    // The live objects of a unit name, in the order of the name's list.
    std::vector<HID> NamedUnits(const std::string& name) const;
    CHandle* FirstNamedUnit(const std::string& name) const;
    void Post(const FlowBlock& block) const;

    // ---- orders to named units and their state (FlowMsgActionsOrders.cpp) ----
    void ActAttackUnit(FlowBlock& b);
    void ActMoveUnitsToUnit(FlowBlock& b);
    void ActOrderUnits(FlowBlock& b);
    void ActDoor(FlowBlock& b);
    void ActDismountUnits(FlowBlock& b);
    void ActSpecialMove(FlowBlock& b);
    void ActStopSpecialMove(FlowBlock& b);
    void ActChangeUnitValue(FlowBlock& b);
    void ActRefillExtraEnergy(FlowBlock& b);
    void ActSetFire(FlowBlock& b);
    void ActUnitStatusBit(FlowBlock& b);
    void ActHighlightUnits(FlowBlock& b);
    void ActClearHighlight(FlowBlock& b);
    void ActNameObjects(FlowBlock& b);

    // ---- script flow and players (FlowMsgActionsPlayers.cpp) ----
    void ActStartDialogTrigger(FlowBlock& b);
    void ActSpeechLength(FlowBlock& b);
    void ActAreaGuidCount(FlowBlock& b);
    void ActPlayerLoses(FlowBlock& b);
    void ActPlayerWins(FlowBlock& b);
    void ActGiveResource(FlowBlock& b);
    void ActTakeResource(FlowBlock& b);
    void ActSetResource(FlowBlock& b);
    void ActShareView(FlowBlock& b);
    void ActUnshareView(FlowBlock& b);
    void ActMakeAlly(FlowBlock& b);
    void ActMakeEnemy(FlowBlock& b);
    void ActMakeNeutral(FlowBlock& b);
    void ActMakeNeutralToAll(FlowBlock& b);
    void ActApplyUpgrade(FlowBlock& b);
    void ActTransferAllObjects(FlowBlock& b);
    void ActStopPlayer(FlowBlock& b);
    void ActStartPlayer(FlowBlock& b);
    void ActRunAIModule(FlowBlock& b);
    void ActStartAIModule(FlowBlock& b);
    void ActDeleteAIEngine(FlowBlock& b);
    void ActSetMainQuest(FlowBlock& b);
    void ActSetSubQuest(FlowBlock& b);
    void ActMainQuestState6(FlowBlock& b);
    void ActSubQuestState6(FlowBlock& b);
    void ActMainQuestState10(FlowBlock& b);
    void ActSubQuestState10(FlowBlock& b);
    void ActResetMainQuests(FlowBlock& b);
    void ActResetSubQuests(FlowBlock& b);
    void ActSetTask(FlowBlock& b);
    void ActSaveVariableToProfile(FlowBlock& b);
    void ActLoadVariableFromProfile(FlowBlock& b);
    void ResourceChange(FlowBlock& b, int32_t sign);

    // ---- a player's state as a whole (FlowMsgActionsPlayerState.cpp) ----
    void ActSetPlayerFightMode(FlowBlock& b);
    void ActSetAIData(FlowBlock& b);
    void ActClearHitFactor(FlowBlock& b);
    void ActResetHitFactor(FlowBlock& b);
    void ActClearProduction(FlowBlock& b);
    void ActCopyPlayerColour(FlowBlock& b);
    void ActRecolourUnits(FlowBlock& b);
    void ActTransferCastle(FlowBlock& b);
    void ActSetHandleSetting1(FlowBlock& b);
    void ActSetHandleSetting2(FlowBlock& b);
    void ActSetHandleTableEntry(FlowBlock& b);
    void Relation(FlowBlock& b, bool isFriend, bool isEnemy);

    // ---- units and buildings (FlowMsgActionsUnits.cpp) ----
    void ActCreateUnitsInArea(FlowBlock& b);
    void ActCreateNamedUnitsInArea(FlowBlock& b);
    void ActRemoveObjectsInArea(FlowBlock& b);
    void ActKillObjectsInArea(FlowBlock& b);
    void ActKillUnits(FlowBlock& b);
    void ActRemoveUnits(FlowBlock& b);
    void ActMoveUnits(FlowBlock& b);
    void ActMoveObjectsInArea(FlowBlock& b);
    void ActStopUnits(FlowBlock& b);
    void ActAbortUnits(FlowBlock& b);
    void ActSetAttackMode(FlowBlock& b);
    void ActConvertUnits(FlowBlock& b);
    void ActMakeInvulnerable(FlowBlock& b);
    void ActMakeVulnerable(FlowBlock& b);
    void ActClearTriggerFlag(FlowBlock& b);
    void ActBlinkUnits(FlowBlock& b);
    void ActSetVisionCone(FlowBlock& b);
    void ActClearVisionCone(FlowBlock& b);
    void ActRecolourObjectsInArea(FlowBlock& b);
    void ActAddName(FlowBlock& b);
    void ActRemoveFromName(FlowBlock& b);
    void ActForgetName(FlowBlock& b);
    void ActNameObjectsInAreaOfPlayer(FlowBlock& b);
    void ActAttachEffect(FlowBlock& b);
    void ActPlaceEffect(FlowBlock& b);
    void ActRemoveEffects(FlowBlock& b);

    // ---- placing, freezing and commanding named units and areas (FlowMsgActionsPlacing.cpp) ----
    void ActNothing(FlowBlock& b);
    void ActCreateNamedUnit(FlowBlock& b);
    void ActCreateObject(FlowBlock& b);
    void ActReplaceUnits(FlowBlock& b);
    void ActTeleportUnits(FlowBlock& b);
    void ActTurnUnits(FlowBlock& b);
    void ActTrain(FlowBlock& b);
    void ActEnterUnits(FlowBlock& b);
    void ActUseAbility(FlowBlock& b);
    void ActAbortInArea(FlowBlock& b);
    void ActFreezeObjects(FlowBlock& b);
    void ActFreezeObjectsInArea(FlowBlock& b);
    void ActTerrainUpgrade(FlowBlock& b);
    void ActWallMessage(FlowBlock& b);
    void ActQuarterMessage(FlowBlock& b);
    void ActRemoveNeutralDying(FlowBlock& b);
    void ActHeadquartersCommand(FlowBlock& b);
    void ActSetBypass(FlowBlock& b);
    void ActSetAttackModeInArea(FlowBlock& b);
    void ActEnableGuid(FlowBlock& b);
    void ActSiegeCrew(FlowBlock& b);
    void ActSiegeAssembly(FlowBlock& b);
    void ActSendUnitsToWall(FlowBlock& b);
    void ActSetTargetUnit(FlowBlock& b);
    // The object a script's value change reaches: a wall segment's tower stands in for the
    // segment; null when that tower is gone.
    CHandle* ValueTarget(CHandle& handle) const;

    // ---- what the player sees and hears (FlowMsgActionsDisplay.cpp) ----
    void ActShowInfoMessage(FlowBlock& b);
    void ActShowDialogueText(FlowBlock& b);
    void ActShowPortrait(FlowBlock& b);
    void ActHidePortrait(FlowBlock& b);
    void ActShowInfoText(FlowBlock& b);
    void ActAddInfoFrame(FlowBlock& b);
    void ActRemoveInfoFrame(FlowBlock& b);
    void ActStartIngameDialog(FlowBlock& b);
    void ActPauseGui(FlowBlock& b);
    void ActResumeGui(FlowBlock& b);
    void ActCinemascopeOn(FlowBlock& b);
    void ActCinemascopeOff(FlowBlock& b);
    void ActAddAreaView(FlowBlock& b);
    void ActRemoveAreaView(FlowBlock& b);
    void ActSetWeather(FlowBlock& b);
    void ActClearWeather(FlowBlock& b);
    void ActSetLight(FlowBlock& b);
    void ActFogOfWarOn(FlowBlock& b);
    void ActFogOfWarOff(FlowBlock& b);
    void ActCenterCameraOnArea(FlowBlock& b);
    void ActCenterCameraOnUnit(FlowBlock& b);
    void ActCameraFollowUnit(FlowBlock& b);
    void ActCameraFollowNone(FlowBlock& b);
    void ActCameraLookAtArea(FlowBlock& b);
    void ActCameraLookAtUnit(FlowBlock& b);
    void ActRotateCamera(FlowBlock& b);
    void ActSaveCamera(FlowBlock& b);
    void ActSetCamera(FlowBlock& b);
    void ActQueueCameraFlight(FlowBlock& b);
    void ActQueueCameraHold(FlowBlock& b);
    void ActStartCameraMove(FlowBlock& b);
    void ActCameraMoveTime(FlowBlock& b);
    void ActRestoreCamera(FlowBlock& b);
    void ActPreloadModel(FlowBlock& b);
    void ActFadeOut(FlowBlock& b);
    void ActFadeIn(FlowBlock& b);
    void ActStartAmbient(FlowBlock& b);
    // (FlowMsgActionsMusic.cpp)
    void ActPlayMusic(FlowBlock& b);
    void ActSetAttackMusic(FlowBlock& b);
    void ActSetAttackMusicPoints(FlowBlock& b);
    void ActSetMusicPool(FlowBlock& b);
    void ActPlaySound(FlowBlock& b);
    void ActPlaySound2(FlowBlock& b);
    void ActMapSignal(FlowBlock& b);
    void ActUndiscoverArea(FlowBlock& b);
    void ActRestoreLight(FlowBlock& b);
    void ActShakeCamera(FlowBlock& b);
    void ActFogOn(FlowBlock& b);
    void ActFogOff(FlowBlock& b);
    void ActAutosave(FlowBlock& b);
    void ActSetFog(FlowBlock& b);
    void ActFadeFog(FlowBlock& b);
    void ActGuiMessage255Off(FlowBlock& b);
    void ActGuiMessage255On(FlowBlock& b);
    void ActGuiMessage298(FlowBlock& b);
    void ActGuiMessage54(FlowBlock& b);
    void ActAllowMinimap(FlowBlock& b);
    void ActForbidMinimap(FlowBlock& b);
    void ActShowToolbar(FlowBlock& b);
    void ActHideToolbar(FlowBlock& b);
    void ActSetToolbarButton(FlowBlock& b);
    void SendToolbarPermission(int32_t section, bool on);

    // ---- questions (FlowMsgQueries.cpp) ----
    void QResource(FlowBlock& b);
    void QGuidCountInArea(FlowBlock& b);
    void QAreaInSight(FlowBlock& b);
    void QGuidCount(FlowBlock& b);
    void QAreaCentre(FlowBlock& b);
    void QSpeechFinished(FlowBlock& b);
    void QUnitsHaveFlag(FlowBlock& b);
    void QDifficulty(FlowBlock& b);
    void QUnitsAlive(FlowBlock& b);
    void QUnitsNotAlive(FlowBlock& b);
    void QBodyCount(FlowBlock& b);
    void QUnitsInArea(FlowBlock& b);
    void QUnitHitPoints(FlowBlock& b);
    void QAIData(FlowBlock& b);
    void QUnitsAllSelected(FlowBlock& b);
    void QUnitsNoneSelected(FlowBlock& b);
    void QGuidSelected(FlowBlock& b);
    void QEngineValue(FlowBlock& b);
    void QUnitSeesUnit(FlowBlock& b);
    void QGuidCountInSight(FlowBlock& b);
    void QUnitSeesGuid(FlowBlock& b);
    void QUnitCellVisible(FlowBlock& b);
    void QHMGuidCount(FlowBlock& b);
    void QHMGuidPresent(FlowBlock& b);
    void QUnitsFlagConsume(FlowBlock& b);
    void QUnitsUnderAttack(FlowBlock& b);
    void QUnitsNamed(FlowBlock& b);
    void QTradeValueAbove(FlowBlock& b);
    void QTradeValueBelow(FlowBlock& b);
    void QSiegeEnginesAssembled(FlowBlock& b);
    bool UnitsAlive(FlowBlock& b);
    bool UnitsHaveFlag(const std::vector<HID>& units, int32_t flag) const;

    CGameEngine* m_GameEngine;
    int32_t m_TriggerEngineID;
};
