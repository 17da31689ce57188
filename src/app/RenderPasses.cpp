/*
 * Holds a table of named render passes and turns it into state blocks on the device. PassBuilder
 * chains calls that append states to one definition, BuildPasses lists the results, and
 * Definitions keeps that list for the whole run. Define applies the device-wide set-up and then
 * replays each definition through Record between the opening and closing of a block, which is kept
 * under the pass name. Whether fog is on can be left open in the table; Record settles it from the
 * flag given to Define.
 */
#include "app/RenderPasses.h"

#include "engine/device/RenderDevice.h"


namespace {

// Builds one pass in the order of the columns of its row: lighting, Z, cull, fog, blending,
// alpha test, stage 0 colour, alpha, address, filters, stage 1, the rest.
class PassBuilder {
public:
    // Only the pointer is kept, so the name must outlive the definition; the string literals in
    // BuildPasses do.
    explicit PassBuilder(const char* name) { m_Pass.Name = name; }
    // Lets a finished chain stand directly in the list of BuildPasses. It copies the definition,
    // so the temporary builder may go away afterwards.
    operator RenderPassDefinition() const { return m_Pass; }

    PassBuilder& Lighting(bool on) { return Render(D3DRS_LIGHTING, on); }
    PassBuilder& ZTest(bool on) { return Render(D3DRS_ZENABLE, on ? D3DZB_TRUE : D3DZB_FALSE); }
    PassBuilder& ZWrite(bool on) { return Render(D3DRS_ZWRITEENABLE, on); }
    // Moves coplanar surfaces apart in depth, a higher value coming out in front: Shadow and
    // Footprint use 16 to show on ground drawn with 0. The value stays on the device until another
    // pass sets it.
    PassBuilder& ZBias(uint32_t bias) { return Render(D3DRS_ZBIAS, bias); }
    PassBuilder& Cull(uint32_t mode) { return Render(D3DRS_CULLMODE, mode); }
    // Records a placeholder instead of a value, so the table can be built once without knowing the
    // fog flag. Record recognises it by its kind and picks the value then.
    PassBuilder& FogFlag()
    {
        m_Pass.States.push_back({RenderPassState::FOG_FLAG, 0, D3DRS_FOGENABLE, 0});
        return *this;
    }
    PassBuilder& FogOff() { return Render(D3DRS_FOGENABLE, 0); }
    // The factors are recorded even with blending off. Drawing code that merely switches blending
    // on within such a pass therefore gets the factors listed here, not those of an earlier pass.
    PassBuilder& Blend(bool on, uint32_t source, uint32_t destination)
    {
        Render(D3DRS_ALPHABLENDENABLE, on);
        Render(D3DRS_SRCBLEND, source);
        return Render(D3DRS_DESTBLEND, destination);
    }
    // Switches the test without touching the comparison function, so with ON the function set last
    // stays in force. The argument's type picks the overload: a plain int would be ambiguous
    // between bool and uint32_t.
    PassBuilder& AlphaTest(bool on) { return Render(D3DRS_ALPHATESTENABLE, on); }
    // Turns the test on and sets its comparison. The reference value is not among the states a
    // builder can record, so the test compares against whatever the device holds.
    PassBuilder& AlphaTest(uint32_t function) { return AlphaTest(true).Render(D3DRS_ALPHAFUNC, function); }

