/*
 * Fills a ModelGeometry held by reference with ready shapes. The Add methods open a sub-object,
 * append vertices and faces through the small helpers here, and bring the derived counts in line
 * before they return. Bounds are left out until Finish, which must run after the last addition and
 * before the bounds are read or the model is written. The skinned arm also appends two bones to
 * the shared bone table, and BuildArmAnimation later reads that table to make one track per bone,
 * so the arm has to exist first.
 */
#include "ModelBuilder.h"

#include <algorithm>
#include <cmath>

#include "engine/maths/GeometricTests.h"

namespace {

// One index serves both the position and the texture coordinate of a corner, because AddVertex
// appends exactly one of each. A vertex added by other means would have to keep the two lists
// equally long, or the texture faces would point at the wrong entries.
void AddFace(SubObject& s, int32_t a, int32_t b, int32_t c, int32_t material)
{
    Face f;
    f.m_Vertices[0] = a;
    f.m_Vertices[1] = b;
    f.m_Vertices[2] = c;
    f.m_Material = material;
    s.m_Faces.push_back(f);
    TextureFace t;
    t.m_Coords[0] = a;
    t.m_Coords[1] = b;
    t.m_Coords[2] = c;
    s.m_TexFaces.push_back(t);
}

// Positions, normals and texture coordinates grow in step, so the returned index is good for the
// three lists. A corner that needs two normals or two texture positions has to be added twice.
int32_t AddVertex(SubObject& s, const CVector3& p, const CVector3& normal, float u, float v)
{
    s.m_Vertices.push_back(p);
    s.m_VertexNormals.push_back(normal);
    s.m_TexCoords.push_back(Vector2(u, v));
    return int32_t(s.m_Vertices.size() - 1);
}

// Derives the stored counts from the lists and resizes the per-face and per-vertex side lists to
// match. Face normals and bindings are replaced by default values, so anything put there earlier
// is lost; Finish runs this again on the sub-objects.
void SyncCounts(SubObject& s)
{
    s.m_VertexCount = int32_t(s.m_Vertices.size());
    s.m_FaceCount = int32_t(s.m_Faces.size());
    s.m_TexCoordCount = int32_t(s.m_TexCoords.size());
    s.m_TexFaceCount = int32_t(s.m_TexFaces.size());
    s.m_FaceNormals.assign(s.m_Faces.size(), CVector3());
    s.m_Bindings.assign(s.m_Vertices.size(), VertexBinding());
}

}  // namespace

