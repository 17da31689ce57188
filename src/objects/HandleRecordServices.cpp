// CHandle: small services of the object's record — world position, model points and extent,
// whether it may stand on blocked cells, and its toolbar buttons' kind.
#include "objects/Handle.h"

#include "behaviours/Property.h"
#include "engine/models/ModelGeometry.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "objects/ToolbarDefs.h"

void CHandle::MoveWorldPosition(const Vector3& offset)
{
    m_Position += offset;
    m_Shown.position = m_Position;
    UpdateWorldMatrix();
}

void CHandle::SyncPosFromWorld()
{
    SetWorldPosition(m_Position, false);
}

Vector3 CHandle::TransformPointByModel(const Vector3& point) const
{
    if (!m_RenderHandle)
        return point;
    Vector3 out;
    return Vec3TransformCoord(out, point, m_RenderHandle->GetWorldMatrix());
}

Vector3 CHandle::GetExtentInCells() const
{
    if (!m_Geometry)
        return Vector3();
    const auto tile = [this](int32_t axis) {
        return static_cast<float>(m_HandleManager ? m_HandleManager->GetTileSize(axis) : 1);
    };
    const Vector3& low = m_Geometry->m_Bounds.m_Corners[0];
    const Vector3& high = m_Geometry->m_Bounds.m_Corners[7];
    Vector3 extent((high.x - low.x) * 0.5f / tile(0), (high.y - low.y) * 0.5f / tile(1),
                   (high.z - low.z) * 0.5f / tile(2));
    if (HasProperty(PROPERTY_WALKING, true) && !CheckMatchBits(0x20000))
        extent.y = 0.75f;
    if (HasProperty(PROPERTY_PATTERN, true))
        extent.y = 3.0f;
    return extent;
}

bool CHandle::IgnoresBlockedCells()
{
    if (HasStatus(STATUS_CREW_A | STATUS_ONWALL | STATUS_CREW_B))
        return true;
    // Asked for every step that touches a blocked cell: most objects have no walking behaviour
    // to ask, and a block is built only for those that do.
    const CProperty* walking = GetProperty(PROPERTY_WALKING);
    return walking && walking->IsEnabled() && SendMessage(CMessageBlock(PMSG_PTTOPT_ISINOBSTACLE, {})) > 0;
}

bool CHandle::IsToolbarButtonKind3(int32_t buttonMsg) const
{
    return m_HandleManager && m_HandleManager->GetEconomy().Toolbar().IsButtonOfKind(buttonMsg, UPGRADE_MSG);
}
