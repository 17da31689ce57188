/*
 * Keeps the state of one placed pattern: its transform, the variant each piece shows, its links to
 * neighbours and its tower, and how all this is saved and loaded. The definition is only read;
 * what differs per placement lies in the piece states, which are matched to the definition's
 * pieces by index. Neighbours and towers are held as numbers and looked up through the engine
 * whenever they are needed. On loading, SerializeRecord first makes the pattern from its
 * definition, then reads the fields, and then rebuilds what is derived from them, in an order the
 * later steps depend on.
 */
#include "world/Pattern.h"

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "world/LoadedPatternHids.h"
#include "world/PatternEngine.h"
#include "world/PatternObjectDef.h"

#include <cstdio>

CPattern::CPattern(CPatternEngine* engine, const CPatternDef* def) : m_Engine(engine), m_Def(def)
{
    Mat4Identity(m_World);
}

CPattern::~CPattern()
{
    // Goes through m_Engine when a tower stands, so the engine must still be usable when its
    // patterns are destroyed.
    RemoveTower();
}

void CPattern::BuildPieceStates()
{
    // Without the clear, resize would keep the old states and their variants for the pieces that
    // remain.
    m_SubTiles.clear();
    SetNumSubTiles(m_Def ? m_Def->GetPieceCount() : 0);
}

bool CPattern::SetNumSubTiles(int32_t count)
{
    if (count < 0 || count > SUBTILES_MAX)
        return false;
    // m_NumSubTiles and the vector's size change together; the save loop counts by the first and
    // indexes the second. A refused count changes neither.
    m_NumSubTiles = count;
    m_SubTiles.resize(static_cast<size_t>(count));
    return true;
}

PatternSubTileState* CPattern::GetPieceState(int32_t i)
{
    if (i < 0 || i >= static_cast<int32_t>(m_SubTiles.size()))
        return nullptr;
    // Points into the vector, so it is good only until the piece states are resized.
    return &m_SubTiles[static_cast<size_t>(i)];
}

const CPatternObject* CPattern::GetPieceObject(int32_t i) const
{
    return m_Def ? m_Def->GetPiece(i) : nullptr;
}

// The piece's own definition, whatever variant it shows. Stages are looked up here, so that stage
// 1 means the same variant no matter which one is set at the moment.
const CPatternObjectDef* CPattern::OwnDef(int32_t i) const
{
    const CPatternObject* object = GetPieceObject(i);
    return object ? object->GetDef() : nullptr;
}

const CPatternObjectDef* CPattern::GetPieceObjectDef(int32_t i) const
{
    const CPatternObject* object = GetPieceObject(i);
    // A negative i has already given a null object, so only the upper bound is left to test. The
    // states can be fewer than the definition's pieces after a load with a smaller saved count.
    if (!object || i >= static_cast<int32_t>(m_SubTiles.size()))
        return nullptr;
    return object->GetShownDef(&m_SubTiles[static_cast<size_t>(i)]);
}

void CPattern::SetUpgradeStage(int32_t stage)
{
    for (int32_t i = 0; i < static_cast<int32_t>(m_SubTiles.size()); ++i) {
        PatternSubTileState& piece = m_SubTiles[static_cast<size_t>(i)];
        const CPatternObjectDef* own = OwnDef(i);
        if (stage == -1) {
            piece.m_UpgradeDef = nullptr;
            piece.m_nUpgrade = -1;
        } else if (own && stage >= 0 && stage < own->GetUpgradeCount()) {
            piece.m_UpgradeDef = own->GetUpgrade(stage);
            piece.m_nUpgrade = stage;
        }
    }
}

int32_t CPattern::GetUpgradeStage() const
{
    // Pieces without upgrades stay at -1, so the first one with a stage answers for the whole
    // pattern.
    for (const PatternSubTileState& piece : m_SubTiles)
        if (piece.m_nUpgrade != -1)
            return piece.m_nUpgrade;
    return -1;
}

