// Drawing an instance through the null device's call log: the opaque and blended passes,
// opacity, shadow casters, override colours, the object colour, clipped drawing and the
// processor-skinned buffer.
#include <algorithm>

#include "3DObjectTestSupport.h"
#include "platform/GfxDeviceBase.h"
#include "platform/NullGraphicsDevice.h"

namespace {

class Drawing : public ObjectFixture {
protected:
    Drawing() : ObjectFixture(MakeDevice()) {}
    static CRenderDevice* MakeDevice()
    {
        s_Device = std::make_unique<CRenderDevice>(std::make_unique<CNullGfxSystem>(NullGfxConfig{}));
        EXPECT_TRUE(s_Device->Init(nullptr, 0, D3DDEVTYPE_HAL, 64, 64, false, false, true, 2));
        return s_Device.get();
    }
    void SetUp() override
    {
        ObjectFixture::SetUp();
        m_Gfx = dynamic_cast<CGfxDeviceBase*>(s_Device->GetD3DDevice());
        ASSERT_NE(nullptr, m_Gfx);
        m_Gfx->SetTracing(true);
    }
    void TearDown() override
    {
        ObjectFixture::TearDown();
        m_Model.reset();
    }
    // Log lines since the last call that start with `prefix`.
    std::vector<std::string> Lines(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& line : m_Gfx->GetLog())
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }
    size_t Count(const std::string& prefix) { return Lines(prefix).size(); }

    static std::unique_ptr<CRenderDevice> s_Device;
    CGfxDeviceBase* m_Gfx = nullptr;
};
std::unique_ptr<CRenderDevice> Drawing::s_Device;

int32_t FaceCount(const CModel& model)
{
    int32_t n = 0;
    for (const SubObject& s : model.GetGeometry()->m_SubObjects)
        n += int32_t(s.m_Faces.size());
    return n;
}

TEST_F(Drawing, OpaqueObjectDrawsEveryRunFromTheStaticBuffer)
{
    C3DObject& o = *NewObject();
    m_Gfx->ClearLog();
    g_nTriangleCount = 0;
    SetAnimationClock(1000);
    o.Render(1.0f, false);
    EXPECT_TRUE(o.IsEvaluated());
    const std::vector<std::string> draws = Lines("DrawPrimitive(");
    ASSERT_EQ(2u, draws.size());  // arm and box, one run each
    for (const std::string& d : draws)
        EXPECT_NE(std::string::npos, d.find("shader 0x112")) << d;
    EXPECT_EQ(FaceCount(*m_Model), g_nTriangleCount);
    // The blended pass ran (and drew nothing): Z-write off and back on.
    EXPECT_EQ(1u, Count("SetRenderState(14, 0)"));
    EXPECT_EQ(1u, Count("SetRenderState(14, 1)"));
}

TEST_F(Drawing, HalfOpacityDrawsEverythingInTheBlendedPass)
{
    C3DObject& o = *NewObject();
    SetAnimationClock(1000);
    m_Gfx->ClearLog();
    o.Render(0.5f, false);
    const std::vector<std::string>& log = m_Gfx->GetLog();
    const auto zOff = std::find(log.begin(), log.end(), "SetRenderState(14, 0)");
    ASSERT_NE(log.end(), zOff);
    for (auto it = log.begin(); it != zOff; ++it)
        EXPECT_EQ(std::string::npos, it->find("DrawPrimitive(")) << "drawn in the opaque pass";
    EXPECT_EQ(2u, Count("DrawPrimitive("));
    EXPECT_EQ(2u, Count("SetMaterial(d 1 1 1 0.5, a 1 1 1 0.5, s 0 0 0 0.5"));
}

