/*
 * Checks the render pass table in two ways: as data, and by what its recorded state blocks do to a
 * null graphics device. The table tests walk the state lists and need no device. The
 * RenderPassDevice tests fill the device with marker values, record a pass, apply it, and compare
 * the device with the effect that EffectOf reads from the same list. The
 * RenderPassesOnRenderDevice tests go through CRenderDevice instead, where Define sets the base
 * states and stores one block per pass name. Since a pass changes only what it lists, the result
 * of applying one depends on the pass before it, and several tests rest on that.
 */
#include "app/RenderPasses.h"

#include "engine/device/RenderDevice.h"
#include "platform/NullGraphicsDevice.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>

namespace {

// What applying a pass must leave on the device: (stage or -1 for render states, state) -> value.
struct Expected {
    // A state missing from this map is expected to still hold its marker value, so an empty map
    // means an untouched device.
    std::map<std::pair<int, uint32_t>, uint32_t> states;
    // Textures are not states and are compared on their own. Only stage 0 has such a flag, because
    // stage 1 must keep its texture under every pass.
    bool clearsTexture0 = false;
};

// A pass's effect, read from its own state list: the test checks that recording and applying
// carries out exactly that list, not what the list should be.
Expected EffectOf(const RenderPassDefinition& pass, bool fog)
{
    // The map keeps the last value written to a key, as a device would if the same state were set
    // twice.
    Expected e;
    for (const RenderPassState& s : pass.States) {
        switch (s.Kind) {
        case RenderPassState::RENDER:
            e.states[{-1, s.State}] = s.Value;
            break;
        case RenderPassState::STAGE:
            e.states[{static_cast<int>(s.Stage), s.State}] = s.Value;
            break;
        // The entry's stage is not looked at here; StatesAreConsistentWithinAPass holds it to 0.
        case RenderPassState::NO_TEXTURE:
            e.clearsTexture0 = true;
            break;
        // One entry stands for one or two states. With fog it gives FOGENABLE 1 and the linear
        // vertex mode; without fog it gives FOGENABLE 0 alone, and the vertex mode must keep its
        // old value.
        case RenderPassState::FOG_FLAG:
            e.states[{-1, D3DRS_FOGENABLE}] = fog ? 1 : 0;
            if (fog)
                e.states[{-1, D3DRS_FOGVERTEXMODE}] = D3DFOG_LINEAR;
            break;
        }
    }
    return e;
}

// The value a pass gives a render state, or -1 when it leaves it alone.
int64_t RenderValue(const RenderPassDefinition& pass, uint32_t state)
{
    // The result is 64 bits wide so that -1 differs from every 32-bit state value, 0xFFFFFFFF
    // included. The loop runs to the end, so the last entry counts. FOG_FLAG entries are not seen
    // here, hence HasFogFlag.
    int64_t value = -1;
    for (const RenderPassState& s : pass.States)
        if (s.Kind == RenderPassState::RENDER && s.State == state)
            value = s.Value;
    return value;
}

// The same for a texture stage state: the last value for this stage and state, or -1 when the pass
// leaves it alone. Stages are told apart, so a value for stage 0 says nothing about stage 1.
int64_t StageValue(const RenderPassDefinition& pass, uint32_t stage, uint32_t state)
{
    int64_t value = -1;
    for (const RenderPassState& s : pass.States)
        if (s.Kind == RenderPassState::STAGE && s.Stage == stage && s.State == state)
            value = s.Value;
    return value;
}

// Whether the fog state of a pass is chosen when it is recorded. Such a pass has its fog in an
// entry of another kind, which RenderValue skips.
bool HasFogFlag(const RenderPassDefinition& pass)
{
    for (const RenderPassState& s : pass.States)
        if (s.Kind == RenderPassState::FOG_FLAG)
            return true;
    return false;
}

// Values no pass uses, different for every state, so that a stray write shows.
uint32_t RenderSentinel(uint32_t state) { return 0xA5000000u | state; }
// The stage sits above the low byte, so the same type differs between stages: stage 0, type 5
// gives 0xB5000005 and stage 1, type 5 gives 0xB5000105. The leading B5 keeps these apart from the
// render states' A5.
uint32_t StageSentinel(uint32_t stage, uint32_t type) { return 0xB5000000u | stage << 8 | type; }

// A bare null device with one texture, without CRenderDevice in between, so that the states read
// back come from the recorded block alone. The device and the texture are counted references that
// TearDown gives back.
class RenderPassDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        NullGfxConfig config;
        config.trace = false;
        system = std::make_unique<CNullGfxSystem>(config);
        GfxPresentParameters params;
        params.BackBufferWidth = 64;
        params.BackBufferHeight = 64;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        ASSERT_EQ(system->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &params, &device), D3D_OK);
        ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion in SetUp failed, so either pointer may still be
        // null. The texture is unbound from both stages before its own reference goes, and the
        // device goes after it.
        if (device) {
            device->SetTexture(0, nullptr);
            device->SetTexture(1, nullptr);
        }
        if (texture)
            texture->Release();
        if (device)
            device->Release();
    }
    void FillSentinels()
    {
        // Every state is written, not just those the passes name; otherwise a write to an
        // unexpected state could not be told from its default.
        for (uint32_t s = 0; s < GFX_RENDERSTATE_COUNT; ++s)
            device->SetRenderState(s, RenderSentinel(s));
        for (uint32_t stage = 0; stage < GFX_STAGE_COUNT; ++stage)
            for (uint32_t type = 0; type < GFX_STAGESTATE_COUNT; ++type)
                device->SetTextureStageState(stage, type, StageSentinel(stage, type));
        // Both stages get a texture, so that clearing stage 0 shows and a wrong clearing of stage
        // 1 would show too.
        device->SetTexture(0, texture);
        device->SetTexture(1, texture);
    }
    // Records the pass between Begin and End and returns the block's handle, which the caller must
    // delete. EXPECT is used because the ASSERT macros return without a value and so do not fit a
    // function that returns one.
    uint32_t RecordPass(const RenderPassDefinition& pass, bool fog)
    {
        uint32_t handle = 0;
        EXPECT_EQ(device->BeginStateBlock(), D3D_OK);
        CRenderPasses::Record(*device, pass, fog);
        EXPECT_EQ(device->EndStateBlock(&handle), D3D_OK);
        return handle;
    }
    // Compares the whole device with the expectation: listed states must have their value, all
    // others their marker. It relies on FillSentinels having run before the pass was recorded.
    void ExpectExactly(const Expected& e)
    {
        for (uint32_t s = 0; s < GFX_RENDERSTATE_COUNT; ++s) {
            uint32_t value = 0;
            device->GetRenderState(s, &value);
            auto it = e.states.find({-1, s});
            EXPECT_EQ(value, it != e.states.end() ? it->second : RenderSentinel(s)) << "render state " << s;
        }
        for (uint32_t stage = 0; stage < GFX_STAGE_COUNT; ++stage)
            for (uint32_t type = 0; type < GFX_STAGESTATE_COUNT; ++type) {
                uint32_t value = 0;
                device->GetTextureStageState(stage, type, &value);
                auto it = e.states.find({static_cast<int>(stage), type});
                EXPECT_EQ(value, it != e.states.end() ? it->second : StageSentinel(stage, type))
                    << "stage " << stage << " state " << type;
            }
        for (uint32_t stage = 0; stage < 2; ++stage) {
            IGfxTexture* bound = nullptr;
            device->GetTexture(stage, &bound);
            // Null is expected only on stage 0 and only when the pass clears it; in the other
            // cases the fixture's texture must still be bound.
            EXPECT_EQ(bound, stage == 0 && e.clearsTexture0 ? nullptr : texture) << "texture of stage " << stage;
            // GetTexture hands out a reference of its own, which has to be given back or the
            // texture would outlive TearDown.
            if (bound)
                bound->Release();
        }
    }

    std::unique_ptr<CNullGfxSystem> system;
    IGfxDevice* device = nullptr;
    IGfxTexture* texture = nullptr;
};