void CPattern::SetPieceDemolitionStage(int32_t i, int32_t stage)
{
    PatternSubTileState* piece = GetPieceState(i);
    const CPatternObjectDef* own = OwnDef(i);
    if (!piece)
        return;
    if (stage == -1) {
        piece->m_DemolitionDef = nullptr;
        piece->m_nDemolition = -1;
    } else if (own && stage >= 0 && stage < own->GetDemolitionCount()) {
        piece->m_DemolitionDef = own->GetDemolition(stage);
        piece->m_nDemolition = stage;
    }
}

int32_t CPattern::GetPieceDemolitionStage(int32_t i) const
{
    return i >= 0 && i < static_cast<int32_t>(m_SubTiles.size()) ? m_SubTiles[static_cast<size_t>(i)].m_nDemolition
                                                                  : -1;
}

int32_t CPattern::GetPieceDemolitionStageCount(int32_t i) const
{
    const CPatternObjectDef* own = OwnDef(i);
    // -1 means there is no such piece, 0 a piece without demolition variants. A negative i ends in
    // a null own.
    return own && i < static_cast<int32_t>(m_SubTiles.size()) ? own->GetDemolitionCount() : -1;
}

void CPattern::SetTransform(const Vector3& position, const Vector3& rotation)
{
    m_Pos = position;
    m_Rot = rotation;
    m_World = PatternTransformMatrix(position, rotation);
    // The piece matrices belong to the old placement, so none may still count as set.
    for (PatternSubTileState& piece : m_SubTiles)
        piece.IsMatrixSet = false;
}

void CPattern::Rotate(const Vector3& angles)
{
    constexpr float kPi = 3.14159265359f;
    Vector3 rot{m_Rot.x + angles.x, m_Rot.y + angles.y, m_Rot.z + angles.z};
    // The cast below cuts towards zero, so rounding to the nearest quarter needs the offset to
    // carry the sign of the turn.
    const bool below = rot.x < 0.0f || (rot.x == 0.0f && (rot.y < 0.0f || (rot.y == 0.0f && rot.z < 0.0f)));
    // With x at 0, y = 1.7 gives (1.7 + 0.785) * 0.637 = 1.58, so k = 1 and a quarter turn; y =
    // -1.7 gives k = -1. The remainder drops full turns: y = 6.28 gives 4 and so 0.
    const int32_t k = static_cast<int32_t>((rot.y + (below ? -kPi / 4 : kPi / 4)) * (2.0f / kPi)) % 4;
    rot.y = static_cast<float>(k) * (kPi / 2);
    SetTransform(m_Pos, rot);
}

Vector3 CPattern::GetCellCentre(int32_t row, int32_t column) const
{
    const int32_t columns = m_Def ? m_Def->GetColumns() : 0;
    const int32_t rows = m_Def ? m_Def->GetRows() : 0;
    // The grid is centred on the origin, with row 0 at the greatest z. In a 3 x 3 footprint cell
    // (0, 0) has its centre at (-128, 0, 128) and cell (1, 1) at the origin.
    return {static_cast<float>(-columns * 64 + column * 128 + 64), 0.0f, static_cast<float>(rows * 64 - (row * 128 + 64))};
}

bool CPattern::FindDefCell(const Vector3& point, int32_t& row, int32_t& column) const
{
    const int32_t columns = m_Def ? m_Def->GetColumns() : 0;
    const int32_t rows = m_Def ? m_Def->GetRows() : 0;
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) {
            const float left = static_cast<float>(-columns * 64 + c * 128);
            const float top = static_cast<float>(rows * 64 - r * 128);
            // Neighbouring squares share their edges, and the first hit in row order wins: in a 3
            // x 3 grid the point (-64, 0, 0) belongs to row 1, column 0, not column 1.
            if (point.x >= left && point.x <= left + 128 && point.z >= top - 128 && point.z <= top) {
                row = r;
                column = c;
                return true;
            }
        }
    return false;
}

