// Texture shadows: the house is rendered from the light into a render target of the shadow
// pool in the frame's update pass and that texture is projected onto the terrain cells the
// shadow falls on in the shadow pass; a static texture is rendered again only on change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldScene.h"
#include "app/RenderPasses.h"
#include "behaviours/Property.h"
#include "objects/HandleStatus.h"
#include "objects/MessageBlock.h"
#include "objects/PropertyIds.h"
#include "platform/GfxDeviceBase.h"
#include "platform/MessageBox.h"
#include "platform/NullGraphicsDevice.h"
#include "render/handles/HandleListDrawing.h"
#include "render/handles/MeshHandle.h"
#include "render/shadows/RenderTexturePool.h"
#include "render/shadows/ShadowProjector.h"
#include "render/world/GameWorldView.h"

namespace {

constexpr int kShadowViewWidth = 320;
constexpr int kShadowViewHeight = 240;

std::unique_ptr<CRenderDevice> ShadowNullDevice()
{
    return worldscene::MakeNullDevice(kShadowViewWidth, kShadowViewHeight);
}

CMeshHandle* HouseMeshOf(CHandle* handle)
{
    return handle ? dynamic_cast<CMeshHandle*>(handle->GetRenderHandle()) : nullptr;
}

// Index of the first line at or after `from` that starts with `text`; npos when none.
size_t FindLine(const std::vector<std::string>& log, const std::string& text, size_t from = 0)
{
    for (size_t i = from; i < log.size(); ++i)
        if (log[i].rfind(text, 0) == 0)
            return i;
    return std::string::npos;
}

size_t CountLines(const std::vector<std::string>& log, const std::string& text)
{
    size_t n = 0;
    for (const std::string& line : log)
        n += line.rfind(text, 0) == 0;
    return n;
}

// The texture coordinates the receiver's transform gives a world point seen by the camera.
void TextureCoordinates(const CShadowProjector& p, const Matrix4& view, const Vector3& world, float& u, float& v)
{
    Vector3 eye;
    Vec3TransformCoord(eye, world, view);
    const Matrix4& m = p.GetTextureMatrix();
    float out[3];
    for (int c = 0; c < 3; ++c)
        out[c] = eye.x * m.m[0][c] + eye.y * m.m[1][c] + eye.z * m.m[2][c] + m.m[3][c];
    u = out[0] / out[2];
    v = out[1] / out[2];
}

struct HouseShadow {
    HouseShadow() : device(ShadowNullDevice()), scene(device.get())
    {
        SetMessageBoxesSuppressed(true);
        house = HouseMeshOf(scene.m_House);
        base = device ? dynamic_cast<CGfxDeviceBase*>(device->GetD3DDevice()) : nullptr;
    }
    std::vector<std::string> Frame()
    {
        base->ClearLog();
        scene.DrawFrame(500);
        return base->GetLog();
    }
    std::unique_ptr<CRenderDevice> device;
    worldscene::CWorldScene scene;
    CMeshHandle* house = nullptr;
    CGfxDeviceBase* base = nullptr;
};

TEST(ShadowTexture, HouseShadowIsRenderedFromTheLightAndProjectedOnTheCellsBehindIt)
{
    HouseShadow f;
    ASSERT_TRUE(f.scene.Ready());
    ASSERT_TRUE(f.house && f.base);
    // Quality 2 and a building without its own static-shadow bit: a texture every frame.
    ASSERT_EQ(f.house->GetShadowMode(), SHADOWMODE_DYNAMIC_TEXTURE);
    f.Frame();
    const std::vector<std::string> log = f.Frame();

    // A 128-texel target of the frame pool, rendered in every frame.
    ASSERT_NE(f.house->GetShadowTexture(), nullptr);
    EXPECT_EQ(f.house->GetShadowTexture()->width, 128u);
    EXPECT_EQ(f.house->GetStaticTextureSlot(), -1);
    CShadowProjector* p = f.house->GetShadowProjector();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetState(), SHADOWSTATE_RENDERED);

