#include "world/CastlePlanner.h"

#include <algorithm>

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "world/PatternEngine.h"

namespace {
constexpr uint32_t kPlannedWall = 1;
constexpr uint32_t kBuiltWall = 2;
constexpr uint32_t kGateCell = 4;

// Floor division: cells left of or above a lot get negative castle cells.
int32_t FloorDivCastle(int32_t value, int32_t side)
{
    return value >= 0 ? value / side : -((-value + side - 1) / side);
}
} // namespace

CCastlePlanner::CCastlePlanner(int32_t nation) : m_Nation(nation) {}

CCastlePlanner::CCastlePlanner(int32_t originX, int32_t originZ, int32_t rows, int32_t columns)
{
    m_Matrix.Resize(columns, rows);
    m_BuildingArea = {originX, originZ - rows * CASTLE_CELL_SIDE, originX + columns * CASTLE_CELL_SIDE, originZ};
}

bool CCastlePlanner::IsValidCell(int32_t row, int32_t column) const
{
    return row >= 0 && column >= 0 && row < GetRows() && column < GetColumns();
}

void CCastlePlanner::MapCellToCastleCell(int32_t x, int32_t z, int32_t& row, int32_t& column) const
{
    column = FloorDivCastle(x - m_BuildingArea.left, CASTLE_CELL_SIDE);
    row = FloorDivCastle(m_BuildingArea.bottom - 1 - z, CASTLE_CELL_SIDE);
}

PatternMatrixCell* CCastlePlanner::FineCell(int32_t x, int32_t z, int32_t& bit) const
{
    const int32_t fineRow = m_BuildingArea.bottom - z - 1;
    const int32_t fineColumn = x - m_BuildingArea.left;
    if (fineRow < 0 || fineColumn < 0 || fineRow >= GetRows() * CASTLE_CELL_SIDE ||
        fineColumn >= GetColumns() * CASTLE_CELL_SIDE)
        return nullptr;
    bit = (fineRow % CASTLE_CELL_SIDE) * CASTLE_CELL_SIDE + fineColumn % CASTLE_CELL_SIDE;
    return const_cast<CPatternMatrix&>(m_Matrix).GetCell(fineColumn / CASTLE_CELL_SIDE, fineRow / CASTLE_CELL_SIDE);
}

void CCastlePlanner::MarkMapCell(int32_t x, int32_t z, bool blocked)
{
    int32_t bit = 0;
    if (PatternMatrixCell* cell = FineCell(x, z, bit))
        cell->grid[bit] = blocked;
}

bool CCastlePlanner::IsMapCellMarked(int32_t x, int32_t z) const
{
    int32_t bit = 0;
    const PatternMatrixCell* cell = FineCell(x, z, bit);
    return cell && cell->grid[bit];
}

void CCastlePlanner::SetPlanned(int32_t row, int32_t column, bool planned)
{
    SetCellBits(row, column, kPlannedWall, planned);
}

bool CCastlePlanner::IsPlanned(int32_t row, int32_t column) const
{
    return HasCellBits(row, column, kPlannedWall);
}

void CCastlePlanner::SetBuilt(int32_t row, int32_t column, bool built)
{
    SetCellBits(row, column, kBuiltWall, built);
}

bool CCastlePlanner::IsBuilt(int32_t row, int32_t column) const
{
    return HasCellBits(row, column, kBuiltWall);
}

void CCastlePlanner::SetGate(int32_t row, int32_t column, bool gate)
{
    SetCellBits(row, column, kGateCell, gate);
}

bool CCastlePlanner::IsGate(int32_t row, int32_t column) const
{
    return HasCellBits(row, column, kGateCell);
}

void CCastlePlanner::SetCellBits(int32_t row, int32_t column, uint32_t bits, bool on)
{
    if (PatternMatrixCell* cell = m_Matrix.GetCell(column, row))
        cell->val = on ? cell->val | bits : cell->val & ~bits;
}

bool CCastlePlanner::HasCellBits(int32_t row, int32_t column, uint32_t bits) const
{
    const PatternMatrixCell* cell = const_cast<CPatternMatrix&>(m_Matrix).GetCell(column, row);
    return cell && (cell->val & bits) != 0;
}

bool CCastlePlanner::IsMapCellUsed(int32_t x, int32_t z) const
{
    int32_t row = 0, column = 0;
    MapCellToCastleCell(x, z, row, column);
    return IsPlanned(row, column);
}

int32_t CCastlePlanner::ClearPlanned()
{
    const int32_t n = CountPlanned();
    for (int32_t r = 0; r < GetRows(); ++r)
        for (int32_t c = 0; c < GetColumns(); ++c)
            SetPlanned(r, c, false);
    return n;
}

int32_t CCastlePlanner::CountPlanned() const
{
    int32_t n = 0;
    for (int32_t r = 0; r < GetRows(); ++r)
        for (int32_t c = 0; c < GetColumns(); ++c)
            n += IsPlanned(r, c) ? 1 : 0;
    return n;
}

