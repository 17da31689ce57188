/*
 * Exercises the geometry loader by building models in memory, encoding them to bytes and loading
 * those into a second object. The loader has to derive what the source leaves out: bindings, face
 * normals, material runs, skin groups and bounds, plus pointers between the parts. The expected
 * values are worked out by hand from the simple shapes. Other tests overwrite single fields or
 * shorten the bytes and require a refusal with a log line and an emptied object. The byte offsets
 * used there depend on the exact layout of the arm model.
 */
#include "engine/models/ModelGeometry.h"

#include <cmath>
#include <functional>

#include "MathsTestUtil.h"
#include "ModelTestUtil.h"

namespace {

bool LoadBytes(ModelGeometry& g, const std::vector<uint8_t>& data, const std::string& path = "models/test.qmo")
{
    return g.LoadFromMemory(data.data(), data.size(), path);
}

// One rigid sub-object with the given faces over four vertices.
SubObject& AddQuadMesh(ModelGeometry& g, const std::string& name, std::initializer_list<int32_t> materials)
{
    // Only name, vertices and faces are set here. The returned reference is good until another
    // sub-object is added, because the vector may then move its elements.
    g.m_SubObjects.emplace_back();
    SubObject& s = g.m_SubObjects.back();
    s.m_Name = name;
    s.m_Vertices = {CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(1, 1, 0), CVector3(0, 1, 0)};
    int i = 0;
    for (int32_t m : materials) {
        Face f;
        f.m_Vertices[0] = 0;
        // Faces alternate between corners 0, 1, 2 and 0, 2, 3, the two halves of the square,
        // however many materials are listed.
        f.m_Vertices[1] = 1 + i % 2;
        f.m_Vertices[2] = 2 + i % 2;
        f.m_Material = m;
        s.m_Faces.push_back(f);
        ++i;
    }
    return s;
}

void AddMaterials(ModelGeometry& g, int count)
{
    for (int i = 0; i < count; ++i) {
        ModelMaterial m;
        m.m_Name = "mat" + std::to_string(i);
        g.m_Materials.push_back(m);
    }
}

}  // namespace