TEST(RenderPassTable, NamesAreUniqueAndFoundExactly)
{
    // Taken by reference, because Find is checked below by address: it must return the entry of
    // this very table, not an equal copy.
    const auto& passes = CRenderPasses::Definitions();
    ASSERT_EQ(passes.size(), CRenderPasses::PASS_COUNT);
    std::set<std::string> names;
    for (const RenderPassDefinition& pass : passes) {
        SCOPED_TRACE(pass.Name);
        EXPECT_TRUE(names.insert(pass.Name).second) << "twice";
        EXPECT_EQ(CRenderPasses::Find(pass.Name), &pass);
    }
    EXPECT_EQ(CRenderPasses::Find("objects"), nullptr); // names are case-sensitive
    EXPECT_EQ(CRenderPasses::Find("eff_billboard"), nullptr);
    EXPECT_EQ(CRenderPasses::Find(""), nullptr);
}

TEST(RenderPassTable, EveryPassDecidesLightingCullingAndFog)
{
    // What a pass leaves out comes from the pass before it; these three never may.
    for (const RenderPassDefinition& pass : CRenderPasses::Definitions()) {
        SCOPED_TRACE(pass.Name);
        EXPECT_NE(RenderValue(pass, D3DRS_LIGHTING), -1);
        EXPECT_NE(RenderValue(pass, D3DRS_CULLMODE), -1);
        // Fog either follows the flag or is fixed to off. A pass that fixed FOGENABLE to 1 would
        // fail, since it would ignore the flag.
        EXPECT_TRUE(HasFogFlag(pass) || RenderValue(pass, D3DRS_FOGENABLE) == 0);
    }
}