bool CCastlePlanner::AddTemplate(CPatternEngine& engine, int32_t guid, int32_t nation, const std::string& fileName)
{
    if (m_NumPatterns < 0 || m_NumPatterns >= PLANNER_PATTERN_SLOTS || nation != m_Nation)
        return false;
    const int32_t pid = engine.LoadPattern(fileName, false);
    CPattern* pattern = engine.FindPattern(pid);
    if (!pattern)
        return false;
    if (FindTemplate(engine, pattern->GetDef()->GetType())) {
        engine.DeletePattern(pid);
        return false;
    }
    pattern->m_row = -4;
    pattern->m_col = -4;
    m_Patterns[m_NumPatterns++] = {guid, fileName, pid};
    return true;
}

const PlannerPatternSlot* CCastlePlanner::FindTemplate(const CPatternEngine& engine, int32_t kind) const
{
    // A savegame's count is outside input.
    const int32_t count = std::min(std::max(m_NumPatterns, 0), PLANNER_PATTERN_SLOTS);
    for (int32_t i = 0; i < count; ++i) {
        const CPattern* pattern = engine.FindPattern(m_Patterns[i].PID);
        if (pattern && pattern->GetDef() && pattern->GetDef()->GetType() == kind)
            return &m_Patterns[i];
    }
    return nullptr;
}

CPattern* CCastlePlanner::FindTemplatePattern(const CPatternEngine& engine, int32_t kind) const
{
    const PlannerPatternSlot* slot = FindTemplate(engine, kind);
    return slot ? engine.FindPattern(slot->PID) : nullptr;
}

void CCastlePlanner::ClearTemplates(CPatternEngine& engine)
{
    for (PlannerPatternSlot& slot : m_Patterns) {
        engine.DeletePattern(slot.PID);
        slot = PlannerPatternSlot{-1, {}, 0};
    }
    m_NumPatterns = 0;
}

void CCastlePlanner::SetCurrentClickList(int32_t index)
{
    m_CurrentClickList = index >= 0 && index < static_cast<int32_t>(m_ClickLists.size())
                             ? m_ClickLists[static_cast<size_t>(index)].get()
                             : nullptr;
}

bool SerializeRecord(CTextArchive& a, std::unique_ptr<CCastlePlanner>& planner, int flags)
{
    const bool loading = a.IsLoading();
    if (loading) {
        // An empty element is a slot without planner.
        int32_t nation = 0;
        if (!a.HasMember("m_Nation"))
            return a.MissingMember(flags);
        a.MemberInt("m_Nation", nation, flags);
        planner = std::make_unique<CCastlePlanner>(nation);
    } else if (!planner) {
        return true;
    } else {
        a.MemberInt("m_Nation", planner->m_Nation, flags);
    }
    CCastlePlanner& p = *planner;
    if (a.IsChecksumDump()) {
        a.Member("m_BackupMatrix", p.m_BackupMatrix, flags);
        a.Member("m_BuildingArea", p.m_BuildingArea, flags);
        return true;
    }
    a.MemberArray("m_ClickLists", p.m_ClickLists, flags);
    int32_t clicks = -1;
    if (!loading)
        for (size_t i = 0; i < p.m_ClickLists.size(); ++i)
            if (p.m_ClickLists[i].get() == p.GetCurrentClickList() && p.GetCurrentClickList())
                clicks = static_cast<int32_t>(i);
    a.MemberInt("m_Clicks", clicks, flags);
    if (loading)
        p.SetCurrentClickList(clicks);
    a.MemberInt("m_NumPatterns", p.m_NumPatterns, flags);
    a.MemberFixedArray("m_Patterns", p.m_Patterns, PLANNER_PATTERN_SLOTS, flags);
    a.MemberFloat("m_Height0", p.m_Height0, flags);
    a.MemberFloat("m_Height1", p.m_Height1, flags);
    a.MemberFloat("m_Height2", p.m_Height2, flags);
    a.Member("m_StartPos", p.m_StartPos, flags);
    a.Member("m_Matrix", p.m_Matrix, flags);
    a.Member("m_TmpMatrix", p.m_TmpMatrix, flags);
    a.Member("m_LineErrMatrix", p.m_LineErrMatrix, flags);
    a.Member("m_BackupMatrix", p.m_BackupMatrix, flags);
    a.MemberInt("m_LineState", p.m_LineState, flags);
    a.MemberList("m_PositionList", p.m_PositionList, flags);
    a.MemberInt("m_curClick", p.m_curClick, flags);
    a.MemberInt("m_FirstPattern", p.m_FirstPattern, flags);
    a.MemberIntXY("m_FirstPatternPos", p.m_FirstPatternPos, flags);
    a.Member("m_BuildingArea", p.m_BuildingArea, flags);
    a.MemberInt("m_upgrade", p.m_upgrade, flags);
    if (loading) {
        const RectRecord& area = p.m_BuildingArea;
        if (area.right - area.left != p.GetColumns() * CASTLE_CELL_SIDE ||
            area.bottom - area.top != p.GetRows() * CASTLE_CELL_SIDE) {
            Logger().Warning("CCastlePlanner: Bauplatz %d,%d-%d,%d passt nicht zu %d x %d Burgfeldern.\n", area.left,
                             area.top, area.right, area.bottom, p.GetColumns(), p.GetRows());
            a.SetLoadFailed();
            planner.reset();
            return false;
        }
    }
    return true;
}