TEST(ModelGeometry, WrittenModelsLoadWithTheirParts)
{
    struct Case {
        const char* what;
        std::function<void(ModelGeometry&)> build;
        std::vector<int32_t> subTypes;
        std::vector<int32_t> faceCounts;
        size_t bones;
        size_t materials;
        std::vector<size_t> runs;
        Vector3 boundsMin, boundsMax;
    };
    const Case cases[] = {
        {"box", [](ModelGeometry& g) {
             CModelBuilder b(g);
             // The box is given by its centre and full size: centre y 1 with height 2 spans 0 to
             // 2, and depth 4 spans -2 to 2.
             b.AddBox("Kiste", b.AddMaterial("Holz", Vector3(0.6f, 0.4f, 0.2f), "holz.tga"), Vector3(0, 1, 0), Vector3(2, 2, 4));
             b.Finish();
         },
         {SUBOBJECT_RIGID}, {12}, 0, 1, {1}, {-1, 0, -2}, {1, 2, 2}},
        {"cylinder, box and dummy", [](ModelGeometry& g) {
             CModelBuilder b(g);
             int32_t stone = b.AddMaterial("Stein", Vector3(0.5f, 0.5f, 0.5f));
             int32_t roof = b.AddMaterial("Dach", Vector3(0.7f, 0.1f, 0.1f));
             // Eight segments give 16 side faces and 8 for each cap, 32 in all. The roof box ends
             // at y 6, so the upper bound of 7 comes from the dummy alone.
             b.AddCylinder("Turm", stone, Vector3(0, 0, 0), 1.0f, 5.0f, 8);
             b.AddBox("Dach", roof, Vector3(0, 5.5f, 0), Vector3(2, 1, 2));
             b.AddDummy("Fahne", Vector3(0, 7, 0));
             b.Finish();
         },
         {SUBOBJECT_RIGID, SUBOBJECT_RIGID, SUBOBJECT_DUMMY}, {32, 12, 0}, 0, 2, {1, 1, 0}, {-1, 0, -1}, {1, 7, 1}},
        {"skinned arm", BuildArmModel,
         {SUBOBJECT_SKINNED, SUBOBJECT_DUMMY}, {48, 0}, 2, 1, {1, 0}, {-0.5f, 0, -0.4330127f}, {0.5f, 4.2f, 0.4330127f}},
        {"dummies only", [](ModelGeometry& g) {
             CModelBuilder b(g);
             // With no mesh at all, the bounds come from the dummy positions, taken separately per
             // axis: minimum (-1,0,0) and maximum (1,2,3).
             b.AddDummy("A", Vector3(1, 2, 3));
             b.AddDummy("B", Vector3(-1, 0, 0));
             b.Finish();
         },
         {SUBOBJECT_DUMMY, SUBOBJECT_DUMMY}, {0, 0}, 0, 0, {0, 0}, {-1, 0, 0}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelGeometry source;
        c.build(source);
        ModelGeometry g;
        ASSERT_TRUE(LoadBytes(g, EncodeModelGeometry(source)));
        ASSERT_EQ(c.subTypes.size(), g.m_SubObjects.size());
        EXPECT_EQ(c.bones, g.m_Bones.size());
        EXPECT_EQ(c.materials, g.m_Materials.size());
        for (size_t i = 0; i < c.subTypes.size(); ++i) {
            const SubObject& s = g.m_SubObjects[i];
            EXPECT_EQ(source.m_SubObjects[i].m_Name, s.m_Name);
            EXPECT_EQ(c.subTypes[i], s.m_Type);
            EXPECT_EQ(c.faceCounts[i], s.m_FaceCount);
            EXPECT_EQ(size_t(s.m_FaceCount), s.m_Faces.size());
            // There is one binding per vertex even in a rigid mesh, where the bindings simply have
            // a count of 0.
            EXPECT_EQ(size_t(s.m_VertexCount), s.m_Bindings.size());
            EXPECT_EQ(c.runs[i], s.m_Runs.size());
            // A dummy has no runs and is marked with -1 instead of 0.
            EXPECT_EQ(s.IsDummy() ? -1 : int32_t(s.m_Runs.size()), s.m_RunCount);
            // Recomputed normals of these closed shapes point away from their centre.
            for (size_t f = 0; f < s.m_Faces.size(); ++f) {
                const Face& face = s.m_Faces[f];
                CVector3 mid = (s.m_Vertices[size_t(face.m_Vertices[0])] + s.m_Vertices[size_t(face.m_Vertices[1])] +
                                s.m_Vertices[size_t(face.m_Vertices[2])]) * (1.0f / 3.0f);
                // The check compares each normal with the direction from the centre of the bounds
                // to the middle of the face. It suits convex shapes only; a hollowed mesh could
                // fail it with correct normals.
                CVector3 out = mid - s.m_Bounds.m_Point;
                EXPECT_GT(Vec3Dot(out, s.m_FaceNormals[f]), 0.0f) << s.m_Name << " face " << f;
                EXPECT_NEAR(1.0f, s.m_FaceNormals[f].Length(), 1e-5f);
            }
        }
        // Corner 0 is the minimum of the box and corner 7 the maximum.
        ExpectNear(c.boundsMin, g.m_Bounds.m_Corners[0]);
        ExpectNear(c.boundsMax, g.m_Bounds.m_Corners[7]);
        EXPECT_GT(g.m_Bounds.m_Radius, 0.0f);
        EXPECT_EQ(0, g.m_AnimationCount);
    }
}

TEST(ModelGeometry, SkinnedArmIsBoundToBothBones)
{
    ModelGeometry source;
    BuildArmModel(source);
    ModelGeometry g;
    ASSERT_TRUE(LoadBytes(g, EncodeModelGeometry(source)));
    ASSERT_EQ(2u, g.m_Bones.size());
    EXPECT_EQ("Bip01 ArmUpper", g.m_Bones[0].m_Name);
    // The file stores links as indices; the loader turns them into pointers to bones of the same
    // object, and the last bone of the chain has none.
    EXPECT_EQ(&g.m_Bones[1], g.m_Bones[0].m_Links[0]);
    EXPECT_EQ(nullptr, g.m_Bones[1].m_Links[0]);
    EXPECT_EQ(1, g.m_Bones[0].m_InfluenceFlag);
    EXPECT_EQ(1, g.m_Bones[1].m_InfluenceFlag);
    ExpectNear(Vector3(0, 2, 0), g.m_Bones[1].m_RestPosition);

    const SubObject& arm = g.m_SubObjects[0];
    EXPECT_EQ(&arm, g.m_Bones[0].m_Influences[0].m_SubObject);
    // 5 rings of 6: rings 0-1 upper only, ring 2 (the elbow) both, rings 3-4 lower only.
    for (int32_t v = 0; v < arm.m_VertexCount; ++v) {
        const VertexBinding& b = arm.m_Bindings[size_t(v)];
        // Vertices are stored ring by ring, so 12 to 17 form ring 2, the elbow.
        int ring = v / 6;
        if (ring == 2) {
            ASSERT_EQ(2, b.m_Count);
            EXPECT_EQ(0, b.m_BoneIndices[0]);
            EXPECT_EQ(1, b.m_BoneIndices[1]);
            EXPECT_FLOAT_EQ(0.5f, b.m_Weights[0]);
            EXPECT_EQ(&g.m_Bones[1], b.m_Bones[1]);
        } else {
            ASSERT_EQ(1, b.m_Count);
            EXPECT_EQ(ring < 2 ? 0 : 1, b.m_BoneIndices[0]);
            EXPECT_FLOAT_EQ(1.0f, b.m_Weights[0]);
        }
    }
    // Faces touching the elbow ring need two weights: group 2; the others group 1.
    const MaterialRun& run = arm.m_Runs[0];
    // Group index is the number of weights minus one. The arm has four bands of 12 faces; the two
    // middle bands touch the elbow and need two weights, the outer two need one, so each group
    // gets 24. The loader sorts the faces by group, which is why the second starts at face 24.
    EXPECT_EQ(24, run.m_Groups[0].m_FaceCount);
    EXPECT_EQ(24, run.m_Groups[1].m_FaceCount);
    EXPECT_EQ(0, run.m_Groups[2].m_FaceCount);
    EXPECT_EQ(0, run.m_Groups[0].m_FirstFace);
    EXPECT_EQ(24, run.m_Groups[1].m_FirstFace);
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(1, run.m_Groups[c].m_BatchCount);
        const SkinBatch& batch = run.m_Groups[c].m_Batches[0];
        // Even the one-weight group needs both bones: its lower band follows the upper bone and
        // its upper band the lower one.
        EXPECT_EQ(2, batch.m_BoneCount);
        EXPECT_EQ(24, batch.m_FaceCount);
    }
}