// Finds the box first, takes its middle as the centre, then the distance to the farthest point as
// the radius. Points (0,0,0) and (2,0,0) give centre (1,0,0) and radius 1.
BoundsBlock BoundsOfPoints(const CVector3* points, size_t count)
{
    BoundsBlock b;
    // Without points there is no points[0] to start from, so both ends of the box are the same
    // default vector and the box has no size.
    if (count == 0) {
        BoxCornersFromMinMax(Vector3(), Vector3(), b.m_Corners);
        return b;
    }
    Vector3 lo = points[0], hi = points[0];
    for (size_t i = 1; i < count; ++i) {
        lo = Vector3(std::min(lo.x, points[i].x), std::min(lo.y, points[i].y), std::min(lo.z, points[i].z));
        hi = Vector3(std::max(hi.x, points[i].x), std::max(hi.y, points[i].y), std::max(hi.z, points[i].z));
    }
    BoxCornersFromMinMax(lo, hi, b.m_Corners);
    b.m_Point = CVector3((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f);
    for (size_t i = 0; i < count; ++i)
        b.m_Radius = std::max(b.m_Radius, (points[i] - b.m_Point).Length());
    return b;
}

// The returned index is what the shapes expect as their material, so materials are numbered in the
// order they are added.
int32_t CModelBuilder::AddMaterial(const std::string& name, const Vector3& diffuse, const std::string& texture,
                                   float transparency)
{
    ModelMaterial m;
    m.m_Name = name;
    // Ambient light is derived as half the diffuse colour: a diffuse red of 0.8 gives 0.4.
    m.m_Ambient = CVector3(diffuse.x * 0.5f, diffuse.y * 0.5f, diffuse.z * 0.5f);
    m.m_Diffuse = diffuse;
    m.m_Specular = CVector3(0.2f, 0.2f, 0.2f);
    m.m_Transparency = transparency;
    m.m_TextureName = texture;
    m_Geometry.m_Materials.push_back(m);
    return int32_t(m_Geometry.m_Materials.size() - 1);
}

// The reference points into the model's sub-object list. Use it up before adding the next
// sub-object, since the growing list may move its elements.
SubObject& CModelBuilder::NewSubObject(const std::string& name, int32_t type)
{
    m_Geometry.m_SubObjects.emplace_back();
    SubObject& s = m_Geometry.m_SubObjects.back();
    s.m_Type = type;
    s.m_Name = name;
    return s;
}

// Sides share no vertices, as a corner needs a different normal on each of its three sides. That
// makes 24 vertices for the 12 triangles.
SubObject& CModelBuilder::AddBox(const std::string& name, int32_t material, const Vector3& centre,
                                 const Vector3& size)
{
    SubObject& s = NewSubObject(name, SUBOBJECT_RIGID);
    const CVector3 c(centre), h(size.x * 0.5f, size.y * 0.5f, size.z * 0.5f);
    // Each side: its outward normal and two in-plane axes chosen so that (u x v) = normal.
    struct Side {
        CVector3 n, u, v;
    };
    const Side sides[6] = {
        {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    };
    for (const Side& side : sides) {
        // The products work per component, so a unit axis picks out one half extent. For size (2,
        // 4, 6) the +x side lies 1 from the centre, du is (0, 2, 0) and dv is (0, 0, 3).
        CVector3 centreOfSide = c + side.n * h;
        CVector3 du = side.u * h, dv = side.v * h;
        int32_t i0 = AddVertex(s, centreOfSide - du - dv, side.n, 0, 0);
        int32_t i1 = AddVertex(s, centreOfSide + du - dv, side.n, 1, 0);
        int32_t i2 = AddVertex(s, centreOfSide + du + dv, side.n, 1, 1);
        int32_t i3 = AddVertex(s, centreOfSide - du + dv, side.n, 0, 1);
        // With u x v equal to the normal, this corner order makes the cross product of the
        // triangle's edges point outwards. The cylinder and the arm keep the same winding; the sky
        // box turns it round so that its faces look inwards.
        AddFace(s, i0, i1, i2, material);
        AddFace(s, i0, i2, i3, material);
    }
    SyncCounts(s);
    return s;
}

SubObject& CModelBuilder::AddSkyBox(const std::string& name, int32_t material, float h)
{
    SubObject& s = NewSubObject(name, SUBOBJECT_RIGID);
    // Corners of a side seen from inside: bottom left, bottom right, top right, top left.
    const CVector3 sides[4][4] = {
        {{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}},
        {{h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}},
        {{h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}},
        {{-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}},
    };
    for (int i = 0; i < 4; ++i) {
        const CVector3* c = sides[i];
        const CVector3 inward = (c[0] + c[2]) * (-1.0f / h);
        // The four sides lie next to each other in the texture, a quarter of its width each: side
        // 1 runs from u 0.25 to 0.5.
        const float u0 = float(i) / 4.0f, u1 = float(i + 1) / 4.0f;
        const int32_t a = AddVertex(s, c[0], inward, u0, 1.0f);
        const int32_t b = AddVertex(s, c[1], inward, u1, 1.0f);
        const int32_t t = AddVertex(s, c[2], inward, u1, 0.0f);
        const int32_t d = AddVertex(s, c[3], inward, u0, 0.0f);
        AddFace(s, a, t, b, material);
        AddFace(s, a, d, t, material);
    }
    // Lid and floor in the top and bottom rows of the texture.
    const CVector3 lid[4] = {{-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}};
    const CVector3 floor[4] = {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}};
    int32_t l[4], f[4];
    for (int i = 0; i < 4; ++i) {
        // All four lid corners have v 0 and all four floor corners v 1, so both surfaces stretch a
        // single texture row and take on the colour at that edge.
        l[i] = AddVertex(s, lid[i], CVector3(0, -1, 0), float(i % 2), 0.0f);
        f[i] = AddVertex(s, floor[i], CVector3(0, 1, 0), float(i % 2), 1.0f);
    }
    AddFace(s, l[0], l[2], l[1], material);
    AddFace(s, l[0], l[3], l[2], material);
    AddFace(s, f[0], f[2], f[1], material);
    AddFace(s, f[0], f[3], f[2], material);
    SyncCounts(s);
    return s;
}

// The side count is raised to at least 3, the fewest that enclose a volume. Mantle and caps have
// their own vertices because their normals differ at the rim; 6 sides give 28 vertices and 24
// triangles.
SubObject& CModelBuilder::AddCylinder(const std::string& name, int32_t material, const Vector3& base,
                                      float radius, float height, int32_t sides)
{
    SubObject& s = NewSubObject(name, SUBOBJECT_RIGID);
    sides = std::max(sides, 3);
    const CVector3 b(base);
    const float step = 6.2831853f / float(sides);
    // Mantle: two rings with outward normals.
    for (int32_t i = 0; i <= sides; ++i) {
        // The ring has one column more than it has sides. With 6 sides, column 6 wraps to angle 0
        // and meets column 0 exactly, but carries u 1 instead of 0, so the texture closes without
        // running backwards over the last side.
        float a = step * float(i % sides);
        CVector3 n(std::cos(a), 0, std::sin(a));
        float u = float(i) / float(sides);
        AddVertex(s, b + n * radius, n, u, 0);
        AddVertex(s, b + n * radius + CVector3(0, height, 0), n, u, 1);
    }
    for (int32_t i = 0; i < sides; ++i) {
        // Columns are stored as bottom and top pairs: side 2 uses vertices 4 and 5 and their
        // neighbours 6 and 7.
        int32_t lo0 = 2 * i, hi0 = lo0 + 1, lo1 = lo0 + 2, hi1 = lo0 + 3;
        AddFace(s, lo0, hi0, lo1, material);
        AddFace(s, lo1, hi0, hi1, material);
    }
    // Caps: a centre vertex and a fan each.
    for (int cap = 0; cap < 2; ++cap) {
        CVector3 n(0, cap ? 1.0f : -1.0f, 0);
        CVector3 y(0, cap ? height : 0.0f, 0);
        int32_t centre = AddVertex(s, b + y, n, 0.5f, 0.5f);
        int32_t first = int32_t(s.m_Vertices.size());
        for (int32_t i = 0; i < sides; ++i) {
            float a = step * float(i);
            CVector3 d(std::cos(a), 0, std::sin(a));
            AddVertex(s, b + y + d * radius, n, 0.5f + 0.5f * d.x, 0.5f + 0.5f * d.z);
        }
        for (int32_t i = 0; i < sides; ++i) {
            int32_t p = first + i, q = first + (i + 1) % sides;
            // The fan runs the other way round on the top cap, so that both caps face outwards.
            if (cap)
                AddFace(s, centre, q, p, material);
            else
                AddFace(s, centre, p, q, material);
        }
    }
    SyncCounts(s);
    return s;
}

SubObject& CModelBuilder::AddDummy(const std::string& name, const Vector3& position)
{
    SubObject& s = NewSubObject(name, SUBOBJECT_DUMMY);
    s.m_Position = position;
    SyncCounts(s);
    return s;
}

SubObject& CModelBuilder::AddSkinnedArm(const std::string& name, int32_t material, float length, float radius,
                                        int32_t sides, int32_t rings)
{
    sides = std::max(sides, 3);
    // An even count goes up by one: 4 becomes 5, and ring 2 of 0..4 then lies at exactly half the
    // length, where the lower bone has its pivot.
    rings = std::max(rings, 3) | 1;  // odd, so that one ring lies on the elbow
    // Taken before the sub-object is added, so it is the index the new one receives. The bone
    // influences refer to the mesh by it.
    const int32_t subIndex = int32_t(m_Geometry.m_SubObjects.size());
    SubObject& s = NewSubObject(name, SUBOBJECT_SKINNED);
    const float step = 6.2831853f / float(sides);
    const int32_t elbowRing = rings / 2;
    for (int32_t r = 0; r < rings; ++r) {
        float y = length * float(r) / float(rings - 1);
        for (int32_t i = 0; i < sides; ++i) {
            float a = step * float(i);
            CVector3 n(std::cos(a), 0, std::sin(a));
            AddVertex(s, n * radius + CVector3(0, y, 0), n, float(i) / float(sides), float(r) / float(rings - 1));
        }
    }
    for (int32_t r = 0; r + 1 < rings; ++r)
        for (int32_t i = 0; i < sides; ++i) {
            // Rings close by wrapping round instead of repeating a column. Each ring therefore
            // holds exactly `sides` vertices, and the influence lists below rely on that when they
            // compute r * sides + i.
            int32_t a0 = r * sides + i, a1 = r * sides + (i + 1) % sides;
            int32_t b0 = a0 + sides, b1 = a1 + sides;
            AddFace(s, a0, b0, a1, material);
            AddFace(s, a1, b0, b1, material);
        }
    SyncCounts(s);

    // Links are indices into the whole bone table, which may already hold other bones, so they
    // start from its present size. The upper bone links to the lower one; the lower one's -1 links
    // to nothing.
    const int32_t firstBone = int32_t(m_Geometry.m_Bones.size());
    Bone upper, lower;
    upper.m_Name = "Bip01 " + name + "Upper";
    upper.m_RestPosition = CVector3(0, 0, 0);
    upper.m_LinkIndices = {firstBone + 1};
    lower.m_Name = "Bip01 " + name + "Lower";
    lower.m_RestPosition = CVector3(0, length * 0.5f, 0);
    lower.m_LinkIndices = {-1};
    BoneInfluence upInf, lowInf;
    upInf.m_SubObjectIndex = lowInf.m_SubObjectIndex = subIndex;
    for (int32_t r = 0; r < rings; ++r)
        for (int32_t i = 0; i < sides; ++i) {
            int32_t v = r * sides + i;
            if (r <= elbowRing) {
                upInf.m_Vertices.push_back(v);
                // Elbow vertices appear in both bones' lists with 0.5, other vertices in one list
                // with 1, so the weights of a vertex add up to 1.
                upInf.m_Weights.push_back(r == elbowRing ? 0.5f : 1.0f);
            }
            if (r >= elbowRing) {
                lowInf.m_Vertices.push_back(v);
                lowInf.m_Weights.push_back(r == elbowRing ? 0.5f : 1.0f);
            }
        }
    upInf.m_Count = int32_t(upInf.m_Vertices.size());
    lowInf.m_Count = int32_t(lowInf.m_Vertices.size());
    upper.m_Influences.push_back(upInf);
    lower.m_Influences.push_back(lowInf);
    m_Geometry.m_Bones.push_back(upper);
    m_Geometry.m_Bones.push_back(lower);
    return m_Geometry.m_SubObjects[size_t(subIndex)];
}

// Recomputes everything from the vertices, so it can be called again after more has been added.
// Dummies have no vertices and enter the model's bounds by their position.
void CModelBuilder::Finish()
{
    std::vector<CVector3> all;
    for (SubObject& s : m_Geometry.m_SubObjects) {
        SyncCounts(s);
        s.m_RunCount = -1;
        if (s.IsDummy()) {
            // A dummy's own box lies around its origin: the engine places it by m_Position.
            const CVector3 origin;
            s.m_Bounds = BoundsOfPoints(&origin, 1);
            all.push_back(s.m_Position);
        } else {
            s.m_Bounds = BoundsOfPoints(s.m_Vertices.data(), s.m_Vertices.size());
            all.insert(all.end(), s.m_Vertices.begin(), s.m_Vertices.end());
        }
    }
    m_Geometry.m_Bounds = BoundsOfPoints(all.data(), all.size());
}

// Tells the bones apart by their place in the table: even indices are upper bones, odd ones lower
// bones. This holds for a table filled by AddSkinnedArm alone, with its pivot of the upper bone at
// the origin.
void BuildArmAnimation(AnimationResource& animation, const ModelGeometry& arm, float upperAngle,
                       float lowerAngle, int32_t frames, uint32_t ticksPerFrame, int32_t framesPerSecond)
{
    animation.Clear();
    frames = std::max(frames, 2);
    animation.m_TicksPerFrame = ticksPerFrame;
    animation.m_FramesPerSecond = framesPerSecond;
    animation.m_Length = uint32_t(frames) * ticksPerFrame;
    const Vector3 zAxis(0, 0, 1);
    const int32_t keys = 5;
    for (size_t b = 0; b < arm.m_Bones.size(); ++b) {
        const Bone& bone = arm.m_Bones[b];
        BoneTrack track;
        track.m_Name = bone.m_Name;
        track.m_Vector = bone.m_RestPosition;
        track.m_LinkIndices = bone.m_LinkIndices;
        for (int32_t k = 0; k < keys; ++k) {
            // 0 -> full swing at the middle key -> back to 0.
            float phase = 1.0f - std::fabs(float(k) / float(keys - 1) * 2.0f - 1.0f);
            // Five keys spread evenly over the length: 30 frames of 160 ticks give 4800 ticks and
            // keys at 0, 1200, 2400, 3600 and 4800. The product is taken in 64 bits so that a long
            // clip does not overflow.
            uint32_t time = uint32_t(int64_t(animation.m_Length) * k / (keys - 1));
            Quaternion upperTurn, ownTurn;
            QuatFromAxisAngle(upperTurn, upperAngle * phase, zAxis);
            // The lower bone's turn includes that of the upper bone, as keys are not relative to a
            // parent. With angles 0.5 and 0.8 its middle key is 1.3.
            float angle = upperAngle * phase + (b % 2 == 1 ? lowerAngle * phase : 0.0f);
            QuatFromAxisAngle(ownTurn, angle, zAxis);
            // A bone's keys are absolute: the lower bone's pivot follows the upper bone's turn.
            Vector3 position = bone.m_RestPosition;
            if (b % 2 == 1)
                Vec3Rotate(position, bone.m_RestPosition, upperTurn);
            track.m_PositionKeys.push_back(PositionKey{time, position});
            track.m_RotationKeys.push_back(RotationKey{time, ownTurn});
        }
        animation.m_BoneTracks.push_back(std::move(track));
    }
    // Links become pointers in a second pass, once the track list has stopped growing; addresses
    // taken while it grows could go stale. Adding a track later would need this pass again.
    // Indices out of range, such as -1, stay null.
    for (BoneTrack& t : animation.m_BoneTracks) {
        t.m_LinkCount = int32_t(t.m_LinkIndices.size());
        t.m_Links.assign(t.m_LinkIndices.size(), nullptr);
        for (size_t l = 0; l < t.m_LinkIndices.size(); ++l)
            if (t.m_LinkIndices[l] >= 0 && size_t(t.m_LinkIndices[l]) < animation.m_BoneTracks.size())
                t.m_Links[l] = &animation.m_BoneTracks[size_t(t.m_LinkIndices[l])];
    }
    auto label = std::make_unique<TimeLabel>();
    label->m_Id = 1;
    label->m_Name = "mitte";
    // For 30 frames at 30 frames a second the label falls on frame 15, or 500 ms. A frame rate of
    // 0 gives time 0 instead of a division by zero.
    label->m_Frame = frames / 2;
    // In milliseconds, as behaviours time their events on labels.
    label->m_Time = framesPerSecond > 0 ? uint32_t(label->m_Frame) * 1000u / uint32_t(framesPerSecond) : 0;
    animation.AddTimeLabel(std::move(label));
}
