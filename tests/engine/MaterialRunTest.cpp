/*
 * Checks how the faces of a skinned sub-object are reordered: first into runs by material, then
 * within a run into groups by weights per vertex, then into batches that each use a limited
 * palette of bones. MakeSkinned builds a small mesh and runs both builders on it, and
 * ExpectBatchesCoverTheirFaces walks the result from the runs down to single bindings. Since the
 * builders move faces about, the mesh is marked so that a face's original number can be read back
 * afterwards.
 */
#include "engine/models/MaterialRun.h"

#include <algorithm>
#include <set>

#include "engine/models/ModelGeometry.h"
#include "ModelTestUtil.h"

namespace {

// A skinned sub-object whose faces each own three fresh vertices; bones[f][corner] lists
// the bones of that corner (one binding slot per entry).
SubObject MakeSkinned(const std::vector<std::vector<std::vector<int>>>& bones, std::vector<int32_t> materials = {})
{
    SubObject s;
    s.m_Type = SUBOBJECT_SKINNED;
    for (size_t f = 0; f < bones.size(); ++f) {
        Face face;
        TextureFace tex;
        for (int c = 0; c < 3; ++c) {
            // No vertex is shared between faces, so a binding belongs to a single face corner, and
            // the vertex's x keeps the number of the face that made it.
            int32_t v = int32_t(s.m_Vertices.size());
            s.m_Vertices.push_back(CVector3(float(f), float(c), 0));
            VertexBinding b;
            for (int bone : bones[f][size_t(c)]) {
                b.m_BoneIndices[b.m_Count] = uint8_t(bone);
                b.m_Weights[b.m_Count] = 1.0f;
                ++b.m_Count;
            }
            s.m_Bindings.push_back(b);
            face.m_Vertices[c] = v;
            tex.m_Coords[c] = v;
        }
        face.m_Material = f < materials.size() ? materials[f] : 0;
        tex.m_Unused = int32_t(f);  // remembers the original face
        s.m_Faces.push_back(face);
        s.m_TexFaces.push_back(tex);
        s.m_FaceNormals.push_back(CVector3(float(f), 0, 0));
    }
    s.m_VertexCount = int32_t(s.m_Vertices.size());
    s.m_FaceCount = int32_t(s.m_Faces.size());
    // The counts are filled in and the runs built before the batches, which live inside the groups
    // of the runs.
    BuildMaterialRuns(s);
    BuildSkinBatches(s);
    return s;
}

std::vector<std::vector<int>> Corners(std::vector<int> a, std::vector<int> b, std::vector<int> c)
{
    return {a, b, c};
}

// Every batch's palette holds every bone its faces use, and no more than 20.
void ExpectBatchesCoverTheirFaces(const SubObject& s)
{
    for (const MaterialRun& run : s.m_Runs)
        for (int c = 0; c < SKIN_MAX_WEIGHTS; ++c) {
            const SkinGroup& g = run.m_Groups[c];
            int32_t faces = 0;
            for (const SkinBatch& batch : g.m_Batches) {
                EXPECT_LE(batch.m_BoneCount, SKIN_BATCH_MAX_BONES);
                // Batches must follow one another without gap or overlap from the group's first
                // face; the sum checked after the loop shows that they reach its end.
                EXPECT_EQ(g.m_FirstFace + faces, batch.m_FirstFace);
                for (int32_t f = batch.m_FirstFace; f < batch.m_FirstFace + batch.m_FaceCount; ++f) {
                    EXPECT_EQ(c + 1, FaceWeightCount(s, f));
                    for (int32_t v : s.m_Faces[size_t(f)].m_Vertices) {
                        const VertexBinding& b = s.m_Bindings[size_t(v)];
                        // m_Bones + m_BoneCount is the end of the used palette, so getting it from
                        // std::find would mean that the bone is missing.
                        for (int k = 0; k < b.m_Count; ++k)
                            EXPECT_NE(batch.m_Bones + batch.m_BoneCount,
                                      std::find(batch.m_Bones, batch.m_Bones + batch.m_BoneCount, b.m_BoneIndices[k]));
                    }
                }
                faces += batch.m_FaceCount;
            }
            EXPECT_EQ(g.m_FaceCount, faces);
            EXPECT_EQ(int32_t(g.m_Batches.size()), g.m_BatchCount);
        }
}

}  // namespace

