// The model manager and the model resource: loading written models with their
// configuration, name keys, shared and private instances, vertex layouts and buffers,
// animation binding and the skinning shaders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "ModelConfigWriter.h"
#include "ModelTestUtil.h"
#include "engine/object3d/3DObject.h"
#include "engine/models/Model.h"
#include "engine/models/ModelManager.h"
#include "engine/device/RenderDevice.h"
#include "platform/NullGraphicsDevice.h"
#include "support/TestPaths.h"

namespace {

// Reads a float out of raw vertex bytes. The copy through memcpy works at any offset, whereas
// reading through a cast pointer would need alignment and break the aliasing rules. Nothing checks
// the range, so the caller must keep offset + 4 within the buffer.
float FloatAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    float f;
    std::memcpy(&f, bytes.data() + offset, 4);
    return f;
}

// Builds a render device on the null back end that reports the given vertex shader version, so a
// test can choose between shader and processor skinning; passing 0 selects the latter. The result
// is null when Init fails, so callers assert on it first.
std::unique_ptr<CRenderDevice> MakeNullModelDevice(uint32_t shaderVersion = D3DVS_VERSION(1, 1))
{
    NullGfxConfig config;
    config.trace = false;
    config.caps.VertexShaderVersion = shaderVersion;
    auto device = std::make_unique<CRenderDevice>(std::make_unique<CNullGfxSystem>(config));
    if (!device->Init(nullptr, 0, D3DDEVTYPE_HAL, 320, 240, false, false, true, 1))
        return nullptr;
    return device;
}

// An arm model with its bending animation and a configuration naming both, plus a box model
// attached always and while the animation plays.
class WrittenModels : public ::testing::Test {
protected:
    // Writes everything to disk so that the tests go through the real loading path. The animation
    // is built from the arm's geometry, so the arm has to exist first. A failed ASSERT here keeps
    // the test body from running on half-written files. The tests only ever name arm.qmo; arm.cfg
    // beside it is found by the loader.
    void SetUp() override
    {
        ModelGeometry arm;
        BuildArmModel(arm);
        ASSERT_TRUE(WriteModelGeometryFile(arm, m_Folder.File("arm.qmo")));
        AnimationResource bend;
        BuildArmAnimation(bend, arm, 0.5f, 0.8f, 10, 160, 30);
        ASSERT_TRUE(WriteAnimationFile(bend, m_Folder.File("beugen.ani")));

        ModelGeometry box;
        CModelBuilder b(box);
        // The texture name contains a directory on purpose: such a name must come back unchanged,
        // while the arm's bare name is resolved against the model's folder.
        b.AddBox("Kiste", b.AddMaterial("Holz", Vector3(0.5f, 0.3f, 0.1f), "sub/holz.tga"), Vector3(0, 0, 0),
                 Vector3(1, 1, 1));
        // The dummy becomes the second sub-object. It adds no vertices, and its height of 1 is
        // what the rest matrix check looks for.
        b.AddDummy("Griff", Vector3(0, 1, 0));
        b.Finish();
        ASSERT_TRUE(WriteModelGeometryFile(box, m_Folder.File("kiste.qmo")));

        ModelConfig config;
        config.m_LodEnabled = 1;
        config.m_CastShadow = 1;
        config.m_UpgradeIds = {7, 9};
        config.m_TextureVariants = {{3, "rot.tga"}};
        // The values after the file name come back as animation index 2, start 5 and loop 0 in the
        // list of permanent attachments.
        config.m_Attachments.push_back({m_Folder.File("kiste.qmo"), 2, 5, 0});
        ConfigAnimation anim;
        anim.m_File = m_Folder.File("beugen.ani");
        anim.m_Guid = 4711;
        // The values are distinct enough to show a shifted copy: the bounds check reads element 4
        // and must get the 5.
        const float box6[6] = {-1, 0, -1, 1, 5, 1};
        std::memcpy(anim.m_Box, box6, sizeof box6);
        anim.m_Labels.push_back({"mitte", 1, 5, 800});
        // This attachment belongs to the animation, not to the model as a whole, so it ends up in
        // attachment list 0, the list of the first animation slot.
        anim.m_Attachments.push_back({m_Folder.File("kiste.qmo"), -1, 0, 1});
        config.m_Animations.push_back(anim);
        ASSERT_TRUE(WriteModelConfigFile(config, m_Folder.File("arm.cfg")));
    }