TEST(ModelGeometry, MaterialRunsFollowFaceOrder)
{
    ModelGeometry source;
    AddMaterials(source, 3);
    AddQuadMesh(source, "Wand", {1, 1, 2, 1});
    ModelGeometry g;
    ASSERT_TRUE(LoadBytes(g, EncodeModelGeometry(source)));
    const auto& runs = g.m_SubObjects[0].m_Runs;
    struct Expected {
        int32_t first, count, material;
    };
    // Runs join only neighbouring faces and never reorder them, so material 1 gets two runs: faces
    // 0 and 1, then face 3 after the single face of material 2.
    const Expected expected[] = {{0, 2, 1}, {2, 1, 2}, {3, 1, 1}};
    ASSERT_EQ(3u, runs.size());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(expected[i].first, runs[i].m_FirstFace);
        EXPECT_EQ(expected[i].count, runs[i].m_FaceCount);
        EXPECT_EQ(expected[i].material, runs[i].m_Material);
        EXPECT_EQ(0, runs[i].m_Groups[0].m_FaceCount);  // rigid: no groups
        EXPECT_TRUE(runs[i].m_Groups[0].m_Batches.empty());
    }
    EXPECT_EQ(3, g.m_SubObjects[0].m_RunCount);

    // A stored run count is accepted when right and refused when wrong.
    source.m_SubObjects[0].m_RunCount = 3;
    // The first load used the default count and the loader worked out 3 by itself; a count set
    // explicitly has to agree with that.
    EXPECT_TRUE(LoadBytes(g, EncodeModelGeometry(source)));
    source.m_SubObjects[0].m_RunCount = 2;
    LogCapture log;
    EXPECT_FALSE(LoadBytes(g, EncodeModelGeometry(source)));
    EXPECT_EQ(1u, log.ErrorCount());
    // g still held the model from the successful load, so a refused load empties the object
    // instead of leaving the old parts.
    EXPECT_TRUE(g.m_SubObjects.empty());
}

