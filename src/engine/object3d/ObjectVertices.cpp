/*
 * Makes vertex lists on the processor for one 3D object: faces expanded to three vertices each,
 * faces cut at a height together with their material runs, and a skinned mesh written to a vertex
 * buffer. FaceCorner gathers the corners for both the plain and the cut lists. PrepareEvaluation
 * sizes the slots that the setters fill, and BuildClipBuffers reads the deformed meshes, so those
 * must be in place before it runs. SkinOnCpu writes nothing until CreateSkinBuffer has made a
 * buffer.
 */
#include "engine/object3d/ObjectVertices.h"

#include <algorithm>
#include <cstring>

#include "engine/models/ModelDevice.h"
#include "engine/models/Model.h"
#include "engine/models/ModelGeometry.h"
#include "engine/object3d/ObjectHelpers.h"

namespace {

// One corner of a face as drawn: position, normal and texture coordinates.
struct DrawnCorner {
    Vector3 p;
    Vector3 n;
    float u = 0.0f, v = 0.0f;
};

// An index outside the stored arrays leaves the corner's fields at their defaults. Replacement
// positions and normals need an entry for every stored vertex, because the index is checked
// against m_Vertices only.
DrawnCorner FaceCorner(const SubObject& s, size_t face, int corner, const CVector3* positions, const CVector3* normals)
{
    DrawnCorner c;
    const int32_t vi = s.m_Faces[face].m_Vertices[corner];
    const size_t count = s.m_Vertices.size();
    if (vi >= 0 && size_t(vi) < count) {
        c.p = positions ? positions[vi] : s.m_Vertices[size_t(vi)];
        if (normals)
            c.n = normals[vi];
        else if (size_t(vi) < s.m_VertexNormals.size())
            c.n = s.m_VertexNormals[size_t(vi)];
    }
    if (face < s.m_TexFaces.size()) {
        const int32_t ti = s.m_TexFaces[face].m_Coords[corner];
        if (ti >= 0 && size_t(ti) < s.m_TexCoords.size()) {
            c.u = s.m_TexCoords[size_t(ti)].x;
            // Plain and cut lists both get the negated v from here: a stored 0.25 goes out as
            // -0.25.
            c.v = -s.m_TexCoords[size_t(ti)].y;
        }
    }
    return c;
}

GeneratedVertex ToVertex(const DrawnCorner& c) { return GeneratedVertex{c.p.x, c.p.y, c.p.z, c.n.x, c.n.y, c.n.z, c.u, c.v}; }

// The point on the edge from lower corner x to upper corner a at height h; the upper normal.
DrawnCorner Cut(const DrawnCorner& x, const DrawnCorner& a, float h)
{
    // Callers pass x at or below h and a above it, so the two heights differ and the divisor is
    // not zero. With x at 1, a at 3 and h at 1.5, t is 0.25.
    const float t = (h - x.p.y) / (a.p.y - x.p.y);
    DrawnCorner c;
    c.p = Vector3(x.p.x + (a.p.x - x.p.x) * t, x.p.y + (a.p.y - x.p.y) * t, x.p.z + (a.p.z - x.p.z) * t);
    c.n = a.n;
    c.u = x.u + (a.u - x.u) * t;
    c.v = x.v + (a.v - x.v) * t;
    return c;
}

}  // namespace

CObjectVertices::CObjectVertices() = default;
CObjectVertices::~CObjectVertices() = default;

std::vector<GeneratedVertex> CObjectVertices::BuildFaceVertices(const SubObject& sub, const CVector3* positions,
                                                          const CVector3* normals)
{
    std::vector<GeneratedVertex> out;
    out.reserve(sub.m_Faces.size() * 3);
    // A face with a bad index still puts out three vertices, so face f stays at entries 3f to 3f +
    // 2.
    for (size_t f = 0; f < sub.m_Faces.size(); ++f)
        for (int corner : kDrawnCornerOrder)
            out.push_back(ToVertex(FaceCorner(sub, f, corner, positions, normals)));
    return out;
}

std::unique_ptr<SubObject> CObjectVertices::CopyDeformedMesh(const SubObject& sub, const CVector3* positions,
                                                       const CVector3* normals)
{
    // The whole sub-object is copied so that faces, texture coordinates and runs come along. Only
    // vertices used by some face are then replaced. Unlike in BuildFaceVertices, positions and
    // normals must not be null.
    auto copy = std::make_unique<SubObject>(sub);
    copy->m_VertexNormals.resize(copy->m_Vertices.size());
    for (const Face& face : sub.m_Faces)
        for (int32_t vi : face.m_Vertices)
            if (vi >= 0 && size_t(vi) < copy->m_Vertices.size()) {
                copy->m_Vertices[size_t(vi)] = positions[vi];
                copy->m_VertexNormals[size_t(vi)] = normals[vi];
            }
    return copy;
}

