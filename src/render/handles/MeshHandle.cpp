/*
 * Loads and swaps the models of one render handle, keeps their tint current and chooses the detail
 * stage. The constructor takes a shared instance, a near and far pair, or a single private model.
 * Private models go through SetMeshName into SetObject, which loads the animations and tints the
 * new object. A private, scaffold or fire model that fails to load leaves its name behind for
 * EnsureMeshLoaded. UpdateLevelOfDetail works from m_World and the context's camera, so both must
 * be current when it runs.
 */
#include "render/handles/MeshHandle.h"

#include <algorithm>
#include <vector>

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "engine/models/Model.h"
#include "engine/object3d/3DObject.h"
#include "render/shadows/ShadowProjector.h"

namespace {

// The fire mesh of a building lies beside its scaffold under this name part.
constexpr const char* kScaffoldPart = "geruest";
constexpr const char* kFirePart = "feuer";

// Replaces every occurrence of the scaffold part: "haus_geruest.qmo" gives "haus_feuer.qmo". A
// name without that part comes back unchanged.
std::string FireMeshName(const std::string& scaffold)
{
    std::string out;
    const std::string from = kScaffoldPart;
    size_t pos = 0;
    for (;;) {
        const size_t hit = scaffold.find(from, pos);
        out.append(scaffold, pos, hit == std::string::npos ? std::string::npos : hit - pos);
        if (hit == std::string::npos)
            break;
        out += kFirePart;
        // The search goes on behind the match in the source name, so inserted text is not searched
        // again and the loop ends.
        pos = hit + from.size();
    }
    return out;
}

}  // namespace

CMeshHandle::CMeshHandle(CHandle* owner, CRenderContext* context, const SRenderObjectEntry* entry, bool building,
                         bool sharedModel)
    : TModelLook(owner, context), m_pEntry(entry), m_Building(building)
{
    m_curLOD = context ? context->m_LodLevel : 0;
    if (!entry) {
        Logger().Warning("Object NULL: RenderHandle kann nicht initialisiert werden.\n");
        return;
    }
    const std::string& model = entry->m_ModelFile;
    if (sharedModel) {
        ReplaceObject(model, building);
    } else if (LoadLodMeshes(model)) {
        // LoadLodMeshes has just filled stage 1, so a handle made at a low detail setting starts
        // on the far mesh without loading the near one.
        if (m_curLOD > 0) {
            SetMeshName(m_LODLevels[1], false, false);
        } else {
            m_LODLevels[0] = model;
            SetMeshName(model, false, false);
        }
    } else {
        SetMeshName(model, building, false);
        // There is no far mesh, so the stage must be 0 whatever the setting says; a stage above 0
        // would also let UpdateLevelOfDetail thin out the animation.
        m_curLOD = 0;
    }
    SetSubMeshes(entry->m_ScaffoldFile);
    // The owner's behaviours are in place when its render handle is made.
    InitShadow(false);
}

CMeshHandle::~CMeshHandle()
{
    // The texture is held by a raw pointer and a slot number, so no member's destructor would give
    // it back.
    ReleaseShadowTexture();
}

void CMeshHandle::SetOwnsObject(bool owns)
{
    // The base's flag and the model reference must change together, or the handle would report one
    // ownership and act on the other.
    CRenderHandle::SetOwnsObject(owns);
    if (owns)
        m_Object.Claim();
    else
        m_Object.Disown();
}

bool CMeshHandle::Serialize(CTextArchive& archive)
{
    TModelLook::Serialize(archive);
    // Loading changes the members only; the object's material needs the tint set again.
    if (archive.IsLoading())
        ApplyMaterialColour();
    return true;
}

IModelInstance* CMeshHandle::Instance() const
{
    return m_Object.Get();
}

void CMeshHandle::SetMeshName(const std::string& name, bool carryState, bool log)
{
    // Stored before loading: on failure this name with m_MeshLoaded false is what EnsureMeshLoaded
    // looks for, and the previous object stays in place meanwhile.
    m_MeshFilename = name;
    CModelRef object = m_pContext ? m_pContext->LoadModel(name, log) : CModelRef();
    if (!object) {
        m_MeshLoaded = false;
        return;
    }
    SetObject(std::move(object), true, carryState);
    m_MeshLoaded = true;
}

