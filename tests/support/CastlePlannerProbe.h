/*
 * Binds references to chosen members of one CCastlePlanner, so reading or assigning through the
 * probe acts on the planner itself. Nothing is copied, so the planner must outlive the probe.
 * Writes go past the planner's own methods, so a test has to keep members that belong together
 * consistent by itself.
 */
#pragma once
// The castle planner's saved state for tests, by reference, so a test sets up what the
// wall tool and the savegame fill.
#include "world/CastlePlanner.h"

struct CCastlePlannerProbe {
    explicit CCastlePlannerProbe(CCastlePlanner& p)
        : m_Nation(p.m_Nation),
          m_ClickLists(p.m_ClickLists),
          m_NumPatterns(p.m_NumPatterns),
          m_Patterns(p.m_Patterns),
          m_Height0(p.m_Height0),
          m_Height1(p.m_Height1),
          m_Height2(p.m_Height2),
          m_StartPos(p.m_StartPos),
          m_Matrix(p.m_Matrix),
          m_TmpMatrix(p.m_TmpMatrix),
          m_LineErrMatrix(p.m_LineErrMatrix),
          m_BackupMatrix(p.m_BackupMatrix),
          m_LineState(p.m_LineState),
          m_PositionList(p.m_PositionList),
          m_curClick(p.m_curClick),
          m_FirstPattern(p.m_FirstPattern),
          m_FirstPatternPos(p.m_FirstPatternPos),
          m_BuildingArea(p.m_BuildingArea),
          m_upgrade(p.m_upgrade)
    {
    }
    int32_t& m_Nation;
    std::vector<std::unique_ptr<CCastlePlanner::ClickList>>& m_ClickLists;
    int32_t& m_NumPatterns;
    // A reference to the whole array, so the length PLANNER_PATTERN_SLOTS stays in the type and a
    // range-for works on it, which a plain pointer would lose.
    PlannerPatternSlot (&m_Patterns)[PLANNER_PATTERN_SLOTS];
    float& m_Height0;
    float& m_Height1;
    float& m_Height2;
    FloatXY& m_StartPos;
    CPatternMatrix& m_Matrix;
    CPatternMatrix& m_TmpMatrix;
    CPatternMatrix& m_LineErrMatrix;
    CPatternMatrix& m_BackupMatrix;
    int32_t& m_LineState;
    std::list<PlannerClick>& m_PositionList;
    int32_t& m_curClick;
    int32_t& m_FirstPattern;
    IntXY& m_FirstPatternPos;
    RectRecord& m_BuildingArea;
    int32_t& m_upgrade;
};
