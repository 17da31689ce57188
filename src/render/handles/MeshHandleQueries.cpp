// CMeshHandle: the two ray tests.
#include "engine/device/RenderDevice.h"
#include "engine/maths/GeometricTests.h"
#include "engine/object3d/3DObject.h"
#include "render/handles/MeshHandle.h"

namespace {

constexpr float kScreenRayLength = 10000000.0f;
constexpr const char* kHitboxDummy = "hitbox";

Vector3 TransformPoint(const Vector3& p, const Matrix4& m)
{
    Vector3 out;
    return Vec3TransformCoord(out, p, m);
}

float Distance(const Vector3& a, const Vector3& b)
{
    Vector3 d;
    return Vec3Length(Vec3Subtract(d, a, b));
}

}  // namespace

// The tests run from coarse to fine and each overwrites distance and point, so the result is that
// of the last test run. A model that fails one, or is no nearer than best, is dropped at once;
// best and hit change only on success.
bool CMeshHandle::IntersectRay(const Vector3& origin, const Vector3& direction, float& best, Vector3& hit,
                               int32_t flags)
{
    EnsureMeshLoaded(false);
    if (!m_Object.Get())
        return false;
    Vector3 end;
    // The tests take a second point on the ray, not a direction.
    Vec3Add(end, origin, direction);
    const std::string noFilter;
    float distance = 0.0f;
    Vector3 point;
    if (!m_Object->IntersectRaySpheres(origin, end, m_World, distance, point, false, noFilter) || distance >= best)
        return false;
    if (!(flags & RAY_SPHERES_ONLY) &&
        (!m_Object->IntersectRayBoxes(origin, end, m_World, distance, point, false, noFilter) || distance >= best))
        return false;
    if ((flags & RAY_TRIANGLES) &&
        (!m_Object->IntersectRayTriangles(origin, end, m_World, distance, point, nullptr, noFilter) ||
         distance >= best))
        return false;
    best = distance;
    hit = point;
    return true;
}

// Tries the hitbox first, then spheres and boxes, and lastly either the distance to the centre or
// the model's own exact pick. The outputs are written only when the handle wins.
bool CMeshHandle::PickAtScreenPoint(int32_t x, int32_t y, float& best, float& bestCentre, Vector3& hit,
                                    const Vector3& position, int32_t flags)
{
    EnsureMeshLoaded(false);
    CRenderDevice* device = m_pContext ? m_pContext->GetDevice() : nullptr;
    if (!m_Object.Get() || !device)
        return false;
    device->SetWorldTransform(m_World);
    const Vector3& eye = m_pContext->GetCameraEye();
    const Vector3 far = device->ScreenToWorldDirection(float(x), float(y), kScreenRayLength);
    const float fx = float(x), fy = float(y);
    const std::string noFilter;

    Vector3 box[8];
    // The eye and the ray's end are in world space, so the corners must be moved there too before
    // the test.
    if (m_Object->GetDummyBox(kHitboxDummy, box)) {
        for (Vector3& corner : box)
            corner = TransformPoint(corner, m_World);
        float distance = 0.0f;
        Vector3 point;
        if (IntersectRayBox(eye, far, box, distance, &point)) {
            Vector3 centre;
            GetBoundingCenter(centre, false);
            Vec3Add(centre, centre, position);
            best = distance;
            hit = point;
            bestCentre = Distance(point, centre);
            return true;
        }
        // The flag makes a missed hitbox final. A model without the dummy never gets here and goes
        // on to the spheres and boxes.
        if (flags & PICK_HITBOX_ONLY)
            return false;
    }

    float r = 0.0f;
    Vector3 point;
    if (!m_Object->PickSpheresAtScreenPoint(fx, fy, eye, m_World, r, point, false, noFilter, true))
        return false;
    if (!m_Object->PickBoxesAtScreenPoint(fx, fy, eye, m_World, r, point, true, noFilter, true))
        return false;

    if (!(flags & PICK_BY_DISTANCE)) {
        // Walkers compete by how close the mouse ray passes their centre once one was hit.
        Vector3 centre;
        GetBoundingCenter(centre, true);
        Vec3Add(centre, centre, position);
        Vector3 view, ray;
        Vec3Normalize(view, Vec3Subtract(view, m_pContext->GetCameraAt(), eye));
        Vec3Subtract(ray, far, eye);
        float e = 0.0f;
        const float along = Vec3Dot(ray, view);
        // The ray is cut with the plane through the centre that faces the camera. If the centre
        // lies 50 along the view and the ray reaches 1000, t is 0.05. A ray parallel to the plane
        // would divide by zero; then r and point keep the box result.
        if (along != 0.0f) {
            Vector3 toCentre;
            const float t = Vec3Dot(Vec3Subtract(toCentre, centre, eye), view) / along;
            Vector3 q;
            Vec3Add(q, eye, Vec3Scale(q, ray, t));
            e = Distance(q, centre);
            r = Distance(eye, q);
            point = q;
        }
        // While bestCentre is not above 0, depth decides. After that the smaller miss distance
        // wins, even if it lies farther away: 3 beats 5 at any depth.
        if (!(bestCentre > 0.0f) && r > best)
            return false;
        if (bestCentre > 0.0f && !(e < bestCentre))
            return false;
        bestCentre = e;
        best = r;
        hit = point;
        return true;
    }
    if (!m_Object->PickAtScreenPoint(fx, fy, eye, m_World, r, point, nullptr, noFilter) || !(r < best))
        return false;
    best = r;
    hit = point;
    // Zero marks an exact hit, so a walker tested later has to compete with it by depth.
    bestCentre = 0.0f;
    return true;
}