void CMeshHandle::SetObject(CModelRef object, bool freeOld, bool carryState)
{
    if (!object)
        return;
    // Has to come before the move below, which lets go of the old object.
    if (carryState)
        CarryAnimation(m_Object.Get(), *object.Get());
    // The old object goes whatever freeOld says when it is ours: keeping it would leak it.
    (void)freeOld;
    m_Object = std::move(object);
    // The parameter is empty after the move, so the new object is reached through m_Object from
    // here on.
    C3DObject* raw = m_Object.Get();
    if (raw->GetModel())
        m_MeshFilename = raw->GetModel()->GetName();
    raw->LoadAllAnimations();
    ApplyMaterialColour();
}

std::unique_ptr<C3DObject> CMeshHandle::CreateSubObjectInstance(const std::string& subObject)
{
    GetObject(nullptr);
    return m_Object.Get() ? m_Object->CreateObjectWithSubObject(subObject) : nullptr;
}

// The instance is rebuilt only for another sub-object or when there is none, so changing just the
// dummy keeps it. A failed creation leaves m_Attachment null and the next call tries again.
void CMeshHandle::SetAttachment(const std::string& dummy, const std::string& subObject)
{
    m_AttachmentDummy = dummy;
    if (m_AttachmentSubObject != subObject || !m_Attachment) {
        m_Attachment = CreateSubObjectInstance(subObject);
        m_AttachmentSubObject = subObject;
    }
}

void CMeshHandle::ReplaceObject(const std::string& name, bool log)
{
    m_MeshFilename.clear();
    m_StaticMeshFilename.clear();
    C3DObject* shared = m_pContext ? m_pContext->LoadSharedModel(name) : nullptr;
    if (!shared) {
        if (log)
            Logger().Info("Modell %s wird sp\xE4ter geladen\n", name.c_str());
        m_StaticMeshFilename = name;
        return;
    }
    // Borrowed, because the instance belongs to the model manager and must outlive this handle.
    m_Object = CModelRef::Borrowed(shared);
    ApplyMaterialColour();
}

void CMeshHandle::SetSubMeshes(const std::string& scaffold)
{
    m_PendingScaffold.clear();
    m_PendingFire.clear();
    if (scaffold.empty())
        return;
    // Each mesh ends up either in its slot or as a pending name.
    auto load = [this](const std::string& name, CModelRef& slot, std::string& pending) {
        CModelRef object = m_pContext ? m_pContext->LoadModel(name, false) : CModelRef();
        if (object)
            slot = std::move(object);
        else
            pending = name;
    };
    load(scaffold, m_Scaffold, m_PendingScaffold);
    load(FireMeshName(scaffold), m_Fire, m_PendingFire);
}

void CMeshHandle::EnsureMeshLoaded(bool log)
{
    if (!m_PendingScaffold.empty() || !m_PendingFire.empty()) {
        // Each pending name is retried on its own: a scaffold that loaded must not hide a
        // fire mesh that did not.
        const std::string scaffold = m_PendingScaffold;
        // Copied because the members are cleared next and written again only for a name that
        // fails: if the scaffold loads and the fire mesh does not, only m_PendingFire is set
        // afterwards.
        const std::string fire = m_PendingFire;
        m_PendingScaffold.clear();
        m_PendingFire.clear();
        for (auto [name, slot, pending] : {std::tuple{&scaffold, &m_Scaffold, &m_PendingScaffold},
                                           std::tuple{&fire, &m_Fire, &m_PendingFire}}) {
            if (name->empty())
                continue;
            CModelRef object = m_pContext ? m_pContext->LoadModel(*name, false) : CModelRef();
            if (object)
                *slot = std::move(object);
            else
                *pending = *name;
        }
    }
    if (!m_StaticMeshFilename.empty()) {
        ReplaceObject(m_StaticMeshFilename, false);
        return;
    }
    if (!m_MeshFilename.empty() && !m_MeshLoaded)
        SetMeshName(m_MeshFilename, true, log);
}