    // The stage puts out the product of both arguments: a texture value of 0.5 and a diffuse value
    // of 0.8 give 0.4.
    PassBuilder& ColorModulate(uint32_t stage, uint32_t arg1, uint32_t arg2)
    {
        return Op(stage, D3DTSS_COLOROP, D3DTOP_MODULATE, D3DTSS_COLORARG1, arg1).Stage(stage, D3DTSS_COLORARG2, arg2);
    }
    // Passes the first argument through unchanged. The second argument is not recorded and keeps
    // its old value, which this operation does not read.
    PassBuilder& ColorArg1(uint32_t stage, uint32_t arg) { return Op(stage, D3DTSS_COLOROP, D3DTOP_SELECTARG1, D3DTSS_COLORARG1, arg); }
    // A disabled colour operation ends the texture cascade, so this stage and those after it add
    // nothing. That is why most passes disable stage 1: an operation left there by a two-stage
    // pass such as Water would otherwise still run.
    PassBuilder& ColorDisable(uint32_t stage) { return Stage(stage, D3DTSS_COLOROP, D3DTOP_DISABLE); }
    PassBuilder& AlphaModulate(uint32_t stage, uint32_t arg1, uint32_t arg2)
    {
        return Op(stage, D3DTSS_ALPHAOP, D3DTOP_MODULATE, D3DTSS_ALPHAARG1, arg1).Stage(stage, D3DTSS_ALPHAARG2, arg2);
    }
    PassBuilder& AlphaArg1(uint32_t stage, uint32_t arg) { return Op(stage, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1, D3DTSS_ALPHAARG1, arg); }
    PassBuilder& AlphaDisable(uint32_t stage) { return Stage(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE); }
    PassBuilder& Address(uint32_t stage, uint32_t mode) { return Stage(stage, D3DTSS_ADDRESSU, mode).Stage(stage, D3DTSS_ADDRESSV, mode); }
    PassBuilder& Filter(uint32_t stage, uint32_t min, uint32_t mag, uint32_t mip)
    {
        return Stage(stage, D3DTSS_MINFILTER, min).Stage(stage, D3DTSS_MAGFILTER, mag).Stage(stage, D3DTSS_MIPFILTER, mip);
    }
    // Stage 0 reads coordinate set 0 and stage 1 reads set 1. Only Objects and ShadowOccluder
    // record this; the other passes work with the indices the device already has.
    PassBuilder& CoordinateSets01() { return Stage(0, D3DTSS_TEXCOORDINDEX, 0).Stage(1, D3DTSS_TEXCOORDINDEX, 1); }
    PassBuilder& TextureFactor(uint32_t argb) { return Render(D3DRS_TEXTUREFACTOR, argb); }
    // Unbinds the texture for passes that take colour and alpha from the vertices alone. Highlight
    // records the same states as alpharect1 except for this one.
    PassBuilder& NoTextureOnStage0()
    {
        m_Pass.States.push_back({RenderPassState::NO_TEXTURE, 0, 0, 0});
        return *this;
    }

private:
    PassBuilder& Render(uint32_t state, uint32_t value)
    {
        m_Pass.States.push_back({RenderPassState::RENDER, 0, state, value});
        return *this;
    }
    PassBuilder& Stage(uint32_t stage, uint32_t state, uint32_t value)
    {
        m_Pass.States.push_back({RenderPassState::STAGE, stage, state, value});
        return *this;
    }
    PassBuilder& Op(uint32_t stage, uint32_t opState, uint32_t op, uint32_t argState, uint32_t arg)
    {
        return Stage(stage, opState, op).Stage(stage, argState, arg);
    }