TEST(RenderPassTable, StatesAreConsistentWithinAPass)
{
    for (const RenderPassDefinition& pass : CRenderPasses::Definitions()) {
        SCOPED_TRACE(pass.Name);
        // The kind and the stage belong to the key, because render states and stage states number
        // separately: the same number may appear once as a render state and once for each stage.
        std::set<std::tuple<int, uint32_t, uint32_t>> seen;
        for (const RenderPassState& s : pass.States) {
            // Each state once: a second value would silently win.
            EXPECT_TRUE(seen.insert({s.Kind, s.Stage, s.State}).second) << "state " << s.State << " twice";
            EXPECT_LT(s.Stage, 2u);
            if (s.Kind == RenderPassState::NO_TEXTURE) {
                EXPECT_EQ(s.Stage, 0u);
            }
        }
        // Blending always comes with both factors.
        if (RenderValue(pass, D3DRS_ALPHABLENDENABLE) != -1) {
            EXPECT_NE(RenderValue(pass, D3DRS_SRCBLEND), -1);
            EXPECT_NE(RenderValue(pass, D3DRS_DESTBLEND), -1);
        }
        // A comparison function only where the alpha test is switched on.
        if (RenderValue(pass, D3DRS_ALPHAFUNC) != -1) {
            EXPECT_EQ(RenderValue(pass, D3DRS_ALPHATESTENABLE), 1);
        }
        // An operation on a stage comes with its first argument.
        for (uint32_t stage = 0; stage < 2; ++stage)
            for (auto [op, arg] : {std::pair{D3DTSS_COLOROP, D3DTSS_COLORARG1}, std::pair{D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1}}) {
                // A disabled stage reads no argument, so D3DTOP_DISABLE may stand alone. Any other
                // operation without its first argument would work on whatever the previous pass
                // left there.
                const int64_t value = StageValue(pass, stage, op);
                if (value != -1 && value != D3DTOP_DISABLE) {
                    EXPECT_NE(StageValue(pass, stage, arg), -1) << "stage " << stage;
                }
            }
    }
}

