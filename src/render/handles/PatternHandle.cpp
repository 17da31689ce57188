/*
 * Draws, measures and picks a pattern, a group of pieces that each have a shared model and a
 * matrix of their own. The pattern lives in the pattern engine; the handle keeps just its id and
 * looks it up through FindPattern at each use, so a pattern that has gone is noticed. Bounds and
 * dummy points are given in the pattern's space, while drawing and ray tests place each piece in
 * the world. Drawing also refreshes m_World, which the screen pick hands to the device.
 */
#include "render/handles/PatternHandle.h"

#include <algorithm>
#include <cmath>

#include "core/TextArchive.h"
#include "engine/maths/Matrix4Record.h"
#include "engine/device/RenderDevice.h"
#include "engine/maths/GeometricTests.h"
#include "engine/object3d/3DObject.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleStatus.h"
#include "render/handles/RenderContext.h"
#include "world/Pattern.h"
#include "world/PatternDef.h"
#include "world/PatternEngine.h"
#include "world/PatternObjectDef.h"

namespace {

constexpr float kPatternScreenRayLength = 10000000.0f;
// The selection rectangle floats this far above the pattern's box.
constexpr float kPatternSelectionRise = 10.0f;

Vector3 PatternSpacePoint(const Vector3& p, const Matrix4& m)
{
    Vector3 out;
    return Vec3TransformCoord(out, p, m);
}

} // namespace

// Takes the placement over at once if the pattern already exists; otherwise m_World is first set
// when the pieces are drawn.
CPatternHandle::CPatternHandle(CHandle* owner, CRenderContext* context) : CRenderHandle(owner, context)
{
    if (CPattern* pattern = FindPattern())
        m_World = pattern->GetWorldMatrix();
}

// With an owner the engine comes from its manager. Without one the engine remembered by
// FindPattern is used, which may be null.
CPatternEngine* CPatternHandle::Engine() const
{
    CHandleManager* manager = m_pOwner ? m_pOwner->GetHandleManager() : nullptr;
    return manager ? &manager->Castle().PatternEngine() : m_Engine;
}

// The stored id is a shortcut that must be confirmed: the pattern found has to carry the owner's
// handle id. If it does not, the engine is searched by handle and m_PID corrected, or set to 0
// when the owner has no pattern.
CPattern* CPatternHandle::FindPattern()
{
    CPatternEngine* engine = Engine();
    if (!engine)
        return nullptr;
    // Remembered while there is an owner, so that the lookup still works for a handle without one.
    if (m_pOwner)
        m_Engine = engine;
    CPattern* pattern = engine->FindPattern(m_PID);
    // Without its object (a fog snapshot) the pattern kept is drawn as it is.
    if (!m_pOwner || (pattern && pattern->m_HID == static_cast<int32_t>(m_pOwner->GetHID())))
        return pattern;
    pattern = engine->FindPatternOfHandle(static_cast<int32_t>(m_pOwner->GetHID()));
    m_PID = pattern ? pattern->m_PID : 0;
    return pattern;
}

bool CPatternHandle::Serialize(CTextArchive& a)
{
    // Called for its side effect: it brings m_PID up to date before it is written.
    if (!a.IsLoading())
        FindPattern();
    a.MemberInt("m_PID", m_PID, 0);
    a.MemberDword("m_Color", m_Color, 0);
    a.Member("m_World", m_World, 0);
    a.MemberFloat("m_FogColor", m_FogColor, 0);
    a.MemberFloat("m_renderR", m_renderR, 0);
    a.MemberFloat("m_renderG", m_renderG, 0);
    a.MemberFloat("m_renderB", m_renderB, 0);
    if (a.IsLoading()) {
        // An id the engine does not know is dropped to 0 on loading. If the handle has an owner,
        // FindPattern can still find the pattern by handle id later.
        CPatternEngine* engine = Engine();
        if (!engine || !engine->FindPattern(m_PID))
            m_PID = 0;
    }
    return true;
}

// Null when the piece has no definition, no model file or no context; the callers skip such a
// piece and go on with the others.
C3DObject* CPatternHandle::PieceModel(const CPattern& pattern, int32_t i) const
{
    const CPatternObjectDef* def = pattern.GetPieceObjectDef(i);
    if (!def || def->GetModelFile().empty() || !m_pContext)
        return nullptr;
    return m_pContext->LoadSharedModel(def->GetModelFile());
}

// The piece's matrix applies first, then the pattern's. A missing piece object falls back to the
// pattern's own placement.
Matrix4 CPatternHandle::PieceWorld(const CPattern& pattern, int32_t i)
{
    Matrix4 world;
    const CPatternObject* piece = pattern.GetPieceObject(i);
    if (!piece)
        return pattern.GetWorldMatrix();
    return Mat4Multiply(world, pattern.GetWorldMatrix(), piece->GetMatrix());
}

