// CFlowMsgHandler: the questions of level-script conditions and waiting actions. Each answers
// in word 2; players outside 0..7, unknown names and unknown areas answer as the question says
// (mostly 0), never with a value left from an earlier question.
#include "script/FlowMsgHandler.h"

#include "core/Fixed.h"
#include "core/Point2D.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/Selection.h"
#include "world/HeightMap.h"
#include "world/SectorGrid.h"

namespace {
constexpr int32_t kFlowHitPointsValue = 14;
constexpr int32_t kFlowSightValue = 18;

bool IsFlowPlayer(int32_t player) { return player >= 0 && player < MAX_PLAYERS; }

// Right and bottom edges belong to the area.
bool CellInArea(const SArea& area, int32_t x, int32_t z)
{
    // An area whose left lies beyond its right, or its top beyond its bottom, holds no cell. With
    // left 10 and right 12 the columns 10, 11 and 12 count.
    return x >= area.left && x <= area.right && z >= area.top && z <= area.bottom;
}
} // namespace

void CFlowMsgHandler::QResource(FlowBlock& b)
{
    const int32_t player = Word(b, 2);
    // Word 2 is both the player asked about and the place of the answer. The arguments are worked
    // out before SetAnswer runs, so the player and word 3 are still the script's own here.
    SetAnswer(b, IsFlowPlayer(player) ? m_GameEngine->GetPlayerResource(player, Word(b, 3)) : 0);
}

void CFlowMsgHandler::QGuidCountInArea(FlowBlock& b)
{
    // Words 2 and 3 are plain numbers, so the area's length word is word 4. The player is not
    // range-checked here but passed on as it came.
    size_t cursor = 4;
    const std::string area = ReadString(b, cursor);
    SetAnswer(b, m_GameEngine->GetGuidCountInArea(Word(b, 2), Word(b, 3), area));
}

void CFlowMsgHandler::QAreaInSight(FlowBlock& b)
{
    size_t cursor = 3;
    const std::string area = ReadString(b, cursor);
    SetAnswer(b, m_GameEngine->IsAreaInSight(Word(b, 2), area, 0) ? 1 : 0);
}

void CFlowMsgHandler::QGuidCount(FlowBlock& b)
{
    const int32_t player = Word(b, 2);
    SetAnswer(b, IsFlowPlayer(player) ? m_GameEngine->CountUnits(player, Word(b, 3)) : 0);
}

void CFlowMsgHandler::QAreaCentre(FlowBlock& b)
{
    size_t cursor = 2;
    // The name starts at word 2, and both answers are written over it, so the area has to be
    // looked up before the first SetAnswer.
    const SArea* area = m_GameEngine->FindArea(ReadString(b, cursor));
    // Whole-number division drops the half: left 10 and right 15 give 12. An unknown area answers
    // 0 in both words, which a script cannot tell from an area centred on cell 0, 0.
    SetAnswer(b, area ? (area->left + area->right) / 2 : 0, 2);
    SetAnswer(b, area ? (area->top + area->bottom) / 2 : 0, 3);
}

void CFlowMsgHandler::QSpeechFinished(FlowBlock& b)
{
    SetAnswer(b, m_GameEngine->RemoveSpeakingTextEvent(Word(b, 2)) ? 1 : 0);
}

bool CFlowMsgHandler::UnitsHaveFlag(const std::vector<HID>& units, int32_t flag) const
{
    const CHandleManager* handles = m_GameEngine->GetHandleManager();
    // A name without units must not pass as "all have it", which the loop below would conclude
    // from an empty list.
    if (!handles || units.empty())
        return false;
    bool all = true;
    for (HID hid : units)
        all = handles->Players().HasTriggerFlag(hid, flag) && all;
    return all;
}

void CFlowMsgHandler::QUnitsHaveFlag(FlowBlock& b)
{
    size_t cursor = 3;
    // The flag sits at a fixed index before the text, so it does not matter whether it or the name
    // is read first.
    SetAnswer(b, UnitsHaveFlag(NamedUnits(ReadString(b, cursor)), Word(b, 2)) ? 1 : 0);
}

// Tests like QUnitsHaveFlag, but a yes uses the flag up. With two of three units flagged it
// answers 0 and leaves both flags standing; once the third has it too, it answers 1 and clears all
// three, so the next question answers 0 until the flags are set again.
void CFlowMsgHandler::QUnitsFlagConsume(FlowBlock& b)
{
    size_t cursor = 3;
    const int32_t flag = Word(b, 2);
    // The list is taken once so that the test and the clearing work on the same units.
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    const bool all = UnitsHaveFlag(units, flag);
    // A yes also means that UnitsHaveFlag found a handle manager and at least one unit, which is
    // why the manager is used unchecked below.
    if (all)
        for (HID hid : units)
            m_GameEngine->GetHandleManager()->Players().SetTriggerFlag(hid, flag, false);
    SetAnswer(b, all ? 1 : 0);
}