std::vector<GeneratedVertex> CObjectVertices::ClipBelowHeight(const CModel& model, int32_t index, const SubObject& s,
                                                              float fraction, const BoundsBlock& box, bool toModelSpace)
{
    // With corner 0 at height 2, corner 7 at height 10 and a fraction of 0.25, the cut lies at 4.
    const float h = box.m_Corners[0].y + (box.m_Corners[7].y - box.m_Corners[0].y) * fraction;
    std::vector<GeneratedVertex> out;
    // A cut face yields at most two triangles, hence six vertices per face.
    out.reserve(s.m_Faces.size() * 6);
    std::vector<MaterialRun> runs(1);
    if (!s.m_Faces.empty())
        runs[0].m_Material = s.m_Faces[0].m_Material;
    // Heights must be compared in the space of the box, so corners of an unskinned sub-object are
    // first moved by its position and rotation.
    const bool place = toModelSpace && !s.IsSkinned();
    for (size_t f = 0; f < s.m_Faces.size(); ++f) {
        // Runs count the triangles put out, not the source faces: if the run before starts at 0
        // and kept 5 triangles, the next starts at 5. A material that returns later gets a new
        // run.
        if (s.m_Faces[f].m_Material != runs.back().m_Material) {
            MaterialRun next;
            next.m_FirstFace = runs.back().m_FirstFace + runs.back().m_FaceCount;
            next.m_Material = s.m_Faces[f].m_Material;
            runs.push_back(next);
        }
        DrawnCorner c[3];
        bool below[3];
        for (int k = 0; k < 3; ++k) {
            c[k] = FaceCorner(s, f, k, nullptr, nullptr);
            if (place) {
                CVector3 moved;
                TransformPoint(moved, c[k].p, s.m_Position, s.m_Rotation, CVector3(1.0f, 1.0f, 1.0f));
                c[k].p = moved;
            }
            // A corner exactly on the cut counts as below.
            below[k] = !(c[k].p.y > h);
        }
        const int count = int(below[0]) + int(below[1]) + int(below[2]);
        MaterialRun& run = runs.back();
        if (count == 3) {
            out.push_back(ToVertex(c[1])), out.push_back(ToVertex(c[2])), out.push_back(ToVertex(c[0]));
            run.m_FaceCount += 1;
        } else if (count == 1) {
            // One corner is below: the face shrinks to the triangle between u and the cuts on its
            // two edges. Taking a and b in cyclic order keeps the winding.
            const int u = below[0] ? 0 : below[1] ? 1 : 2;
            const int a = (u + 1) % 3, b = (a + 1) % 3;
            out.push_back(ToVertex(Cut(c[u], c[a], h))), out.push_back(ToVertex(Cut(c[u], c[b], h)));
            out.push_back(ToVertex(c[u]));
            run.m_FaceCount += 1;
        } else if (count == 2) {
            // One corner is above: cutting it off leaves a quad, put out as two triangles with the
            // winding of the face. With corner 0 above, p is 2 and n is 1.
            const int a = !below[0] ? 0 : !below[1] ? 1 : 2;
            const int p = (a + 2) % 3, n = (a + 1) % 3;
            const DrawnCorner pa = Cut(c[p], c[a], h), na = Cut(c[n], c[a], h);
            out.push_back(ToVertex(c[p])), out.push_back(ToVertex(pa)), out.push_back(ToVertex(c[n]));
            out.push_back(ToVertex(pa)), out.push_back(ToVertex(na)), out.push_back(ToVertex(c[n]));
            run.m_FaceCount += 2;
        }
    }
    // Points moved to model space for the cut go back through the inverse rest matrix. Normals
    // were never moved, so they are left alone.
    if (place && size_t(index) < model.m_pRestMatrices.size()) {
        const Matrix4 back = object3d::Inverse(model.m_pRestMatrices[size_t(index)]);
        for (GeneratedVertex& v : out) {
            const Vector3 p = object3d::Transform(Vector3(v.x, v.y, v.z), back);
            v.x = p.x, v.y = p.y, v.z = p.z;
        }
    }
    // Padding with default runs keeps every index that is valid for the source runs valid here
    // too.
    if (runs.size() < s.m_Runs.size())
        runs.resize(s.m_Runs.size());
    // The runs are stored as a side effect while the vertices are returned. Without a slot for
    // this index the runs are dropped, so BuildClipBuffers sizes the slots first.
    if (size_t(index) < m_ClipBatches.size())
        m_ClipBatches[size_t(index)] = std::make_unique<std::vector<MaterialRun>>(std::move(runs));
    return out;
}