// Builds the box around all pieces in the pattern's space, afresh on each call. Boxes from -10 to
// 10, one unmoved and one shifted by 50, give -10 to 60. On false, min and max are left as they
// were.
bool CPatternHandle::PatternBox(Vector3& min, Vector3& max)
{
    CPattern* pattern = FindPattern();
    if (!pattern || !pattern->GetDef())
        return false;
    bool any = false;
    for (int32_t i = 0; i < pattern->GetDef()->GetPieceCount(); ++i) {
        C3DObject* model = PieceModel(*pattern, i);
        const CPatternObject* piece = pattern->GetPieceObject(i);
        if (!model || !piece)
            continue;
        Vector3 corners[8];
        if (!model->GetBoundingCorners(false, corners))
            continue;
        for (const Vector3& corner : corners) {
            const Vector3 p = PatternSpacePoint(corner, piece->GetMatrix());
            // The first corner sets both ends, so the box does not take in the origin by accident.
            if (!any) {
                min = max = p;
                any = true;
            }
            min = Vector3(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
            max = Vector3(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
        }
    }
    return any;
}

// Halfway between the ends of the box, or the zero vector when no piece has a usable model.
Vector3 CPatternHandle::GetBoundingCenter(Vector3& out, bool)
{
    Vector3 min, max;
    out = PatternBox(min, max) ? Vector3((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f)
                               : Vector3();
    return out;
}

Vector3 CPatternHandle::GetBoundingHalfExtents(Vector3& out, bool)
{
    Vector3 min, max;
    out = PatternBox(min, max) ? Vector3((max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f, (max.z - min.z) * 0.5f)
                               : Vector3();
    return out;
}

// Half the diagonal of the box, so the sphere around its centre encloses it: half extents of 3, 4
// and 12 give 13.
float CPatternHandle::GetBoundingRadius(bool animated)
{
    Vector3 half;
    GetBoundingHalfExtents(half, animated);
    return std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z);
}

// Without a box all eight corners are the origin, so the caller always gets set values.
void CPatternHandle::GetBoundingCorners(Vector3 out[8], bool)
{
    Vector3 min, max;
    if (!PatternBox(min, max))
        min = max = Vector3();
    // Bit 0 max x, bit 1 max y, bit 2 max z.
    for (int i = 0; i < 8; ++i)
        out[i] = Vector3((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
}

// The first piece whose model has the dummy wins. The point is moved by the piece's matrix into
// the pattern's space, not into the world.
bool CPatternHandle::GetDummyPosition(const std::string& name, Vector3& out)
{
    CPattern* pattern = FindPattern();
    if (!pattern || !pattern->GetDef())
        return false;
    for (int32_t i = 0; i < pattern->GetDef()->GetPieceCount(); ++i) {
        C3DObject* model = PieceModel(*pattern, i);
        Vector3 local;
        if (model && model->GetDummyPosition(name, local)) {
            const CPatternObject* piece = pattern->GetPieceObject(i);
            out = piece ? PatternSpacePoint(local, piece->GetMatrix()) : local;
            return true;
        }
    }
    return false;
}

void CPatternHandle::DrawPieces(float r, float g, float b)
{
    CRenderDevice* device = m_pContext ? m_pContext->GetDevice() : nullptr;
    CPattern* pattern = FindPattern();
    if (!device || !pattern || !pattern->GetDef())
        return;
    m_World = pattern->GetWorldMatrix();
    device->ApplyStateBlock("Pattern");
    for (int32_t i = 0; i < pattern->GetDef()->GetPieceCount(); ++i)
        if (C3DObject* model = PieceModel(*pattern, i)) {
            // Pieces can share one model, so each is placed, updated and rendered before the next
            // one changes the transform.
            device->SetWorldTransform(PieceWorld(*pattern, i));
            model->UpdateAndRenderTinted(r, g, b, 1.0f, false);
        }
}

void CPatternHandle::DrawSelectionRectangle(CPattern& pattern)
{
    // Draw has already checked the context and the device, so they are used directly here.
    CRenderDevice& device = *m_pContext->GetDevice();
    CHandleManager* manager = m_pOwner ? m_pOwner->GetHandleManager() : nullptr;
    Vector3 min, max;
    if (!PatternBox(min, max))
        return;
    // A quarter of a map cell beyond the box on every side.
    const float wideX = manager ? static_cast<float>(manager->GetTileSize(0) / 4) : 0.0f;
    // A tile size of 128 widens the rectangle by 32 on each side; without a manager it keeps to
    // the box.
    const float wideZ = manager ? static_cast<float>(manager->GetTileSize(2) / 4) : 0.0f;
    device.SetWorldTransform(pattern.GetWorldMatrix());
    if (IGfxDevice* d = device.GetD3DDevice())
        d->SetTexture(0, nullptr);
    device.ApplyStateBlock("alpharect2");
    const float x0 = min.x - wideX, x1 = max.x + wideX;
    const float z0 = min.z - wideZ, z1 = max.z + wideZ;
    // The height counts from the bottom of the box, min.y, not from its top.
    const float y = min.y + kPatternSelectionRise;
    const ColouredVertex v[4] = {{x0, y, z0, m_Color, 0, 0, 0},
                                 {x1, y, z0, m_Color, 0, 0, 0},
                                 {x1, y, z1, m_Color, 0, 0, 0},
                                 {x0, y, z1, m_Color, 0, 0, 0}};
    static const uint16_t kIndices[8] = {0, 1, 1, 2, 2, 3, 3, 0};
    device.DrawIndexedLineList(v, 4, kIndices, 8);
}

void CPatternHandle::Draw(uint32_t passBits)
{
    if (!m_pContext || !m_pContext->GetDevice() || !m_pContext->m_DrawObjects)
        return;
    // Patterns are drawn in the towers pass. The fog factor scales the colour, not the opacity:
    // 0.8 at a factor of 0.5 becomes 0.4.
    if (passBits & RENDERPASS_TOWERS)
        DrawPieces(m_renderR * m_FogColor, m_renderG * m_FogColor, m_renderB * m_FogColor);
    if (passBits & RENDERPASS_SELECTION) {
        if (CPattern* pattern = FindPattern())
            DrawSelectionRectangle(*pattern);
        return;
    }
}

// Finds the nearest piece hit by the ray. For each piece the spheres come first, then boxes and
// triangles as the flags ask, and the last test run supplies the distance. The caller's best and
// hit are written only if some piece beats best.
bool CPatternHandle::IntersectRay(const Vector3& origin, const Vector3& direction, float& best, Vector3& hit,
                                  int32_t flags)
{
    CPattern* pattern = FindPattern();
    if (!pattern || !pattern->GetDef())
        return false;
    Vector3 end;
    Vec3Add(end, origin, direction);
    const std::string noFilter;
    bool found = false;
    float nearest = best;
    Vector3 nearestPoint;
    for (int32_t i = 0; i < pattern->GetDef()->GetPieceCount(); ++i) {
        C3DObject* model = PieceModel(*pattern, i);
        if (!model)
            continue;
        const Matrix4 world = PieceWorld(*pattern, i);
        float distance = 0.0f;
        Vector3 point;
        if (!model->IntersectRaySpheres(origin, end, world, distance, point, false, noFilter) || distance >= nearest)
            continue;
        if (!(flags & RAY_SPHERES_ONLY) &&
            (!model->IntersectRayBoxes(origin, end, world, distance, point, false, noFilter) || distance >= nearest))
            continue;
        if ((flags & RAY_TRIANGLES) &&
            (!model->IntersectRayTriangles(origin, end, world, distance, point, nullptr, noFilter) ||
             distance >= nearest))
            continue;
        // The limit tightens with each hit: from a best of 500, pieces at 300 and 200 are taken in
        // turn and one at 250 is then passed over.
        nearest = distance;
        nearestPoint = point;
        found = true;
    }
    if (!found)
        return false;
    best = nearest;
    hit = nearestPoint;
    return true;
}

bool CPatternHandle::PickAtScreenPoint(int32_t x, int32_t y, float& best, float& bestCentre, Vector3& hit,
                                       const Vector3&, int32_t)
{
    CRenderDevice* device = m_pContext ? m_pContext->GetDevice() : nullptr;
    if (!device || !FindPattern())
        return false;
    device->SetWorldTransform(m_World);
    const Vector3& eye = m_pContext->GetCameraEye();
    const Vector3 far = device->ScreenToWorldDirection(static_cast<float>(x), static_cast<float>(y), kPatternScreenRayLength);
    Vector3 direction;
    // IntersectRay adds the origin to the direction again, so the eye is subtracted here to make
    // the ray end at the far point.
    Vec3Subtract(direction, far, eye);
    // Starting from best means that only a hit nearer than the caller's current one counts.
    float distance = best;
    Vector3 point;
    if (!IntersectRay(eye, direction, distance, point, RAY_TRIANGLES))
        return false;
    best = distance;
    hit = point;
    // Marks a hit ranked by depth: in CMeshHandle::PickAtScreenPoint a walker tested after it then
    // compares distances instead of centres.
    bestCentre = 0.0f;
    return true;
}