void CFlowMsgHandler::QDifficulty(FlowBlock& b)
{
    SetAnswer(b, m_GameEngine->GetDifficultyLevel());
}

bool CFlowMsgHandler::UnitsAlive(FlowBlock& b)
{
    size_t cursor = 2;
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    // ReadString has moved the cursor past the name, so this must come after it. A name of three
    // characters has its length in word 2 and its letters in words 3 to 5, and the mode is word 6.
    const bool needAll = Word(b, cursor) != 0;
    const CHandleManager* handles = m_GameEngine->GetHandleManager();
    // Without this an empty list would satisfy "all alive", as 0 equals 0.
    if (units.empty() || !handles)
        return false;
    int32_t alive = 0;
    for (HID hid : units)
        if (handles->GetHandle(hid, true))
            ++alive;
    // With two of three units alive the answer is no when all are needed and yes when one is
    // enough.
    return needAll ? alive == int32_t(units.size()) : alive > 0;
}

void CFlowMsgHandler::QUnitsAlive(FlowBlock& b)
{
    SetAnswer(b, UnitsAlive(b) ? 1 : 0);
}

void CFlowMsgHandler::QUnitsNotAlive(FlowBlock& b)
{
    // The exact opposite of QUnitsAlive, so the mode word turns round as well: nonzero asks
    // whether at least one unit is gone, zero whether none is left. A name without units answers
    // 1.
    SetAnswer(b, UnitsAlive(b) ? 0 : 1);
}

void CFlowMsgHandler::QBodyCount(FlowBlock& b)
{
    const CHandleManager* handles = m_GameEngine->GetHandleManager();
    const int32_t list = Word(b, 2);
    // The bound is the number of handle lists and not MAX_PLAYERS, since word 2 names a list here.
    SetAnswer(b, handles && list >= 0 && list < HANDLE_LIST_COUNT ? handles->GetGuidGroups().GetBodyCount(list, Word(b, 3)) : 0);
}

void CFlowMsgHandler::QUnitsInArea(FlowBlock& b)
{
    size_t cursor = 2;
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    // The area's text follows directly on the unit name, so the two ReadString calls share the
    // cursor and must stay in this order.
    const SArea* area = m_GameEngine->FindArea(ReadString(b, cursor));
    const CHandleManager* handles = m_GameEngine->GetHandleManager();
    int32_t answer = 0;
    if (area && handles)
        for (HID hid : units)
            if (const CHandle* handle = handles->GetHandle(hid, false))
                if (CellInArea(*area, handle->GetRasterPos().x, handle->GetRasterPos().y))
                    answer = 1;
    SetAnswer(b, answer);
}

void CFlowMsgHandler::QUnitHitPoints(FlowBlock& b)
{
    size_t cursor = 2;
    // In percent of the full value, as the game answers value questions.
    const CHandle* unit = FirstNamedUnit(ReadString(b, cursor));
    // The -1 keeps a name without a live unit apart from a unit whose value is 0. A script that
    // asks for "below" some positive number gets a yes for both.
    SetAnswer(b, unit ? m_GameEngine->GetHandleValue(unit->GetHID(), kFlowHitPointsValue) : -1);
}

void CFlowMsgHandler::QAIData(FlowBlock& b)
{
    SetAnswer(b, m_GameEngine->GetKIVariable(Word(b, 2), Word(b, 3)));
}

void CFlowMsgHandler::QUnitsAllSelected(FlowBlock& b)
{
    size_t cursor = 2;
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    // Starts at yes and is lowered by the first unit found unselected. A name without units
    // therefore answers 1, and units the manager does not find are passed over.
    int32_t answer = 1;
    if (handles)
        for (HID hid : NamedUnits(ReadString(b, cursor)))
            if (const CHandle* handle = handles->GetHandle(hid, false); handle && !handles->GetSelection().IsSelected(handle))
                answer = 0;
    SetAnswer(b, answer);
}

void CFlowMsgHandler::QUnitsNoneSelected(FlowBlock& b)
{
    size_t cursor = 2;
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    // As in QUnitsAllSelected, a name without units answers 1, so for such a name both questions
    // say yes.
    int32_t answer = 1;
    if (handles)
        for (HID hid : NamedUnits(ReadString(b, cursor)))
            if (const CHandle* handle = handles->GetHandle(hid, false); handle && handles->GetSelection().IsSelected(handle))
                answer = 0;
    SetAnswer(b, answer);
}