bool CPattern::IsCellPassable(int32_t row, int32_t column) const
{
    Matrix4 turn;
    // The opposite turn takes the cell's centre back into the unturned grid, where the passable
    // flags are stored.
    Mat4RotationY(turn, -m_Rot.y);
    Vector3 turned;
    Vec3TransformCoord(turned, GetCellCentre(row, column), turn);
    int32_t r = 0, c = 0;
    // A centre that falls outside the grid is not passable: with 1 row and 3 columns, a quarter
    // turn takes column 0 from x = -128 to 128 units along z, beyond the row's edge at 64.
    // FindDefCell succeeds only with a definition, so m_Def is not null behind it.
    return FindDefCell(turned, r, c) && m_Def->IsPassable(r * m_Def->GetColumns() + c);
}

int32_t CPattern::GetNeighbourPID(int32_t side) const
{
    return side >= 0 && side < NEIGHBOUR_COUNT ? m_Neighbours[side] : 0;
}

void CPattern::SetNeighbour(int32_t side, int32_t pid)
{
    if (side < 0 || side >= NEIGHBOUR_COUNT)
        return;
    m_Neighbours[side] = pid;
    // Two sides on is the opposite one: left (0) pairs with right (2), down (3) with up (1).
    if (CPattern* other = m_Engine ? m_Engine->FindPattern(pid) : nullptr)
        other->m_Neighbours[(side + 2) % NEIGHBOUR_COUNT] = m_PID;
}

CPatternEntrance* CPattern::GetTowerPattern() const
{
    return m_Engine ? m_Engine->FindTower(m_TID) : nullptr;
}

// Expects that no tower stands here, as m_TID and m_nTower are overwritten; RemoveTower comes
// first when one does.
int32_t CPattern::CreateTower(int32_t slot, int32_t type, int32_t entrance)
{
    const PatternTowerSlot* item = m_Def ? m_Def->FindTowerSlot(type, slot) : nullptr;
    if (!item || !m_Engine)
        return 0;
    // m_Pos and m_Rot are public and may have been set without SetTransform, so the matrix is made
    // anew before the tower gets it.
    m_World = PatternTransformMatrix(m_Pos, m_Rot);
    m_nTower = slot;
    auto tower = std::make_unique<CPatternEntrance>(m_Engine, m_World);
    // Taken before the pointer is moved into the engine; the move hands over ownership and leaves
    // the record at its address.
    CPatternEntrance& record = *tower;
    m_TID = m_Engine->AddTower(std::move(tower));
    record.m_Type = type;
    record.SetTowerItem(item);
    record.SetEntrance(entrance, -1);
    return m_TID;
}

bool CPattern::RemoveTower()
{
    if (m_TID == 0)
        return false;
    const bool removed = m_Engine && m_Engine->DeleteTower(m_TID);
    // The link is cleared whatever the engine answered, so a second call, such as the
    // destructor's, does nothing.
    m_TID = 0;
    m_nTower = -1;
    return removed;
}

namespace {
// False when the pattern's reading stops; result is then the record's answer.
bool LoadPatternTower(CTextArchive& a, CPattern& pattern, CPatternEngine& engine, int flags, bool& result)
{
    result = false;
    // The towers must already be in the engine when the patterns are read, since only the TID
    // links the two.
    CPatternEntrance* tower = engine.FindTower(pattern.m_TID);
    if (!tower) {
        // The tower record would be used as if it were there.
        Logger().Warning("CPattern: Muster %d nennt den fehlenden Turm %d.\n", pattern.m_PID, pattern.m_TID);
        a.SetLoadFailed();
        return false;
    }
    // The type comes from the tower's record and the slot number from the pattern's; both are
    // needed to find the slot again.
    const PatternTowerSlot* slot = pattern.GetDef() ? pattern.GetDef()->FindTowerSlot(tower->m_Type, pattern.m_nTower) : nullptr;
    if (!slot) {
        result = a.MissingMember(flags);
        return false;
    }
    tower->SetEngine(&engine);
    tower->SetMatrix(pattern.GetWorldMatrix());
    tower->SetTowerItem(slot);
    tower->SetEntrance(tower->m_EntranceIndex, tower->m_EntranceHID);
    int32_t demolition = tower->GetObjectDemolitionStage();
    a.MemberInt("TowerDemolition", demolition, flags);
    tower->SetObjectDemolitionStage(demolition);
    return true;
}
} // namespace

