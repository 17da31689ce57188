/*
 * Loads .pef effects and caches what they share. A request first looks for a template under the
 * lower-cased name; on a miss the lines build a new effect and fill its template at the same time,
 * so later requests build their parts from that template without touching the file. Effects are
 * handed raw pointers to the manager and the template, so they must not be used after the manager
 * is gone. The global pointer is set from outside and cleared by the destructor.
 */
#include "render/effects/EffectManager.h"

#include "core/EngineFile.h"
#include "core/PathFunctions.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/TextureCache.h"

namespace {
CEffectManager* g_EffectManager = nullptr;

struct StateSetting {
    bool Stage;
    uint32_t Id;
    uint32_t Additive, Alpha, Objects; // kNotSet: the block leaves it alone
};
// A marker is needed because 0 is a real setting in the table. The additive and alpha blocks leave
// shading, fill, dither and specular as they find them.
constexpr uint32_t kNotSet = 0xFFFFFFFFu;

// The three blocks side by side, in recording order of their states.
const StateSetting kStates[] = {
    {false, D3DRS_ZBIAS, 0, 0, 0},
    {false, D3DRS_FOGENABLE, 0, 0, 0},
    {false, D3DRS_ALPHABLENDENABLE, 1, 1, 0},
    {false, D3DRS_LIGHTING, 0, 0, 1},
    {false, D3DRS_ZENABLE, 1, 1, 1},
    {false, D3DRS_ZWRITEENABLE, 0, 0, 1},
    {false, D3DRS_CULLMODE, D3DCULL_CCW, D3DCULL_CCW, D3DCULL_CCW},
    {false, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA, D3DBLEND_SRCALPHA, D3DBLEND_SRCALPHA},
    {false, D3DRS_DESTBLEND, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLEND_INVSRCALPHA},
    {false, D3DRS_ALPHATESTENABLE, 1, 1, 0},
    {false, D3DRS_ALPHAFUNC, D3DCMP_GREATER, D3DCMP_GREATER, D3DCMP_GREATER},
    {false, D3DRS_SHADEMODE, kNotSet, kNotSet, D3DSHADE_GOURAUD},
    {false, D3DRS_FILLMODE, kNotSet, kNotSet, D3DFILL_SOLID},
    {false, D3DRS_DITHERENABLE, kNotSet, kNotSet, 1},
    {false, D3DRS_SPECULARENABLE, kNotSet, kNotSet, 0},
    {true, D3DTSS_COLOROP, D3DTOP_MODULATE, D3DTOP_MODULATE, D3DTOP_MODULATE},
    {true, D3DTSS_COLORARG1, D3DTA_TEXTURE, D3DTA_TEXTURE, D3DTA_TEXTURE},
    {true, D3DTSS_COLORARG2, D3DTA_DIFFUSE, D3DTA_DIFFUSE, D3DTA_DIFFUSE},
    {true, D3DTSS_ALPHAOP, D3DTOP_MODULATE, D3DTOP_MODULATE, D3DTOP_MODULATE},
    {true, D3DTSS_ALPHAARG1, D3DTA_TEXTURE, D3DTA_TEXTURE, D3DTA_TEXTURE},
    {true, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE, D3DTA_DIFFUSE, D3DTA_DIFFUSE},
    {true, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},
    {true, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},
    // Effect vertices carry one coordinate set, untransformed; the layered terrain leaves
    // stage 0 on its third set, which would draw every particle in one flat colour.
    {true, D3DTSS_TEXCOORDINDEX, 0, 0, 0},
    {true, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE, D3DTTFF_DISABLE, D3DTTFF_DISABLE},
};
} // namespace

CEffectManager* GetEffectManager() { return g_EffectManager; }
void SetEffectManager(CEffectManager* manager) { g_EffectManager = manager; }

// Storing and looking up both go through here, so names that differ only in case share one
// template.
std::string EffectKey(const std::string& fileName)
{
    std::string key = fileName.substr(0, 255);
    MakeLowerUmlaut(key);
    return key;
}

CEffectManager::~CEffectManager()
{
    // Parts hold texture entries of the manager: the templates go first.
    m_Templates.clear();
    ReleaseTextures();
    // A different manager registered in the meantime stays registered.
    if (g_EffectManager == this)
        g_EffectManager = nullptr;
}

// Gives back the one hold that GetTexture took per name; names cached with a null entry have
// nothing to give back. The device must still exist here.
void CEffectManager::ReleaseTextures()
{
    if (m_Device)
        for (auto& [name, entry] : m_Textures)
            if (entry)
                m_Device->GetTextureCache().ReleaseTexture(entry);
    m_Textures.clear();
}

