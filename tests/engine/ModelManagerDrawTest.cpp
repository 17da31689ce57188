// The skinning shaders on the OpenGL back end: all thirteen are made from the data folder and
// translate, a skinned model drawn through them batch by batch matches its reference picture,
// and they bend a model exactly as processor skinning does from the same bone matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "ModelTestUtil.h"
#include "engine/models/Model.h"
#include "engine/models/ModelManager.h"
#include "engine/device/RenderDevice.h"
#include "engine/object3d/ObjectVertices.h"
#include "platform/MessageBox.h"
#include "platform/OpenGLGraphicsDevice.h"
#include "platform/Window.h"
#include "ReferencePicture.h"
#include "support/TestLabels.h"
#include "support/TestPaths.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

using refpic::Near;
using refpic::Picture;
using refpic::ReadPpm;
using refpic::WritePpm;

// Row-vector product: p * (a * b) applies a first.
Matrix4 Mul(const Matrix4& a, const Matrix4& b)
{
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

void SetTransposed(IGfxDevice* d, uint32_t reg, const Matrix4& m)
{
    float t[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) t[c * 4 + r] = m.m[r][c];
    d->SetVertexShaderConstant(reg, t, 4);
}

// A bone matrix as the pose writes it: the rotation, the animated position in the fourth column
// and the rest position in the fourth row.
Matrix4 PackedBone(const Matrix4& rotation, const Vector3& rest, const Vector3& animated)
{
    Matrix4 m = rotation;
    m.m[0][3] = animated.x, m.m[1][3] = animated.y, m.m[2][3] = animated.z;
    m.m[3][0] = rest.x, m.m[3][1] = rest.y, m.m[3][2] = rest.z;
    return m;
}

// The upper bone stays; the lower one bends about z at the elbow (y = 2) and is lifted a little,
// so that a shader that mixed up the rest and the animated position would draw it elsewhere.
std::vector<Matrix4> BentArmBones(size_t count, float lift)
{
    std::vector<Matrix4> bones(count);
    for (Matrix4& b : bones) Mat4Identity(b);
    Matrix4 bend;
    Mat4RotationZ(bend, 0.9f);
    if (count > 1)
        bones[1] = PackedBone(bend, Vector3(0, 2, 0), Vector3(0, 2 + lift, 0));
    return bones;
}

class SkinningShaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxesSuppressed(true);
        if (!m_Window.Create("Korvanth", kWidth, kHeight, false)) GTEST_SKIP() << "no display";
        m_Device = std::make_unique<CRenderDevice>(CreateOpenGLGraphicsSystem());
        ASSERT_TRUE(m_Device->Init(&m_Window, 0, D3DDEVTYPE_HAL, kWidth, kHeight, false, false, false, 1));
        m_Manager = std::make_unique<CModelManager>(m_Device.get());
        // The shader files are found relative to the working folder, as the game runs.
        const std::filesystem::path old = std::filesystem::current_path();
        std::filesystem::current_path(KORVANTH_SOURCE_DIR);
        const bool created = m_Manager->CreateShaders();
        std::filesystem::current_path(old);
        ASSERT_TRUE(created);
    }
    void TearDown() override
    {
        m_Manager.reset();
        m_Device.reset();
        m_Window.Destroy();
    }

    CModel* LoadArm(ScratchFolder& folder)
    {
        ModelGeometry arm;
        BuildArmModel(arm);
        if (!WriteModelGeometryFile(arm, folder.File("arm.qmo")))
            return nullptr;
        CModel* model = m_Manager->LoadModel(folder.File("arm.qmo"), 0, 1);
        return model && model->FindFirstSkinnedSubObject() ? model : nullptr;
    }

    // The camera looks at the arm from the front; the same transforms serve the shaders'
    // constants and the fixed-function pipeline.
    void SetCamera()
    {
        IGfxDevice* d = m_Device->GetD3DDevice();
        const float nearPlane = 1.0f, farPlane = 50.0f;
        Matrix4 world, view, projection;
        Mat4Identity(world);
        Mat4LookAt(view, Vector3(0, 2, -9), Vector3(0, 2, 0), Vector3(0, 1, 0), 0.0f);
        Mat4PerspectiveFov(projection, nearPlane, farPlane, 0.7853982f, 0.75f);
        const float c0[4] = {1.0f / (farPlane - nearPlane), 1.0f, farPlane, 1020.01f};
        const float c1[4] = {0.0f, -0.6f, 0.8f, 0.0f};  // normalised, shining down and away from the camera
        const float c2[4] = {0.2f, 0.2f, 0.25f, 1.0f};
        const float c3[4] = {0.9f, 0.6f, 0.3f, 1.0f};
        d->SetVertexShaderConstant(0, c0, 1);
        d->SetVertexShaderConstant(1, c1, 1);
        d->SetVertexShaderConstant(2, c2, 1);
        d->SetVertexShaderConstant(3, c3, 1);
        SetTransposed(d, 4, Mul(world, view));
        SetTransposed(d, 8, projection);
        SetTransposed(d, 12, world);
        m_Device->SetWorldTransform(world);
        m_Device->SetViewTransform(view);
        m_Device->SetProjectionTransform(projection);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_LIGHTING, 0);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040u, 1.0f, 0);
    }

    // Draws the model's skin batch by batch through the blending shaders, from the shared
    // corners by index or from three corners a face; the count of batches.
    int DrawThroughShaders(CModel& model, const std::vector<Matrix4>& bones, bool byIndex = false)
    {
        IGfxDevice* d = m_Device->GetD3DDevice();
        SetCamera();
        d->BeginScene();
        int batches = 0;
        for (const MaterialRun& run : model.FindFirstSkinnedSubObject()->m_Runs)
            for (int g = 0; g < 4; ++g) {
                if (run.m_Groups[g].m_FaceCount <= 0) continue;
                EXPECT_NE(model.m_pSkinBuffers[g], nullptr);
                EXPECT_EQ(d->SetVertexShader(m_Manager->m_hShaders[g]), D3D_OK);
                IGfxVertexBuffer* buffer = byIndex ? model.m_pIndexedSkinBuffers[g] : model.m_pSkinBuffers[g];
                EXPECT_NE(buffer, nullptr);
                EXPECT_EQ(d->SetStreamSource(0, buffer, SKIN_VERTEX_SIZES[g]), D3D_OK);
                for (const SkinBatch& batch : run.m_Groups[g].m_Batches) {
                    for (int m = 0; m < batch.m_BoneCount; ++m)
                        SetTransposed(d, 16 + 4 * uint32_t(m), bones[size_t(batch.m_Bones[m])]);
                    if (byIndex) {
                        EXPECT_EQ(d->SetIndices(model.m_pSkinIndexBuffers[g], uint32_t(batch.m_IndexedFirstVertex)), D3D_OK);
                        EXPECT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, uint32_t(batch.m_IndexedVertexCount),
                                                          uint32_t(batch.m_FirstIndex), uint32_t(batch.m_FaceCount)),
                                  D3D_OK);
                    } else {
                        EXPECT_EQ(d->DrawPrimitive(D3DPT_TRIANGLELIST, uint32_t(batch.m_FirstVertex),
                                                   uint32_t(batch.m_FaceCount)),
                                  D3D_OK);
                    }
                    ++batches;
                }
            }
        d->EndScene();
        return batches;
    }

    // Bends the skin on the processor from the same bone matrices and draws the triangles.
    void DrawSkinnedOnProcessor(CModel& model, const std::vector<Matrix4>& bones)
    {
        std::vector<CVector3> positions, normals;
        ASSERT_TRUE(CObjectVertices::SkinVertices(&model, bones, positions, normals));
        const std::vector<GeneratedVertex> vertices =
            CObjectVertices::BuildFaceVertices(*model.FindFirstSkinnedSubObject(), positions.data(), normals.data());
        IGfxDevice* d = m_Device->GetD3DDevice();
        SetCamera();
        d->BeginScene();
        ASSERT_TRUE(m_Device->DrawLitTriangleList(vertices.data(), uint32_t(vertices.size())));
        d->EndScene();
    }

    // Which pixels the drawing covers (anything but the background).
    std::vector<bool> Coverage()
    {
        Picture p;
        EXPECT_TRUE(m_Device->GetD3DDevice()->ReadBackBuffer(p.argb, p.width, p.height));
        std::vector<bool> covered(p.argb.size());
        for (size_t i = 0; i < p.argb.size(); ++i)
            covered[i] = (p.argb[i] & 0xFFFFFFu) != 0x203040u;
        return covered;
    }

    CPlatformWindow m_Window;
    std::unique_ptr<CRenderDevice> m_Device;
    std::unique_ptr<CModelManager> m_Manager;
};