    // Occluder pass before the scene, into the texture, then the back buffer again.
    const size_t target = FindLine(log, "SetRenderTarget(surface, none)");
    ASSERT_NE(target, std::string::npos);
    const size_t clear = FindLine(log, "Clear(0, 0x1, 0x00000000", target);
    const size_t viewport = FindLine(log, "SetViewport(1, 1, 126, 126, 0, 1)", target);
    const size_t begin = FindLine(log, "BeginScene", target);
    const size_t draw = FindLine(log, "DrawPrimitive(", begin);
    const size_t end = FindLine(log, "EndScene", begin);
    const size_t restore = FindLine(log, "SetRenderTarget(surface, ", target + 1);
    const size_t scene = FindLine(log, "BeginScene", end);
    ASSERT_NE(scene, std::string::npos);
    EXPECT_LT(target, clear);
    EXPECT_LT(clear, viewport);
    EXPECT_LT(viewport, begin);
    EXPECT_LT(begin, draw);
    EXPECT_LT(draw, end);
    EXPECT_LT(end, restore);
    EXPECT_LT(restore, scene);
    EXPECT_EQ(CountLines(log, "SetRenderTarget(surface, none)"), 1u) << "only the house renders a texture";

    // Receiver in the world's scene: camera-space coordinates, projected, then reset.
    const std::string camSpace = "SetTextureStageState(0, 11, " + std::to_string(D3DTSS_TCI_CAMERASPACEPOSITION) + ")";
    const std::string projected =
        "SetTextureStageState(0, 24, " + std::to_string(D3DTTFF_COUNT3 | D3DTTFF_PROJECTED) + ")";
    const size_t gen = FindLine(log, camSpace, scene);
    ASSERT_NE(gen, std::string::npos);
    const size_t flags = FindLine(log, projected, gen);
    const size_t cells = FindLine(log, "DrawPrimitiveUP(4, ", flags);
    const size_t reset = FindLine(log, "SetTextureStageState(0, 11, 0)", cells);
    EXPECT_LT(flags, cells);
    EXPECT_LT(cells, reset);
    EXPECT_NE(FindLine(log, "SetTextureStageState(0, 24, 0)", cells), std::string::npos);

    // The cells: the house's own tile (10, 11) and those behind it away from the light
    // (the light stands towards -x and -z).
    int32_t x0, z0, x1, z1;
    p->GetCellRange(x0, z0, x1, z1);
    EXPECT_LE(x0, 10);
    EXPECT_LE(z0, 11);
    EXPECT_GE(x1, 12);
    EXPECT_GE(z1, 12);
    EXPECT_LE(x1 - x0, 20);
    std::vector<ColouredVertex> v;
    ASSERT_TRUE(p->BuildReceiverVertices(0x8C000000u, false, v));
    EXPECT_EQ(v.size(), size_t((x1 - x0 + 1) * (z1 - z0 + 1) * 6));
    EXPECT_EQ(v.front().diffuse, 0x8C000000u) << "intensity 140 as alpha, black";
    const std::string receiverDraw =
        "DrawPrimitiveUP(4, " + std::to_string(v.size() / 3) + ", stride 28)";
    EXPECT_NE(FindLine(log, receiverDraw, flags), std::string::npos);

    // The ground point the light carries the caster's centre to lies at the texture's centre.
    const Matrix4 world = f.house->GetWorldMatrix();
    Vector3 c;
    f.house->GetBoundingCenter(c, true);
    Vector3 centre;
    Vec3TransformCoord(centre, c, world);
    Vector3 corners[8];
    f.house->GetBoundingCorners(corners, true);
    Vector3 bottom;
    Vec3TransformCoord(bottom, corners[0], world);
    const Vector3& l = RenderContextOf(f.scene.Handles())->m_ShadowLight;
    const float t = (centre.y - bottom.y) / l.y;
    const Vector3 ground(centre.x - l.x * t, bottom.y, centre.z - l.z * t);
    float u = 0, w = 0;
    TextureCoordinates(*p, f.device->GetViewTransform(), ground, u, w);
    EXPECT_NEAR(u, 0.5f, 0.01f);
    EXPECT_NEAR(w, 0.5f, 0.01f);
}