// Stage 0 is recorded even when the result is false. True means that the far file exists, not that
// it could be loaded.
bool CMeshHandle::LoadLodMeshes(const std::string& meshFile)
{
    m_LODLevels[0] = meshFile;
    const std::string lod = LodMeshName(meshFile);
    if (!m_pContext || !m_pContext->ModelFileExists(lod))
        return false;
    m_LODLevels[1] = lod;
    // Loaded once so that the switch later finds it in the model cache.
    (void)m_pContext->LoadModel(lod, false);
    return true;
}

void CMeshHandle::UpdateLevelOfDetail()
{
    if (!m_pContext)
        return;
    Vector3 origin(m_World.m[3][0], m_World.m[3][1], m_World.m[3][2]), delta;
    const float d = Vec3Length(Vec3Subtract(delta, origin, m_pContext->GetCameraEye()));
    if (!m_LODLevels[0].empty()) {
        // Distance can only lower the detail. With m_LodLevel 0 and m_LodDistance 3000, a handle
        // 3500 away gets stage 1 and one at exactly 3000 keeps stage 0; a setting of 1 or more
        // gives stage 1 everywhere.
        int32_t level = std::clamp(m_pContext->m_LodLevel, 0, 1);
        if (float(m_pContext->m_LodDistance) < d)
            level = 1;
        if (level != m_curLOD && !m_LODLevels[size_t(level)].empty()) {
            m_curLOD = level;
            // The other stage reads the same model configuration: the upgrade's texture variant
            // (a house walled in stone) must not fall back to the plain look with the distance.
            int32_t variant = -1;
            std::vector<int32_t> variants;
            // Read before SetMeshName, which may release the old object.
            if (const C3DObject* old = m_Object.Get()) {
                variant = old->GetTextureVariant();
                variants = old->GetTextureVariants();
            }
            SetMeshName(m_LODLevels[size_t(level)], true, false);
            if (C3DObject* now = m_Object.Get()) {
                now->SetTextureVariant(variant);
                if (!variants.empty())
                    now->SetTextureVariants(int32_t(variants.size()) - 1, variants.back());
            }
        }
    }
    const int32_t n = m_pContext->m_SkipFrames;
    const int32_t t = m_pContext->m_SkipThreshold;
    m_AnimationInterval = 0;
    // A threshold of 0 or less would divide by zero: such settings skip nothing.
    if (n > 0 && t > 0 && m_curLOD > 0) {
        // The interval grows with distance up to n. With n = 4 and t = 1000, a distance of 600
        // gives 2.4 and so 2, and 1000 or more gives 4. Comparing as floats first keeps a huge
        // distance from overflowing the cast.
        const float steps = float(n) * d / float(t);
        const int32_t interval = steps >= float(n) ? n : int32_t(steps);
        // An interval of 1 would skip nothing, so it is stored as 0: with the same settings, a
        // distance of 300 gives 1.2, hence 1, hence 0.
        m_AnimationInterval = interval < 2 ? 0 : interval;
    }
}

void CMeshHandle::SetPackedColor(uint32_t argb)
{
    StorePackedColor(argb);
    ApplyMaterialColour();
}

// Const for the handle, yet it changes the object. It must run after each change of object, colour
// or fog factor, since the material keeps its own copy of the product.
void CMeshHandle::ApplyMaterialColour() const
{
    if (m_Object.Get())
        m_Object->SetEffectMaterialColor(m_fColorR * m_FogColor, m_fColorG * m_FogColor, m_fColorB * m_FogColor);
}

void CMeshHandle::GetPassTint(uint32_t passBits, float out[4]) const
{
    if (m_Brightness < 1.0f) {
        out[0] = out[1] = out[2] = m_Brightness;
        out[3] = 1.0f;
    } else if (passBits & RENDERPASS_GREY) {
        out[0] = out[1] = out[2] = m_FogColor;
        out[3] = m_Alpha;
    } else {
        out[0] = m_renderR * m_FogColor;
        out[1] = m_renderG * m_FogColor;
        out[2] = m_renderB * m_FogColor;
        out[3] = m_Alpha;
    }
}