KORVANTH_GL_SUITE(SkinningShaders);
TEST_F(SkinningShaders, AllThirteenTranslateAndDraw)
{
    IGfxDevice* d = m_Device->GetD3DDevice();
    LogCapture log;
    d->BeginScene();
    for (int i = 0; i < MODEL_SHADER_COUNT; ++i) {
        ASSERT_NE(m_Manager->m_hShaders[i], 0u) << m_Manager->m_ShaderFiles[i];
        std::vector<uint32_t> declaration;
        uint32_t size = 0;
        GetSkinShaderDeclaration(i, declaration, size);
        std::vector<uint8_t> vertices(size_t(size) * 3, 0);
        ASSERT_EQ(d->SetVertexShader(m_Manager->m_hShaders[i]), D3D_OK);
        EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices.data(), size), D3D_OK);
    }
    d->EndScene();
    EXPECT_EQ(log.ErrorCount(), 0u) << (log.ErrorCount() ? log.Texts(LOG_ERROR).front() : std::string());
}

TEST_F(SkinningShaders, BentArmMatchesReference)
{
    ScratchFolder folder("modeldraw");
    CModel* model = LoadArm(folder);
    ASSERT_NE(model, nullptr);
    const std::vector<Matrix4> bones = BentArmBones(model->GetGeometry()->m_Bones.size(), 0.0f);
    ASSERT_EQ(bones.size(), 2u);
    IGfxDevice* d = m_Device->GetD3DDevice();
    int batches = 0;
    ASSERT_NO_FATAL_FAILURE(batches = DrawThroughShaders(*model, bones));
    EXPECT_GE(batches, 2) << "the arm has vertices with one and with two influences";

    Picture p;
    ASSERT_TRUE(d->ReadBackBuffer(p.argb, p.width, p.height));
    ASSERT_EQ(p.width, uint32_t(kWidth));
    WritePpm(std::string(KORVANTH_BINARY_DIR) + "/skinned_arm_gl.ppm", p);

    // Whatever the reference says: the upper arm stands in the middle, lit; the straight
    // position of the forearm is empty because it is bent to the side.
    EXPECT_EQ(p.At(2, 2), 0x203040u);
    const uint32_t upper = p.At(kWidth / 2, 80);
    EXPECT_GT((upper >> 16) & 0xFF, 0x60u) << std::hex << upper;
    EXPECT_EQ(p.At(kWidth / 2, 22), 0x203040u);

    const std::string path = std::string(KORVANTH_TEST_DATA) + "/models/skinned_arm_gl.ppm";
    const char* update = std::getenv("KORVANTH_UPDATE_REFERENCES");
    if (update && *update == '1') {
        std::filesystem::create_directories(std::string(KORVANTH_TEST_DATA) + "/models");
        WritePpm(path, p);
        GTEST_SKIP() << "reference written: " << path;
    }
    Picture reference;
    ASSERT_TRUE(ReadPpm(path, reference)) << "missing reference " << path;
    ASSERT_EQ(reference.width, p.width);
    ASSERT_EQ(reference.height, p.height);
    int differing = 0;
    for (size_t i = 0; i < p.argb.size(); ++i)
        if (!Near(p.argb[i], reference.argb[i], 6)) ++differing;
    EXPECT_LE(differing, int(p.argb.size() / 200)) << differing << " pixels differ";
}