TEST(ShadowTexture, StaticTextureIsRenderedAgainOnlyOnChangeAndGivenBackOutOfView)
{
    HouseShadow f;
    ASSERT_TRUE(f.scene.Ready());
    ASSERT_TRUE(f.house && f.base);
    // The house's own static-shadow bit: a texture kept while in view.
    CHandleValues& values = f.scene.m_House->GetValues();
    values.SetUsed(VALUE_HITPOINTS, true);
    values.SetHasCur(VALUE_HITPOINTS, true);
    values.AddModifier(VALUE_HITPOINTS, 100, false, 0);
    values.Fill(VALUE_HITPOINTS);
    ASSERT_GT(values.GetCurrent(VALUE_HITPOINTS), 0);
    f.scene.m_House->SetMatchBits(0x10000FF);
    ASSERT_TRUE(f.scene.m_House->CheckMatchBits(0x10000FF));
    f.house->InitShadow(false);
    ASSERT_EQ(f.house->GetShadowMode(), SHADOWMODE_STATIC_TEXTURE);
    std::vector<std::string> log = f.Frame();
    EXPECT_EQ(CountLines(log, "SetRenderTarget(surface, none)"), 1u);
    CShadowProjector* p = f.house->GetShadowProjector();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetState(), SHADOWSTATE_RENDERED);
    const int32_t slot = f.house->GetStaticTextureSlot();
    ASSERT_GE(slot, 0);
    ASSERT_NE(f.house->GetShadowTexture(), nullptr);
    EXPECT_EQ(f.house->GetShadowTexture()->width, 128u);
    EXPECT_FALSE(f.house->IsShadowTextureDirty());

    // Nothing moved: no occluder pass, the texture is still valid and still received.
    log = f.Frame();
    EXPECT_EQ(CountLines(log, "SetRenderTarget(surface, none)"), 0u);
    EXPECT_EQ(p->GetState(), SHADOWSTATE_UNCHANGED);
    EXPECT_NE(FindLine(log, "SetTextureStageState(0, 11, " + std::to_string(D3DTSS_TCI_CAMERASPACEPOSITION)),
              std::string::npos);

    // The camera moves: the frame update hides the fixed objects and shows again those still
    // in view, so the texture is taken anew into the same slot and rendered once more; the
    // receiver's transform follows the new view.
    const Matrix4 before = p->GetTextureMatrix();
    f.scene.SetCamera(worldscene::At(9.0f, 11.0f, -5.0f), worldscene::At(9.0f, 0.0f, 7.0f));
    log = f.Frame();
    EXPECT_EQ(CountLines(log, "SetRenderTarget(surface, none)"), 1u);
    EXPECT_EQ(f.house->GetStaticTextureSlot(), slot);
    EXPECT_NE(p->GetTextureMatrix(), before);
    log = f.Frame();
    EXPECT_EQ(CountLines(log, "SetRenderTarget(surface, none)"), 0u);

    // The house moves: rendered again into the same slot.
    Matrix4 moved = f.house->GetWorldMatrix();
    moved.m[3][0] += 10.0f;
    f.house->SetWorldMatrix(moved);
    f.house->UpdateFrame();
    EXPECT_EQ(p->GetState(), SHADOWSTATE_RENDERED);
    EXPECT_EQ(f.house->GetStaticTextureSlot(), slot);

    // Out of view: the slot goes back to the pool and the next one in view takes it again.
    f.house->EnableShadowTexture(false);
    EXPECT_EQ(f.house->GetStaticTextureSlot(), -1);
    EXPECT_EQ(f.house->GetShadowTexture(), nullptr);
    f.house->EnableShadowTexture(true);
    EXPECT_EQ(f.house->GetStaticTextureSlot(), slot);
    EXPECT_TRUE(f.house->IsShadowTextureDirty());

    // Leaving the texture mode gives the texture back as well.
    CRenderContext& context = *f.house->GetContext();
    context.m_ShadowQuality = 1;
    f.house->InitShadow(false);
    EXPECT_EQ(f.house->GetShadowMode(), SHADOWMODE_BLOB);
    EXPECT_EQ(f.house->GetStaticTextureSlot(), -1);
    RenderTarget* again = nullptr;
    EXPECT_EQ(context.GetRenderTextures()->AllocStaticTexture(again, 128), slot);
}

// A head of several parts that names its trailing part when asked (0x070B).
class CHeadNamingPart : public CProperty {
public:
    CHeadNamingPart(CHandle* owner, int32_t part) : CProperty(owner), m_Part(part) {}
    bool Init(const CValueArray*, int32_t, bool) override { return true; }
    int32_t HandleMessage(CMessageBlock& msg) override { return msg.Id() == 0x070B ? m_Part : -1; }

private:
    int32_t m_Part;
};

std::vector<std::string> DrawLines(const std::vector<std::string>& log)
{
    std::vector<std::string> out;
    for (const std::string& line : log)
        if (line.rfind("DrawPrimitive", 0) == 0 || line.rfind("DrawIndexedPrimitive", 0) == 0)
            out.push_back(line);
    return out;
}

