/*
 * Boxes an instance, tests rays against its spheres, boxes and triangles, and locates its named
 * dummies. The bounds getters fill a cached box on demand from the evaluated pose, or fall back to
 * the geometry's stored bounds. The Test methods work in object space and descend into
 * attachments; the Intersect and Pick methods bring a world ray there through the inverse world
 * matrix and carry the hit point back. Animated results read the pose and the clock, so Evaluate
 * must have run for them to follow the animation.
 */
#include "engine/object3d/3DObject.h"

#include <algorithm>

#include "engine/models/ModelDevice.h"
#include "engine/maths/GeometricTests.h"
#include "engine/models/Model.h"
#include "engine/models/ModelGeometry.h"
#include "engine/object3d/ObjectHelpers.h"

using namespace object3d;

namespace {

// The minimum comes first, then the maximum; ComputeAnimatedBounds reads the six floats back in
// this order.
void MinMaxToBox(const Vector3& mn, const Vector3& mx, float box[6])
{
    box[0] = mn.x, box[1] = mn.y, box[2] = mn.z, box[3] = mx.x, box[4] = mx.y, box[5] = mx.z;
}

void CornersToBox(const Vector3 corners[8], float box[6])
{
    Vector3 mn, mx;
    BoundsOfCorners(corners, mn, mx);
    MinMaxToBox(mn, mx, box);
}

}  // namespace

// ---- Bounds, picking and dummies -------------------------------------------------------------------

void C3DObject::GetSubObjectCorners(int32_t index, bool animated, Vector3 out[8]) const
{
    const SubObject* s = SubObjectAt(index);
    if (!s) {
        for (int k = 0; k < 8; ++k)
            out[k] = Vector3();
        return;
    }
    for (int k = 0; k < 8; ++k)
        out[k] = s->m_Bounds.m_Corners[k];
    // Without an animation, an evaluated pose or a rest matrix for this index, the stored corners
    // are the answer.
    if (!(animated && m_Clock.Animation() != -1 && m_bEvaluated) || size_t(index) >= m_pModel->m_pRestMatrices.size())
        return;
    // The stored corners include the rest placement, so it is taken out before the pose matrix
    // applies. A corner at 5 with rest offset 5 and pose offset 7 lands at 7; without this step it
    // would land at 12.
    const Matrix4 back = Inverse(m_pModel->m_pRestMatrices[size_t(index)]);
    Vector3 moved[8];
    for (int k = 0; k < 8; ++k)
        moved[k] = Transform(Transform(out[k], back), m_Pose.SubObjectMatrix(size_t(index)));
    // A turned box is no longer aligned to the axes, so a new min/max box is taken around the
    // moved corners.
    Vector3 mn, mx;
    BoundsOfCorners(moved, mn, mx);
    BoxCornersFromMinMax(mn, mx, out);
}