// The pose writes bone matrices in one packed form and both ways of skinning must read it
// alike: a figure bent by the shaders stands where processor skinning puts it.
TEST_F(SkinningShaders, ShadersBendAsProcessorSkinningDoes)
{
    ScratchFolder folder("modeldraw_agree");
    CModel* model = LoadArm(folder);
    ASSERT_NE(model, nullptr);
    const std::vector<Matrix4> bones = BentArmBones(model->GetGeometry()->m_Bones.size(), 0.6f);
    ASSERT_NO_FATAL_FAILURE(DrawThroughShaders(*model, bones));
    const std::vector<bool> shaders = Coverage();
    ASSERT_NO_FATAL_FAILURE(DrawSkinnedOnProcessor(*model, bones));
    const std::vector<bool> processor = Coverage();
    ASSERT_EQ(shaders.size(), processor.size());
    int covered = 0, differing = 0;
    for (size_t i = 0; i < shaders.size(); ++i) {
        covered += processor[i] ? 1 : 0;
        differing += shaders[i] != processor[i] ? 1 : 0;
    }
    ASSERT_GT(covered, 200) << "the arm is in view";
    // Rasterisation of the two pipelines may differ along the edges only.
    EXPECT_LE(differing, covered / 10) << differing << " of " << covered << " pixels differ";
}

// The shared corners carry what the shaders read of every face's own: drawn by index, the bent
// arm is the same picture to the pixel.
TEST_F(SkinningShaders, BatchesDrawnByIndexGiveTheSamePixels)
{
    ScratchFolder folder("modeldraw_indexed");
    CModel* model = LoadArm(folder);
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(m_Manager->m_bSkinShadersReadFaceNormal);
    const std::vector<Matrix4> bones = BentArmBones(model->GetGeometry()->m_Bones.size(), 0.6f);
    IGfxDevice* d = m_Device->GetD3DDevice();
    ASSERT_NO_FATAL_FAILURE(DrawThroughShaders(*model, bones, false));
    Picture faces, shared;
    ASSERT_TRUE(d->ReadBackBuffer(faces.argb, faces.width, faces.height));
    ASSERT_NO_FATAL_FAILURE(DrawThroughShaders(*model, bones, true));
    d->SetIndices(nullptr, 0);
    ASSERT_TRUE(d->ReadBackBuffer(shared.argb, shared.width, shared.height));
    ASSERT_EQ(faces.argb.size(), shared.argb.size());
    int covered = 0, differing = 0;
    for (size_t i = 0; i < faces.argb.size(); ++i) {
        covered += (faces.argb[i] & 0xFFFFFFu) != 0x203040u ? 1 : 0;
        differing += faces.argb[i] != shared.argb[i] ? 1 : 0;
    }
    ASSERT_GT(covered, 200) << "the arm is in view";
    EXPECT_EQ(differing, 0) << differing << " of " << covered << " pixels differ";
}

}  // namespace
