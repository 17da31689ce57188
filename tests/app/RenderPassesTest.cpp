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

// The passes as a table of columns, in the words a designer would use; the test turns each
// row into the exact states it must set and checks the recorded blocks against them.
struct PassRow {
    const char* name;
    const char* lighting;
    const char* z; // test / write / bias
    const char* cull;
    const char* fog;
    const char* blending;
    const char* alphaTest;
    const char* stage0Color;
    const char* stage0Alpha;
    const char* stage0Address;
    const char* stage0Filter;
    const char* stage1;
    const char* other;
};

const PassRow PASS_TABLE[] = {
    {"TerrainTiles", "off", "on / on / 0", "CCW", "fog flag", "off (ONE, ONE)", "off", "MODULATE(TEXTURE, DIFFUSE)", "DISABLE", "WRAP", "LINEAR/LINEAR/LINEAR", "DISABLE; LINEAR/LINEAR/LINEAR", ""},
    {"Pattern", "on", "on / on / 0", "CCW", "fog flag", "off (SRCALPHA, INVSRCALPHA)", "on", "MODULATE(TEXTURE, DIFFUSE)", "MODULATE(TEXTURE, DIFFUSE)", "WRAP", "LINEAR/LINEAR/NONE", "DISABLE; LINEAR/LINEAR/NONE", ""},
    {"Water", "off", "on / off / 0", "NONE", "fog flag", "on (SRCALPHA, INVSRCALPHA)", "off", "MODULATE(DIFFUSE, TEXTURE)", "ARG1 = DIFFUSE", "WRAP", "LINEAR/LINEAR/LINEAR", "MODULATE(CURRENT, TEXTURE), alpha ARG1 = DIFFUSE, WRAP; LINEAR/LINEAR/LINEAR", ""},
    {"TerrainSplat", "off", "on / on / 0", "CCW", "fog flag", "-", "off", "MODULATE(TEXTURE, DIFFUSE)", "ARG1 = CURRENT", "-", "LINEAR/LINEAR/LINEAR", "ARG1 = CURRENT, alpha ARG1 = TEXTURE; LINEAR/LINEAR/LINEAR", ""},
    {"Objects", "on", "on / on / 0", "CCW", "fog flag", "off (SRCALPHA, INVSRCALPHA)", "on, GREATER", "MODULATE(TEXTURE, DIFFUSE)", "MODULATE(TEXTURE, DIFFUSE)", "WRAP", "LINEAR/LINEAR/NONE", "DISABLE; LINEAR/LINEAR/NONE", "coordinate sets 0 and 1"},
    {"OccludedObjects", "on", "on / off / 0", "CCW", "fog flag", "on (SRCALPHA, INVSRCALPHA)", "on, GREATER", "ARG1 = DIFFUSE", "MODULATE(TEXTURE, DIFFUSE)", "WRAP", "LINEAR/LINEAR/NONE", "DISABLE; LINEAR/LINEAR/NONE", ""},
    {"3dicons-linear", "off", "- / - / -", "NONE", "off", "on (SRCALPHA, INVSRCALPHA)", "on, GREATER", "MODULATE(TEXTURE, DIFFUSE)", "MODULATE(TEXTURE, DIFFUSE)", "CLAMP", "POINT/POINT/NONE", "DISABLE; LINEAR/LINEAR/NONE", ""},
    {"3dicons-point", "off", "off / off / -", "NONE", "off", "on (SRCALPHA, INVSRCALPHA)", "on, GREATER", "MODULATE(TEXTURE, DIFFUSE)", "MODULATE(TEXTURE, DIFFUSE)", "CLAMP", "POINT/POINT/NONE", "DISABLE; LINEAR/LINEAR/NONE", ""},
    {"3dicons-cubic", "off", "off / off / -", "NONE", "off", "on (SRCALPHA, INVSRCALPHA)", "on, GREATER", "MODULATE(TEXTURE, DIFFUSE)", "MODULATE(TEXTURE, DIFFUSE)", "CLAMP", "LINEAR/LINEAR/NONE", "DISABLE; LINEAR/LINEAR/NONE", ""},
    {"Shadow", "off", "on / off / 16", "CCW", "fog flag", "on (SRCALPHA, INVSRCALPHA)", "on, GREATEREQUAL", "MODULATE(TEXTURE, DIFFUSE)", "ARG1 = TEXTURE", "CLAMP", "LINEAR/LINEAR/NONE", "DISABLE; LINEAR/LINEAR/NONE", ""},
    {"ShadowReceiver", "off", "on / off / -", "CCW", "fog flag", "on (SRCALPHA, INVSRCALPHA)", "on, GREATER", "ARG1 = TEXTURE", "MODULATE(TEXTURE, DIFFUSE)", "CLAMP", "LINEAR/LINEAR/NONE", "DISABLE", ""},
    {"ShadowOccluder", "off", "off / off / -", "CCW", "off", "off (ONE, ONE)", "on, GREATER", "ARG1 = TFACTOR", "ARG1 = TEXTURE", "WRAP", "LINEAR/LINEAR/NONE", "DISABLE", "texture factor 0xFF000000; coordinate sets 0 and 1"},
    {"Footprint", "off", "on / off / 16", "CCW", "fog flag", "on (SRCALPHA, INVSRCALPHA)", "on, GREATEREQUAL", "ARG1 = TEXTURE", "MODULATE(TEXTURE, DIFFUSE)", "CLAMP", "LINEAR/LINEAR/NONE", "DISABLE; LINEAR/LINEAR/NONE", ""},
    {"console", "off", "- / - / -", "NONE", "off", "on (SRCALPHA, INVSRCALPHA)", "on, GREATER", "-", "-", "-", "POINT/POINT/NONE", "-; LINEAR/LINEAR/NONE", ""},
    {"billboardalpha", "off", "- / off / -", "NONE", "off", "on (SRCALPHA, INVSRCALPHA)", "on, GREATER", "MODULATE(TEXTURE, DIFFUSE)", "MODULATE(TEXTURE, DIFFUSE)", "CLAMP", "LINEAR/LINEAR/NONE", "DISABLE; LINEAR/LINEAR/NONE", ""},
    {"billboard", "off", "- / off / -", "NONE", "off", "on (SRCALPHA, ONE)", "on, GREATER", "MODULATE(TEXTURE, DIFFUSE)", "MODULATE(TEXTURE, DIFFUSE)", "CLAMP", "LINEAR/LINEAR/NONE", "DISABLE; LINEAR/LINEAR/NONE", ""},
    {"alpharect1", "off", "on / off / 0", "NONE", "off", "on (SRCALPHA, INVSRCALPHA)", "off", "ARG1 = DIFFUSE", "ARG1 = DIFFUSE", "WRAP", "LINEAR/LINEAR/NONE", "DISABLE; LINEAR/LINEAR/NONE", "no texture on stage 0"},
    {"alpharect2", "off", "on / off / 0", "NONE", "off", "off (SRCALPHA, INVSRCALPHA)", "off", "ARG1 = DIFFUSE", "ARG1 = DIFFUSE", "WRAP", "LINEAR/LINEAR/NONE", "DISABLE; LINEAR/LINEAR/NONE", "no texture on stage 0"},
    {"Highlight", "off", "on / off / 0", "NONE", "off", "on (SRCALPHA, INVSRCALPHA)", "off", "ARG1 = DIFFUSE", "ARG1 = DIFFUSE", "WRAP", "LINEAR/LINEAR/NONE", "DISABLE; LINEAR/LINEAR/NONE", ""},
    {"Lines", "off", "off / on / 0", "NONE", "off", "off (ONE, ONE)", "off", "ARG1 = DIFFUSE", "DISABLE", "WRAP", "LINEAR/LINEAR/NONE", "DISABLE; LINEAR/LINEAR/NONE", ""},
    {"Map", "off", "on / on / 0", "NONE", "off", "off (ONE, ONE)", "off", "ARG1 = TEXTURE", "DISABLE", "WRAP", "LINEAR/LINEAR/NONE", "DISABLE; LINEAR/LINEAR/NONE", ""},
    {"Weather", "off", "on / off / -", "NONE", "off", "on (SRCALPHA, ONE)", "on", "MODULATE(TEXTURE, DIFFUSE)", "MODULATE(TEXTURE, DIFFUSE)", "WRAP", "LINEAR/LINEAR/NONE", "DISABLE; LINEAR/LINEAR/NONE", ""},
    {"Font", "off", "off / off / 0", "NONE", "off", "on (SRCALPHA, INVSRCALPHA)", "on", "MODULATE(TEXTURE, DIFFUSE)", "MODULATE(TEXTURE, DIFFUSE)", "CLAMP", "POINT/POINT/NONE", "DISABLE", ""},
    {"HitRadius", "off", "on / off / 20", "CCW", "off", "on (SRCALPHA, INVSRCALPHA)", "off", "ARG1 = DIFFUSE", "ARG1 = DIFFUSE", "WRAP", "LINEAR/LINEAR/NONE", "DISABLE; LINEAR/LINEAR/NONE", "no texture on stage 0"},
    {"SkyBox", "off", "off / off / -", "CCW", "off", "on (SRCALPHA, INVSRCALPHA)", "on, GREATER", "MODULATE(TEXTURE, TFACTOR)", "ARG1 = TEXTURE", "WRAP", "LINEAR/LINEAR/NONE", "DISABLE", ""},
};