// The lines between the occluder pass's flat shading and Gouraud again.
std::vector<std::string> FlatSection(const std::vector<std::string>& log)
{
    const std::string flat = "SetRenderState(" + std::to_string(D3DRS_SHADEMODE) + ", " + std::to_string(D3DSHADE_FLAT) + ")";
    const std::string gouraud =
        "SetRenderState(" + std::to_string(D3DRS_SHADEMODE) + ", " + std::to_string(D3DSHADE_GOURAUD) + ")";
    const size_t from = FindLine(log, flat);
    const size_t to = from == std::string::npos ? from : FindLine(log, gouraud, from);
    if (to == std::string::npos)
        return {};
    return std::vector<std::string>(log.begin() + std::ptrdiff_t(from) + 1, log.begin() + std::ptrdiff_t(to));
}

TEST(ShadowTexture, ObjectOfSeveralPartsDrawsAllOfThemIntoOneTexture)
{
    enum Kind { CARRIER, HEAD_WITH_PART, HEAD_WITHOUT_PART, PLAIN };
    const struct {
        Kind kind;
        size_t casters;  // 0: drawn alone, without the flat pass
    } cases[] = {{CARRIER, 2}, {HEAD_WITH_PART, 2}, {HEAD_WITHOUT_PART, 1}, {PLAIN, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        HouseShadow f;
        ASSERT_TRUE(f.scene.Ready());
        ASSERT_TRUE(f.house && f.base);
        ASSERT_EQ(f.house->GetShadowMode(), SHADOWMODE_DYNAMIC_TEXTURE);
        CHandle* house = f.scene.m_House;
        CHandle* partner = c.kind == CARRIER ? f.scene.m_Soldier : f.scene.m_Tree;
        CMeshHandle* partnerMesh = HouseMeshOf(partner);
        ASSERT_NE(partnerMesh, nullptr);
        if (c.kind == CARRIER) {
            // The carried one stands where its carrier stands and casts nothing itself.
            house->SetLinkedHID(partner->GetHID());
            partner->SetLinkedHID(house->GetHID());
            partner->SetStatus(STATUS_ISMOUNTED, true);
            house->SetStatus(STATUS_CARRIING, true);
        } else if (c.kind != PLAIN) {
            const int32_t part = c.kind == HEAD_WITH_PART ? int32_t(partner->GetHID()) : -1;
            house->SetProperty(PROPERTY_MULTI_HEAD, std::make_unique<CHeadNamingPart>(house, part));
            ASSERT_EQ(house->SendMessage(CMessageBlock(0x070B, {})), part);
        }
        f.Frame();
        const std::vector<std::string> log = f.Frame();

        // One texture for the whole object, received once.
        EXPECT_EQ(CountLines(log, "SetRenderTarget(surface, none)"), 1u);
        ASSERT_NE(f.house->GetShadowTexture(), nullptr);
        EXPECT_EQ(f.house->GetShadowProjector()->GetState(), SHADOWSTATE_RENDERED);
        const std::string camSpace =
            "SetTextureStageState(0, 11, " + std::to_string(D3DTSS_TCI_CAMERASPACEPOSITION) + ")";
        EXPECT_EQ(CountLines(log, camSpace), 1u);

        const std::vector<std::string> flat = FlatSection(log);
        const std::vector<SShadowCaster>& casters = f.house->GetShadowCasters();
        if (c.casters == 0) {
            EXPECT_TRUE(flat.empty());
            continue;
        }
        ASSERT_EQ(casters.size(), c.casters);
        EXPECT_EQ(casters[0].m_pObject, f.house->GetMainMesh());
        EXPECT_EQ(casters[0].m_World, f.house->GetWorldMatrix());
        if (c.casters == 2) {
            EXPECT_EQ(casters[1].m_pObject, partnerMesh->GetMainMesh());
            EXPECT_EQ(casters[1].m_World, partnerMesh->GetWorldMatrix());
        }
        // The flat pass lies inside the occluder scene.
        const size_t target = FindLine(log, "SetRenderTarget(surface, none)");
        const size_t begin = FindLine(log, "BeginScene", target);
        const size_t end = FindLine(log, "EndScene", begin);
        const size_t flatAt = FindLine(log, "SetRenderState(" + std::to_string(D3DRS_SHADEMODE) + ", ", begin);
        EXPECT_LT(flatAt, end);
        // Every part drawn as it is drawn alone, the owner first.
        std::vector<std::string> expected;
        for (const SShadowCaster& caster : casters) {
            CShadowProjector alone(&f.scene.Terrain());
            f.base->ClearLog();
            alone.RenderOccluder(*f.device, caster.m_pObject, f.house->GetShadowTexture(), caster.m_World,
                                 f.house->GetContext()->m_ShadowLight, true);
            const std::vector<std::string> draws = DrawLines(f.base->GetLog());
            EXPECT_FALSE(draws.empty());
            expected.insert(expected.end(), draws.begin(), draws.end());
        }
        EXPECT_EQ(DrawLines(flat), expected);
        // The light looks at the box around all parts.
        const Vector3* box = f.house->GetShadowProjector()->GetCasterCorners();
        for (const SShadowCaster& caster : casters)
            for (const Vector3& corner : caster.m_Corners) {
                Vector3 w;
                Vec3TransformCoord(w, corner, caster.m_World);
                EXPECT_LE(box[0].x, w.x + 0.01f);
                EXPECT_LE(box[0].z, w.z + 0.01f);
                EXPECT_GE(box[7].x, w.x - 0.01f);
                EXPECT_GE(box[7].y, w.y - 0.01f);
            }
    }
}

TEST(ShadowTexture, SeveralPartsAreRenderedAgainOnlyWhenAPartOrTheLightMoved)
{
    HouseShadow f;
    ASSERT_TRUE(f.scene.Ready());
    ASSERT_TRUE(f.house && f.base);
    CMeshHandle* soldier = HouseMeshOf(f.scene.m_Soldier);
    ASSERT_NE(soldier, nullptr);
    f.Frame();
    std::vector<SShadowCaster> casters(2);
    ASSERT_TRUE(f.house->GetShadowCasterInfo(casters[0]));
    ASSERT_TRUE(soldier->GetShadowCasterInfo(casters[1]));
    CRenderTexturePool* pool = f.house->GetContext()->GetRenderTextures();
    ASSERT_NE(pool, nullptr);
    RenderTarget* texture = nullptr;
    ASSERT_TRUE(pool->GetFrameRenderTexture(texture, 128));
    CShadowProjector projector(&f.scene.Terrain());
    Vector3 light = f.house->GetContext()->m_ShadowLight;

    enum Step { NOTHING, MOVE_PART, TURN_LIGHT, RECREATE, FORCE };
    const struct {
        Step step;
        bool rendered;
    } steps[] = {{NOTHING, true}, {NOTHING, false}, {MOVE_PART, true}, {NOTHING, false},
                 {TURN_LIGHT, true}, {NOTHING, false}, {RECREATE, true}, {FORCE, true}, {NOTHING, false}};
    int n = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(n++);
        if (s.step == MOVE_PART)
            casters[1].m_World.m[3][0] += 25.0f;
        if (s.step == TURN_LIGHT)
            light.x += 0.1f;
        if (s.step == RECREATE)
            ++texture->generation;  // as a device reset does
        f.base->ClearLog();
        f.device->GetD3DDevice()->BeginScene();
        projector.RenderOccluders(*f.device, casters, texture, light, s.step == FORCE);
        f.device->GetD3DDevice()->EndScene();
        const std::vector<std::string> log = f.base->GetLog();
        EXPECT_EQ(CountLines(log, "SetRenderTarget(surface, none)"), s.rendered ? 1u : 0u);
        EXPECT_EQ(projector.GetState(), s.rendered ? SHADOWSTATE_RENDERED : SHADOWSTATE_UNCHANGED);
        EXPECT_EQ(casters[1].m_PreviousWorld, casters[1].m_World);
    }
}