TEST(MaterialRun, FacesAreGroupedByWeightCount)
{
    // Weight counts 2, 1, 3, 1, 2 in one run.
    SubObject s = MakeSkinned({
        {Corners({0, 1}, {0}, {0})},
        {Corners({0}, {0}, {0})},
        {Corners({0, 1, 2}, {1}, {2})},
        {Corners({1}, {1}, {1})},
        {Corners({1}, {2, 3}, {1})},
    });
    ASSERT_EQ(1u, s.m_Runs.size());
    const MaterialRun& run = s.m_Runs[0];
    struct Expected {
        int32_t first, count;
    };
    // A face is placed by its corner with the most weights: face 0 has corners with 2, 1 and 1 and
    // counts as 2. So group 1 takes faces 1 and 3, group 2 faces 0 and 4, and group 3 face 2, laid
    // out in that order at 0, 2 and 4. The empty group 4 reports first face 0, not 5.
    const Expected groups[4] = {{0, 2}, {2, 2}, {4, 1}, {0, 0}};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(groups[c].first, run.m_Groups[c].m_FirstFace) << "group " << c + 1;
        EXPECT_EQ(groups[c].count, run.m_Groups[c].m_FaceCount) << "group " << c + 1;
        EXPECT_EQ(groups[c].count ? 1 : 0, run.m_Groups[c].m_BatchCount);
    }
    // Texture faces and face normals moved with their faces.
    for (size_t f = 0; f < s.m_Faces.size(); ++f) {
        // The tag travels with the texture face, while normal and vertex carry the same number in
        // x, so a list that was not moved along shows up here.
        int32_t original = s.m_TexFaces[f].m_Unused;
        EXPECT_EQ(float(original), s.m_FaceNormals[f].x);
        EXPECT_EQ(float(original), s.m_Vertices[size_t(s.m_Faces[f].m_Vertices[0])].x);
    }
    ExpectBatchesCoverTheirFaces(s);
}

TEST(MaterialRun, SingleBoneFacesAllGoToGroupOne)
{
    SubObject s = MakeSkinned({{Corners({3}, {3}, {4})}, {Corners({4}, {5}, {5})}, {Corners({5}, {5}, {5})}});
    const MaterialRun& run = s.m_Runs[0];
    EXPECT_EQ(3, run.m_Groups[0].m_FaceCount);
    for (int c = 1; c < 4; ++c)
        EXPECT_EQ(0, run.m_Groups[c].m_FaceCount);
    ASSERT_EQ(1, run.m_Groups[0].m_BatchCount);
    const SkinBatch& batch = run.m_Groups[0].m_Batches[0];
    // Weights per corner decide the group, not bones per face, so {3}, {3}, {4} still counts as
    // one weight. The nine corners name three different bones, each stored once.
    EXPECT_EQ(3, batch.m_BoneCount);
    std::set<int32_t> bones(batch.m_Bones, batch.m_Bones + batch.m_BoneCount);
    EXPECT_EQ((std::set<int32_t>{3, 4, 5}), bones);
}