    ScratchFolder m_Folder{"modelmanager"};
};

TEST_F(WrittenModels, ModelLoadsWithItsConfigurationAndAnimations)
{
    // Without a device the manager still loads geometry, configuration and animations, so this
    // test needs no graphics back end.
    CModelManager manager(nullptr);
    C3DObject* object = manager.CreateObject(m_Folder.File("arm.qmo"), 0, 1);
    ASSERT_NE(object, nullptr);
    CModel* model = object->GetModel();
    ASSERT_NE(model, nullptr);

    EXPECT_EQ(model->m_bLodEnabled, 1);
    EXPECT_EQ(model->m_bCastShadow, 1);
    EXPECT_EQ(model->m_UpgradeIds, (std::set<int32_t>{7, 9}));
    ASSERT_NE(model->FindTextureVariant(3), nullptr);
    EXPECT_EQ(model->FindTextureVariant(3)->m_FileName, "rot.tga");

    CModel* box = manager.FindModel(m_Folder.File("kiste.qmo"));
    ASSERT_NE(box, nullptr) << "attached models are loaded through the manager";
    ASSERT_EQ(model->GetAttachments(MODEL_ALWAYS_ATTACHED).size(), 1u);
    const AttachmentRecord& always = model->GetAttachments(MODEL_ALWAYS_ATTACHED)[0];
    EXPECT_EQ(always.m_pModel, box);
    EXPECT_EQ(always.m_AnimationIndex, 2);
    EXPECT_EQ(always.m_Start, 5);
    EXPECT_EQ(always.m_Loop, 0);
    ASSERT_EQ(model->GetAttachments(0).size(), 1u);
    EXPECT_EQ(model->GetAttachments(0)[0].m_pModel, box);

    // The animation is named and counted but loaded only when an instance needs it.
    EXPECT_EQ(model->GetAnimationName(0), m_Folder.File("beugen.ani"));
    EXPECT_EQ(model->GetAnimationCount(), 1);
    EXPECT_EQ(model->GetAnimation(0), nullptr);
    float bounds[6];
    model->GetAnimationBounds(0, bounds);
    EXPECT_FLOAT_EQ(bounds[4], 5.0f);

    // Loading on request fills slot 0, which was null a moment ago. The manager must then find the
    // very same resource under the file name, and every bone must have a track for that slot.
    EXPECT_EQ(object->LoadAllAnimations(), 0);
    AnimationResource* bend = model->GetAnimation(0);
    ASSERT_NE(bend, nullptr);
    EXPECT_EQ(manager.FindAnimation(m_Folder.File("beugen.ani")), bend);
    for (const Bone& bone : model->GetGeometry()->m_Bones)
        EXPECT_NE(bone.m_Tracks[0], nullptr) << bone.m_Name;
    // The object has to go while the manager still lives, because deleting a private instance
    // takes it off the manager's list.
    delete object;
}

// Loading the model alone is enough for the id from the configuration to reach its slot; no object
// is created here.
TEST_F(WrittenModels, GuidOfTheSlotIsStored)
{
    CModelManager manager(nullptr);
    CModel* model = manager.LoadModel(m_Folder.File("arm.qmo"), 0, 1);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetAnimationId(0), 4711);
}

TEST_F(WrittenModels, NamesAreKeyedLowerCasedAndOtherwiseAsGiven)
{
    CModelManager manager(nullptr);
    // The objects are declared after the manager and are therefore destroyed before it, which
    // their removal from its list depends on.
    std::unique_ptr<C3DObject> a(manager.CreateObject(m_Folder.File("arm.qmo"), 0, 1));
    std::unique_ptr<C3DObject> b(manager.CreateObject(m_Folder.File("ARM.QMO"), 0, 1));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetModel(), b->GetModel());
    // The count is taken after the first two objects exist, so a rise can only come from the third
    // one reading the geometry again.
    const int32_t reads = manager.GetGeometryReadCount();
    std::unique_ptr<C3DObject> c(manager.CreateObject("./" + m_Folder.File("arm.qmo"), 0, 1));
    ASSERT_TRUE(c);
    EXPECT_NE(c->GetModel(), a->GetModel()) << "a leading ./ is a second key";
    EXPECT_GT(manager.GetGeometryReadCount(), reads);
}