// (stage or -1 for render states, state) -> value
using StateKey = std::pair<int, uint32_t>;
struct Expected {
    std::map<StateKey, uint32_t> states;
    bool clearsTexture0 = false;
};

std::string Trim(const std::string& s)
{
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Splits at sep outside parentheses.
std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    std::string cur;
    int depth = 0;
    for (char c : s) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (c == sep && depth == 0) {
            parts.push_back(Trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(Trim(cur));
    return parts;
}

uint32_t Named(const std::string& name)
{
    static const std::map<std::string, uint32_t> names = {
        {"TEXTURE", D3DTA_TEXTURE}, {"DIFFUSE", D3DTA_DIFFUSE}, {"CURRENT", D3DTA_CURRENT}, {"TFACTOR", D3DTA_TFACTOR},
        {"ONE", D3DBLEND_ONE}, {"SRCALPHA", D3DBLEND_SRCALPHA}, {"INVSRCALPHA", D3DBLEND_INVSRCALPHA},
        {"GREATER", D3DCMP_GREATER}, {"GREATEREQUAL", D3DCMP_GREATEREQUAL}, {"CCW", D3DCULL_CCW}, {"NONE", D3DCULL_NONE},
        {"WRAP", D3DTADDRESS_WRAP}, {"CLAMP", D3DTADDRESS_CLAMP},
    };
    auto it = names.find(name);
    EXPECT_NE(it, names.end()) << name;
    return it == names.end() ? 0 : it->second;
}

uint32_t Filter(const std::string& name)
{
    return name == "LINEAR" ? D3DTEXF_LINEAR : name == "POINT" ? D3DTEXF_POINT : D3DTEXF_NONE;
}

void StageOp(Expected& e, int stage, bool alpha, const std::string& text)
{
    if (text == "-")
        return;
    const uint32_t op = alpha ? D3DTSS_ALPHAOP : D3DTSS_COLOROP;
    const uint32_t arg1 = alpha ? D3DTSS_ALPHAARG1 : D3DTSS_COLORARG1;
    const uint32_t arg2 = alpha ? D3DTSS_ALPHAARG2 : D3DTSS_COLORARG2;
    if (text == "DISABLE") {
        e.states[{stage, op}] = D3DTOP_DISABLE;
    } else if (text.rfind("ARG1 = ", 0) == 0) {
        e.states[{stage, op}] = D3DTOP_SELECTARG1;
        e.states[{stage, arg1}] = Named(text.substr(7));
    } else if (text.rfind("MODULATE(", 0) == 0) {
        const auto args = Split(text.substr(9, text.size() - 10), ',');
        e.states[{stage, op}] = D3DTOP_MODULATE;
        e.states[{stage, arg1}] = Named(args.at(0));
        e.states[{stage, arg2}] = Named(args.at(1));
    } else {
        ADD_FAILURE() << "unreadable stage operation " << text;
    }
}

void StageFilter(Expected& e, int stage, const std::string& text)
{
    if (text == "-")
        return;
    const auto f = Split(text, '/');
    e.states[{stage, D3DTSS_MINFILTER}] = Filter(f.at(0));
    e.states[{stage, D3DTSS_MAGFILTER}] = Filter(f.at(1));
    e.states[{stage, D3DTSS_MIPFILTER}] = Filter(f.at(2));
}

void OnOff(Expected& e, uint32_t state, const std::string& text, uint32_t on = 1)
{
    if (text != "-")
        e.states[{-1, state}] = text == "on" ? on : 0;
}

Expected Decode(const PassRow& row, bool fog)
{
    Expected e;
    OnOff(e, D3DRS_LIGHTING, row.lighting);
    const auto z = Split(row.z, '/');
    OnOff(e, D3DRS_ZENABLE, z.at(0), D3DZB_TRUE);
    OnOff(e, D3DRS_ZWRITEENABLE, z.at(1));
    if (z.at(2) != "-")
        e.states[{-1, D3DRS_ZBIAS}] = static_cast<uint32_t>(std::stoul(z.at(2)));
    e.states[{-1, D3DRS_CULLMODE}] = Named(row.cull);
    if (std::string(row.fog) == "fog flag") {
        e.states[{-1, D3DRS_FOGENABLE}] = fog;
        if (fog)
            e.states[{-1, D3DRS_FOGVERTEXMODE}] = D3DFOG_LINEAR;
    } else {
        e.states[{-1, D3DRS_FOGENABLE}] = 0;
    }
    const std::string blending = row.blending;
    if (blending != "-") {
        const size_t open = blending.find('(');
        const auto factors = Split(blending.substr(open + 1, blending.size() - open - 2), ',');
        OnOff(e, D3DRS_ALPHABLENDENABLE, Trim(blending.substr(0, open)));
        e.states[{-1, D3DRS_SRCBLEND}] = Named(factors.at(0));
        e.states[{-1, D3DRS_DESTBLEND}] = Named(factors.at(1));
    }
    const auto alphaTest = Split(row.alphaTest, ',');
    OnOff(e, D3DRS_ALPHATESTENABLE, alphaTest.at(0));
    if (alphaTest.size() > 1)
        e.states[{-1, D3DRS_ALPHAFUNC}] = Named(alphaTest.at(1));

    StageOp(e, 0, false, row.stage0Color);
    StageOp(e, 0, true, row.stage0Alpha);
    if (std::string(row.stage0Address) != "-") {
        e.states[{0, D3DTSS_ADDRESSU}] = Named(row.stage0Address);
        e.states[{0, D3DTSS_ADDRESSV}] = Named(row.stage0Address);
    }
    StageFilter(e, 0, row.stage0Filter);

    const auto stage1 = Split(row.stage1, ';');
    const auto ops = Split(stage1.at(0), ',');
    StageOp(e, 1, false, ops.at(0));
    for (size_t i = 1; i < ops.size(); ++i) {
        if (ops[i].rfind("alpha ", 0) == 0) {
            StageOp(e, 1, true, ops[i].substr(6));
        } else {
            e.states[{1, D3DTSS_ADDRESSU}] = Named(ops[i]);
            e.states[{1, D3DTSS_ADDRESSV}] = Named(ops[i]);
        }
    }
    if (stage1.size() > 1)
        StageFilter(e, 1, stage1[1]);

    const std::string other = row.other;
    if (other.find("texture factor 0xFF000000") != std::string::npos)
        e.states[{-1, D3DRS_TEXTUREFACTOR}] = 0xFF000000;
    if (other.find("coordinate sets 0 and 1") != std::string::npos) {
        e.states[{0, D3DTSS_TEXCOORDINDEX}] = 0;
        e.states[{1, D3DTSS_TEXCOORDINDEX}] = 1;
    }
    e.clearsTexture0 = other.find("no texture on stage 0") != std::string::npos;
    return e;
}

// Values no pass uses, different for every state, so that a stray write shows.
uint32_t RenderSentinel(uint32_t state) { return 0xA5000000u | state; }
uint32_t StageSentinel(uint32_t stage, uint32_t type) { return 0xB5000000u | stage << 8 | type; }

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
        for (uint32_t s = 0; s < GFX_RENDERSTATE_COUNT; ++s)
            device->SetRenderState(s, RenderSentinel(s));
        for (uint32_t stage = 0; stage < GFX_STAGE_COUNT; ++stage)
            for (uint32_t type = 0; type < GFX_STAGESTATE_COUNT; ++type)
                device->SetTextureStageState(stage, type, StageSentinel(stage, type));
        device->SetTexture(0, texture);
        device->SetTexture(1, texture);
    }
    uint32_t RecordPass(const RenderPassDefinition& pass, bool fog)
    {
        uint32_t handle = 0;
        EXPECT_EQ(device->BeginStateBlock(), D3D_OK);
        CRenderPasses::Record(*device, pass, fog);
        EXPECT_EQ(device->EndStateBlock(&handle), D3D_OK);
        return handle;
    }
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
            EXPECT_EQ(bound, stage == 0 && e.clearsTexture0 ? nullptr : texture) << "texture of stage " << stage;
            if (bound)
                bound->Release();
        }
    }

    std::unique_ptr<CNullGfxSystem> system;
    IGfxDevice* device = nullptr;
    IGfxTexture* texture = nullptr;
};

} // namespace

