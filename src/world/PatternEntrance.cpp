/*
 * Keeps the tower and entrance objects of one slot placed in the world and saves the ids that
 * stand for them. SetTowerItem picks the slot, SetEntrance one of its entrances, and SetMatrix
 * moves both with the pattern. The slot and entrance are pointers into a tile definition, which
 * must outlive the record's use of them.
 */
#include "world/PatternEntrance.h"

#include "core/TextArchive.h"
#include "world/LoadedPatternHids.h"
#include "world/PatternEngine.h"

CPatternEntrance::CPatternEntrance()
{
    // A record being loaded has no pattern matrix yet; until SetMatrix its objects would lie at
    // their slot's own coordinates.
    Mat4Identity(m_PatternMatrix);
}

CPatternEntrance::CPatternEntrance(CPatternEngine* engine, const Matrix4& patternMatrix)
    : m_Engine(engine), m_PatternMatrix(patternMatrix)
{
}

CPatternEntrance::~CPatternEntrance() = default;

void CPatternEntrance::Place(CPatternObject& object, const Vector3& position, const Vector3& rotation) const
{
    // Starts again from the local placement, since the last call left a world matrix in the object
    // and the pattern's matrix would otherwise be applied twice. Without rotation, a slot at (1,
    // 0, 2) on a pattern at (10, 0, 5) ends at (11, 0, 7).
    object.SetTransform(position, rotation);
    Matrix4 world;
    // The object's own placement first, then the pattern's.
    Mat4Multiply(world, m_PatternMatrix, object.GetMatrix());
    object.SetMatrix(world);
}

void CPatternEntrance::SetMatrix(const Matrix4& patternMatrix)
{
    m_PatternMatrix = patternMatrix;
    if (m_TowerObject && m_Slot)
        Place(*m_TowerObject, m_Slot->m_Pos, m_Slot->m_Rot);
    if (m_EntranceObject && m_Entrance)
        Place(*m_EntranceObject, m_Entrance->m_Pos, m_Entrance->m_Rot);
}

void CPatternEntrance::SetTowerItem(const PatternTowerSlot* slot)
{
    m_TowerObject.reset();
    m_Slot = slot;
    // Without an engine the slot is still kept, so the entrance count works, but there is no
    // object to place.
    if (!slot || !m_Engine)
        return;
    m_TowerObject = m_Engine->GetObject(slot->m_ObjectName, true);
    if (m_TowerObject)
        Place(*m_TowerObject, slot->m_Pos, slot->m_Rot);
}

bool CPatternEntrance::SetEntrance(int32_t index, int32_t hid)
{
    // Needs SetTowerItem first. With two entrances, indices 0 and 1 pass.
    if (!m_Slot || index < 0 || index >= GetEntranceCount())
        return false;
    m_EntranceHID = hid;
    m_Entrance = &m_Slot->m_Entrances[static_cast<size_t>(index)];
    m_EntranceObject = m_Engine ? m_Engine->GetObject(m_Entrance->m_ObjectName, true) : nullptr;
    if (m_EntranceObject)
        Place(*m_EntranceObject, m_Entrance->m_Pos, m_Entrance->m_Rot);
    m_EntranceIndex = index;
    return true;
}

int32_t CPatternEntrance::GetEntranceCount() const
{
    return m_Slot ? static_cast<int32_t>(m_Slot->m_Entrances.size()) : 0;
}

bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CPatternEntrance>& tower, int flags)
{
    if (archive.IsLoading()) {
        int32_t type = -1;
        // Without a type no record is made and tower stays as it was.
        if (!archive.MemberInt("m_Type", type, flags))
            return archive.MissingMember(flags);
        tower = std::make_unique<CPatternEntrance>();
        tower->SetEngine(archive.GetContext<CPatternEngine>());
        tower->m_Type = type;
    } else {
        if (!tower)
            return true;
        archive.MemberInt("m_Type", tower->m_Type, flags);
    }
    // Slot, matrix and demolition stage are not saved. A loaded record carries only ids until its
    // slot and entrance are set again.
    archive.MemberInt("m_TID", tower->m_TID, flags);
    archive.MemberInt("m_EntranceGUID", tower->m_EntranceGUID, flags);
    archive.MemberInt("m_EntranceHID", tower->m_EntranceHID, flags);
    archive.MemberInt("m_EntranceIndex", tower->m_EntranceIndex, flags);
    archive.MemberInt("m_GUID", tower->m_GUID, flags);
    archive.MemberInt("m_HID", tower->m_HID, flags);
    if (archive.IsLoading())
        if (LoadedPatternHids* loaded = archive.GetContext<LoadedPatternHids>()) {
            // Collected only when the loader has put a list into the archive's context.
            loaded->hids.emplace_back("m_AllTowers.m_HID", tower->m_HID);
            loaded->hids.emplace_back("m_AllTowers.m_EntranceHID", tower->m_EntranceHID);
        }
    return true;
}