TEST(ModelGeometry, FifthInfluenceIsDropped)
{
    ModelGeometry source;
    AddMaterials(source, 1);
    AddQuadMesh(source, "Netz", {0});
    // All five bones claim vertex 1, with weights 0.1 to 0.5, but a binding has room for four. The
    // bones are taken in table order, so bone 4 loses although its weight is the largest.
    for (int b = 0; b < 5; ++b) {
        Bone bone;
        bone.m_Name = "Knochen" + std::to_string(b);
        BoneInfluence inf;
        inf.m_SubObjectIndex = 0;
        inf.m_Vertices = {1, 7, -3};  // 7 and -3 lie outside the mesh and are ignored
        inf.m_Weights = {0.1f * float(b + 1), 1.0f, 1.0f};
        bone.m_Influences.push_back(inf);
        source.m_Bones.push_back(bone);
    }
    ModelGeometry g;
    ASSERT_TRUE(LoadBytes(g, EncodeModelGeometry(source)));
    const VertexBinding& b = g.m_SubObjects[0].m_Bindings[1];
    ASSERT_EQ(4, b.m_Count);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(k, b.m_BoneIndices[k]);
        EXPECT_EQ(&g.m_Bones[size_t(k)], b.m_Bones[k]);
        EXPECT_FLOAT_EQ(0.1f * float(k + 1), b.m_Weights[k]);  // as read, not normalised
    }
    // Vertex 0 is a face corner without a bone. That is allowed because the mesh is rigid; a
    // skinned one would be refused.
    EXPECT_EQ(0, g.m_SubObjects[0].m_Bindings[0].m_Count);
    // Bad entries are overwritten with -1 and not removed, so the vertex and weight lists keep
    // matching by position.
    EXPECT_EQ(-1, g.m_Bones[0].m_Influences[0].m_Vertices[1]);
    EXPECT_EQ(-1, g.m_Bones[0].m_Influences[0].m_Vertices[2]);
    // The fifth bone got no binding, but it did name a vertex.
    EXPECT_EQ(0, g.m_Bones[4].m_InfluenceFlag);
    EXPECT_EQ(1, g.m_Bones[3].m_InfluenceFlag);
}

TEST(ModelGeometry, DegenerateFaceGetsZeroNormal)
{
    ModelGeometry source;
    AddMaterials(source, 1);
    SubObject& s = AddQuadMesh(source, "Punkt", {0});
    // With all corners at vertex 2 the cross product has length zero, and dividing by it would
    // give NaN. The loader must leave an exact zero vector.
    s.m_Faces[0].m_Vertices[0] = s.m_Faces[0].m_Vertices[1] = s.m_Faces[0].m_Vertices[2] = 2;
    s.m_FaceNormals = {CVector3(5, 5, 5)};  // stored normals are discarded
    ModelGeometry g;
    ASSERT_TRUE(LoadBytes(g, EncodeModelGeometry(source)));
    EXPECT_EQ(Vector3(0, 0, 0), Vector3(g.m_SubObjects[0].m_FaceNormals[0]));
}

TEST(ModelGeometry, NamesComeFromThePathLowerCased)
{
    ModelGeometry source;
    BuildArmModel(source);
    // The name stored in the data must give way to the one taken from the file path.
    source.m_Name = "stored name";
    ScratchFolder folder("geometry");
    ASSERT_TRUE(WriteModelGeometryFile(source, folder.File("arm.qmo")));

    ModelGeometry g;
    // The file was written in lower case. Load lowers the whole path before opening it, so the
    // scratch folder's own path must be lower case too where the file system tells case apart.
    ASSERT_TRUE(g.Load(folder.File("ARM.QMO")));
    EXPECT_EQ(folder.File("arm.qmo"), g.m_Path);
    EXPECT_EQ("arm", g.m_Name);
    EXPECT_EQ(2u, g.m_SubObjects.size());

    ModelGeometry unchanged;
    BuildArmModel(unchanged);
    EXPECT_FALSE(unchanged.Load(folder.File("missing.qmo")));
    // A file that cannot be opened leaves the old contents alone, unlike one that opens and turns
    // out malformed.
    EXPECT_EQ(2u, unchanged.m_SubObjects.size());

    EXPECT_EQ(&g.m_SubObjects[1], g.FindSubObject("Hand"));
    // Sub-object names are compared with case, although paths are not.
    EXPECT_EQ(nullptr, g.FindSubObject("hand"));

    std::string lowerPath, title;
    // Lowering also covers letters above ASCII in the single-byte encoding: 0xC4 becomes 0xE4. The
    // title loses both folder and extension.
    NameFromPath("Data/Modelle/\xC4RMEL.QMO", lowerPath, title);
    EXPECT_EQ("data/modelle/\xE4rmel.qmo", lowerPath);
    EXPECT_EQ("\xE4rmel", title);
}

