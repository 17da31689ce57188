// Vertices made on the processor: faces cut at a height, per-face lists, the clipped drawing
// mode's lists and runs, and processor skinning with its own buffer.
#include <array>
#include <cstring>

#include "3DObjectTestSupport.h"
#include "platform/NullGraphicsDevice.h"

namespace {

using VertexGen = ObjectFixture;

// A sub-object of loose triangles; normals (0, 0, i) for vertex i, texture u = x, v = -y.
SubObject Triangles(const std::vector<std::array<Vector3, 3>>& faces, const std::vector<int32_t>& materials)
{
    // Corners are not shared between faces: corner k of face f becomes vertex 3 * f + k, with a
    // normal and a texture coordinate of its own.
    SubObject s;
    for (size_t f = 0; f < faces.size(); ++f) {
        Face face;
        TextureFace tex;
        for (int k = 0; k < 3; ++k) {
            // The indices are read before the pushes below, so they name the entries about to be
            // added.
            face.m_Vertices[k] = int32_t(s.m_Vertices.size());
            tex.m_Coords[k] = int32_t(s.m_TexCoords.size());
            s.m_Vertices.push_back(faces[f][size_t(k)]);
            // The number in z marks the vertex, which lets a test tell from nz which corner a
            // generated vertex took its normal from.
            s.m_VertexNormals.push_back(CVector3(0, 0, float(s.m_VertexNormals.size())));
            // The stored second coordinate is +y; the sign changes when vertices are generated
            // from it.
            s.m_TexCoords.push_back(Vector2(faces[f][size_t(k)].x, faces[f][size_t(k)].y));
        }
        face.m_Material = materials[f];
        s.m_Faces.push_back(face);
        s.m_TexFaces.push_back(tex);
    }
    // The counts are fields beside the vectors and do not follow them, so they are set once the
    // vectors are complete.
    s.m_VertexCount = int32_t(s.m_Vertices.size());
    s.m_FaceCount = int32_t(s.m_Faces.size());
    return s;
}

std::vector<Vector3> Positions(const std::vector<GeneratedVertex>& list)
{
    std::vector<Vector3> out;
    for (const GeneratedVertex& v : list)
        out.emplace_back(v.x, v.y, v.z);
    return out;
}

TEST_F(VertexGen, FacesCutAtTheHeightOfTheFraction)
{
    C3DObject& o = *NewObject();
    BoundsBlock box;
    // Corner 0 is the low end and corner 7 the high one: fraction 0.5 cuts at 0 + (2 - 0) * 0.5 =
    // 1, the height in the cases below.
    box.m_Corners[0] = Vector3(0, 0, 0);
    box.m_Corners[7] = Vector3(2, 2, 2);
    struct Case {
        const char* what;
        std::array<Vector3, 3> face;
        std::vector<Vector3> expected;
    };
    // Corners come out in the order 1, 2, 0, with cut points in the place of those above. With one
    // corner below, the edges from corner 0 are cut at (1, 1, 0) and (0, 1, 0), which gives one
    // triangle. With two below, the remaining quad becomes two triangles that share the cut point
    // (1, 1, 0) and corner 0. A corner exactly at the height counts as below: alone it gives a
    // triangle of three equal points, and a face lying wholly at the height is kept whole.
    const Case cases[] = {
        {"all above", {{{0, 1.5f, 0}, {1, 1.5f, 0}, {0, 2, 0}}}, {}},
        {"all below, corners 1 2 0", {{{0, 0, 0}, {1, 0, 0}, {0, 0.5f, 0}}}, {{1, 0, 0}, {0, 0.5f, 0}, {0, 0, 0}}},
        {"one below", {{{0, 0, 0}, {2, 2, 0}, {0, 2, 0}}}, {{1, 1, 0}, {0, 1, 0}, {0, 0, 0}}},
        {"two below", {{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}},
         {{2, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}},
        {"one corner at the height, degenerate", {{{0, 1, 0}, {2, 2, 0}, {0, 2, 0}}}, {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}}},
        {"all at the height", {{{0, 1, 0}, {1, 1, 0}, {0, 1, 1}}}, {{1, 1, 0}, {0, 1, 1}, {0, 1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SubObject s = Triangles({c.face}, {0});
        const std::vector<Vector3> got = Positions(o.ClipBelowHeight(0, s, 0.5f, box, false));
        ASSERT_EQ(c.expected.size(), got.size());
        for (size_t i = 0; i < got.size(); ++i)
            ExpectNear(c.expected[i], got[i], 1e-6f);
    }

    // A cut point takes the upper corner's normal and interpolated texture coordinates.
    const SubObject s = Triangles({{{{0, 0, 0}, {2, 2, 0}, {0, 2, 0}}}}, {0});
    // The first cut point lies halfway between corners 0 and 1. Its u is halfway from 0 to 2, so
    // 1, and its v is the same with the sign changed. Its normal is not blended, which would give
    // 0.5, but is corner 1's own.
    const std::vector<GeneratedVertex> cut = o.ClipBelowHeight(0, s, 0.5f, box, false);
    ASSERT_EQ(3u, cut.size());
    EXPECT_FLOAT_EQ(1.0f, cut[0].nz);  // from corner 1
    EXPECT_FLOAT_EQ(1.0f, cut[0].u);
    EXPECT_FLOAT_EQ(-1.0f, cut[0].v);
    EXPECT_FLOAT_EQ(0.0f, cut[2].nz);  // corner 0 itself
}

TEST_F(VertexGen, ClippedModeBuildsListsAndRunsPerSubObject)
{
    C3DObject& o = *NewObject();
    SetAnimationClock(1000);
    o.Evaluate(DRAW_CLIPPED, 0.25f, 1000);
    const BoundsBlock& box = m_Model->GetGeometry()->m_Bounds;
    // The same height as the drawing mode uses, worked out again from the model's bounds: a
    // quarter of the way from corner 0 to corner 7.
    const float h = box.m_Corners[0].y + (box.m_Corners[7].y - box.m_Corners[0].y) * 0.25f;
    const std::vector<GeneratedVertex>* list = o.GetGeneratedVertices(Index("kiste"));
    ASSERT_NE(nullptr, list);
    ASSERT_FALSE(list->empty());
    EXPECT_EQ(0u, list->size() % 3);
    for (const GeneratedVertex& v : *list)
        EXPECT_LE(v.y, h + 1e-5f);
    const std::vector<MaterialRun>* runs = o.GetClipRuns(Index("kiste"));
    ASSERT_NE(nullptr, runs);
    ASSERT_EQ(1u, runs->size());
    // The list has three vertices for each face, and the single run must cover it from end to end.
    EXPECT_EQ(int32_t(list->size() / 3), (*runs)[0].m_FaceCount);
    EXPECT_EQ(1, (*runs)[0].m_Material);
    // A sub-object without a list answers null, so a caller has to test the pointer before reading
    // from it.
    EXPECT_EQ(nullptr, o.GetGeneratedVertices(Index("hand")));

    // Unchanged fraction while not animating: the lists are kept; a new fraction rebuilds.
    o.Evaluate(DRAW_CLIPPED, 0.25f, 1000);
    // The addresses are compared: the second evaluation must leave the same list object in place.
    EXPECT_EQ(list, o.GetGeneratedVertices(Index("kiste")));
    // Hiding takes effect in the lists with the rebuild that the new fraction brings; the hidden
    // sub-object then has neither vertices nor runs.
    ASSERT_TRUE(o.SetSubObjectVisible("kiste", false));
    o.Evaluate(DRAW_CLIPPED, 0.5f, 1000);
    EXPECT_EQ(nullptr, o.GetGeneratedVertices(Index("kiste")));
    EXPECT_EQ(nullptr, o.GetClipRuns(Index("kiste")));
    EXPECT_FLOAT_EQ(0.5f, o.GetClipFraction());

    // Normal drawing drops them; the fraction stays.
    o.Evaluate(DRAW_NORMAL, 0.0f, 1000);
    // The 0.0 passed with normal drawing is not taken over as the clip fraction, which still
    // answers 0.5 below.
    EXPECT_EQ(nullptr, o.GetGeneratedVertices(Index("arm")));
    EXPECT_FLOAT_EQ(0.5f, o.GetClipFraction());
}

TEST_F(VertexGen, FaceListsKeepCornerOrderAndLackingTextureFacesGiveZero)
{
    C3DObject& o = *NewObject();
    SubObject s = Triangles({{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}}, {0});
    std::vector<GeneratedVertex> list = o.BuildFaceVertices(s, s.m_Vertices.data(), s.m_VertexNormals.data());
    ASSERT_EQ(3u, list.size());
    // The first generated vertex is corner 1 of the face and the second is corner 2, the same
    // order as in the clipped lists.
    EXPECT_EQ(Vector3(1, 0, 0), Positions(list)[0]);
    EXPECT_FLOAT_EQ(1.0f, list[0].nz);
    EXPECT_FLOAT_EQ(-1.0f, list[1].v);  // v negated
    // The faces stay while their texture faces go, so the builder must check that a texture face
    // exists before it follows its indices.
    s.m_TexFaces.clear();
    list = o.BuildFaceVertices(s, s.m_Vertices.data(), s.m_VertexNormals.data());
    for (const GeneratedVertex& v : list) {
        EXPECT_EQ(0.0f, v.u);
        EXPECT_EQ(0.0f, v.v);
    }
    // Both vectors are temporaries that end with this statement, so the copy read below must hold
    // its own positions. The faces are carried over from the source.
    const std::unique_ptr<SubObject> copy = o.CopyDeformedMesh(s, std::vector<CVector3>(3, CVector3(5, 5, 5)).data(),
                                                               std::vector<CVector3>(3, CVector3(0, 1, 0)).data());
    EXPECT_EQ(Vector3(5, 5, 5), Vector3(copy->m_Vertices[2]));
    EXPECT_EQ(1u, copy->m_Faces.size());
}

TEST_F(VertexGen, SkinningTakesTheLastWeightAsTheRest)
{
    C3DObject& o = *NewObject();
    // A reference into the model's own geometry: what is changed in this binding is what
    // SkinVertices reads in the calls below.
    SubObject& arm = m_Model->GetGeometry()->m_SubObjects[size_t(Index("arm"))];
    VertexBinding& b = arm.m_Bindings[0];
    b.m_Count = 2;
    b.m_BoneIndices[0] = 0, b.m_BoneIndices[1] = 1;
    // The weights add up to 1.2. The last one is not used as it stands but replaced by what the
    // others leave of 1, here 1 - 0.3 = 0.7.
    b.m_Weights[0] = 0.3f, b.m_Weights[1] = 0.9f;
    // Bone 0 moves by (10, 0, 0), bone 1 by (0, 20, 0); neither turns.
    Matrix4 bone0, bone1;
    Mat4Identity(bone0);
    Mat4Identity(bone1);
    // The first index is the row, so the fourth column holds the translation.
    bone0.m[0][3] = 10;
    bone1.m[1][3] = 20;
    o.SetBoneMatrix(0, bone0);
    o.SetBoneMatrix(1, bone1);
    std::vector<CVector3> positions, normals;
    ASSERT_TRUE(o.SkinVertices(positions, normals));
    const CVector3 p = arm.m_Vertices[0];
    // x moves by 0.3 * 10 = 3 and y by 0.7 * 20 = 14; with the stored 0.9 it would be 18.
    ExpectNear(Vector3(p.x + 3, p.y + 14, p.z), positions[0], 1e-5f);
    // A vertex bound to no bone comes out as zero, position and normal alike, and does not keep
    // its place in the mesh.
    b.m_Count = 0;
    ASSERT_TRUE(o.SkinVertices(positions, normals));
    EXPECT_EQ(Vector3(), Vector3(positions[0]));
    EXPECT_EQ(Vector3(), Vector3(normals[0]));
}

// Processor skinning needs a device for its buffer.
class SkinBuffer : public ObjectFixture {
protected:
    // MakeDevice runs before the base class is built, when members of this class do not exist yet.
    // The device is therefore static, which also keeps it alive until after the base has been
    // destroyed.
    SkinBuffer() : ObjectFixture(MakeDevice()) {}
    static CRenderDevice* MakeDevice()
    {
        s_Device = std::make_unique<CRenderDevice>(std::make_unique<CNullGfxSystem>(NullGfxConfig{}));
        // An ASSERT would return without a value, which GoogleTest permits only in void functions,
        // so a failure here is recorded and the device still returned.
        EXPECT_TRUE(s_Device->Init(nullptr, 0, D3DDEVTYPE_HAL, 64, 64, false, false, true, 2));
        return s_Device.get();
    }
    static std::unique_ptr<CRenderDevice> s_Device;
};
std::unique_ptr<CRenderDevice> SkinBuffer::s_Device;

TEST_F(SkinBuffer, IntervalUpdatesSkinIntoTheInstancesBuffer)
{
    C3DObject& o = *NewObject();
    ASSERT_EQ(1000, o.StartAnimation(0, 128, false, 0));
    // Taken after the start and before the first update, so that the difference below is the skin
    // buffer alone.
    const int32_t memory = g_nObjectMemory.load();
    SetAnimationClock(1250);
    // The interval of 2 is what switches to processor skinning; the update with 0 further down
    // ends it.
    o.Update(2, false);
    ASSERT_TRUE(o.IsCpuSkinning());
    ASSERT_NE(nullptr, o.GetSkinBuffer());
    const int32_t n = m_Model->GetSkinnedVertexCount();
    // The buffer is charged at 32 bytes for each skinned vertex, so 100 vertices would add 3200.
    EXPECT_EQ(memory + 32 * n, g_nObjectMemory.load());

    std::vector<CVector3> positions, normals;
    ASSERT_TRUE(o.SkinVertices(positions, normals));
    const SubObject& arm = m_Model->GetGeometry()->m_SubObjects[size_t(Index("arm"))];
    const std::vector<GeneratedVertex> expected = o.BuildFaceVertices(arm, positions.data(), normals.data());
    uint8_t* data = nullptr;
    ASSERT_TRUE(GfxSucceeded(o.GetSkinBuffer()->Lock(0, 0, &data, 0)));
    // The bytes must match exactly, without a tolerance. The arm's vertices are expected at the
    // very start of the buffer.
    EXPECT_EQ(0, std::memcmp(data, expected.data(), expected.size() * sizeof(GeneratedVertex)));
    o.GetSkinBuffer()->Unlock();

    // An update without interval, or a new start, gives the buffer back.
    o.Update(0, false);
    EXPECT_FALSE(o.IsCpuSkinning());
    EXPECT_EQ(nullptr, o.GetSkinBuffer());
    // The counter returns to its earlier value, so the release must take off the same amount as
    // was added.
    EXPECT_EQ(memory, g_nObjectMemory.load());
}

TEST_F(SkinBuffer, ModelWithoutSkinnedMeshGetsNoBuffer)
{
    ModelGeometry g;
    {
        // The inner block ends the builder's life after Finish and before the geometry is written
        // to the file.
        CModelBuilder b(g);
        b.AddBox("stein", b.AddMaterial("Stein", Vector3(0.5f, 0.5f, 0.5f)), Vector3(0, 0, 0), Vector3(1, 1, 1));
        b.Finish();
    }
    ASSERT_TRUE(WriteModelGeometryFile(g, m_Folder.File("stein.qmo")));
    // Declared before the instance, the model is destroyed after it, so the instance does not
    // outlive the model it was made from.
    CModel stone(&m_Manager);
    ASSERT_TRUE(stone.LoadGeometry(m_Folder.File("stein.qmo"), 0, 0));
    std::unique_ptr<C3DObject> o(m_Manager.NewObject(&stone));
    // The same interval gave a buffer above; here the model has no skinned mesh, so the switch
    // must not happen.
    o->Update(2, false);
    EXPECT_FALSE(o->IsCpuSkinning());
    EXPECT_EQ(nullptr, o->GetSkinBuffer());
}

}  // namespace