TEST_F(WrittenModels, SharedInstanceIsOneAndPrivateOnesAreNew)
{
    CModelManager manager(nullptr);
    // The second request below spells the name with a capital letter and must still get the same
    // instance, since shared objects follow the same lower-cased keys as models.
    C3DObject* shared = manager.GetSharedObject(m_Folder.File("arm.qmo"), 0, 1);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(manager.GetSharedObject(m_Folder.File("Arm.qmo"), 0, 1), shared);
    C3DObject* mine = manager.CreateObject(m_Folder.File("arm.qmo"), 0, 1);
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(mine, shared);
    EXPECT_EQ(mine->GetModel(), shared->GetModel());
    EXPECT_EQ(manager.GetSharedObjects().size(), 1u);
    // Asks the manager for its list at each call, so a later call sees removals. It compares
    // pointer values only and never looks into the object.
    auto isPrivate = [&](C3DObject* o) {
        const auto& list = manager.GetPrivateObjects();
        return std::find(list.begin(), list.end(), o) != list.end();
    };
    EXPECT_FALSE(isPrivate(shared)) << "the shared instance left the private list";
    EXPECT_TRUE(isPrivate(mine));
    delete mine;
    EXPECT_FALSE(isPrivate(mine));
    // The shared one is deleted with the manager.
}

TEST_F(WrittenModels, MissingModelIsNotCachedAndIsTriedAgain)
{
    CModelManager manager(nullptr);
    EXPECT_EQ(manager.CreateObject(m_Folder.File("fehlt.qmo"), 0, 1), nullptr);
    EXPECT_EQ(manager.GetSharedObject(m_Folder.File("fehlt.qmo"), 0, 1), nullptr);
    // A failed load must leave no entry behind. A remembered failure would hide the file that is
    // copied into place next, and the last request would return null again.
    EXPECT_EQ(manager.GetModelCount(), 0u);
    std::filesystem::copy_file(m_Folder.File("kiste.qmo"), m_Folder.File("fehlt.qmo"));
    std::unique_ptr<C3DObject> later(manager.CreateObject(m_Folder.File("fehlt.qmo"), 0, 1));
    EXPECT_NE(later, nullptr);
}

TEST_F(WrittenModels, RacingLoadsOfOneModelKeepOne)
{
    CModelManager manager(nullptr);
    CModel* results[4] = {};
    std::vector<std::thread> threads;
    // Each thread writes to its own array element through the captured reference, so the results
    // need no lock; they are read only after all threads have been joined.
    for (CModel*& result : results)
        threads.emplace_back([&manager, &result, this] { result = manager.LoadModel(m_Folder.File("arm.qmo"), 0, 1); });
    for (std::thread& t : threads)
        t.join();
    // Equal pointers alone would also result if every load had failed. The model count of two
    // further down rules that out.
    for (CModel* result : results)
        EXPECT_EQ(result, results[0]);
    EXPECT_EQ(manager.FindModel(m_Folder.File("arm.qmo")), results[0]);
    EXPECT_EQ(manager.GetModelCount(), 2u);  // the arm and its attached box
}