TEST(RenderPassTable, TwentyFivePassesInRecordingOrder)
{
    const auto& passes = CRenderPasses::Definitions();
    ASSERT_EQ(passes.size(), CRenderPasses::PASS_COUNT);
    ASSERT_EQ(std::size(PASS_TABLE), CRenderPasses::PASS_COUNT);
    for (size_t i = 0; i < passes.size(); ++i)
        EXPECT_STREQ(passes[i].Name, PASS_TABLE[i].name) << i;

    EXPECT_NE(CRenderPasses::Find("Objects"), nullptr);
    EXPECT_EQ(CRenderPasses::Find("objects"), nullptr); // names are case-sensitive
    EXPECT_EQ(CRenderPasses::Find("eff_billboard"), nullptr);
}

TEST_F(RenderPassDevice, EachPassSetsExactlyItsStatesAndLeavesTheRestAlone)
{
    for (const PassRow& row : PASS_TABLE) {
        const RenderPassDefinition* pass = CRenderPasses::Find(row.name);
        ASSERT_NE(pass, nullptr) << row.name;
        for (bool fog : {false, true}) {
            SCOPED_TRACE(testing::Message() << row.name << (fog ? " with fog" : " without fog"));
            FillSentinels();
            const uint32_t handle = RecordPass(*pass, fog);
            ExpectExactly(Expected{}); // recording alone changes nothing
            ASSERT_EQ(device->ApplyStateBlock(handle), D3D_OK);
            ExpectExactly(Decode(row, fog));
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

namespace {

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
        size_t n = 0;
        for (const std::string& line : base->GetLog())
            n += line.rfind(prefix, 0) == 0;
        return n;
    }

    std::unique_ptr<CRenderDevice> rd;
    IGfxDevice* device = nullptr;
    CGfxDeviceBase* base = nullptr;
};

} // namespace

TEST_F(RenderPassesOnRenderDevice, SetUpIsAppliedAndPassesOnlyRecorded)
{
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
    EXPECT_EQ(light.Diffuse.r + light.Diffuse.g + light.Diffuse.b + light.Diffuse.a, 4.0f);
    EXPECT_EQ(light.Ambient.r + light.Ambient.g + light.Ambient.b + light.Ambient.a, 0.0f);
    EXPECT_EQ(light.Specular.r + light.Specular.g + light.Specular.b + light.Specular.a, 0.0f);
    EXPECT_EQ(light.Direction[0], 0.0f);
    EXPECT_EQ(light.Direction[1], 0.0f);
    EXPECT_EQ(light.Direction[2], 1.0f);
    bool enabled = false;
    device->GetLightEnable(0, &enabled);
    EXPECT_TRUE(enabled);

    for (const PassRow& row : PASS_TABLE)
        EXPECT_TRUE(rd->HasStateBlock(row.name)) << row.name;
    EXPECT_FALSE(rd->HasStateBlock("objects"));
    EXPECT_EQ(rd->GetCurrentStateBlock(), "");
}

TEST_F(RenderPassesOnRenderDevice, UnsetStatesKeepWhatThePreviousPassLeft)
{
    CRenderPasses::Define(*rd, false);
    struct Case {
        const char* before;
        uint32_t zEnable;
    };
    const Case cases[] = {{"Objects", D3DZB_TRUE}, {"3dicons-point", D3DZB_FALSE}};
    for (const Case& c : cases) {
        ASSERT_TRUE(rd->ApplyStateBlock(c.before));
        const uint32_t colourOp = Stage(0, D3DTSS_COLOROP);
        const uint32_t address = Stage(0, D3DTSS_ADDRESSU);
        ASSERT_TRUE(rd->ApplyStateBlock("console"));
        EXPECT_EQ(Render(D3DRS_ZENABLE), c.zEnable) << c.before;
        EXPECT_EQ(Stage(0, D3DTSS_COLOROP), colourOp) << c.before;
        EXPECT_EQ(Stage(0, D3DTSS_ADDRESSU), address) << c.before;
        EXPECT_EQ(Stage(0, D3DTSS_MINFILTER), D3DTEXF_POINT) << c.before; // console's own
    }
}

TEST_F(RenderPassesOnRenderDevice, DefiningAgainReplacesEveryBlockAndTakesTheNewFogFlag)
{
    CRenderPasses::Define(*rd, false);
    ASSERT_TRUE(rd->ApplyStateBlock("Objects"));
    EXPECT_EQ(Render(D3DRS_FOGENABLE), 0u);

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
    EXPECT_EQ(Render(D3DRS_FOGENABLE), 0u);
}

TEST(RenderPassesWithoutDevice, NothingIsRecorded)
{
    CRenderDevice rd(std::make_unique<CNullGfxSystem>());
    CRenderPasses::Define(rd, true);
    EXPECT_FALSE(rd.HasStateBlock("Objects"));
    EXPECT_FALSE(rd.ApplyStateBlock("Objects"));
}