// Unites the boxes of sub-objects and enabled attachments in object space and caches the result.
// While m_bBoundsValid is set the call returns at once, so a pose change has to be preceded by
// InvalidateBounds, as in Update.
void C3DObject::ComputeAnimatedBounds()
{
    if (m_bBoundsValid || !m_pModel || !m_pModel->GetGeometry())
        return;
    float running[6] = {};
    bool found = false;
    auto unite = [&](const float box[6]) {
        // The first box is copied, not united, because the zeros in running would pull the origin
        // in: a box from 5 to 6 would become 0 to 6.
        if (found) {
            float u[6];
            BoxUnion(running, box, u);
            std::copy(u, u + 6, running);
        } else {
            std::copy(box, box + 6, running);
            found = true;
        }
    };
    const bool animating = m_Clock.Animation() != -1 && ValidAnimationIndex(m_Clock.Animation());
    for (int32_t i = 0; i < GetSubObjectCount(); ++i) {
        const SubObject& s = *SubObjectAt(i);
        if (s.IsDummy())
            continue;
        float box[6];
        Vector3 corners[8];
        if (!animating) {
            GetSubObjectCorners(i, false, corners);
            CornersToBox(corners, box);
        } else if (s.IsSkinned() || s.m_MorphTracks[size_t(m_Clock.Animation())]) {
            m_pModel->GetAnimationBounds(m_Clock.Animation(), box);
            // During a fade the vertices lie between two animations, so the box of the one faded
            // from is added.
            if (m_Clock.PrevAnimation() != -1) {
                float prev[6], u[6];
                m_pModel->GetAnimationBounds(m_Clock.PrevAnimation(), prev);
                BoxUnion(box, prev, u);
                std::copy(u, u + 6, box);
            }
        } else {
            GetSubObjectCorners(i, true, corners);
            CornersToBox(corners, box);
        }
        unite(box);
    }
    if (m_bAttachmentsOn)
        if (std::vector<AttachmentNode>* list = CurrentList())
            for (AttachmentNode& node : *list)
                if (node.m_pObject && node.IsEnabled()) {
                    // The attached object has a cache of its own, dropped here so that its box
                    // matches its present pose. That box joins without an offset because both
                    // objects use the same world matrix.
                    node.m_pObject->InvalidateBounds();
                    node.m_pObject->ComputeAnimatedBounds();
                    float box[6];
                    MinMaxToBox(node.m_pObject->m_vBoundsMin, node.m_pObject->m_vBoundsMax, box);
                    unite(box);
                }
    if (!found) {
        // Nothing but dummies: the model's own box.
        CornersToBox(m_pModel->GetGeometry()->m_Bounds.m_Corners, running);
    }
    m_vBoundsMin = Vector3(running[0], running[1], running[2]);
    m_vBoundsMax = Vector3(running[3], running[4], running[5]);
    BoxCornersFromBox(running, m_vBoundsCorners);
    // With x from -1 to 3 the centre is 1 and the half extent 2. The radius is the length of the
    // half extents, so the sphere reaches the box corners: extents 3, 4, 0 give 5.
    m_vBoundsCenter = Vector3((running[0] + running[3]) * 0.5f, (running[1] + running[4]) * 0.5f, (running[2] + running[5]) * 0.5f);
    m_vBoundsHalfExtents = Vector3((running[3] - running[0]) * 0.5f, (running[4] - running[1]) * 0.5f, (running[5] - running[2]) * 0.5f);
    m_fBoundsRadius = Vec3Length(m_vBoundsHalfExtents);
    m_bBoundsValid = true;
}

Vector3 C3DObject::GetBoundingCenter(bool animated)
{
    // The posed centre needs an animation and an earlier evaluation; otherwise the geometry's
    // stored point is returned. The radius, half extents and corners are chosen by the same
    // condition.
    if (animated && m_Clock.Animation() != -1 && m_bEvaluated) {
        ComputeAnimatedBounds();
        return m_vBoundsCenter;
    }
    return m_pModel && m_pModel->GetGeometry() ? Vector3(m_pModel->GetGeometry()->m_Bounds.m_Point) : Vector3();
}

float C3DObject::GetBoundingRadius(bool animated)
{
    if (animated && m_Clock.Animation() != -1 && m_bEvaluated) {
        ComputeAnimatedBounds();
        return m_fBoundsRadius;
    }
    return m_pModel && m_pModel->GetGeometry() ? m_pModel->GetGeometry()->m_Bounds.m_Radius : 0.0f;
}

Vector3 C3DObject::GetBoundingHalfExtents(bool animated)
{
    if (animated && m_Clock.Animation() != -1 && m_bEvaluated) {
        ComputeAnimatedBounds();
        return m_vBoundsHalfExtents;
    }
    return m_pModel && m_pModel->GetGeometry() ? Vector3(m_pModel->GetGeometry()->m_Bounds.m_Vector) : Vector3();
}

bool C3DObject::GetBoundingCorners(bool animated, Vector3 out[8])
{
    if (animated && m_Clock.Animation() != -1 && m_bEvaluated) {
        ComputeAnimatedBounds();
        std::copy(m_vBoundsCorners, m_vBoundsCorners + 8, out);
        return true;
    }
    for (int k = 0; k < 8; ++k)
        out[k] = m_pModel && m_pModel->GetGeometry() ? m_pModel->GetGeometry()->m_Bounds.m_Corners[k] : Vector3();
    return true;
}

