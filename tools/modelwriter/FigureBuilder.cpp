/*
 * Turns a figure made of bones and simple solid shapes into a skinned mesh with a skeleton, and
 * its motion terms into position and rotation keys. Shape sends a part to the function for its
 * solid, which adds vertices and triangles through a MeshSink; the sink also notes which bone owns
 * which vertex. CFigure::Build draws the parts into one sub-object and makes the bone weights from
 * those notes, while BuildClip samples the motion frame by frame down the bone tree. Both rely on
 * AddBone having put parents before their children. AddRigidShape uses the same shape code without
 * a skeleton, and ReadShape fills a part from a line of text.
 */
#include "FigureBuilder.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace figuremesh {

constexpr float kPi = 3.14159265f;
constexpr float kDegToRad = kPi / 180.0f;

CVector3 CrossOf(const CVector3& a, const CVector3& b)
{
    return CVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float DotOf(const CVector3& a, const CVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A zero vector gives straight up rather than a division by zero, so callers may pass the
// difference of two equal points and still get a usable direction.
CVector3 UnitOf(const CVector3& v)
{
    const float l = std::sqrt(DotOf(v, v));
    return l > 0.0f ? v * (1.0f / l) : CVector3(0, 1, 0);
}

// Scrambles the bits with shifts and odd multipliers. Unsigned overflow wraps, so the same input
// gives the same result on every machine, and different inputs never share a result.
uint32_t Mix(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// Collects one mesh: every triangle is turned to face the way its vertex normals point, so
// the shapes need not care about winding.
class MeshSink {
public:
    // Keeps references only: the sub-object and the lists must outlive the sink, and the vector
    // that holds the sub-object must not grow meanwhile.
    MeshSink(SubObject& s, std::vector<std::vector<int32_t>>& perBone) : m_Sub(s), m_PerBone(perBone) {}

    // Position, normal and texture coordinate are pushed together, so one index serves all three.
    // The bone must be a valid index into the per-bone lists; it is not checked here.
    int32_t Vertex(int32_t bone, const CVector3& p, const CVector3& n, float u, float v)
    {
        m_Sub.m_Vertices.push_back(p);
        m_Sub.m_VertexNormals.push_back(UnitOf(n));
        m_Sub.m_TexCoords.push_back(Vector2(u, v));
        const int32_t index = int32_t(m_Sub.m_Vertices.size() - 1);
        m_PerBone[size_t(bone)].push_back(index);
        return index;
    }

    void Triangle(int32_t a, int32_t b, int32_t c, int32_t material)
    {
        const std::vector<CVector3>& p = m_Sub.m_Vertices;
        const std::vector<CVector3>& n = m_Sub.m_VertexNormals;
        const CVector3 geometric = CrossOf(p[size_t(b)] - p[size_t(a)], p[size_t(c)] - p[size_t(a)]);
        // A negative product means that the corners wind against the summed vertex normals;
        // swapping two of them reverses the face. The normals handed to Vertex therefore decide
        // which side is the front.
        if (DotOf(geometric, n[size_t(a)] + n[size_t(b)] + n[size_t(c)]) < 0.0f)
            std::swap(b, c);
        Face f;
        f.m_Vertices[0] = a, f.m_Vertices[1] = b, f.m_Vertices[2] = c;
        f.m_Material = material;
        m_Sub.m_Faces.push_back(f);
        // The texture face repeats the corner indices after the swap, which works because vertices
        // and texture coordinates are numbered alike.
        TextureFace t;
        t.m_Coords[0] = a, t.m_Coords[1] = b, t.m_Coords[2] = c;
        m_Sub.m_TexFaces.push_back(t);
    }

private:
    SubObject& m_Sub;
    std::vector<std::vector<int32_t>>& m_PerBone;
};

// For a box, part.a is the centre and part.b the full edge lengths. Each side gets four vertices
// of its own, 24 in all, because shared corners could not carry a flat normal for every side.
void Box(MeshSink& sink, const FigurePart& part, float uv)
{
    const CVector3 c(part.a), h(part.b.x * 0.5f, part.b.y * 0.5f, part.b.z * 0.5f);
    const CVector3 axes[3] = {CVector3(1, 0, 0), CVector3(0, 1, 0), CVector3(0, 0, 1)};
    const float half[3] = {h.x, h.y, h.z};
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2) {
            const CVector3 n = axes[axis] * float(sign);
            // The other two axes in cyclic order span the side: for axis 1 (y) they are 2 (z) and
            // 0 (x).
            const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
            const CVector3 du = axes[ua] * half[ua], dv = axes[va] * half[va];
            const CVector3 centre = c + n * half[axis];
            // Texture coordinates grow with the real edge length, so the texture keeps its scale
            // on boxes of any size: an edge of 4 at uv 0.25 covers the texture once.
            const float su = 2.0f * half[ua] * uv, sv = 2.0f * half[va] * uv;
            const int32_t i0 = sink.Vertex(part.bone, centre - du - dv, n, 0, 0);
            const int32_t i1 = sink.Vertex(part.bone, centre + du - dv, n, su, 0);
            const int32_t i2 = sink.Vertex(part.bone, centre + du + dv, n, su, sv);
            const int32_t i3 = sink.Vertex(part.bone, centre - du + dv, n, 0, sv);
            sink.Triangle(i0, i1, i2, part.material);
            sink.Triangle(i0, i2, i3, part.material);
        }
}

// Here part.a and part.b are the centres of the two ends, with radii r0 and r1. The mantle and the
// caps have separate vertices, so that the rim stays a sharp edge.
void Tube(MeshSink& sink, const FigurePart& part, int32_t sides, float uv)
{
    const CVector3 a(part.a), b(part.b);
    const CVector3 d = UnitOf(b - a);
    // The helper must not run nearly parallel to the tube, or the cross product below would shrink
    // towards zero and give no reliable sideways direction.
    const CVector3 helper = std::fabs(d.y) < 0.9f ? CVector3(0, 1, 0) : CVector3(1, 0, 0);
    const CVector3 u = UnitOf(CrossOf(d, helper)), w = CrossOf(u, d);
    // With r0 = 2, r1 = 1 and length 4 the lean is 0.25, which tips the normals towards the
    // narrower end b. A tube of no length gets no lean.
    const float length = std::sqrt(DotOf(b - a, b - a));
    // The mantle's normals lean by the taper.
    const float lean = length > 0.0f ? (part.r0 - part.r1) / length : 0.0f;
    std::vector<int32_t> lo, hi;
    // One column more than there are sides: the last has the position of the first, through i %
    // sides, but its own texture coordinate, so the texture does not run backwards across the last
    // side.
    for (int32_t i = 0; i <= sides; ++i) {
        const float ang = 2.0f * kPi * float(i % sides) / float(sides);
        const CVector3 radial = u * std::cos(ang) + w * std::sin(ang);
        const CVector3 n = radial + d * lean;
        const float s = float(i) / float(sides) * 2.0f * kPi * std::max(part.r0, part.r1) * uv;
        lo.push_back(sink.Vertex(part.bone, a + radial * part.r0, n, s, 0));
        hi.push_back(sink.Vertex(part.bone, b + radial * part.r1, n, s, length * uv));
    }
    for (int32_t i = 0; i < sides; ++i) {
        sink.Triangle(lo[size_t(i)], hi[size_t(i)], lo[size_t(i) + 1], part.material);
        sink.Triangle(lo[size_t(i) + 1], hi[size_t(i)], hi[size_t(i) + 1], part.material);
    }
    for (int cap = 0; cap < 2; ++cap) {
        const float r = cap ? part.r1 : part.r0;
        // An end of radius zero is a cone's tip and needs no cap.
        if (r <= 0.0f)
            continue;
        const CVector3 centre = cap ? b : a;
        const CVector3 n = cap ? d : d * -1.0f;
        const int32_t mid = sink.Vertex(part.bone, centre, n, 0.5f, 0.5f);
        std::vector<int32_t> ring;
        for (int32_t i = 0; i < sides; ++i) {
            const float ang = 2.0f * kPi * float(i) / float(sides);
            const float cs = std::cos(ang), sn = std::sin(ang);
            ring.push_back(sink.Vertex(part.bone, centre + (u * cs + w * sn) * r, n, 0.5f + 0.5f * cs, 0.5f + 0.5f * sn));
        }
        for (int32_t i = 0; i < sides; ++i)
            sink.Triangle(mid, ring[size_t(i)], ring[size_t((i + 1) % sides)], part.material);
    }
}

// An ellipsoid of `sides` around and sides / 2 rings; a rock's radius varies per vertex
// (seams share their bumps, so it stays closed).
void Ball(MeshSink& sink, const FigurePart& part, int32_t sides, float uv)
{
    // At least two rings, so that there is a row of vertices between the poles.
    const int32_t rings = std::max(2, sides / 2);
    const CVector3 c(part.a);
    auto bump = [&](int32_t ring, int32_t i) {
        // The vertices of a pole row all stand for one point; a bump of their own for each would
        // tear the tip open.
        if (part.shape != PartShape::Rock || ring == 0 || ring == rings)
            return 1.0f;
        // Ring and column have different multipliers, so ring 1, column 2 does not simply repeat
        // ring 2, column 1. Taking i % sides gives both seam columns the same bump.
        const uint32_t h = Mix(part.seed * 0x9E3779B9u ^ uint32_t(ring) * 0x85EBCA6Bu ^ uint32_t(i % sides) * 0xC2B2AE35u);
        // The upper 24 bits divided by 2^24 give a fraction from 0 to just under 1, so the radius
        // varies between 0.78 and about 1.12 of its nominal size.
        return 0.78f + 0.34f * float(h >> 8) / 16777216.0f;
    };
    std::vector<int32_t> grid;
    for (int32_t r = 0; r <= rings; ++r) {
        const float theta = kPi * float(r) / float(rings);
        for (int32_t i = 0; i <= sides; ++i) {
            const float phi = 2.0f * kPi * float(i % sides) / float(sides);
            const CVector3 dir(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            const float k = bump(r, i);
            // For balls and rocks part.b holds radii, not full sizes as for a box. The bump moves
            // only the position; a rock keeps the normals of the smooth ellipsoid.
            const CVector3 p(c.x + dir.x * part.b.x * k, c.y + dir.y * part.b.y * k, c.z + dir.z * part.b.z * k);
            // The ellipsoid's normal: the direction divided by the radii.
            const CVector3 n(dir.x / std::max(part.b.x, 1e-4f), dir.y / std::max(part.b.y, 1e-4f),
                             dir.z / std::max(part.b.z, 1e-4f));
            const float s = float(i) / float(sides) * 2.0f * kPi * std::max(part.b.x, part.b.z) * uv;
            grid.push_back(sink.Vertex(part.bone, p, n, s, float(r) / float(rings) * kPi * part.b.y * uv));
        }
    }
    const int32_t row = sides + 1;
    for (int32_t r = 0; r < rings; ++r)
        for (int32_t i = 0; i < sides; ++i) {
            const int32_t a = grid[size_t(r * row + i)], b = grid[size_t(r * row + i + 1)];
            const int32_t c2 = grid[size_t((r + 1) * row + i)], d = grid[size_t((r + 1) * row + i + 1)];
            // At the poles one edge of each grid cell shrinks to a point, so the first and the
            // last ring use one triangle per cell instead of two.
            if (r > 0)
                sink.Triangle(a, c2, b, part.material);
            if (r + 1 < rings)
                sink.Triangle(b, c2, d, part.material);
        }
}

// A gabled prism in the box given by centre part.a and full sizes part.b, with its ridge along x.
// Each pass of the loop makes one slope, at z = side * hz, and one gable, at x = side * hx.
void Roof(MeshSink& sink, const FigurePart& part, float uv)
{
    const CVector3 c(part.a);
    const float hx = part.b.x * 0.5f, hy = part.b.y * 0.5f, hz = part.b.z * 0.5f;
    const CVector3 ridge0 = c + CVector3(-hx, hy, 0), ridge1 = c + CVector3(hx, hy, 0);
    for (int side = -1; side <= 1; side += 2) {
        const CVector3 eave0 = c + CVector3(-hx, -hy, float(side) * hz), eave1 = c + CVector3(hx, -hy, float(side) * hz);
        // This is at right angles to the slope, which rises 2 * hy while going hz inwards. With hy
        // = 1.5 and hz = 4 the slope is 5 long before the texture scale is applied.
        const CVector3 n = UnitOf(CVector3(0, hz, float(side) * 2.0f * hy));
        const float slope = std::sqrt(hz * hz + 4.0f * hy * hy) * uv;
        const int32_t a = sink.Vertex(part.bone, eave0, n, 0, slope);
        const int32_t b = sink.Vertex(part.bone, eave1, n, 2.0f * hx * uv, slope);
        const int32_t r1 = sink.Vertex(part.bone, ridge1, n, 2.0f * hx * uv, 0);
        const int32_t r0 = sink.Vertex(part.bone, ridge0, n, 0, 0);
        sink.Triangle(a, b, r1, part.material);
        sink.Triangle(a, r1, r0, part.material);
        // The gable ends.
        const CVector3 end = CVector3(float(side), 0, 0);
        const float x = float(side) * hx;
        const int32_t g0 = sink.Vertex(part.bone, c + CVector3(x, -hy, -hz), end, 0, 2.0f * hy * uv);
        const int32_t g1 = sink.Vertex(part.bone, c + CVector3(x, -hy, hz), end, 2.0f * hz * uv, 2.0f * hy * uv);
        const int32_t g2 = sink.Vertex(part.bone, c + CVector3(x, hy, 0), end, hz * uv, 0);
        sink.Triangle(g0, g1, g2, part.material);
    }
    const CVector3 down(0, -1, 0);
    const int32_t d0 = sink.Vertex(part.bone, c + CVector3(-hx, -hy, -hz), down, 0, 0);
    const int32_t d1 = sink.Vertex(part.bone, c + CVector3(hx, -hy, -hz), down, 1, 0);
    const int32_t d2 = sink.Vertex(part.bone, c + CVector3(hx, -hy, hz), down, 1, 1);
    const int32_t d3 = sink.Vertex(part.bone, c + CVector3(-hx, -hy, hz), down, 0, 1);
    sink.Triangle(d0, d1, d2, part.material);
    sink.Triangle(d0, d2, d3, part.material);
}

void Shape(MeshSink& sink, const FigurePart& part, float detail, float uv)
{
    const bool round = part.shape == PartShape::Ball || part.shape == PartShape::Rock;
    // Detail scales the side count, but never below what still makes a solid: 12 sides at detail
    // 0.25 give 3, which a tube keeps and a ball raises to 4.
    const int32_t sides = std::max(round ? 4 : 3, int32_t(std::lround(float(part.sides) * detail)));
    switch (part.shape) {
    case PartShape::Box: Box(sink, part, uv); break;
    case PartShape::Tube: Tube(sink, part, sides, uv); break;
    case PartShape::Ball:
    case PartShape::Rock: Ball(sink, part, sides, uv); break;
    case PartShape::Roof: Roof(sink, part, uv); break;
    }
}

// Call this after the last vertex and face: the counts are copies, and face normals and bindings
// only get their size here, with default values.
void SyncSubObject(SubObject& s)
{
    s.m_VertexCount = int32_t(s.m_Vertices.size());
    s.m_FaceCount = int32_t(s.m_Faces.size());
    s.m_TexCoordCount = int32_t(s.m_TexCoords.size());
    s.m_TexFaceCount = int32_t(s.m_TexFaces.size());
    s.m_FaceNormals.assign(s.m_Faces.size(), CVector3());
    s.m_Bindings.assign(s.m_Vertices.size(), VertexBinding());
}

Quaternion Turn(float degrees, int axis)
{
    // The engine turns a row vector by q's conjugate sense: the right-hand turn is the
    // negative angle.
    const Vector3 axes[3] = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    Quaternion q;
    return QuatFromAxisAngle(q, -degrees * kDegToRad, axes[axis]);
}

// a applied first, then b.
Quaternion Then(const Quaternion& a, const Quaternion& b)
{
    Quaternion q;
    QuatProduct(q, a, b);
    return q;
}

}  // namespace figuremesh

// t runs from 0 to 1 over the clip, and p and phase change their meaning with the kind. A wave
// makes one full cycle, so it ends where it began: p[0] = 5, p[1] = 10 and phase 0.25 give 15 at t
// = 0 and -5 at t = 0.5.
float MotionTerm::Value(float t) const
{
    using figuremesh::kPi;
    switch (kind) {
    case TermKind::Wave:
        return p[0] + p[1] * std::sin(2.0f * kPi * (t + phase));
    case TermKind::Pulse:
        if (t <= p[1] || t >= p[2] || p[2] <= p[1])
            return 0.0f;
        // Half a sine wave between p[1] and p[2], with its peak p[0] in the middle: 30 from 0.2 to
        // 0.6 reaches 30 at t = 0.4.
        return p[0] * std::sin(kPi * (t - p[1]) / (p[2] - p[1]));
    case TermKind::Ramp: {
        // For a ramp, phase is the end time and p[2] the start. If the end is not after the start,
        // the value jumps at p[2].
        const float span = phase - p[2];
        float f = span > 0.0f ? (t - p[2]) / span : (t >= p[2] ? 1.0f : 0.0f);
        f = std::clamp(f, 0.0f, 1.0f);
        // Eases in and out. From 0 to 40 between 0.2 and 0.6, t = 0.3 gives f = 0.25, eased to
        // 0.15625, hence 6.25.
        f = f * f * (3.0f - 2.0f * f);
        return p[0] + (p[1] - p[0]) * f;
    }
    }
    return 0.0f;
}

// A parent must be added before its children, and "-" marks the root, which has to come first. So
// a parent's index is always lower than its child's, which BuildClip needs. A refused bone leaves
// the figure unchanged.
bool CFigure::AddBone(const std::string& name, const std::string& parent, const Vector3& joint)
{
    if (name.empty() || FindBone(name) >= 0)
        return false;
    FigureBone bone;
    bone.name = name;
    bone.joint = joint;
    if (parent != "-") {
        bone.parent = FindBone(parent);
        if (bone.parent < 0)
            return false;
    } else if (!m_Bones.empty()) {
        return false;  // one root only
    }
    m_Bones.push_back(bone);
    return true;
}

int32_t CFigure::FindBone(const std::string& name) const
{
    for (size_t i = 0; i < m_Bones.size(); ++i)
        if (m_Bones[i].name == name)
            return int32_t(i);
    return -1;
}

// Appends to the geometry, which may already hold other sub-objects and bones. Part positions are
// written as they are, in the same space as the joints, and each part's bone must be an index into
// m_Bones.
void CFigure::Build(ModelGeometry& geometry, const std::string& name, float detail, float uv) const
{
    const int32_t subIndex = int32_t(geometry.m_SubObjects.size());
    geometry.m_SubObjects.emplace_back();
    SubObject& s = geometry.m_SubObjects.back();
    s.m_Type = SUBOBJECT_SKINNED;
    s.m_Name = name;
    std::vector<std::vector<int32_t>> perBone(m_Bones.size());
    figuremesh::MeshSink sink(s, perBone);
    // Faces of one material in one stretch: the engine draws a stretch of equal material at a
    // time, so parts of alternating materials would cost a draw each.
    std::vector<const FigurePart*> ordered;
    for (const FigurePart& part : m_Parts)
        ordered.push_back(&part);
    // The stable sort keeps parts of equal material in the order they were added, so the vertex
    // order is reproducible.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const FigurePart* a, const FigurePart* b) { return a->material < b->material; });
    for (const FigurePart* part : ordered)
        figuremesh::Shape(sink, *part, detail, uv);
    figuremesh::SyncSubObject(s);

    // Links are indices into the geometry's whole bone list, so they are shifted by the bones
    // already there: with 10 present, this figure's bone 2 becomes 12.
    const int32_t firstBone = int32_t(geometry.m_Bones.size());
    for (size_t b = 0; b < m_Bones.size(); ++b) {
        Bone bone;
        bone.m_Name = "Bip01 " + m_Bones[b].name;
        bone.m_RestPosition = m_Bones[b].joint;
        for (size_t c = 0; c < m_Bones.size(); ++c)
            if (m_Bones[c].parent == int32_t(b))
                bone.m_LinkIndices.push_back(firstBone + int32_t(c));
        // A bone without children gets the single link -1 instead of an empty list.
        if (bone.m_LinkIndices.empty())
            bone.m_LinkIndices.push_back(-1);
        BoneInfluence influence;
        influence.m_SubObjectIndex = subIndex;
        influence.m_Vertices = perBone[b];
        // Each vertex belongs wholly to its part's bone, so parts stay stiff and bend only against
        // each other at the joints.
        influence.m_Weights.assign(perBone[b].size(), 1.0f);
        influence.m_Count = int32_t(influence.m_Vertices.size());
        if (influence.m_Count > 0)
            bone.m_Influences.push_back(influence);
        geometry.m_Bones.push_back(bone);
    }
}

// Writes one position and one rotation key per bone and frame, both in model space rather than
// relative to the parent. The unit scales root movement only; the other terms are angles in
// degrees.
void CFigure::BuildClip(const FigureClip& clip, float unit, AnimationResource& animation) const
{
    using figuremesh::Then;
    using figuremesh::Turn;
    animation.Clear();
    constexpr uint32_t kTicksPerFrame = 160;
    constexpr int32_t kFramesPerSecond = 30;
    const int32_t frames = std::max(clip.frames, 2);
    animation.m_TicksPerFrame = kTicksPerFrame;
    animation.m_FramesPerSecond = kFramesPerSecond;
    // Frames count the intervals, so there is one key more than frames: 30 frames last 4800 ticks
    // and have 31 keys, the last of them at t = 1.
    animation.m_Length = uint32_t(frames) * kTicksPerFrame;
    animation.m_Loop = clip.loop ? 1 : 0;
    animation.m_SeamBlend = clip.loop ? 1 : 0;
    const size_t n = m_Bones.size();
    for (size_t b = 0; b < n; ++b) {
        BoneTrack track;
        track.m_Name = "Bip01 " + m_Bones[b].name;
        track.m_Vector = m_Bones[b].joint;
        for (size_t c = 0; c < n; ++c)
            if (m_Bones[c].parent == int32_t(b))
                track.m_LinkIndices.push_back(int32_t(c));
        if (track.m_LinkIndices.empty())
            track.m_LinkIndices.push_back(-1);
        animation.m_BoneTracks.push_back(std::move(track));
    }
    std::vector<Quaternion> world(n);
    std::vector<CVector3> place(n);
    for (int32_t k = 0; k <= frames; ++k) {
        const float t = float(k) / float(frames);
        const uint32_t time = uint32_t(k) * kTicksPerFrame;
        float rootMove[3] = {0, 0, 0};
        std::vector<float> angles(n * 3, 0.0f);
        for (const MotionTerm& term : clip.terms) {
            // A negative bone index moves the root instead of turning a bone. Terms for the same
            // bone and axis add up, and an index beyond the last bone is ignored.
            if (term.bone < 0)
                rootMove[term.axis] += term.Value(t) * unit;
            else if (size_t(term.bone) < n)
                angles[size_t(term.bone) * 3 + size_t(term.axis)] += term.Value(t);
        }
        for (size_t b = 0; b < n; ++b) {
            // Spread (z) first, then swing (x), then the turn about the bone's upright (y).
            const Quaternion local = Then(Then(Turn(angles[b * 3 + 2], 2), Turn(angles[b * 3 + 0], 0)), Turn(angles[b * 3 + 1], 1));
            const FigureBone& bone = m_Bones[b];
            if (bone.parent < 0) {
                world[b] = local;
                place[b] = CVector3(bone.joint) + CVector3(rootMove[0], rootMove[1], rootMove[2]);
            } else {
                const size_t p = size_t(bone.parent);
                // A bone's own turn comes first, then its parent's finished one. The parent's
                // entry for this frame is already there because parents have lower indices.
                world[b] = Then(local, world[p]);
                const Vector3 offset(bone.joint.x - m_Bones[p].joint.x, bone.joint.y - m_Bones[p].joint.y,
                                     bone.joint.z - m_Bones[p].joint.z);
                Vector3 turned;
                // The rest offset between the joints turns with the parent, so a bone's own turn
                // moves its children but not its own joint.
                Vec3Rotate(turned, offset, world[p]);
                place[b] = place[p] + CVector3(turned);
            }
            animation.m_BoneTracks[b].m_PositionKeys.push_back(PositionKey{time, place[b]});
            animation.m_BoneTracks[b].m_RotationKeys.push_back(RotationKey{time, world[b]});
        }
    }
    // The pointers are set only once all tracks exist, since a growing vector would move them.
    // They hold as long as m_BoneTracks is not resized; a link of -1 stays null.
    for (BoneTrack& t : animation.m_BoneTracks) {
        t.m_LinkCount = int32_t(t.m_LinkIndices.size());
        t.m_Links.assign(t.m_LinkIndices.size(), nullptr);
        for (size_t l = 0; l < t.m_LinkIndices.size(); ++l)
            if (t.m_LinkIndices[l] >= 0 && size_t(t.m_LinkIndices[l]) < animation.m_BoneTracks.size())
                t.m_Links[l] = &animation.m_BoneTracks[size_t(t.m_LinkIndices[l])];
    }
    for (const auto& [id, fraction] : clip.labels) {
        auto label = std::make_unique<TimeLabel>();
        label->m_Id = id;
        label->m_Name = id == 1 ? "mitte" : "marke" + std::to_string(id);
        // A label is given as a fraction of the clip: 0.4 of 30 frames is frame 12, which is 400
        // milliseconds. The clamp keeps it within the clip.
        label->m_Frame = std::clamp(int32_t(std::lround(fraction * float(frames))), 0, frames);
        // Behaviours time their blows and shots on labels in milliseconds, not animation ticks.
        label->m_Time = uint32_t(label->m_Frame) * 1000u / uint32_t(kFramesPerSecond);
        animation.AddTimeLabel(std::move(label));
    }
}

void AddRigidShape(ModelGeometry& geometry, const std::string& name, const FigurePart& part, float uvPerLength,
                   float detail)
{
    geometry.m_SubObjects.emplace_back();
    SubObject& s = geometry.m_SubObjects.back();
    s.m_Type = SUBOBJECT_RIGID;
    s.m_Name = name;
    std::vector<std::vector<int32_t>> unused(1);
    // The sink needs a valid bone list to write to, so a copy of the part is put on bone 0. That
    // list is dropped afterwards, and the geometry gets no bone.
    FigurePart own = part;
    own.bone = 0;
    figuremesh::MeshSink sink(s, unused);
    figuremesh::Shape(sink, own, detail, uvPerLength);
    figuremesh::SyncSubObject(s);
}

// The largest dimension of a part. Balls and rocks store radii, so theirs are doubled, and a
// rock's bumps are not counted. A tube gives its length or its wider diameter: length 5 with
// radius 3 gives 6.
float ShapeExtent(const FigurePart& part)
{
    switch (part.shape) {
    case PartShape::Box:
    case PartShape::Roof:
        return std::max({std::fabs(part.b.x), std::fabs(part.b.y), std::fabs(part.b.z)});
    case PartShape::Tube: {
        const float dx = part.b.x - part.a.x, dy = part.b.y - part.a.y, dz = part.b.z - part.a.z;
        return std::max(std::sqrt(dx * dx + dy * dy + dz * dz), 2.0f * std::max(part.r0, part.r1));
    }
    case PartShape::Ball:
    case PartShape::Rock:
        return 2.0f * std::max({std::fabs(part.b.x), std::fabs(part.b.y), std::fabs(part.b.z)});
    }
    return 0.0f;
}

// Lengths are multiplied by unit; side count and seed are taken as written. Bone and material are
// left alone. On failure the part may already be partly overwritten.
bool ReadShape(std::istream& line, float unit, FigurePart& part)
{
    std::string shape;
    if (!(line >> shape))
        return false;
    float v[9];
    auto read = [&](int count) {
        for (int i = 0; i < count; ++i)
            if (!(line >> v[i]))
                return false;
        return true;
    };
    auto vec = [&](int at) { return Vector3(v[at] * unit, v[at + 1] * unit, v[at + 2] * unit); };
    if (shape == "BOX" || shape == "ROOF") {
        if (!read(6))
            return false;
        part.shape = shape == "BOX" ? PartShape::Box : PartShape::Roof;
        part.a = vec(0), part.b = vec(3);
    } else if (shape == "TUBE") {
        if (!read(8) || !(line >> part.sides))
            return false;
        part.shape = PartShape::Tube;
        part.a = vec(0), part.b = vec(3);
        part.r0 = v[6] * unit, part.r1 = v[7] * unit;
    } else if (shape == "BALL" || shape == "ROCK") {
        if (!read(6) || !(line >> part.sides))
            return false;
        part.shape = shape == "BALL" ? PartShape::Ball : PartShape::Rock;
        part.a = vec(0), part.b = vec(3);
        if (part.shape == PartShape::Rock && !(line >> part.seed))
            return false;
    } else {
        return false;
    }
    std::string extra;
    // Further words on the line are an error. This test reads to the end, so the stream is in a
    // failed state even on success. BOX and ROOF read no side count, so the value the caller
    // passed in must lie within 3 to 64 too.
    return part.sides >= 3 && part.sides <= 64 && !(line >> extra);
}