void CEffectManager::CreateStateBlocks(CRenderDevice* device, CModelManager* models)
{
    // The entries belong to the old device's cache, so they go back before m_Device changes. The
    // same device after a reset keeps them.
    if (m_Device && m_Device != device)
        ReleaseTextures();
    m_Device = device;
    m_Models = models;
    IGfxDevice* d = device ? device->GetD3DDevice() : nullptr;
    // Both pointers are stored even without a device; just the recording is skipped.
    if (!d)
        return;
    const char* names[3] = {EFFECT_STATE_ADDITIVE, EFFECT_STATE_ALPHA, EFFECT_STATE_OBJECTS};
    for (int block = 0; block < 3; ++block) {
        device->BeginStateBlock();
        for (const StateSetting& s : kStates) {
            const uint32_t value = block == 0 ? s.Additive : block == 1 ? s.Alpha : s.Objects;
            if (value == kNotSet)
                continue;
            if (s.Stage)
                d->SetTextureStageState(0, s.Id, value);
            else
                d->SetRenderState(s.Id, value);
        }
        for (uint32_t stage = 0; stage < 2; ++stage) {
            d->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
            d->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        }
        // Turning stage 1 off leaves texturing to stage 0 alone, whatever multitexturing was set
        // before.
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->EndStateBlock(names[block]);
    }
}

TextureEntry* CEffectManager::GetTexture(const std::string& name)
{
    if (!m_Device || !m_Device->GetD3DDevice() || name.empty())
        return nullptr;
    // A null result is remembered as well, so a missing texture is asked for once, and repeated
    // use of a name takes no second hold on the cache.
    const auto it = m_Textures.find(name);
    if (it != m_Textures.end())
        return it->second;
    TextureEntry* entry = m_Device->GetTextureCache().GetTexture(name, false, 0, 0);
    m_Textures[name] = entry;
    return entry;
}

CEffectTemplate* CEffectManager::FindTemplate(const std::string& lowerName) const
{
    for (const auto& t : m_Templates)
        if (t->m_Name == lowerName)
            return t.get();
    return nullptr;
}

std::unique_ptr<CEffect> CEffectManager::InstantiateEffect(const std::string& fileName)
{
    CEffectTemplate* tmpl = FindTemplate(EffectKey(fileName));
    if (!tmpl)
        return nullptr;
    auto effect = std::make_unique<CEffect>(this, tmpl);
    for (const auto& part : tmpl->m_Parts)
        effect->AddPartOf(part.get());
    return effect;
}

std::unique_ptr<CEffect> CEffectManager::NewEffect()
{
    // The list holds pointers, so a template's address stays valid for its effects while the list
    // grows.
    m_Templates.push_back(std::make_unique<CEffectTemplate>(this));
    return std::make_unique<CEffect>(this, m_Templates.back().get());
}

std::unique_ptr<CEffect> CEffectManager::GetEffect(const std::string& fileName, bool advance)
{
    if (auto effect = InstantiateEffect(fileName)) {
        effect->m_Advance = advance;
        return effect;
    }
    CEngineFile file;
    if (!FileExists(fileName) || !file.Open(fileName))
        return nullptr;
    auto effect = GetEffectFromLines(fileName, advance, [&file](std::string& line) { return file.ReadLine(line); });
    file.Close();
    return effect;
}

std::unique_ptr<CEffect> CEffectManager::GetEffectFromLines(const std::string& fileName, bool advance,
                                                            const PefLineSource& nextLine)
{
    if (auto effect = InstantiateEffect(fileName)) {
        effect->m_Advance = advance;
        return effect;
    }
    auto effect = NewEffect();
    effect->m_Advance = advance;
    CEffectTemplate* tmpl = effect->GetTemplate();
    // Named before the lines are read, so the next request for this file finds the template even
    // if the data held no effect block.
    tmpl->m_Name = EffectKey(fileName);
    std::string line;
    bool inBlock = false;
    // Lines outside a block are skipped until one holds EFFECT. Inside, a part keyword hands the
    // line source to that part's Parse, which reads through its own closing brace, so a brace seen
    // here ends the whole effect. Later blocks in the same data add their parts to the same
    // effect.
    while (nextLine(line)) {
        if (!inBlock) {
            inBlock = pef::Has(line, "EFFECT");
            continue;
        }
        if (pef::Has(line, "}")) {
            inBlock = false;
        } else if (pef::Has(line, "MOVEMENTTIME")) {
            pef::ReadFloats(line, &tmpl->m_MovementTime, 1);
        } else if (pef::Has(line, "PARTICLEEFFECT")) {
            effect->AddParticleEffect(false)->Parse(nextLine);
        } else if (pef::Has(line, "BILLBOARDEFFECT")) {
            effect->AddBillboardEffect(false)->Parse(nextLine);
        } else if (pef::Has(line, "OBJECTEFFECT")) {
            effect->AddObjectEffect(false)->Parse(nextLine);
        }
    }
    effect->SetScale(effect->GetScale());
    return effect;
}