// Returns on the first hit, sub-objects in index order and then attachments in list order, without
// looking for the nearest. An empty filter accepts any name. Hidden flags and the filter matter
// only with perSubObject; otherwise one sphere around the whole model is tested.
bool C3DObject::TestRaySpheres(const Vector3& start, const Vector3& end, float& distance, Vector3& point,
                               bool perSubObject, const std::string& filter, bool animated)
{
    auto sphere = [&](const Vector3 c[8]) {
        // Corners 0 and 7 are taken as opposite ends of the box. From (0,0,0) to (2,4,4) the
        // centre is (1,2,2), the diagonal 6 and the radius 3.
        const Vector3 centre((c[0].x + c[7].x) * 0.5f, (c[0].y + c[7].y) * 0.5f, (c[0].z + c[7].z) * 0.5f);
        Vector3 diagonal;
        Vec3Subtract(diagonal, c[7], c[0]);
        return IntersectRaySphere(start, end, centre, Vec3Length(diagonal) * 0.5f, distance, &point);
    };
    Vector3 c[8];
    if (perSubObject) {
        for (int32_t i = 0; i < GetSubObjectCount(); ++i) {
            const SubObject& s = *SubObjectAt(i);
            if (m_pHidden[size_t(i)] || s.IsDummy() || (!filter.empty() && s.m_Name != filter))
                continue;
            GetSubObjectCorners(i, animated, c);
            if (sphere(c))
                return true;
        }
    } else if (m_pModel) {
        GetBoundingCorners(animated, c);
        if (sphere(c))
            return true;
    }
    if (m_bAttachmentsOn)
        if (std::vector<AttachmentNode>* list = CurrentList())
            for (AttachmentNode& node : *list)
                if (node.m_pObject && node.IsEnabled() &&
                    node.m_pObject->TestRaySpheres(start, end, distance, point, perSubObject, filter, animated))
                    return true;
    return false;
}

// Keeps the search order and filter rules of TestRaySpheres, but hands the eight corners
// themselves to the intersection test.
bool C3DObject::TestRayBoxes(const Vector3& start, const Vector3& end, float& distance, Vector3& point,
                             bool perSubObject, const std::string& filter, bool animated)
{
    Vector3 c[8];
    if (perSubObject) {
        for (int32_t i = 0; i < GetSubObjectCount(); ++i) {
            const SubObject& s = *SubObjectAt(i);
            if (m_pHidden[size_t(i)] || s.IsDummy() || (!filter.empty() && s.m_Name != filter))
                continue;
            GetSubObjectCorners(i, animated, c);
            if (IntersectRayBox(start, end, c, distance, &point))
                return true;
        }
    } else if (m_pModel) {
        GetBoundingCorners(animated, c);
        if (IntersectRayBox(start, end, c, distance, &point))
            return true;
    }
    if (m_bAttachmentsOn)
        if (std::vector<AttachmentNode>* list = CurrentList())
            for (AttachmentNode& node : *list)
                if (node.m_pObject && node.IsEnabled() &&
                    node.m_pObject->TestRayBoxes(start, end, distance, point, perSubObject, filter, animated))
                    return true;
    return false;
}