TEST(ShadowTexture, HeadlessCarrierHoldsNoTexture)
{
    worldscene::CWorldScene scene(nullptr);
    ASSERT_TRUE(scene.Ready());
    CMeshHandle* house = HouseMeshOf(scene.m_House);
    ASSERT_NE(house, nullptr);
    scene.m_House->SetLinkedHID(scene.m_Soldier->GetHID());
    scene.m_House->SetStatus(STATUS_CARRIING, true);
    scene.DrawFrame(500);
    scene.DrawFrame(600);
    EXPECT_EQ(house->GetShadowTexture(), nullptr);
    EXPECT_TRUE(house->GetShadowCasters().empty());
    EXPECT_EQ(house->GetShadowProjector() ? house->GetShadowProjector()->GetState() : 0, SHADOWSTATE_NEVER);
    EXPECT_EQ(RenderContextOf(scene.Handles())->GetRenderTextures(), nullptr);
}

TEST(ShadowTexture, ReceivedShadowWiderThanTwentyCellsIsNotDrawn)
{
    HouseShadow f;
    ASSERT_TRUE(f.scene.Ready());
    ASSERT_TRUE(f.house);
    f.Frame();
    CShadowProjector* p = f.house->GetShadowProjector();
    ASSERT_NE(p, nullptr);
    std::vector<ColouredVertex> v;
    // The scene's map is 16 tiles: a range may reach past it and is clipped to the grid.
    const struct {
        int32_t x0, z0, x1, z1;
        bool drawn;
    } cases[] = {{0, 0, 20, 0, true}, {0, 0, 21, 0, false}, {0, 0, 0, 20, true}, {0, 0, 0, 21, false},
                 {-5, 3, 15, 3, true}, {5, 5, 4, 5, false}};
    for (const auto& c : cases) {
        p->SetCellRange(c.x0, c.z0, c.x1, c.z1);
        EXPECT_EQ(p->BuildReceiverVertices(0x80000000u, false, v), c.drawn) << c.x0 << " " << c.x1 << " " << c.z1;
    }
}