TEST(ModelGeometry, MalformedFilesAreRefusedWithALogLine)
{
    ModelGeometry source;
    BuildArmModel(source);
    const std::vector<uint8_t> good = EncodeModelGeometry(source);
    // Offsets into the arm model: the header, then two sub-object headers.
    const size_t sub0 = QMO_HEADER_SIZE;
    // All sub-object headers come first, then their arrays. The first array holds the arm's 30
    // vertices at 12 bytes each, and the faces follow it.
    const size_t arrays = QMO_HEADER_SIZE + 2 * QMO_SUBOBJECT_SIZE;
    const size_t firstFace = arrays + 30 * 12;
    const SubObject& arm = source.m_SubObjects[0];
    // The arm takes 24 bytes per vertex, 44 per face and 8 per texture coordinate. The dummy adds
    // no bytes, so the bone table starts right after.
    const size_t bones = arrays + arm.m_Vertices.size() * 24 + arm.m_Faces.size() * (16 + 16 + 12) +
                         arm.m_TexCoords.size() * 8;
    // Bone 0 has a 4-byte link first, which puts its influence record at +4; the sub-object index
    // is 4 bytes into that record and the count 8 bytes in.
    const size_t boneData = bones + 2 * QMO_BONE_SIZE;  // bone 0: one link, then its influence record

    struct Case {
        const char* what;
        size_t offset;
        int32_t value;
    };
    // Where an index is tested the value is just past the end: vertex 30 of 30, material 1 of 1,
    // bone 2 of 2. This catches a comparison that is off by one.
    const Case cases[] = {
        {"negative sub-object count", 516, -1},
        {"sub-object count beyond the file", 516, 0x7FFFFFFF},
        {"bone count beyond the file", 520, 1000000},
        {"negative material count", 524, -5},
        {"vertex count beyond the file", sub0 + 312, 0x10000000},
        {"negative face count", sub0 + 316, -1},
        {"texture faces differ from faces", sub0 + 324, 7},
        {"face vertex index too large", firstFace, 30},
        {"face vertex index negative", firstFace + 4, -1},
        {"material index outside the table", firstFace + 12, 1},
        {"wrong stored run count", sub0 + 456, 5},
        {"bone link outside the table", boneData, 2},
        {"influence of a missing sub-object", boneData + 4 + 4, 2},
        {"influence count beyond the file", boneData + 4 + 8, 0x20000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the intact bytes, so a refusal can come only from the one field
        // changed.
        std::vector<uint8_t> bad = good;
        PutInt32(bad, c.offset, c.value);
        LogCapture log;
        ModelGeometry g;
        EXPECT_FALSE(LoadBytes(g, bad));
        EXPECT_EQ(1u, log.ErrorCount());
        EXPECT_TRUE(g.m_SubObjects.empty() && g.m_Bones.empty() && g.m_Materials.empty());
    }

    // Every shortened file fails; the whole one loads.
    for (size_t len = 0; len < good.size(); len += (len < 1200 ? 1 : 97)) {
        // Lengths below 1200 are tried one by one and longer ones in steps of 97, which keeps the
        // loop short.
        ModelGeometry g;
        LogCapture log;
        ASSERT_FALSE(g.LoadFromMemory(good.data(), len, "cut.qmo")) << len;
    }
    ModelGeometry whole;
    EXPECT_TRUE(LoadBytes(whole, good));
}

// Without the lower bone, rings 3 and 4 have no weights at all, while the elbow ring keeps its
// half from the upper bone. A skinned face needs at least one bone at each corner to be put in a
// group, so the whole model is refused.
TEST(ModelGeometry, SkinnedCornerWithoutBoneIsRefused)
{
    ModelGeometry source;
    BuildArmModel(source);
    // Drop the lower bone's influences: the upper arm's faces stay bound, the rest are not.
    source.m_Bones[1].m_Influences.clear();
    ModelGeometry g;
    LogCapture log;
    EXPECT_FALSE(LoadBytes(g, EncodeModelGeometry(source)));
    EXPECT_EQ(1u, log.ErrorCount());
}