// Stops at the first accepted face in sub-object and face order. The end point only gives the
// direction, so a hit beyond it still counts. The distance is -1 when nothing is hit.
bool C3DObject::TestRayTriangles(const Vector3& start, const Vector3& end, float& distance, Vector3& point,
                                 RayHitInfo* info, const std::string& filter)
{
    distance = -1.0f;
    for (int32_t i = 0; i < GetSubObjectCount(); ++i) {
        const SubObject& s = *SubObjectAt(i);
        if (m_pHidden[size_t(i)] || s.IsDummy() || (!filter.empty() && s.m_Name != filter))
            continue;
        Vector3 a = start, b = end;
        const Matrix4& m = m_Pose.SubObjectMatrix(size_t(i));
        // The ray is moved into the sub-object's own space through the inverse pose matrix, which
        // saves transforming each vertex. Skinned sub-objects are tested with the ray as given,
        // against their stored vertices.
        if (!s.IsSkinned()) {
            const Matrix4 back = Inverse(m);
            a = Transform(start, back);
            b = Transform(end, back);
        }
        Vector3 delta, dir;
        Vec3Subtract(delta, b, a);
        if (Vec3Length(delta) == 0.0f)
            continue;
        Vec3Normalize(dir, delta);
        for (size_t f = 0; f < s.m_Faces.size(); ++f) {
            const CVector3 normal = f < s.m_FaceNormals.size() ? s.m_FaceNormals[f] : CVector3();
            // Skips faces turned away from the ray: direction (0,0,1) with normal (0,0,1) gives -1
            // and is dropped, with normal (0,0,-1) it gives 1 and stays. An edge-on face gives 0
            // and is still tested.
            if (-(normal.x * dir.x + normal.y * dir.y + normal.z * dir.z) < 0.0f)
                continue;
            const int32_t* v = s.m_Faces[f].m_Vertices;
            bool valid = true;
            for (int k = 0; k < 3; ++k)
                valid = valid && v[k] >= 0 && size_t(v[k]) < s.m_Vertices.size();
            float t = 0.0f, u = 0.0f, w = 0.0f;
            // Only what lies ahead of the start counts.
            if (!valid || !IntersectRayTriangle(a, dir, s.m_Vertices[size_t(v[0])], s.m_Vertices[size_t(v[1])],
                                                s.m_Vertices[size_t(v[2])], t, u, w) || t < 0.0f)
                continue;
            // The direction has unit length in the space of a and b, so the distance is in units
            // of that space, while the point goes back to object space.
            distance = t;
            Vector3 p(a.x + dir.x * t, a.y + dir.y * t, a.z + dir.z * t);
            if (!s.IsSkinned())
                p = Transform(p, m);
            point = p;
            // The record names the object that was hit, which is the attached instance when the
            // hit comes from the recursion.
            if (info)
                *info = RayHitInfo{i, int32_t(f), this, p};
            return true;
        }
    }
    if (m_bAttachmentsOn)
        if (std::vector<AttachmentNode>* list = CurrentList())
            for (AttachmentNode& node : *list)
                if (node.m_pObject && node.IsEnabled() &&
                    node.m_pObject->TestRayTriangles(start, end, distance, point, info, filter))
                    return true;
    return false;
}

// The info record holds its own copy of the point, so it needs the same transform back to world
// space. The distance is passed on as TestRayTriangles measured it.
bool C3DObject::IntersectRayTriangles(const Vector3& start, const Vector3& end, const Matrix4& world, float& distance,
                                      Vector3& point, RayHitInfo* info, const std::string& filter)
{
    const Matrix4 back = Inverse(world);
    if (!TestRayTriangles(Transform(start, back), Transform(end, back), distance, point, info, filter))
        return false;
    point = Transform(point, world);
    if (info)
        info->m_Point = Transform(info->m_Point, world);
    return true;
}

// Passes false for animated, so the stored bounds are tested whatever the pose; IntersectRayBoxes
// does the same.
bool C3DObject::IntersectRaySpheres(const Vector3& start, const Vector3& end, const Matrix4& world, float& distance,
                                    Vector3& point, bool perSubObject, const std::string& filter)
{
    const Matrix4 back = Inverse(world);
    if (!TestRaySpheres(Transform(start, back), Transform(end, back), distance, point, perSubObject, filter, false))
        return false;
    point = Transform(point, world);
    return true;
}

bool C3DObject::IntersectRayBoxes(const Vector3& start, const Vector3& end, const Matrix4& world, float& distance,
                                  Vector3& point, bool perSubObject, const std::string& filter)
{
    const Matrix4 back = Inverse(world);
    if (!TestRayBoxes(Transform(start, back), Transform(end, back), distance, point, perSubObject, filter, false))
        return false;
    point = Transform(point, world);
    return true;
}

// The ray runs from the eye to the point ModelScreenRay returns. Without a model device the call
// fails and leaves distance and point untouched.
bool C3DObject::PickAtScreenPoint(float x, float y, const Vector3& eye, const Matrix4& world, float& distance,
                                  Vector3& point, RayHitInfo* info, const std::string& filter)
{
    if (!m_pModelDevice)
        return false;
    return IntersectRayTriangles(eye, m_pModelDevice->ModelScreenRay(x, y, 10000.0f), world, distance, point, info, filter);
}

bool C3DObject::PickSpheresAtScreenPoint(float x, float y, const Vector3& eye, const Matrix4& world, float& distance,
                                         Vector3& point, bool perSubObject, const std::string& filter, bool animated)
{
    if (!m_pModelDevice)
        return false;
    const Matrix4 back = Inverse(world);
    const Vector3 end = m_pModelDevice->ModelScreenRay(x, y, 10000.0f);
    // Posed bounds are used only while the clock is animating, even if the caller asks for them.
    if (!TestRaySpheres(Transform(eye, back), Transform(end, back), distance, point, perSubObject, filter, animated && m_Clock.IsAnimating()))
        return false;
    point = Transform(point, world);
    return true;
}