TEST_F(WrittenModels, VerticesFollowTheFileLayout)
{
    CModelManager manager(nullptr);
    CModel* model = manager.LoadModel(m_Folder.File("kiste.qmo"), 0, 1);
    ASSERT_NE(model, nullptr);
    const ModelGeometry& g = *model->GetGeometry();
    ASSERT_EQ(g.m_SubObjects.size(), 2u);
    const SubObject& box = g.m_SubObjects[0];
    // Dummies have no vertices but a rest matrix.
    ASSERT_EQ(model->m_pRestMatrices.size(), 2u);
    // Matrices here work on row vectors, so the translation stands in the fourth row; element
    // [3][1] is the dummy's y position of 1.
    EXPECT_FLOAT_EQ(model->m_pRestMatrices[1].m[3][1], 1.0f);
    const std::vector<uint8_t>& v = model->GetStaticVertices();
    // The static buffer holds three vertices of its own for each face, with no sharing between
    // faces, and the dummy adds nothing to it.
    ASSERT_EQ(v.size(), box.m_Faces.size() * 3 * STATIC_VERTEX_SIZE);
    // First triangle: corners second, third, first; texture v negated.
    const Face& f = box.m_Faces[0];
    // Vertex 0 of the triangle comes from corner 1, vertex 1 from corner 2 and vertex 2 from
    // corner 0. This is a rotation of the corners, not a swap, so the winding and with it the
    // visible side stay the same.
    const int order[3] = {1, 2, 0};
    for (int k = 0; k < 3; ++k) {
        const size_t at = size_t(k) * STATIC_VERTEX_SIZE;
        const CVector3& p = box.m_Vertices[size_t(f.m_Vertices[order[k]])];
        EXPECT_FLOAT_EQ(FloatAt(v, at), p.x);
        EXPECT_FLOAT_EQ(FloatAt(v, at + 8), p.z);
        // Texture corners are picked in the same rotated order as positions. A v of 0.25 in the
        // file, for example, is stored as -0.25 at byte 28.
        if (!box.m_TexFaces.empty()) {
            const Vector2& t = box.m_TexCoords[size_t(box.m_TexFaces[0].m_Coords[order[k]])];
            EXPECT_FLOAT_EQ(FloatAt(v, at + 24), t.x);
            EXPECT_FLOAT_EQ(FloatAt(v, at + 28), -t.y);
        }
    }
    // The getter counts influences from 1 to 4. A box without bones must leave all four skin lists
    // empty.
    for (int k = 1; k <= 4; ++k)
        EXPECT_TRUE(model->GetSkinVertices(k).empty());
    // The texture name with a directory is used as stored.
    ASSERT_EQ(model->m_Materials.size(), 1u);
    EXPECT_EQ(model->m_Materials[0].m_Name, "HOLZ");
    EXPECT_EQ(model->m_Materials[0].m_TexturePath, "sub/holz.tga");
    // With one material, only index 0 is valid; the indices just below and above it must give null
    // instead of reading outside the list.
    EXPECT_EQ(model->GetMaterialTexture(-1), nullptr);
    EXPECT_EQ(model->GetMaterialTexture(1), nullptr);
}

TEST_F(WrittenModels, SkinnedMeshGoesToStaticAndSkinBuffers)
{
    CModelManager manager(nullptr);
    CModel* model = manager.LoadModel(m_Folder.File("arm.qmo"), 0, 1);
    ASSERT_NE(model, nullptr);
    SubObject* arm = model->FindFirstSkinnedSubObject();
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(model->GetSkinnedVertexCount(), 3 * int32_t(arm->m_Faces.size()));
    EXPECT_EQ(model->GetStaticVertices().size(), arm->m_Faces.size() * 3 * STATIC_VERTEX_SIZE);
    // Dividing each list's bytes by its stride gives its vertices. The getter is called with the
    // number of influences, while the size table starts at 0, hence k and k - 1. The sum must
    // equal three per face, so no corner is lost or stored twice among the four groups.
    size_t skinned = 0;
    for (int k = 1; k <= 4; ++k)
        skinned += model->GetSkinVertices(k).size() / SKIN_VERTEX_SIZES[k - 1];
    EXPECT_EQ(skinned, arm->m_Faces.size() * 3);
    // The bare texture name is looked up in the model's folder.
    EXPECT_EQ(model->m_Materials[0].m_TexturePath, m_Folder.File("haut.tga"));

    // Each batch's vertices carry palette positions inside the batch and the batch's faces.
    for (const MaterialRun& run : arm->m_Runs)
        for (int k = 0; k < 4; ++k)
            for (const SkinBatch& batch : run.m_Groups[k].m_Batches) {
                const std::vector<uint8_t>& bytes = model->GetSkinVertices(k + 1);
                const uint32_t stride = SKIN_VERTEX_SIZES[k];
                for (int32_t i = 0; i < 3 * batch.m_FaceCount; ++i) {
                    // The batch's first vertex is counted in whole vertices from the start of its
                    // group's list, so it is multiplied by the stride to get a byte position.
                    const size_t at = size_t(batch.m_FirstVertex + i) * stride;
                    ASSERT_LE(at + stride, bytes.size());
                    for (int j = 0; j < 4; ++j) {
                        // The four index bytes follow the 12-byte position and k weights of four
                        // bytes each; a vertex with k + 1 influences stores one weight fewer than
                        // it has bones. With two influences, k is 1 and the indices lie at bytes
                        // 16 to 19: the first two must be below the batch's bone count, the last
                        // two zero.
                        const uint8_t index = bytes[at + 12 + size_t(k) * 4 + size_t(j)];
                        if (j <= k)
                            EXPECT_LT(index, batch.m_BoneCount);
                        else
                            EXPECT_EQ(index, 0);
                    }
                }
            }
}