void CFlowMsgHandler::QGuidSelected(FlowBlock& b)
{
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    // The type is in word 3; word 2 is not read here and only receives the answer.
    const GUID guid = Word(b, 3);
    int32_t answer = 0;
    if (handles)
        for (const CHandle* handle : handles->GetSelection().GetSelected())
            if (handle && handle->GetTypeGUID() == guid)
                answer = 1;
    SetAnswer(b, answer);
}

void CFlowMsgHandler::QEngineValue(FlowBlock& b)
{
    SetAnswer(b, m_GameEngine->GetFlowValue());
}

void CFlowMsgHandler::QUnitSeesUnit(FlowBlock& b)
{
    size_t cursor = 2;
    const CHandle* a = FirstNamedUnit(ReadString(b, cursor));
    const CHandle* other = FirstNamedUnit(ReadString(b, cursor));
    int32_t answer = 0;
    if (a && other) {
        // Measured on the ground plane from x and z; a difference in height does not count.
        const Fixed distance = PointDistance(CPoint2D(a->GetPos().m_x, a->GetPos().m_z),
                                             CPoint2D(other->GetPos().m_x, other->GetPos().m_z));
        // Strictly less: a unit exactly at sight range is not seen here, while QUnitSeesGuid still
        // accepts that distance. Neither facing nor obstacles are looked at.
        answer = distance < IntToFixed10(a->GetValues().GetCurrent(kFlowSightValue)) ? 1 : 0;
    }
    SetAnswer(b, answer);
}

void CFlowMsgHandler::QGuidCountInSight(FlowBlock& b)
{
    size_t cursor = 3;
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    CHandle* unit = FirstNamedUnit(ReadString(b, cursor));
    MatchRule rule;
    // Word 2 has to yield a match rule before anything can be counted. The -1 tells a question
    // that could not be asked from a count of 0.
    if (!handles || !unit || !handles->Services().GetButtonCommand(Word(b, 2), rule)) {
        SetAnswer(b, -1);
        return;
    }
    SetAnswer(b, handles->Areas().CountMatchingInSight(rule, *unit));
}

// Whether the unit sees an object of the list that matches the target inside its view cone:
// within its sight range, strictly within half the cone's angle of its facing (turned with its
// turret), and over no hill or building on the way.
void CFlowMsgHandler::QUnitSeesGuid(FlowBlock& b)
{
    size_t cursor = 2;
    CHandle* unit = FirstNamedUnit(ReadString(b, cursor));
    // The target, list and cone follow the name, so they can only be found once ReadString has
    // moved the cursor.
    const int32_t target = Word(b, cursor), list = Word(b, cursor + 1), cone = Word(b, cursor + 2);
    // Written early so that each return below leaves a 0. It overwrites the name's length word, so
    // every read of the block has to be done before it.
    SetAnswer(b, 0);
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    MatchRule rule;
    if (!unit || !handles || !handles->GetSectorGrid() || !handles->World().GetHeightMap() || list < 0 ||
        list >= HANDLE_LIST_COUNT || !handles->Services().GetButtonCommand(target, rule))
        return;
    const Fixed range = IntToFixed10(unit->GetValues().GetCurrent(kFlowSightValue));
    if (range <= 0)
        return;
    // The list is checked on its own: a list bit added to the rule would be one more way to
    // pass and let every object of the list through whatever its type.
    const CPoint2D centre(unit->GetPos().m_x, unit->GetPos().m_z);
    std::vector<CHandle*> found;
    handles->GetSectorGrid()->CollectInRange(found, centre, rule, range, list, false);
    // A cone of 90 gives 45 to either side, and an object at exactly 45 is outside. A cone of 0 or
    // less sees nothing.
    const Fixed half = IntToFixed(cone) / 2;
    for (CHandle* other : found) {
        // The search takes the unit's centre as a point, so the distance is tested again between
        // the two objects; the unit itself and objects of other lists drop out here too.
        if (other == unit || other->GetHandleList() != list || unit->GetDistanceToHandle(*other) > range)
            continue;
        const Fixed towards = FixedAtan2(WrapSub(other->GetPos().m_z, unit->GetPos().m_z),
                                         WrapSub(other->GetPos().m_x, unit->GetPos().m_x));
        // Normalised because the test below needs a signed angle around 0; the plain difference of
        // two directions can be off by a full turn.
        const Fixed off = FixedNormalizeAngle(WrapSub(towards, unit->GetAbsoluteDirection()));
        // The angle is tested first, so the line of fire over the terrain is worked out only for
        // objects inside the cone.
        if (-half < off && off < half &&
            handles->World().GetHeightMap()->CanHitBallistic(unit->GetHID(), other->GetHID(), *handles)) {
            SetAnswer(b, 1);
            return;
        }
    }
}