TEST(RenderPassTable, PassesTheDrawingCodeReliesOn)
{
    struct Case {
        const char* pass;
        uint32_t state;
        int64_t value; // -1: left alone
    };
    const Case cases[] = {
        // The screen fade: a blended quad of vertex colour and alpha, no texture, no depth writes.
        {"alpharect1", D3DRS_ALPHABLENDENABLE, 1},
        {"alpharect1", D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {"alpharect1", D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {"alpharect1", D3DRS_ZWRITEENABLE, 0},
        {"alpharect2", D3DRS_ALPHABLENDENABLE, 0},
        // Text: no depth test, point filtering so glyphs stay sharp.
        {"Font", D3DRS_ZENABLE, D3DZB_FALSE},
        {"console", D3DRS_ALPHABLENDENABLE, 1},
        // The icon pass that keeps the depth states of the pass before it.
        {"3dicons-linear", D3DRS_ZENABLE, -1},
        {"3dicons-linear", D3DRS_ZWRITEENABLE, -1},
        {"3dicons-point", D3DRS_ZENABLE, D3DZB_FALSE},
        // Shadows and footprints sit on the ground with a depth bias.
        {"Shadow", D3DRS_ZBIAS, 16},
        {"Footprint", D3DRS_ZBIAS, 16},
        {"HitRadius", D3DRS_ZBIAS, 20},
        // Additive passes.
        {"billboard", D3DRS_DESTBLEND, D3DBLEND_ONE},
        {"Weather", D3DRS_DESTBLEND, D3DBLEND_ONE},
        {"Objects", D3DRS_ALPHAFUNC, D3DCMP_GREATER},
    };
    // The assertion on Find ends the test when a name is missing. The lines after the loop can
    // therefore dereference "Font" and "alpharect1" unchecked, as both are among the cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pass << " state " << c.state);
        const RenderPassDefinition* pass = CRenderPasses::Find(c.pass);
        ASSERT_NE(pass, nullptr);
        EXPECT_EQ(RenderValue(*pass, c.state), c.value);
    }
    EXPECT_EQ(StageValue(*CRenderPasses::Find("Font"), 0, D3DTSS_MAGFILTER), D3DTEXF_POINT);
    EXPECT_EQ(StageValue(*CRenderPasses::Find("alpharect1"), 0, D3DTSS_COLORARG1), D3DTA_DIFFUSE);
    EXPECT_TRUE(EffectOf(*CRenderPasses::Find("alpharect1"), false).clearsTexture0);
}

TEST_F(RenderPassDevice, EachPassSetsExactlyItsStatesAndLeavesTheRestAlone)
{
    for (const RenderPassDefinition& pass : CRenderPasses::Definitions()) {
        for (bool fog : {false, true}) {
            SCOPED_TRACE(testing::Message() << pass.Name << (fog ? " with fog" : " without fog"));
            // Filled anew for each round, because the round before left its pass's values on the
            // device.
            FillSentinels();
            const uint32_t handle = RecordPass(pass, fog);
            ExpectExactly(Expected{}); // recording alone changes nothing
            ASSERT_EQ(device->ApplyStateBlock(handle), D3D_OK);
            ExpectExactly(EffectOf(pass, fog));
            device->DeleteStateBlock(handle);
        }
    }
}

TEST_F(RenderPassDevice, FogFollowsTheFlagInNinePassesOnly)
{
    std::set<std::string> fogPasses;
    for (const RenderPassDefinition& pass : CRenderPasses::Definitions()) {
        for (bool fog : {false, true}) {
            FillSentinels();
            const uint32_t handle = RecordPass(pass, fog);
            device->ApplyStateBlock(handle);
            device->DeleteStateBlock(handle);
            uint32_t enabled = 0, mode = 0;
            device->GetRenderState(D3DRS_FOGENABLE, &enabled);
            device->GetRenderState(D3DRS_FOGVERTEXMODE, &mode);
            // Only the round with fog may get here, so a pass that switches fog on regardless of
            // the flag fails. A pass that ignores the flag and stays at 0 is missing from the set
            // and fails the comparison at the end.
            if (enabled == 1) {
                EXPECT_TRUE(fog) << pass.Name;
                EXPECT_EQ(mode, D3DFOG_LINEAR) << pass.Name;
                fogPasses.insert(pass.Name);
            } else {
                EXPECT_EQ(enabled, 0u) << pass.Name; // every pass decides about fog
            }
        }
    }
    const std::set<std::string> expected = {"TerrainTiles", "Pattern", "Water", "TerrainSplat", "Objects",
                                            "OccludedObjects", "Shadow", "ShadowReceiver", "Footprint"};
    EXPECT_EQ(fogPasses, expected);
}

// The same null system behind a CRenderDevice, which keeps the blocks by name. The two raw
// pointers show one device: one as the interface, the other as the class that offers the log and
// tracing.
class RenderPassesOnRenderDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        rd = std::make_unique<CRenderDevice>(std::make_unique<CNullGfxSystem>());
        ASSERT_TRUE(rd->Init(nullptr, 0, D3DDEVTYPE_HAL, 64, 64, false, false, true, 2));
        device = rd->GetD3DDevice();
        base = dynamic_cast<CGfxDeviceBase*>(device);
        ASSERT_NE(base, nullptr);
    }
    uint32_t Render(uint32_t state)
    {
        uint32_t value = 0;
        device->GetRenderState(state, &value);
        return value;
    }
    uint32_t Stage(uint32_t stage, uint32_t type)
    {
        uint32_t value = 0;
        device->GetTextureStageState(stage, type, &value);
        return value;
    }
    size_t LogLines(const std::string& prefix) const
    {
        // A line counts when it starts with the prefix; rfind from position 0 can match only
        // there.
        size_t n = 0;
        for (const std::string& line : base->GetLog())
            n += line.rfind(prefix, 0) == 0;
        return n;
    }

    std::unique_ptr<CRenderDevice> rd;
    IGfxDevice* device = nullptr;
    CGfxDeviceBase* base = nullptr;
};