TEST_F(Drawing, TransparentMaterialWaitsForTheBlendedPass)
{
    m_Model->m_Materials[1].m_Transparency = 0.4f;
    m_Model->m_Materials[1].m_Diffuse[3] = 0.6f;
    C3DObject& o = *NewObject();
    SetAnimationClock(1000);
    m_Gfx->ClearLog();
    o.Render(1.0f, false);
    const std::vector<std::string>& log = m_Gfx->GetLog();
    const auto zOff = std::find(log.begin(), log.end(), "SetRenderState(14, 0)");
    ASSERT_NE(log.end(), zOff);
    EXPECT_EQ(1, std::count_if(log.begin(), zOff, [](const std::string& l) { return l.rfind("DrawPrimitive(", 0) == 0; }));
    EXPECT_EQ(1, std::count_if(zOff, log.end(), [](const std::string& l) { return l.rfind("DrawPrimitive(", 0) == 0; }));
    EXPECT_EQ(1u, Count("SetMaterial(d 1 1 1 0.6,"));

    // A shadow caster has no blended pass.
    m_Gfx->ClearLog();
    o.Render(1.0f, true);
    EXPECT_EQ(1u, Count("DrawPrimitive("));
    EXPECT_EQ(0u, Count("SetRenderState(14,"));
}

TEST_F(Drawing, OverrideColourSparesTheObjectColour)
{
    m_Model->m_Materials[0].m_Name = "EF-MATERIAL";
    C3DObject& o = *NewObject();
    o.SetEffectMaterialColor(0, 0, 1);
    SetAnimationClock(1000);
    m_Gfx->ClearLog();
    o.RenderTinted(1, 0, 0, 1.0f, false);
    EXPECT_EQ(1u, Count("SetMaterial(d 1 0 0 1, a 1 0 0 1, s 0.5 0.5 0.5 0.5"));  // the box
    EXPECT_EQ(1u, Count("SetMaterial(d 0 0 1 1, a 0 0 1 1, s 0.5 0.5 0.5 0.5"));  // the arm
    // In a shadow-caster draw even the object colour gives way.
    m_Gfx->ClearLog();
    o.Render(1.0f, true);
    EXPECT_EQ(2u, Count("SetMaterial(d 1 1 1 1, a 1 1 1 1, s 0 0 0 0"));
}

TEST_F(Drawing, ClippedDrawingFollowsTheFraction)
{
    C3DObject& o = *NewObject();
    SetAnimationClock(1000);
    m_Gfx->ClearLog();
    o.RenderClipped(0.0f, 1.0f, false);
    EXPECT_EQ(0u, Count("Draw"));
    o.RenderClipped(1.5f, 1.0f, false);
    EXPECT_EQ(2u, Count("DrawPrimitive("));
    EXPECT_EQ(0u, Count("DrawPrimitiveUP("));
    m_Gfx->ClearLog();
    o.RenderClipped(0.3f, 1.0f, false);
    EXPECT_EQ(0u, Count("DrawPrimitive("));
    EXPECT_EQ(2u, Count("DrawPrimitiveUP("));
    EXPECT_FLOAT_EQ(0.3f, o.GetClipFraction());
}

TEST_F(Drawing, ProcessorSkinnedArmIsDrawnFromTheInstancesBuffer)
{
    C3DObject& o = *NewObject();
    ASSERT_EQ(1000, o.StartAnimation(0, 128, false, 0));
    SetAnimationClock(1250);
    o.Update(1, false);
    ASSERT_TRUE(o.IsCpuSkinning());
    m_Gfx->ClearLog();
    o.Render(1.0f, false);
    const std::vector<std::string> draws = Lines("DrawPrimitive(");
    ASSERT_EQ(2u, draws.size());
    const int32_t armFaces = int32_t(m_Model->GetGeometry()->m_SubObjects[size_t(Index("arm"))].m_Faces.size());
    EXPECT_EQ("DrawPrimitive(4, 0, " + std::to_string(armFaces) + ") shader 0x112", draws[0]);
    EXPECT_EQ(0u, Count("SetVertexShaderConstant("));

    // Without processor skinning the shaders would bend it; with none created nothing is drawn
    // for the arm instead of the rest pose in the wrong format.
    o.Update(0, false);
    m_Gfx->ClearLog();
    o.Render(1.0f, false);
    EXPECT_EQ(1u, Count("DrawPrimitive("));
    EXPECT_LT(0u, Count("SetVertexShaderConstant("));
}

TEST_F(Drawing, DebugBoxesDrawEveryBox)
{
    C3DObject& o = *NewObject();
    SetAnimationClock(1000);
    o.Render(1.0f, false);
    m_Gfx->ClearLog();
    o.DrawDebugBoxes();
    // The box, the dummy and the whole object; the skinned arm has none.
    EXPECT_EQ(3u, Count("DrawIndexedPrimitiveUP("));
}

}  // namespace