    RenderPassDefinition m_Pass;
};

// Typed as bool on purpose of the overloads: AlphaTest(ON) must reach the version that leaves the
// comparison function alone.
constexpr bool ON = true;
constexpr bool OFF = false;
constexpr uint32_t TEX = D3DTA_TEXTURE;
constexpr uint32_t DIFF = D3DTA_DIFFUSE;
// The result of the previous stage. Stage 0 has none, so there it reads as the diffuse colour,
// which is how TerrainSplat gets its stage 0 alpha.
constexpr uint32_t CUR = D3DTA_CURRENT;
constexpr uint32_t TFACTOR = D3DTA_TFACTOR;
constexpr uint32_t SRCA = D3DBLEND_SRCALPHA;
constexpr uint32_t INVSRCA = D3DBLEND_INVSRCALPHA;
// As the destination factor it keeps the target in full, so billboard and Weather only brighten:
// 0.6 with alpha 0.5 over 0.5 gives 0.3 + 0.5 = 0.8. Where blending is off, the factor has no
// effect on the picture.
constexpr uint32_t ONE = D3DBLEND_ONE;
constexpr uint32_t LIN = D3DTEXF_LINEAR;
constexpr uint32_t PNT = D3DTEXF_POINT;
// Samples the top mip level only. TerrainTiles, Water and TerrainSplat use LIN here instead and
// blend between levels.
constexpr uint32_t NOMIP = D3DTEXF_NONE;
constexpr uint32_t WRAP = D3DTADDRESS_WRAP;
constexpr uint32_t CLAMP = D3DTADDRESS_CLAMP;

// The stages work in sequence. In TerrainSplat stage 0 multiplies its texture by the diffuse
// colour; stage 1 passes that colour on and replaces the alpha with the alpha of its own texture.
// This pass lists no blend states, so it blends or not as the device stands when it is applied.
std::vector<RenderPassDefinition> BuildPasses()
{
    // ShadowOccluder takes its colour from the texture factor, here black, and only its alpha from
    // the texture, so the texels that pass the alpha test come out as a black silhouette. SkyBox
    // multiplies by the same factor without setting it and so depends on the value set last. When
    // adding an entry, raise PASS_COUNT in the header too; nothing here ties the two together.
    return {
        PassBuilder("TerrainTiles").Lighting(OFF).ZTest(ON).ZWrite(ON).ZBias(0).Cull(D3DCULL_CCW).FogFlag()
            .Blend(OFF, ONE, ONE).AlphaTest(OFF)
            .ColorModulate(0, TEX, DIFF).AlphaDisable(0).Address(0, WRAP).Filter(0, LIN, LIN, LIN)
            .ColorDisable(1).Filter(1, LIN, LIN, LIN),
        PassBuilder("Pattern").Lighting(ON).ZTest(ON).ZWrite(ON).ZBias(0).Cull(D3DCULL_CCW).FogFlag()
            .Blend(OFF, SRCA, INVSRCA).AlphaTest(ON)
            .ColorModulate(0, TEX, DIFF).AlphaModulate(0, TEX, DIFF).Address(0, WRAP).Filter(0, LIN, LIN, NOMIP)
            .ColorDisable(1).Filter(1, LIN, LIN, NOMIP),
        PassBuilder("Water").Lighting(OFF).ZTest(ON).ZWrite(OFF).ZBias(0).Cull(D3DCULL_NONE).FogFlag()
            .Blend(ON, SRCA, INVSRCA).AlphaTest(OFF)
            .ColorModulate(0, DIFF, TEX).AlphaArg1(0, DIFF).Address(0, WRAP).Filter(0, LIN, LIN, LIN)
            .ColorModulate(1, CUR, TEX).AlphaArg1(1, DIFF).Address(1, WRAP).Filter(1, LIN, LIN, LIN),
        PassBuilder("TerrainSplat").Lighting(OFF).ZTest(ON).ZWrite(ON).ZBias(0).Cull(D3DCULL_CCW).FogFlag()
            .AlphaTest(OFF)
            .ColorModulate(0, TEX, DIFF).AlphaArg1(0, CUR).Filter(0, LIN, LIN, LIN)
            .ColorArg1(1, CUR).AlphaArg1(1, TEX).Filter(1, LIN, LIN, LIN),
        PassBuilder("Objects").Lighting(ON).ZTest(ON).ZWrite(ON).ZBias(0).Cull(D3DCULL_CCW).FogFlag()
            .Blend(OFF, SRCA, INVSRCA).AlphaTest(D3DCMP_GREATER)
            .ColorModulate(0, TEX, DIFF).AlphaModulate(0, TEX, DIFF).Address(0, WRAP).Filter(0, LIN, LIN, NOMIP)
            .ColorDisable(1).Filter(1, LIN, LIN, NOMIP).CoordinateSets01(),
        PassBuilder("OccludedObjects").Lighting(ON).ZTest(ON).ZWrite(OFF).ZBias(0).Cull(D3DCULL_CCW).FogFlag()
            .Blend(ON, SRCA, INVSRCA).AlphaTest(D3DCMP_GREATER)
            .ColorArg1(0, DIFF).AlphaModulate(0, TEX, DIFF).Address(0, WRAP).Filter(0, LIN, LIN, NOMIP)
            .ColorDisable(1).Filter(1, LIN, LIN, NOMIP),
        // Point filtering despite the name; the only icon pass that leaves the Z states alone.
        PassBuilder("3dicons-linear").Lighting(OFF).Cull(D3DCULL_NONE).FogOff()
            .Blend(ON, SRCA, INVSRCA).AlphaTest(D3DCMP_GREATER)
            .ColorModulate(0, TEX, DIFF).AlphaModulate(0, TEX, DIFF).Address(0, CLAMP).Filter(0, PNT, PNT, NOMIP)
            .ColorDisable(1).Filter(1, LIN, LIN, NOMIP),
        PassBuilder("3dicons-point").Lighting(OFF).ZTest(OFF).ZWrite(OFF).Cull(D3DCULL_NONE).FogOff()
            .Blend(ON, SRCA, INVSRCA).AlphaTest(D3DCMP_GREATER)
            .ColorModulate(0, TEX, DIFF).AlphaModulate(0, TEX, DIFF).Address(0, CLAMP).Filter(0, PNT, PNT, NOMIP)
            .ColorDisable(1).Filter(1, LIN, LIN, NOMIP),
        PassBuilder("3dicons-cubic").Lighting(OFF).ZTest(OFF).ZWrite(OFF).Cull(D3DCULL_NONE).FogOff()
            .Blend(ON, SRCA, INVSRCA).AlphaTest(D3DCMP_GREATER)
            .ColorModulate(0, TEX, DIFF).AlphaModulate(0, TEX, DIFF).Address(0, CLAMP).Filter(0, LIN, LIN, NOMIP)
            .ColorDisable(1).Filter(1, LIN, LIN, NOMIP),
        PassBuilder("Shadow").Lighting(OFF).ZTest(ON).ZWrite(OFF).ZBias(16).Cull(D3DCULL_CCW).FogFlag()
            .Blend(ON, SRCA, INVSRCA).AlphaTest(D3DCMP_GREATEREQUAL)
            .ColorModulate(0, TEX, DIFF).AlphaArg1(0, TEX).Address(0, CLAMP).Filter(0, LIN, LIN, NOMIP)
            .ColorDisable(1).Filter(1, LIN, LIN, NOMIP),
        PassBuilder("ShadowReceiver").Lighting(OFF).ZTest(ON).ZWrite(OFF).Cull(D3DCULL_CCW).FogFlag()
            .Blend(ON, SRCA, INVSRCA).AlphaTest(D3DCMP_GREATER)
            .ColorArg1(0, TEX).AlphaModulate(0, TEX, DIFF).Address(0, CLAMP).Filter(0, LIN, LIN, NOMIP)
            .ColorDisable(1),
        PassBuilder("ShadowOccluder").Lighting(OFF).ZTest(OFF).ZWrite(OFF).Cull(D3DCULL_CCW).FogOff()
            .Blend(OFF, ONE, ONE).AlphaTest(D3DCMP_GREATER)
            .ColorArg1(0, TFACTOR).AlphaArg1(0, TEX).Address(0, WRAP).Filter(0, LIN, LIN, NOMIP)
            .ColorDisable(1).TextureFactor(0xFF000000).CoordinateSets01(),
        PassBuilder("Footprint").Lighting(OFF).ZTest(ON).ZWrite(OFF).ZBias(16).Cull(D3DCULL_CCW).FogFlag()
            .Blend(ON, SRCA, INVSRCA).AlphaTest(D3DCMP_GREATEREQUAL)
            .ColorArg1(0, TEX).AlphaModulate(0, TEX, DIFF).Address(0, CLAMP).Filter(0, LIN, LIN, NOMIP)
            .ColorDisable(1).Filter(1, LIN, LIN, NOMIP),
        PassBuilder("console").Lighting(OFF).Cull(D3DCULL_NONE).FogOff()
            .Blend(ON, SRCA, INVSRCA).AlphaTest(D3DCMP_GREATER)
            .Filter(0, PNT, PNT, NOMIP)
            .Filter(1, LIN, LIN, NOMIP),
        PassBuilder("billboardalpha").Lighting(OFF).ZWrite(OFF).Cull(D3DCULL_NONE).FogOff()
            .Blend(ON, SRCA, INVSRCA).AlphaTest(D3DCMP_GREATER)
            .ColorModulate(0, TEX, DIFF).AlphaModulate(0, TEX, DIFF).Address(0, CLAMP).Filter(0, LIN, LIN, NOMIP)
            .ColorDisable(1).Filter(1, LIN, LIN, NOMIP),
        PassBuilder("billboard").Lighting(OFF).ZWrite(OFF).Cull(D3DCULL_NONE).FogOff()
            .Blend(ON, SRCA, ONE).AlphaTest(D3DCMP_GREATER)
            .ColorModulate(0, TEX, DIFF).AlphaModulate(0, TEX, DIFF).Address(0, CLAMP).Filter(0, LIN, LIN, NOMIP)
            .ColorDisable(1).Filter(1, LIN, LIN, NOMIP),
        PassBuilder("alpharect1").Lighting(OFF).ZTest(ON).ZWrite(OFF).ZBias(0).Cull(D3DCULL_NONE).FogOff()
            .Blend(ON, SRCA, INVSRCA).AlphaTest(OFF)
            .ColorArg1(0, DIFF).AlphaArg1(0, DIFF).Address(0, WRAP).Filter(0, LIN, LIN, NOMIP)
            .ColorDisable(1).Filter(1, LIN, LIN, NOMIP).NoTextureOnStage0(),
        PassBuilder("alpharect2").Lighting(OFF).ZTest(ON).ZWrite(OFF).ZBias(0).Cull(D3DCULL_NONE).FogOff()
            .Blend(OFF, SRCA, INVSRCA).AlphaTest(OFF)
            .ColorArg1(0, DIFF).AlphaArg1(0, DIFF).Address(0, WRAP).Filter(0, LIN, LIN, NOMIP)
            .ColorDisable(1).Filter(1, LIN, LIN, NOMIP).NoTextureOnStage0(),
        PassBuilder("Highlight").Lighting(OFF).ZTest(ON).ZWrite(OFF).ZBias(0).Cull(D3DCULL_NONE).FogOff()
            .Blend(ON, SRCA, INVSRCA).AlphaTest(OFF)
            .ColorArg1(0, DIFF).AlphaArg1(0, DIFF).Address(0, WRAP).Filter(0, LIN, LIN, NOMIP)
            .ColorDisable(1).Filter(1, LIN, LIN, NOMIP),
        PassBuilder("Lines").Lighting(OFF).ZTest(OFF).ZWrite(ON).ZBias(0).Cull(D3DCULL_NONE).FogOff()
            .Blend(OFF, ONE, ONE).AlphaTest(OFF)
            .ColorArg1(0, DIFF).AlphaDisable(0).Address(0, WRAP).Filter(0, LIN, LIN, NOMIP)
            .ColorDisable(1).Filter(1, LIN, LIN, NOMIP),
        PassBuilder("Map").Lighting(OFF).ZTest(ON).ZWrite(ON).ZBias(0).Cull(D3DCULL_NONE).FogOff()
            .Blend(OFF, ONE, ONE).AlphaTest(OFF)
            .ColorArg1(0, TEX).AlphaDisable(0).Address(0, WRAP).Filter(0, LIN, LIN, NOMIP)
            .ColorDisable(1).Filter(1, LIN, LIN, NOMIP),
        PassBuilder("Weather").Lighting(OFF).ZTest(ON).ZWrite(OFF).Cull(D3DCULL_NONE).FogOff()
            .Blend(ON, SRCA, ONE).AlphaTest(ON)
            .ColorModulate(0, TEX, DIFF).AlphaModulate(0, TEX, DIFF).Address(0, WRAP).Filter(0, LIN, LIN, NOMIP)
            .ColorDisable(1).Filter(1, LIN, LIN, NOMIP),
        PassBuilder("Font").Lighting(OFF).ZTest(OFF).ZWrite(OFF).ZBias(0).Cull(D3DCULL_NONE).FogOff()
            .Blend(ON, SRCA, INVSRCA).AlphaTest(ON)
            .ColorModulate(0, TEX, DIFF).AlphaModulate(0, TEX, DIFF).Address(0, CLAMP).Filter(0, PNT, PNT, NOMIP)
            .ColorDisable(1),
        PassBuilder("HitRadius").Lighting(OFF).ZTest(ON).ZWrite(OFF).ZBias(20).Cull(D3DCULL_CCW).FogOff()
            .Blend(ON, SRCA, INVSRCA).AlphaTest(OFF)
            .ColorArg1(0, DIFF).AlphaArg1(0, DIFF).Address(0, WRAP).Filter(0, LIN, LIN, NOMIP)
            .ColorDisable(1).Filter(1, LIN, LIN, NOMIP).NoTextureOnStage0(),
        PassBuilder("SkyBox").Lighting(OFF).ZTest(OFF).ZWrite(OFF).Cull(D3DCULL_CCW).FogOff()
            .Blend(ON, SRCA, INVSRCA).AlphaTest(D3DCMP_GREATER)
            .ColorModulate(0, TEX, TFACTOR).AlphaArg1(0, TEX).Address(0, WRAP).Filter(0, LIN, LIN, NOMIP)
            .ColorDisable(1),
    };
}

} // namespace