TEST_F(WrittenModels, SkinnedBatchesByIndexBendTheSameCornersFewerTimes)
{
    CModelManager manager(nullptr);
    CModel* model = manager.LoadModel(m_Folder.File("arm.qmo"), 0, 1);
    ASSERT_NE(model, nullptr);
    SubObject* arm = model->FindFirstSkinnedSubObject();
    ASSERT_NE(arm, nullptr);
    size_t corners = 0, distinct = 0;
    for (const MaterialRun& run : arm->m_Runs)
        for (int k = 0; k < 4; ++k)
            for (const SkinBatch& batch : run.m_Groups[k].m_Batches) {
                // Both lists describe the same corners: the plain one repeats a vertex for every
                // face, the shared one is reached through the index list. The plain list serves as
                // the expected result.
                const std::vector<uint8_t>& plain = model->GetSkinVertices(k + 1);
                const std::vector<uint8_t>& shared = model->GetIndexedSkinVertices(k + 1);
                const std::vector<uint16_t>& indices = model->GetSkinIndices(k + 1);
                const uint32_t stride = SKIN_VERTEX_SIZES[k];
                ASSERT_GT(batch.m_IndexedVertexCount, 0);
                // Every corner of the batch's faces comes back through its index, all but the
                // face normal (the last 12 bytes) byte for byte.
                for (int32_t i = 0; i < 3 * batch.m_FaceCount; ++i) {
                    const size_t index = size_t(batch.m_FirstIndex + i);
                    ASSERT_LT(index, indices.size());
                    // Indices are relative to the batch's own first shared vertex, not to the
                    // start of the list. If that vertex is 40 and the index 3, the corner is
                    // vertex 43. A draw call therefore has to supply the first vertex as the base.
                    ASSERT_LT(indices[index], batch.m_IndexedVertexCount);
                    const size_t at = size_t(batch.m_IndexedFirstVertex + indices[index]) * stride;
                    ASSERT_LE(at + stride, shared.size());
                    EXPECT_EQ(std::memcmp(shared.data() + at, plain.data() + size_t(batch.m_FirstVertex + i) * stride,
                                          stride - 12),
                              0)
                        << "corner " << i;
                }
                // Counts how many corners the faces use against how many vertices are stored for
                // them. A vertex needed by two batches is counted in both.
                corners += 3 * size_t(batch.m_FaceCount);
                distinct += size_t(batch.m_IndexedVertexCount);
            }
    // With no batches at all, the loops above would have checked nothing. The comparison after
    // this asks for fewer than half: 36 corners may use at most 17 stored vertices.
    ASSERT_GT(corners, 0u);
    // The arm's faces share their corners with their neighbours.
    EXPECT_LT(2 * distinct, corners);
}