void CObjectVertices::BuildClipBuffers(const CModel& model, const std::vector<uint8_t>& hidden, int32_t morphAnimation,
                                       float fraction, bool rebuild)
{
    if (!model.GetGeometry())
        return;
    if (m_fClipFraction == -1.0f)
        m_fClipFraction = fraction;
    const size_t subs = model.GetGeometry()->m_SubObjects.size();
    // Both lists are tested because an unclipped PrepareEvaluation empties the runs but leaves
    // vertex slots behind. A change of hidden sub-objects or of the morph at the same fraction is
    // not noticed here and needs rebuild.
    if (m_fClipFraction == fraction && !m_GeneratedVertices.empty() && !m_ClipBatches.empty() && !rebuild)
        return;
    m_fClipFraction = fraction;
    FreeClipBuffers();
    m_GeneratedVertices.resize(subs);
    m_ClipBatches.resize(subs);
    const BoundsBlock& box = model.GetGeometry()->m_Bounds;
    for (size_t i = 0; i < subs; ++i) {
        const SubObject& s = model.GetGeometry()->m_SubObjects[i];
        // Skipped sub-objects keep null slots, which the getters hand out as null. The hidden list
        // needs an entry for every sub-object.
        if (hidden[i] || s.IsDummy() || s.m_Faces.empty())
            continue;
        m_ClipBatches[i] = std::make_unique<std::vector<MaterialRun>>(s.m_Runs.size());
        // A morphed sub-object is cut from its deformed copy, which is taken as it stands without
        // being placed first.
        const bool morphed = morphAnimation >= 0 && s.m_MorphTracks[size_t(morphAnimation)] &&
                             i < m_DeformedMeshes.size() && m_DeformedMeshes[i];
        std::vector<GeneratedVertex> list = morphed ? ClipBelowHeight(model, int32_t(i), *m_DeformedMeshes[i], fraction, box, false)
                                                    : ClipBelowHeight(model, int32_t(i), s, fraction, box, true);
        m_GeneratedVertices[i] = std::make_unique<std::vector<GeneratedVertex>>(std::move(list));
    }
}

void CObjectVertices::FreeClipBuffers()
{
    m_GeneratedVertices.clear();
    m_ClipBatches.clear();
}

void CObjectVertices::FreeDeformedMeshes() { m_DeformedMeshes.clear(); }

void CObjectVertices::PrepareEvaluation(size_t subObjects, bool clipped)
{
    FreeDeformedMeshes();
    m_DeformedMeshes.resize(subObjects);
    // A clipped evaluation leaves the lists alone so that BuildClipBuffers can find and reuse
    // them.
    if (!clipped) {
        FreeClipBuffers();
        m_GeneratedVertices.resize(subObjects);
    }
}

void CObjectVertices::SetGeneratedVertices(size_t index, std::vector<GeneratedVertex> vertices)
{
    if (index < m_GeneratedVertices.size())
        m_GeneratedVertices[index] = std::make_unique<std::vector<GeneratedVertex>>(std::move(vertices));
}

void CObjectVertices::SetDeformedMesh(size_t index, std::unique_ptr<SubObject> mesh)
{
    if (index < m_DeformedMeshes.size())
        m_DeformedMeshes[index] = std::move(mesh);
}

const std::vector<GeneratedVertex>* CObjectVertices::GetGeneratedVertices(int32_t index) const
{
    return index >= 0 && size_t(index) < m_GeneratedVertices.size() ? m_GeneratedVertices[size_t(index)].get() : nullptr;
}

const std::vector<MaterialRun>* CObjectVertices::GetClipRuns(int32_t index) const
{
    return index >= 0 && size_t(index) < m_ClipBatches.size() ? m_ClipBatches[size_t(index)].get() : nullptr;
}

bool CObjectVertices::CreateSkinBuffer(const CModel* model, IModelDevice* device)
{
    // An existing buffer is reused without comparing sizes, so ReleaseSkinBuffer has to come
    // before a change of model.
    if (m_pSkinBuffer) {
        m_bCpuSkinning = true;
        return true;
    }
    // The count restarts only with a new buffer: without one (no skinned mesh, no device)
    // interval updates must still come round.
    const int32_t n = model ? model->GetSkinnedVertexCount() : 0;
    IGfxVertexBuffer* created = nullptr;
    // 32 is the size of a GeneratedVertex, so 300 vertices take 9600 bytes.
    if (n <= 0 || !device || !device->GetModelGfxDevice() ||
        !device->CreateModelVertexBuffer(created, uint32_t(32 * n), D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED)) {
        m_bCpuSkinning = false;
        return false;
    }
    m_pSkinBuffer.reset(created);
    m_nUpdateCounter = 0;
    g_nObjectMemory.fetch_add(32 * n);
    m_bCpuSkinning = true;
    return true;
}