const std::vector<RenderPassDefinition>& CRenderPasses::Definitions()
{
    // Built on the first call and constant from then on, so references to the list and the
    // pointers returned by Find stay valid.
    static const std::vector<RenderPassDefinition> passes = BuildPasses();
    return passes;
}

const RenderPassDefinition* CRenderPasses::Find(const std::string& name)
{
    // Compares the text, not the pointers. The first match wins, so a second entry with the same
    // name could not be found here.
    for (const RenderPassDefinition& pass : Definitions())
        if (name == pass.Name)
            return &pass;
    return nullptr;
}

// Replays the states in list order, so a state listed twice ends with its later value. The device
// must exist; callers check that before.
void CRenderPasses::Record(IGfxDevice& device, const RenderPassDefinition& pass, bool enableFog)
{
    for (const RenderPassState& s : pass.States) {
        switch (s.Kind) {
        case RenderPassState::RENDER:
            device.SetRenderState(s.State, s.Value);
            break;
        case RenderPassState::STAGE:
            device.SetTextureStageState(s.Stage, s.State, s.Value);
            break;
        case RenderPassState::NO_TEXTURE:
            device.SetTexture(s.Stage, nullptr);
            break;
        // The state and value stored in the entry are not read here. With fog off the vertex mode
        // is left as it is, since it has no effect then.
        case RenderPassState::FOG_FLAG:
            device.SetRenderState(D3DRS_FOGENABLE, enableFog ? 1 : 0);
            if (enableFog)
                device.SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
            break;
        }
    }
}