TEST(RenderTexturePool, FramePoolInOrderStaticSlotsReusedOtherSizesRefused)
{
    std::unique_ptr<CRenderDevice> device = ShadowNullDevice();
    ASSERT_TRUE(device);
    CRenderTexturePool pool(device.get());
    RenderTarget* a = nullptr;
    RenderTarget* b = nullptr;
    ASSERT_TRUE(pool.GetFrameRenderTexture(a, 64));
    ASSERT_TRUE(pool.GetFrameRenderTexture(b, 64));
    EXPECT_NE(a, b);
    EXPECT_EQ(a->width, 64u);
    pool.ResetFrame();
    RenderTarget* again = nullptr;
    ASSERT_TRUE(pool.GetFrameRenderTexture(again, 64));
    EXPECT_EQ(again, a);
    EXPECT_FALSE(pool.GetFrameRenderTexture(again, 48));
    EXPECT_EQ(again, nullptr);

    RenderTarget* s0 = nullptr;
    RenderTarget* s1 = nullptr;
    EXPECT_EQ(pool.AllocStaticTexture(s0, 128), 0);
    EXPECT_EQ(pool.AllocStaticTexture(s1, 128), 1);
    EXPECT_EQ(pool.AllocStaticTexture(s0, 48), -1);
    pool.FreeStaticTexture(0, 128);
    pool.FreeStaticTexture(0, 128);  // given back twice: still one holder next
    EXPECT_EQ(pool.GetStaticTexture(0, 128), nullptr);
    EXPECT_EQ(pool.AllocStaticTexture(s0, 128), 0);
    EXPECT_EQ(pool.AllocStaticTexture(s0, 128), 2);
    int32_t statics = 0, frames = 0;
    pool.GetCounts(statics, frames);
    EXPECT_EQ(statics, 3);
    EXPECT_EQ(frames, 2);
}

// The running game tells how many render targets its world has lent, long-lived and per frame;
// a frame handing out its textures again makes no new ones.
TEST(RenderTexturePool, TheGameCountsTheTexturesItsWorldLent)
{
    std::unique_ptr<CRenderDevice> device = ShadowNullDevice();
    ASSERT_TRUE(device);
    CGameEngine game;
    int32_t statics = -1, frames = -1;
    game.GetTexturePoolSizes(statics, frames);
    EXPECT_EQ(statics, 0) << "no world yet";
    EXPECT_EQ(frames, 0);
    CRenderTexturePool* pool = AttachGameWorldView(game, device.get()).GetRenderTextures();
    ASSERT_NE(pool, nullptr);
    RenderTarget* t = nullptr;
    for (int32_t frame = 0; frame < 2; ++frame) {
        pool->ResetFrame();
        ASSERT_TRUE(pool->GetFrameRenderTexture(t, 64));
        ASSERT_TRUE(pool->GetFrameRenderTexture(t, 64));
        ASSERT_TRUE(pool->GetFrameRenderTexture(t, 16));
    }
    EXPECT_EQ(pool->AllocStaticTexture(t, 128), 0);
    EXPECT_EQ(pool->AllocStaticTexture(t, 256), 0);
    game.GetTexturePoolSizes(statics, frames);
    EXPECT_EQ(statics, 2);
    EXPECT_EQ(frames, 3);
}

}  // namespace