TEST_F(WrittenModels, BuffersOnTheDeviceAndSoftwareSkinning)
{
    // Runs once with vertex shader 1.1 and once with none, to cover both kinds of skin buffer.
    for (uint32_t version : {D3DVS_VERSION(1, 1), 0u}) {
        std::unique_ptr<CRenderDevice> device = MakeNullModelDevice(version);
        ASSERT_NE(device, nullptr);
        // The manager keeps working with the raw device pointer, so it is declared after the
        // device and destroyed before it.
        CModelManager manager(device.get());
        ASSERT_TRUE(manager.CreateShaders());
        // CreateShaders settles the skinning mode and the buffer settings, so it is called before
        // the model is loaded. In Direct3D 8 terms, usage 8 is write-only and 24 adds software
        // processing (16); pool 1 is managed memory and pool 2 is system memory.
        EXPECT_EQ(manager.m_bSoftwareSkinning, version ? 0 : 1);
        EXPECT_EQ(manager.m_nSkinBufferUsage, version ? 8u : 24u);
        EXPECT_EQ(manager.m_nSkinBufferPool, version ? 1 : 2);
        // The counter is global and may already hold other allocations, so only the growth from
        // here on is compared.
        const int32_t memoryBefore = g_nObjectMemory.load();
        CModel* model = manager.LoadModel(m_Folder.File("arm.qmo"), 0, 1);
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->m_pStaticBuffer, nullptr);
        GfxBufferDesc desc;
        model->m_pStaticBuffer->GetDesc(&desc);
        EXPECT_EQ(desc.Size, model->GetStaticVertices().size());
        int32_t expected = int32_t(model->GetStaticVertices().size());
        for (int k = 0; k < 4; ++k) {
            const std::vector<uint8_t>& bytes = model->GetSkinVertices(k + 1);
            // A buffer exists exactly when its group has vertices; an empty group has a null
            // pointer, which the loop must skip before asking for a description.
            EXPECT_EQ(model->m_pSkinBuffers[k] != nullptr, !bytes.empty());
            if (!model->m_pSkinBuffers[k])
                continue;
            model->m_pSkinBuffers[k]->GetDesc(&desc);
            EXPECT_EQ(desc.Pool, uint32_t(manager.m_nSkinBufferPool));
            EXPECT_EQ(desc.Usage, manager.m_nSkinBufferUsage);
            uint8_t* data = nullptr;
            // Offset 0 and size 0 lock the whole buffer, so its full content can be compared with
            // the bytes kept by the model.
            ASSERT_EQ(model->m_pSkinBuffers[k]->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
            EXPECT_EQ(std::memcmp(data, bytes.data(), bytes.size()), 0);
            model->m_pSkinBuffers[k]->Unlock();
            // Adds up the arm's static and skin bytes only. The sum is a lower bound, because the
            // attached box is loaded along with the arm and counted too.
            expected += int32_t(bytes.size());
        }
        // The attached box made its own buffers as well.
        EXPECT_GE(g_nObjectMemory.load() - memoryBefore, expected);
    }
}

TEST(ModelShaders, DeclarationsMatchTheVertexLayouts)
{
    // The sizes rise by four bytes within a group of four because each further influence adds one
    // float weight. Entry 8, with 36 bytes, stands outside that pattern.
    const uint32_t sizes[MODEL_SHADER_COUNT] = {48, 52, 56, 60, 48, 52, 56, 60, 36, 48, 52, 56, 60};
    for (int i = 0; i < MODEL_SHADER_COUNT; ++i) {
        std::vector<uint32_t> declaration;
        uint32_t size = 0;
        GetSkinShaderDeclaration(i, declaration, size);
        EXPECT_EQ(size, sizes[i]) << i;
        EXPECT_EQ(declaration.front(), D3DVSD_STREAM(0));
        EXPECT_EQ(declaration.back(), D3DVSD_END());
    }
    std::vector<uint32_t> d;
    uint32_t size = 0;
    // Shader 3 has the widest vertex, with all three weights present, so its declaration is
    // checked token by token.
    GetSkinShaderDeclaration(3, d, size);
    // The fields add up to 12 + 12 + 4 + 12 + 8 + 12 = 60 bytes, the size expected above. The
    // packed bone indices start at byte 24, which agrees with 12 + 4 * k for k = 3 in the vertex
    // layout test.
    const std::vector<uint32_t> expected = {D3DVSD_STREAM(0),
                                            D3DVSD_REG(0, D3DVSDT_FLOAT3),
                                            D3DVSD_REG(1, D3DVSDT_FLOAT3),
                                            D3DVSD_REG(2, D3DVSDT_D3DCOLOR),
                                            D3DVSD_REG(3, D3DVSDT_FLOAT3),
                                            D3DVSD_REG(4, D3DVSDT_FLOAT2),
                                            D3DVSD_REG(5, D3DVSDT_FLOAT3),
                                            D3DVSD_END()};
    EXPECT_EQ(d, expected);
}

TEST(ModelShaders, AllThirteenAreCreatedFromTheDataFolder)
{
    // The shader files are looked up relative to the working folder, as the game runs.
    const std::filesystem::path old = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is remembered first and put back once
    // the shaders have been created.
    std::filesystem::current_path(KORVANTH_SOURCE_DIR);
    std::unique_ptr<CRenderDevice> device = MakeNullModelDevice();
    ASSERT_NE(device, nullptr);
    {
        // The inner scope ends the manager while its device is still there and before the folder
        // is changed back.
        CModelManager manager(device.get());
        EXPECT_TRUE(manager.CreateShaders());
        for (int i = 0; i < MODEL_SHADER_COUNT; ++i)
            EXPECT_NE(manager.m_hShaders[i], 0u) << manager.m_ShaderFiles[i];
    }
    std::filesystem::current_path(old);
    // With no device there is nothing to create shaders on, and the call must report failure.
    CModelManager without(nullptr);
    EXPECT_FALSE(without.CreateShaders());
}