TEST(MaterialRun, TwentyFirstBoneOpensASecondBatch)
{
    struct Case {
        int faces;
        std::vector<int32_t> batchFaces;
        std::vector<int32_t> batchBones;
    };
    // Each face brings one new bone, so bones and faces count alike: 45 fills two batches of 20
    // and leaves 5.
    const Case cases[] = {
        {20, {20}, {20}},
        {21, {20, 1}, {20, 1}},
        {45, {20, 20, 5}, {20, 20, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.faces << " faces");
        std::vector<std::vector<std::vector<int>>> faces;
        for (int f = 0; f < c.faces; ++f)
            faces.push_back(Corners({f}, {f}, {f}));
        SubObject s = MakeSkinned(faces);
        const SkinGroup& g = s.m_Runs[0].m_Groups[0];
        ASSERT_EQ(int32_t(c.batchFaces.size()), g.m_BatchCount) << c.faces << " faces";
        for (size_t b = 0; b < c.batchFaces.size(); ++b) {
            EXPECT_EQ(c.batchFaces[b], g.m_Batches[b].m_FaceCount);
            EXPECT_EQ(c.batchBones[b], g.m_Batches[b].m_BoneCount);
        }
        ExpectBatchesCoverTheirFaces(s);
    }
}

TEST(MaterialRun, TwelveBoneFaceFitsInOneBatch)
{
    // Three corners with four different bones each make 12, which is below the palette limit of
    // 20, so such a face needs no splitting.
    SubObject s = MakeSkinned({{Corners({0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11})}});
    const MaterialRun& run = s.m_Runs[0];
    EXPECT_EQ(1, run.m_Groups[3].m_FaceCount);
    ASSERT_EQ(1, run.m_Groups[3].m_BatchCount);
    EXPECT_EQ(12, run.m_Groups[3].m_Batches[0].m_BoneCount);
    EXPECT_EQ(1, run.m_Groups[3].m_Batches[0].m_FaceCount);

    // Many such faces with overlapping bones: no batch exceeds the palette.
    std::vector<std::vector<std::vector<int>>> faces;
    // Bones 40 to 46 are common to all faces and five more vary. Over 30 faces that makes 7 + 7 +
    // 11 + 5 + 13 + 17 = 60 different bones, too many for one palette of 20.
    for (int f = 0; f < 30; ++f)
        faces.push_back(Corners({f % 7, f % 11 + 7, f % 5 + 20, 40}, {f % 13 + 50, 41, 42, 43},
                                {f % 17 + 70, 44, 45, 46}));
    SubObject many = MakeSkinned(faces);
    EXPECT_GT(many.m_Runs[0].m_Groups[3].m_BatchCount, 1);
    ExpectBatchesCoverTheirFaces(many);
}

TEST(MaterialRun, RunsSplitByMaterialBeforeGrouping)
{
    SubObject s = MakeSkinned({{Corners({0, 1}, {0}, {0})}, {Corners({0}, {0}, {0})}}, {0, 1});
    ASSERT_EQ(2u, s.m_Runs.size());
    // Each run of one face keeps its face and forms just its own group.
    EXPECT_EQ(0, s.m_Runs[0].m_FirstFace);
    EXPECT_EQ(1, s.m_Runs[0].m_Groups[1].m_FaceCount);
    EXPECT_EQ(0, s.m_Runs[0].m_Groups[1].m_FirstFace);
    EXPECT_EQ(1, s.m_Runs[1].m_Groups[0].m_FaceCount);
    // Face positions count from the start of the sub-object, not of the run. Sorting by weights
    // across runs would have put face 1, with its single weight, first.
    EXPECT_EQ(1, s.m_Runs[1].m_Groups[0].m_FirstFace);
    EXPECT_EQ(0, s.m_TexFaces[0].m_Unused);
    ExpectBatchesCoverTheirFaces(s);
}

TEST(MaterialRun, RigidMeshHasNoGroups)
{
    SubObject s = MakeSkinned({{Corners({0}, {0}, {0})}, {Corners({1}, {1}, {1})}}, {0, 1});
    s.m_Type = SUBOBJECT_RIGID;
    // The mesh already has groups from MakeSkinned, so this also shows that rebuilding the runs
    // drops them.
    BuildMaterialRuns(s);
    ASSERT_EQ(2u, s.m_Runs.size());
    for (const MaterialRun& run : s.m_Runs)
        for (const SkinGroup& g : run.m_Groups) {
            EXPECT_EQ(0, g.m_FaceCount);
            EXPECT_EQ(0, g.m_BatchCount);
            EXPECT_TRUE(g.m_Batches.empty());
        }
    EXPECT_EQ(2, CountMaterialRuns(s));
    SubObject empty;
    EXPECT_EQ(0, CountMaterialRuns(empty));
}