void CRenderPasses::ApplyDeviceSetup(CRenderDevice& device)
{
    IGfxDevice* d3d = device.GetD3DDevice();
    if (!d3d)
        return;
    // Light 0 shines straight into the screen; a running game sets its own every frame.
    device.SetDirectionalLight(0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1);
    d3d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    d3d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    d3d->SetRenderState(D3DRS_DITHERENABLE, 1);
    d3d->SetRenderState(D3DRS_SPECULARENABLE, 0);
    d3d->SetRenderState(D3DRS_LIGHTING, 1);
    // Stages 0 and 1 are the ones the passes use. The mip filter is left out here and comes from
    // the passes.
    for (uint32_t stage = 0; stage < 2; ++stage) {
        d3d->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        d3d->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    }
}

void CRenderPasses::Define(CRenderDevice& device, bool enableFog)
{
    IGfxDevice* d3d = device.GetD3DDevice();
    if (!d3d)
        return;
    // Has to run while no block is open: otherwise these states would be recorded into a pass
    // instead of reaching the device.
    ApplyDeviceSetup(device);
    for (const RenderPassDefinition& pass : Definitions()) {
        // Without an open block the states would go straight to the device: leave the pass out.
        if (!device.BeginStateBlock())
            continue;
        Record(*d3d, pass, enableFog);
        device.EndStateBlock(pass.Name);
    }
    // The set-up above changed the live state, and a pass may have been replaced under the
    // name applied last: the next switch must apply whatever it is asked for.
    device.ForgetStateBlock();
}