// Bones and tracks are matched by what follows the blank in their names, ignoring case: "Bip01
// Arm" and "Skelett ARM" both come down to "arm". Two names without a blank match each other
// however they are spelled, which is why "Hand" gets the track "Wurzel".
TEST(ModelResource, AnimationBindingByBoneNameAndDuplicates)
{
    CModelManager manager(nullptr);
    CModel model(&manager);
    model.m_pGeometry = std::make_unique<ModelGeometry>();
    model.m_pGeometry->m_Bones.resize(3);
    model.m_pGeometry->m_Bones[0].m_Name = "Bip01 Arm";
    model.m_pGeometry->m_Bones[1].m_Name = "Hand";
    model.m_pGeometry->m_Bones[2].m_Name = "Bip01 Fuss";
    AnimationResource anim;
    anim.m_Path = "a.ani";
    // The tracks get their final size before attaching. The bones later point straight at these
    // elements, and resizing the vector would leave those pointers dangling.
    anim.m_BoneTracks.resize(3);
    anim.m_BoneTracks[0].m_Name = "Wurzel";      // no blank: matches "Hand"
    anim.m_BoneTracks[1].m_Name = "Skelett ARM"; // same after the blank, other case
    anim.m_BoneTracks[2].m_Name = "x fuss";
    EXPECT_TRUE(model.AttachAnimation(&anim));
    EXPECT_EQ(model.GetAnimationCount(), 1);
    EXPECT_EQ(model.GetAnimation(0), &anim);
    // The tracks are listed in another order than the bones, so binding by position would fail
    // here: bone 0 must get track 1 and bone 1 track 0.
    EXPECT_EQ(model.m_pGeometry->m_Bones[0].m_Tracks[0], &anim.m_BoneTracks[1]);
    EXPECT_EQ(model.m_pGeometry->m_Bones[1].m_Tracks[0], &anim.m_BoneTracks[0]);
    EXPECT_EQ(model.m_pGeometry->m_Bones[2].m_Tracks[0], &anim.m_BoneTracks[2]);
    // Attaching the same animation again is refused and must not take up a second slot.
    EXPECT_FALSE(model.AttachAnimation(&anim));
    EXPECT_EQ(model.GetAnimationCount(), 1);

    // Slot setters ignore slots outside 0..499; attachment lists outside 0..500 are refused.
    model.SetAnimationName(500, "x");
    EXPECT_EQ(model.GetAnimationName(500), "");
    EXPECT_FALSE(model.AddAttachment(501, nullptr, 0, 0, 0, 0));
    EXPECT_FALSE(model.HasAttachments());
    // There is one attachment list more than there are animation slots, so 500 is still valid here
    // although it was refused as a slot above. The entry counts even with a null model.
    EXPECT_TRUE(model.AddAttachment(500, nullptr, 0, 0, 0, 0));
    EXPECT_TRUE(model.HasAttachments());
}

TEST(ModelResource, EffectMaterialColour)
{
    CModelManager manager(nullptr);
    CModel model(&manager);
    model.m_Materials.resize(2);
    model.m_Materials[0].m_Name = "HOLZ";
    model.m_Materials[1].m_Name = "EF-MATERIAL";
    // Only the material named "EF-MATERIAL" takes the colour; "HOLZ" must keep its zero diffuse.
    // Alpha is set to 1 although only three components are passed, and the specular red of 0.5
    // shows that it is not simply a copy of the 0.25 given for red.
    model.SetEffectMaterialColor(0.25f, 0.5f, 0.75f);
    EXPECT_FLOAT_EQ(model.m_Materials[1].m_Diffuse[2], 0.75f);
    EXPECT_FLOAT_EQ(model.m_Materials[1].m_Ambient[3], 1.0f);
    EXPECT_FLOAT_EQ(model.m_Materials[1].m_Specular[0], 0.5f);
    EXPECT_FLOAT_EQ(model.m_Materials[0].m_Diffuse[0], 0.0f);
}

}  // namespace