bool C3DObject::PickBoxesAtScreenPoint(float x, float y, const Vector3& eye, const Matrix4& world, float& distance,
                                       Vector3& point, bool perSubObject, const std::string& filter, bool animated)
{
    if (!m_pModelDevice)
        return false;
    const Matrix4 back = Inverse(world);
    const Vector3 end = m_pModelDevice->ModelScreenRay(x, y, 10000.0f);
    if (!TestRayBoxes(Transform(eye, back), Transform(end, back), distance, point, perSubObject, filter, animated && m_Clock.IsAnimating()))
        return false;
    point = Transform(point, world);
    return true;
}

// Searches this object's dummies first and then the attachments, and gives the position in object
// space. The comparison relies on dummy names being stored in lower case.
bool C3DObject::GetDummyPosition(const std::string& name, Vector3& out)
{
    out = Vector3();
    const std::string lower = ToLowerUmlaut(name);
    for (int32_t i = 0; i < GetSubObjectCount(); ++i) {
        const SubObject& s = *SubObjectAt(i);
        if (!s.IsDummy() || s.m_Name != lower)
            continue;
        const CVector3 base = s.m_Bounds.m_Point;
        const ObjectTrack* t = m_Clock.Animation() != -1 && ValidAnimationIndex(m_Clock.Animation()) && m_Clock.IsAnimating()
                                   ? s.m_ObjectTracks[size_t(m_Clock.Animation())] : nullptr;
        CVector3 result;
        // The track is null unless a valid animation is running. Without a track, or if PlaceDummy
        // fails, the sub-object's own position, rotation and scale place the base point.
        if (!t || !m_Pose.PlaceDummy(i, s, *t, Settings(), m_Clock, base, result))
            TransformPoint(result, base, s.m_Position, s.m_Rotation, s.m_Scale);
        out = result;
        return true;
    }
    return m_bAttachmentsOn && GetAttachedDummyPosition(lower, out);
}

bool C3DObject::GetAttachedDummyPosition(const std::string& name, Vector3& out)
{
    if (!m_pAttachments)
        return false;
    // The current animation's list is searched first, so its dummy wins over one of the same name
    // in the always-list. There, nodes with animation index -1 are passed over.
    if (m_Clock.Animation() != -1)
        for (AttachmentNode& node : *GetAttachmentList(m_Clock.Animation()))
            if (node.m_pObject && node.IsEnabled() && node.m_pObject->GetDummyPosition(name, out))
                return true;
    for (AttachmentNode& node : m_pAttachments->m_AlwaysList)
        if (node.m_pObject && node.IsEnabled() && node.m_AnimationIndex != -1 && node.m_pObject->GetDummyPosition(name, out))
            return true;
    out = Vector3();
    return false;
}

// Places the box at rest and shifts it by the distance the dummy's centre has moved, so it follows
// translation but keeps its rest rotation. Attachments are not searched.
bool C3DObject::GetDummyBox(const std::string& name, Vector3 out[8])
{
    for (int k = 0; k < 8; ++k)
        out[k] = Vector3();
    const std::string lower = ToLowerUmlaut(name);
    const SubObject* dummy = nullptr;
    for (int32_t i = 0; i < GetSubObjectCount() && !dummy; ++i)
        if (SubObjectAt(i)->IsDummy() && SubObjectAt(i)->m_Name == lower)
            dummy = SubObjectAt(i);
    if (!dummy)
        return false;
    Vector3 p;
    GetDummyPosition(lower, p);
    CVector3 s;
    TransformPoint(s, dummy->m_Bounds.m_Point, dummy->m_Position, dummy->m_Rotation, dummy->m_Scale);
    // A rest centre of (1,0,0) and a current one of (1,2,0) shift all eight corners by (0,2,0).
    const Vector3 d(p.x - s.x, p.y - s.y, p.z - s.z);
    for (int k = 0; k < 8; ++k) {
        CVector3 c;
        TransformPoint(c, dummy->m_Bounds.m_Corners[k], dummy->m_Position, dummy->m_Rotation, dummy->m_Scale);
        out[k] = Vector3(c.x + d.x, c.y + d.y, c.z + d.z);
    }
    return true;
}