void CFlowMsgHandler::QUnitCellVisible(FlowBlock& b)
{
    size_t cursor = 3;
    const int32_t player = Word(b, 2);
    const CHandle* unit = FirstNamedUnit(ReadString(b, cursor));
    const CHandleManager* handles = m_GameEngine->GetHandleManager();
    // Asks about the cell the unit stands on, for the given player; the player is checked before
    // it reaches the fog query.
    SetAnswer(b, unit && handles && IsFlowPlayer(player) &&
                         handles->FogQueries().IsCellVisible(unit->GetRasterPos().x, unit->GetRasterPos().y, player)
                     ? 1
                     : 0);
}

void CFlowMsgHandler::QHMGuidCount(FlowBlock& b)
{
    const CHandleManager* handles = m_GameEngine->GetHandleManager();
    const int32_t player = Word(b, 2);
    SetAnswer(b, handles && IsFlowPlayer(player) ? handles->GetGuidGroups().GetGuidCount(player, Word(b, 3)) : 0);
}

void CFlowMsgHandler::QHMGuidPresent(FlowBlock& b)
{
    QHMGuidCount(b);
    // QHMGuidCount has put its count into word 2, over the player, and that count is read back
    // here: 3 becomes 1, 0 stays 0.
    SetAnswer(b, Word(b, 2) > 0 ? 1 : 0);
}

void CFlowMsgHandler::QUnitsUnderAttack(FlowBlock& b)
{
    size_t cursor = 2;
    const CHandleManager* handles = m_GameEngine->GetHandleManager();
    // One unit with a recent attacker on record is enough.
    int32_t answer = 0;
    if (handles)
        for (HID hid : NamedUnits(ReadString(b, cursor)))
            if (const CHandle* handle = handles->GetHandle(hid, false); handle && !IsNoHID(handle->GetRecentAttackerHID()))
                answer = 1;
    SetAnswer(b, answer);
}

void CFlowMsgHandler::QUnitsNamed(FlowBlock& b)
{
    // No query of the game answers this id; a name answers 1 while it has a live unit.
    size_t cursor = 2;
    const CHandleManager* handles = m_GameEngine->GetHandleManager();
    int32_t answer = 0;
    if (handles)
        for (HID hid : NamedUnits(ReadString(b, cursor)))
            if (handles->GetHandle(hid, true))
                answer = 1;
    SetAnswer(b, answer);
}

void CFlowMsgHandler::QTradeValueAbove(FlowBlock& b)
{
    const int32_t list = Word(b, 2);
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    const int32_t value = handles && list >= 0 && list <= HANDLE_LIST_NEUTRAL ? handles->Services().NotifyTradingBuilding(list) : 0;
    // A list out of range counts as value 0 and is still compared, so a negative limit answers 1.
    // The test is strict: value 100 against limit 100 answers 0 here and in QTradeValueBelow.
    SetAnswer(b, Word(b, 3) < value ? 1 : 0);
}

void CFlowMsgHandler::QTradeValueBelow(FlowBlock& b)
{
    const int32_t list = Word(b, 2);
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    const int32_t value = handles && list >= 0 && list <= HANDLE_LIST_NEUTRAL ? handles->Services().NotifyTradingBuilding(list) : 0;
    // A list out of range, read as 0, answers 1 for any limit above 0.
    SetAnswer(b, value < Word(b, 3) ? 1 : 0);
}

// 2700 and 2800 ask whether every named unit is an assembled or a dismantled siege engine.
void CFlowMsgHandler::QSiegeEnginesAssembled(FlowBlock& b)
{
    size_t cursor = 2;
    const std::vector<HID> units = NamedUnits(ReadString(b, cursor));
    // One method serves both ids and tells them apart by word 0, the block's id; anything but 2700
    // asks for dismantled.
    const int32_t state = Word(b, 0) == 2700 ? PMSG_SIEGEENGINE_IS_ASSEMBLED : PMSG_SIEGEENGINE_IS_DISMANTLED;
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    bool all = !units.empty() && handles;
    for (HID hid : units) {
        // Once one unit has failed, or without a manager, this stays null, so the result stays
        // false and no further unit is sent the message.
        CHandle* unit = all ? handles->GetHandle(hid, false) : nullptr;
        all = unit && unit->SendMessage(CMessageBlock(state, {})) > 0;
    }
    SetAnswer(b, all ? 1 : 0);
}
