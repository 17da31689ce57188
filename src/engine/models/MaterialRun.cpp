/*
 * Arranges the faces of a sub-object for drawing, in runs of equal material and, for skinned
 * meshes, in groups by weight count and batches with a limited bone palette. BuildMaterialRuns has
 * to come first, since BuildSkinBatches works on the runs it finds in the sub-object. Within a run
 * the faces are sorted by weight count, within a group by bone, and only then is the group cut
 * into batches. Faces never leave their run, so the run ranges stay true, but a face index noted
 * before the sorting may name another face afterwards.
 */
#include "engine/models/MaterialRun.h"

#include <algorithm>
#include <numeric>

#include "engine/models/ModelGeometry.h"

namespace {

// Reorders faces [first, first + count) into `order` (indices relative to first), carrying
// the texture faces and face normals along.
void ApplyFaceOrder(SubObject& s, int32_t first, const std::vector<int32_t>& order)
{
    // Goes through copies, because writing in place would overwrite faces still to be read. With
    // first 10 and order {2, 0, 1}, face 12 lands at 10, face 10 at 11 and face 11 at 12.
    const size_t n = order.size();
    std::vector<Face> faces(n);
    std::vector<CVector3> normals(n);
    // Texture faces can be paired with faces only if there is one for each; otherwise they stay
    // where they are.
    const bool hasTex = s.m_TexFaces.size() == s.m_Faces.size();
    std::vector<TextureFace> tex(hasTex ? n : 0);
    for (size_t i = 0; i < n; ++i) {
        size_t from = size_t(first + order[i]);
        faces[i] = s.m_Faces[from];
        if (from < s.m_FaceNormals.size())
            normals[i] = s.m_FaceNormals[from];
        if (hasTex)
            tex[i] = s.m_TexFaces[from];
    }
    for (size_t i = 0; i < n; ++i) {
        size_t to = size_t(first) + i;
        s.m_Faces[to] = faces[i];
        if (to < s.m_FaceNormals.size())
            s.m_FaceNormals[to] = normals[i];
        if (hasTex)
            s.m_TexFaces[to] = tex[i];
    }
}

// less receives indices into the whole face list, not relative ones. The faces stay put until the
// order is complete, so less may read them while sorting, and faces it calls equal keep their
// order.
template <class Less>
void SortFaces(SubObject& s, int32_t first, int32_t count, Less less)
{
    if (count < 2)
        return;
    std::vector<int32_t> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return less(first + a, first + b); });
    ApplyFaceOrder(s, first, order);
}

int32_t BoneInSlot(const SubObject& s, int32_t face, int corner, int slot)
{
    return s.m_Bindings[size_t(s.m_Faces[size_t(face)].m_Vertices[corner])].m_BoneIndices[slot];
}

void BuildBatches(const SubObject& s, SkinGroup& group)
{
    group.m_Batches.clear();
    if (group.m_FaceCount < 1)
        return;
    SkinBatch batch;
    batch.m_FirstFace = group.m_FirstFace;
    for (int32_t f = group.m_FirstFace; f < group.m_FirstFace + group.m_FaceCount; ++f) {
        // Bones are added while the face is still being examined, so the old count is kept to undo
        // a face that does not fit.
        const int32_t before = batch.m_BoneCount;
        bool overflow = false;
        for (int corner = 0; corner < 3 && !overflow; ++corner) {
            const VertexBinding& b = s.m_Bindings[size_t(s.m_Faces[size_t(f)].m_Vertices[corner])];
            for (int k = 0; k < b.m_Count; ++k) {
                int32_t bone = b.m_BoneIndices[k];
                if (std::find(batch.m_Bones, batch.m_Bones + batch.m_BoneCount, bone) !=
                    batch.m_Bones + batch.m_BoneCount)
                    continue;
                // With 18 bones in the batch and a face bringing 3 new ones, two are added, the
                // third overflows, and the batch is closed with 18.
                if (batch.m_BoneCount == SKIN_BATCH_MAX_BONES) {
                    overflow = true;
                    break;
                }
                batch.m_Bones[batch.m_BoneCount++] = bone;
            }
        }
        if (overflow) {
            // Take this face's bones back and start a new batch with it; a face has at most
            // twelve bones, so it always fits into an empty batch.
            batch.m_BoneCount = before;
            group.m_Batches.push_back(batch);
            batch = SkinBatch();
            batch.m_FirstFace = f;
            for (int corner = 0; corner < 3; ++corner) {
                const VertexBinding& b = s.m_Bindings[size_t(s.m_Faces[size_t(f)].m_Vertices[corner])];
                for (int k = 0; k < b.m_Count; ++k) {
                    int32_t bone = b.m_BoneIndices[k];
                    if (std::find(batch.m_Bones, batch.m_Bones + batch.m_BoneCount, bone) ==
                        batch.m_Bones + batch.m_BoneCount)
                        batch.m_Bones[batch.m_BoneCount++] = bone;
                }
            }
        }
        ++batch.m_FaceCount;
    }
    // The loop closes a batch only on overflow, so the last one is still open here.
    group.m_Batches.push_back(batch);
    group.m_BatchCount = int32_t(group.m_Batches.size());
}

}  // namespace