void CObjectVertices::ReleaseSkinBuffer(const CModel* model)
{
    m_bCpuSkinning = false;
    m_nUpdateCounter = 0;
    if (!m_pSkinBuffer)
        return;
    // The amount subtracted is worked out from the model again, so it must be the one the buffer
    // was created for, or the memory count drifts.
    const int32_t n = model ? model->GetSkinnedVertexCount() : 0;
    g_nObjectMemory.fetch_sub(32 * n);
    m_pSkinBuffer.reset();
}

bool CObjectVertices::SkinVertices(const CModel* model, const std::vector<Matrix4>& bones, std::vector<CVector3>& positions,
                                   std::vector<CVector3>& normals)
{
    const SubObject* s = model ? model->FindFirstSkinnedSubObject() : nullptr;
    if (!s)
        return false;
    const size_t n = s->m_Vertices.size();
    positions.assign(n, CVector3());
    normals.assign(n, CVector3());
    for (size_t v = 0; v < n; ++v) {
        const CVector3 p = s->m_Vertices[v];
        const CVector3 nrm = v < s->m_VertexNormals.size() ? s->m_VertexNormals[v] : CVector3();
        // A mesh without any bindings passes through unchanged.
        if (s->m_Bindings.empty()) {
            positions[v] = p;
            normals[v] = nrm;
            continue;
        }
        if (v >= s->m_Bindings.size())
            continue;
        const VertexBinding& binding = s->m_Bindings[v];
        const int32_t k = std::clamp(binding.m_Count, 0, 4);
        float sum = 0.0f;
        for (int32_t j = 0; j < k; ++j) {
            // The last bone takes whatever the others leave, so the weights add up to 1: stored
            // weights 0.5, 0.3 and 0.1 are applied as 0.5, 0.3 and 0.2.
            const float w = j == k - 1 ? 1.0f - sum : binding.m_Weights[j];
            sum += binding.m_Weights[j];
            const size_t bone = binding.m_BoneIndices[j];
            if (bone >= bones.size())
                continue;
            const Matrix4& B = bones[bone];
            // A bone matrix carries two offsets here: the fourth row r is subtracted before the
            // turn and the fourth column a is added after it. With no rotation, r.x = 1 and a.x =
            // 5, a point at x = 3 ends at 7.
            const Vector3 a(B.m[0][3], B.m[1][3], B.m[2][3]);
            const Vector3 r(B.m[3][0], B.m[3][1], B.m[3][2]);
            Matrix4 R = B;
            // Both offsets are cleared so that R only rotates; the same R can then turn the normal
            // as well.
            R.m[0][3] = R.m[1][3] = R.m[2][3] = 0.0f;
            R.m[3][0] = R.m[3][1] = R.m[3][2] = 0.0f;
            R.m[3][3] = 1.0f;
            const Vector3 turned = object3d::Transform(Vector3(p.x - r.x, p.y - r.y, p.z - r.z), R);
            positions[v] = positions[v] + (CVector3(turned) + CVector3(a)) * w;
            normals[v] = normals[v] + CVector3(object3d::Transform(nrm, R)) * w;
        }
        // A weighted sum of differently turned normals is shorter than a unit vector.
        normals[v].Normalize();
    }
    return true;
}

void CObjectVertices::SkinOnCpu(const CModel* model, const std::vector<Matrix4>& bones)
{
    const SubObject* s = model ? model->FindFirstSkinnedSubObject() : nullptr;
    if (!s || !m_pSkinBuffer)
        return;
    std::vector<CVector3> positions, normals;
    if (!SkinVertices(model, bones, positions, normals))
        return;
    // The buffer has no indices to share vertices, so the skinned ones are expanded to three per
    // face.
    const std::vector<GeneratedVertex> vertices = BuildFaceVertices(*s, positions.data(), normals.data());
    uint8_t* data = nullptr;
    // When the lock fails, the buffer keeps the pose of the last successful update.
    if (GfxFailed(m_pSkinBuffer->Lock(0, 0, &data, 0)) || !data)
        return;
    // The byte count comes from the mesh's faces, so the model's skinned vertex count that sized
    // the buffer must cover three vertices per face.
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(GeneratedVertex));
    m_pSkinBuffer->Unlock();
}