bool SerializeRecord(CTextArchive& a, std::unique_ptr<CPattern>& pattern, int flags)
{
    const bool loading = a.IsLoading();
    CPatternEngine* engine = a.GetContext<CPatternEngine>();
    std::string fileName;
    if (loading) {
        // Comes before all other members, because the fields below are read into the pattern that
        // this definition creates.
        a.SerializeString("PatternFileName", fileName, flags);
        if (engine)
            pattern = engine->LoadUnregisteredPattern(fileName);
        if (!pattern)
            return a.MissingMember(flags);
    } else {
        if (!pattern)
            return true;
        if (pattern->GetDef())
            fileName = pattern->GetDef()->GetFileName();
        a.SerializeString("PatternFileName", fileName, flags);
    }
    CPattern& p = *pattern;
    a.MemberInt("m_PID", p.m_PID, flags);
    a.MemberInt("m_col", p.m_col, flags);
    a.MemberInt("m_row", p.m_row, flags);
    a.MemberVector3("m_Rot", p.m_Rot, flags);
    a.MemberVector3("m_Pos", p.m_Pos, flags);
    a.MemberInt("m_GUID", p.m_GUID, flags);
    a.MemberInt("m_HID", p.m_HID, flags);
    if (loading)
        if (LoadedPatternHids* loaded = a.GetContext<LoadedPatternHids>())
            loaded->hids.emplace_back("m_AllPatterns.m_HID", p.m_HID);
    a.MemberInt("m_Nation", p.m_Nation, flags);
    a.MemberInt("m_TID", p.m_TID, flags);
    a.MemberInt("m_nTower", p.m_nTower, flags);
    // Read into a local, so that a damaged count is checked before it reaches m_NumSubTiles.
    int32_t pieces = p.m_NumSubTiles;
    a.MemberInt("m_NumSubTiles", pieces, flags);
    if (loading && !p.SetNumSubTiles(pieces)) {
        Logger().Warning("CPattern: Muster %d mit %d Teilen (h\xF6" "chstens %d).\n", p.m_PID, pieces,
                         CPattern::SUBTILES_MAX);
        a.SetLoadFailed();
        return false;
    }
    a.MemberMap("m_ObjectPosData", p.m_ObjectPosData, flags);
    a.MemberIntArray("m_Neighbours", p.m_Neighbours, CPattern::NEIGHBOUR_COUNT, flags);
    // The world matrix is not saved. It has to be rebuilt before the tower is read, because
    // LoadPatternTower passes it on to the tower.
    if (loading)
        p.SetTransform(p.m_Pos, p.m_Rot);
    if (p.m_TID != 0) {
        if (loading) {
            bool result = false;
            if (!LoadPatternTower(a, p, *engine, flags, result))
                return result;
        } else {
            CPatternEntrance* tower = engine ? engine->FindTower(p.m_TID) : nullptr;
            int32_t demolition = tower ? tower->GetObjectDemolitionStage() : -1;
            // Written whenever m_TID is set, with -1 if the engine has no such tower, as the
            // reader decides by m_TID alone whether to expect it.
            a.MemberInt("TowerDemolition", demolition, flags);
        }
    }
    char name[32];
    for (int32_t i = 0; i < p.m_NumSubTiles; ++i) {
        std::snprintf(name, sizeof name, "SubTileInfo%d", i);
        PatternSubTileState& piece = *p.GetPieceState(i);
        a.Member(name, piece, flags);
        if (loading) {
            // The variants are resolved again from the definition; a stage it lacks is kept as read.
            const int32_t demolition = piece.m_nDemolition;
            p.SetPieceDemolitionStage(i, demolition);
            piece.m_nDemolition = demolition;
        }
    }
    // Piece 0's saved stage is applied to all pieces, which also finds their upgrade definitions
    // again; -1 clears them all.
    if (loading && p.m_NumSubTiles > 0)
        p.SetUpgradeStage(p.GetPieceState(0)->m_nUpgrade);
    return true;
}