// Materials 2, 2, 5, 2 make three runs: a material that returns later starts a new one.
int32_t CountMaterialRuns(const SubObject& sub)
{
    if (sub.m_Faces.empty())
        return 0;
    int32_t runs = 1;
    for (size_t f = 1; f < sub.m_Faces.size(); ++f)
        if (sub.m_Faces[f].m_Material != sub.m_Faces[f - 1].m_Material)
            ++runs;
    return runs;
}

void BuildMaterialRuns(SubObject& sub)
{
    sub.m_Runs.clear();
    for (size_t f = 0; f < sub.m_Faces.size(); ++f) {
        if (f == 0 || sub.m_Faces[f].m_Material != sub.m_Faces[f - 1].m_Material) {
            MaterialRun run;
            run.m_FirstFace = int32_t(f);
            run.m_Material = sub.m_Faces[f].m_Material;
            sub.m_Runs.push_back(run);
        }
        ++sub.m_Runs.back().m_FaceCount;
    }
}

// Bindings of 1, 3 and 2 bones give 3, so the whole face is drawn with the variant its most
// heavily bound vertex needs. The bindings must cover its vertices.
int32_t FaceWeightCount(const SubObject& sub, int32_t face)
{
    int32_t count = 0;
    for (int32_t v : sub.m_Faces[size_t(face)].m_Vertices)
        count = std::max(count, sub.m_Bindings[size_t(v)].m_Count);
    return count;
}

void BuildSkinBatches(SubObject& sub)
{
    for (MaterialRun& run : sub.m_Runs) {
        // Sorting by weight count makes each group one unbroken face range, which m_FirstFace and
        // m_FaceCount alone can describe.
        SortFaces(sub, run.m_FirstFace, run.m_FaceCount, [&](int32_t a, int32_t b) {
            return FaceWeightCount(sub, a) < FaceWeightCount(sub, b);
        });

        // Drops earlier groups and batches, as the counts below start from zero.
        for (SkinGroup& g : run.m_Groups)
            g = SkinGroup();
        for (int32_t f = run.m_FirstFace; f < run.m_FirstFace + run.m_FaceCount; ++f) {
            int32_t c = FaceWeightCount(sub, f);
            if (c < 1 || c > SKIN_MAX_WEIGHTS)
                continue;  // the loader refuses such faces
            SkinGroup& g = run.m_Groups[c - 1];
            if (g.m_FaceCount == 0)
                g.m_FirstFace = f;
            ++g.m_FaceCount;
        }

        for (int32_t c = 0; c < SKIN_MAX_WEIGHTS; ++c) {
            SkinGroup& g = run.m_Groups[c];
            // Faces that share bones come together: ordered by the bone in the group's last
            // weight slot at each corner.
            SortFaces(sub, g.m_FirstFace, g.m_FaceCount, [&](int32_t a, int32_t b) {
                for (int corner = 0; corner < 3; ++corner) {
                    int32_t ba = BoneInSlot(sub, a, corner, c), bb = BoneInSlot(sub, b, corner, c);
                    if (ba != bb)
                        return ba > bb;
                }
                return false;
            });
            BuildBatches(sub, g);
        }
    }
}