TEST_F(RenderPassesOnRenderDevice, SetUpIsAppliedAndPassesOnlyRecorded)
{
    // Each of these is set to the opposite of what is expected after Define, so the checks below
    // cannot pass on values that were there before.
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_SPECULARENABLE, 1);
    device->SetTextureStageState(1, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    CRenderPasses::Define(*rd, false);

    EXPECT_EQ(Render(D3DRS_SHADEMODE), D3DSHADE_GOURAUD);
    EXPECT_EQ(Render(D3DRS_FILLMODE), D3DFILL_SOLID);
    EXPECT_EQ(Render(D3DRS_DITHERENABLE), 1u);
    EXPECT_EQ(Render(D3DRS_SPECULARENABLE), 0u);
    EXPECT_EQ(Render(D3DRS_LIGHTING), 1u); // no pass was applied, though most switch it off
    for (uint32_t stage = 0; stage < 2; ++stage) {
        EXPECT_EQ(Stage(stage, D3DTSS_MINFILTER), D3DTEXF_LINEAR);
        EXPECT_EQ(Stage(stage, D3DTSS_MAGFILTER), D3DTEXF_LINEAR);
    }
    GfxLight light;
    ASSERT_EQ(device->GetLight(0, &light), D3D_OK);
    EXPECT_EQ(light.Type, static_cast<uint32_t>(D3DLIGHT_DIRECTIONAL));
    // White with full alpha adds up to 1 + 1 + 1 + 1 = 4; the ambient and specular colours add up
    // to 0.
    EXPECT_EQ(light.Diffuse.r + light.Diffuse.g + light.Diffuse.b + light.Diffuse.a, 4.0f);
    EXPECT_EQ(light.Ambient.r + light.Ambient.g + light.Ambient.b + light.Ambient.a, 0.0f);
    EXPECT_EQ(light.Specular.r + light.Specular.g + light.Specular.b + light.Specular.a, 0.0f);
    EXPECT_EQ(light.Direction[0], 0.0f);
    EXPECT_EQ(light.Direction[1], 0.0f);
    EXPECT_EQ(light.Direction[2], 1.0f);
    bool enabled = false;
    device->GetLightEnable(0, &enabled);
    EXPECT_TRUE(enabled);

    for (const RenderPassDefinition& pass : CRenderPasses::Definitions())
        EXPECT_TRUE(rd->HasStateBlock(pass.Name)) << pass.Name;
    EXPECT_FALSE(rd->HasStateBlock("objects"));
    // Defining must not make any pass the current one, so no block name is remembered yet.
    EXPECT_EQ(rd->GetCurrentStateBlock(), "");
}

TEST_F(RenderPassesOnRenderDevice, UnsetStatesKeepWhatThePreviousPassLeft)
{
    CRenderPasses::Define(*rd, false);
    struct Case {
        const char* before;
        uint32_t zEnable;
    };
    // The two passes leave opposite depth states. If "console" set ZENABLE itself, one of the two
    // rows would fail.
    const Case cases[] = {{"Objects", D3DZB_TRUE}, {"3dicons-point", D3DZB_FALSE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        ASSERT_TRUE(rd->ApplyStateBlock(c.before));
        // Read after the first pass and before "console", since these values may differ between
        // the two rows.
        const uint32_t colourOp = Stage(0, D3DTSS_COLOROP);
        const uint32_t address = Stage(0, D3DTSS_ADDRESSU);
        ASSERT_TRUE(rd->ApplyStateBlock("console"));
        EXPECT_EQ(Render(D3DRS_ZENABLE), c.zEnable);
        EXPECT_EQ(Stage(0, D3DTSS_COLOROP), colourOp);
        EXPECT_EQ(Stage(0, D3DTSS_ADDRESSU), address);
        EXPECT_EQ(Stage(0, D3DTSS_MINFILTER), D3DTEXF_POINT); // console's own
    }
}

TEST_F(RenderPassesOnRenderDevice, DefiningAgainReplacesEveryBlockAndTakesTheNewFogFlag)
{
    CRenderPasses::Define(*rd, false);
    ASSERT_TRUE(rd->ApplyStateBlock("Objects"));
    EXPECT_EQ(Render(D3DRS_FOGENABLE), 0u);

    // The log is emptied and tracing runs only around the second Define, so the counts below hold
    // nothing from SetUp or the first Define.
    base->ClearLog();
    base->SetTracing(true);
    CRenderPasses::Define(*rd, true);
    base->SetTracing(false);
    EXPECT_EQ(LogLines("DeleteStateBlock"), CRenderPasses::PASS_COUNT); // one block per name
    EXPECT_EQ(LogLines("EndStateBlock"), CRenderPasses::PASS_COUNT);

    // Same name as before, no force: the new block still applies.
    ASSERT_TRUE(rd->ApplyStateBlock("Objects"));
    EXPECT_EQ(Render(D3DRS_FOGENABLE), 1u);
    EXPECT_EQ(Render(D3DRS_FOGVERTEXMODE), D3DFOG_LINEAR);
    ASSERT_TRUE(rd->ApplyStateBlock("Font"));
    // "Objects" has just left fog on and Define was given true, yet this pass switches it off, as
    // its fog does not follow the flag.
    EXPECT_EQ(Render(D3DRS_FOGENABLE), 0u);
}

TEST(RenderPassesWithoutDevice, NothingIsRecorded)
{
    // Init is not called, so there is no device to record on. Define must then return without
    // storing a block, and applying a name must report false.
    CRenderDevice rd(std::make_unique<CNullGfxSystem>());
    CRenderPasses::Define(rd, true);
    EXPECT_FALSE(rd.HasStateBlock("Objects"));
    EXPECT_FALSE(rd.ApplyStateBlock("Objects"));
}

}  // namespace
