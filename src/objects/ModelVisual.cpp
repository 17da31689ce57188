#include "objects/ModelVisual.h"

#include <algorithm>

#include "core/EngineFile.h"
#include "core/Logger.h"
#include "core/TextArchive.h"
#include "engine/models/ModelService.h"
#include "engine/models/ModelShape.h"
#include "engine/object3d/ModelInstance.h"

namespace {

constexpr const char* kLodPrefix = "lod_";

// The animation of the main mesh as saved under "m_MainMesh".
class CSavedAnimation : public CSerializable {
public:
    explicit CSavedAnimation(AnimationState& state) : m_State(state) {}
    bool Serialize(CTextArchive& archive) override
    {
        archive.MemberInt("m_AnimationId", m_State.m_AnimationId, 0);
        archive.MemberBool("m_bAnimating", m_State.m_bAnimating, 0);
        archive.MemberBool("m_bFrozen", m_State.m_bFrozen, 0);
        archive.MemberInt("m_Elapsed", m_State.m_Elapsed, 0);
        archive.MemberFloat("m_Speed", m_State.m_Speed, 0);
        archive.MemberInt("m_Tick", m_State.m_Tick, 0);
        return true;
    }

private:
    AnimationState& m_State;
};

class CSavedLodLevels : public CSerializable {
public:
    explicit CSavedLodLevels(std::array<std::string, 2>& names) : m_Names(names) {}
    bool Serialize(CTextArchive& archive) override
    {
        archive.SerializeString("m_LODLevels0", m_Names[0], 0);
        archive.SerializeString("m_LODLevels1", m_Names[1], 0);
        return true;
    }

private:
    std::array<std::string, 2>& m_Names;
};

CModelInstanceRef LoadModel(IModelService& models, const std::string& name, bool log)
{
    if (name.empty())
        return {};
    CModelInstanceRef object = models.CreateObject(name, 0, 0);
    if (!object && log)
        Logger().Info("Modell %s noch nicht geladen\n", name.c_str());
    return object;
}

}  // namespace

CModelVisual::CModelVisual(CHandle* owner, IModelService& models, const std::string* modelFile, bool building,
                           bool sharedModel)
    : m_pOwner(owner), m_Models(models)
{
    Mat4Identity(m_World);
    if (!modelFile) {
        Logger().Warning("Object NULL: RenderHandle kann nicht initialisiert werden.\n");
        return;
    }
    // A game that draws nothing stays at the near stage, as a drawn one does before its camera.
    const std::string& model = *modelFile;
    if (sharedModel) {
        ReplaceObject(model, building);
    } else if (LoadLodMeshes(model)) {
        m_LODLevels[0] = model;
        SetMeshName(model, false, false);
    } else {
        SetMeshName(model, building, false);
    }
}

bool CModelVisual::Serialize(CTextArchive& archive)
{
    archive.MemberDword("m_Color", m_Color, 0);
    archive.MemberFloat("m_fColorR", m_fColorR, 0);
    archive.MemberFloat("m_fColorG", m_fColorG, 0);
    archive.MemberFloat("m_fColorB", m_fColorB, 0);
    archive.MemberFloat("m_Alpha", m_Alpha, 0);
    archive.MemberFloat("m_Brightness", m_Brightness, 0);
    archive.SerializeString("m_MeshFilename", m_MeshFilename, 0);
    archive.SerializeString("m_StaticMeshFilename", m_StaticMeshFilename, 0);
    Logger().Info("Serialize Mesh %s\n", m_MeshFilename.c_str());
    AnimationState state;
    if (m_Object.Get() && !archive.IsLoading())
        m_Object->GetAnimationState(state);
    CSavedAnimation saved(state);
    archive.MemberObject("m_MainMesh", saved, 0);
    Logger().Info("Mesh serialisiert\n");
    CSavedLodLevels lod(m_LODLevels);
    archive.MemberObject("m_LODLevels", lod, 0);
    archive.MemberInt("m_curLOD", m_curLOD, 0);
    if (archive.IsLoading()) {
        if (!m_StaticMeshFilename.empty()) {
            ReplaceObject(m_StaticMeshFilename, false);
        } else if (!m_MeshFilename.empty()) {
            m_MeshLoaded = false;
            SetMeshName(m_MeshFilename, false, false);
        }
        if (m_Object.Get() && state.m_AnimationId >= 0)
            m_Object->SetAnimationState(state, false);
    }
    return true;
}

void CModelVisual::SetMeshName(const std::string& name, bool carryState, bool log)
{
    m_MeshFilename = name;
    CModelInstanceRef object = LoadModel(m_Models, name, log);
    if (!object) {
        m_MeshLoaded = false;
        return;
    }
    SetObject(std::move(object), carryState);
    m_MeshLoaded = true;
}

void CModelVisual::SetObject(CModelInstanceRef object, bool carryState)
{
    if (!object)
        return;
    if (m_Object.Get() && carryState) {
        AnimationState state;
        m_Object->GetAnimationState(state);
        if (state.m_AnimationId >= 0)
            object->SetAnimationState(state, false);
    }
    m_Object = std::move(object);
    if (const IModelShape* model = m_Object->GetModel())
        m_MeshFilename = model->GetName();
    m_Object->LoadAllAnimations();
}

void CModelVisual::ReplaceObject(const std::string& name, bool log)
{
    m_MeshFilename.clear();
    m_StaticMeshFilename.clear();
    IModelInstance* shared = name.empty() ? nullptr : m_Models.GetSharedObject(name, 0, 0);
    if (!shared) {
        if (log)
            Logger().Info("Modell %s wird sp\xE4ter geladen\n", name.c_str());
        m_StaticMeshFilename = name;
        return;
    }
    m_Object = CModelInstanceRef::Borrowed(shared);
}

void CModelVisual::EnsureMeshLoaded(bool log)
{
    if (!m_StaticMeshFilename.empty()) {
        ReplaceObject(m_StaticMeshFilename, false);
        return;
    }
    if (!m_MeshFilename.empty() && !m_MeshLoaded)
        SetMeshName(m_MeshFilename, true, log);
}

bool CModelVisual::LoadLodMeshes(const std::string& meshFile)
{
    m_LODLevels[0] = meshFile;
    std::string lod = meshFile;
    std::replace(lod.begin(), lod.end(), '\\', '/');
    const size_t slash = lod.rfind('/');
    lod.insert(slash == std::string::npos ? 0 : slash + 1, kLodPrefix);
    if (!FileExists(lod))
        return false;
    m_LODLevels[1] = lod;
    // Loaded as the drawn game loads it, so that both read their models in one order.
    (void)LoadModel(m_Models, lod, false);
    return true;
}

IModelInstance* CModelVisual::GetObject(const std::string* subObject)
{
    if (!m_Object.Get() && !m_MeshFilename.empty() && !m_MeshLoaded)
        SetMeshName(m_MeshFilename, false, true);
    return subObject ? nullptr : m_Object.Get();
}

void CModelVisual::SetAttachment(const std::string& dummy, const std::string& subObject)
{
    // An attachment is only drawn.
    (void)dummy, (void)subObject;
}

void CModelVisual::SetOwnsObject(bool owns)
{
    if (owns)
        m_Object.Claim();
    else
        m_Object.Disown();
}

void CModelVisual::SetColor(float r, float g, float b, float alpha)
{
    (void)r, (void)g, (void)b;
    SetAlpha(alpha);
}

void CModelVisual::SetPackedColor(uint32_t argb)
{
    m_Color = argb;
    m_fColorR = float((argb >> 16) & 0xFF) / 255.0f;
    m_fColorG = float((argb >> 8) & 0xFF) / 255.0f;
    m_fColorB = float(argb & 0xFF) / 255.0f;
}

// ---- questions: as the mesh render handle answers them ----

Vector3 CModelVisual::GetBoundingCenter(Vector3& out, bool animated)
{
    EnsureMeshLoaded(false);
    out = m_Object.Get() ? m_Object->GetBoundingCenter(animated) : Vector3();
    return out;
}

Vector3 CModelVisual::GetBoundingHalfExtents(Vector3& out, bool animated)
{
    EnsureMeshLoaded(false);
    if (!m_Object.Get()) {
        out = Vector3();
    } else if (animated) {
        out = m_Object->GetBoundingHalfExtents(true);
    } else {
        Vector3 c[8];
        m_Object->GetBoundingCorners(false, c);
        out = Vector3((c[7].x - c[0].x) * 0.5f, (c[7].y - c[0].y) * 0.5f, (c[7].z - c[0].z) * 0.5f);
    }
    return out;
}

float CModelVisual::GetBoundingRadius(bool animated)
{
    EnsureMeshLoaded(false);
    return m_Object.Get() ? m_Object->GetBoundingRadius(animated) : 0.0f;
}

void CModelVisual::GetBoundingCorners(Vector3 out[8], bool animated)
{
    EnsureMeshLoaded(false);
    if (m_Object.Get()) {
        m_Object->GetBoundingCorners(animated, out);
        return;
    }
    for (int i = 0; i < 8; ++i)
        out[i] = Vector3();
}

bool CModelVisual::GetDummyPosition(const std::string& name, Vector3& out)
{
    EnsureMeshLoaded(false);
    return m_Object.Get() && m_Object->GetDummyPosition(name, out);
}

int32_t CModelVisual::GetAnimationTimeLabel(int32_t animation, int32_t label)
{
    EnsureMeshLoaded(true);
    if (!m_Object.Get())
        return 0;
    // Loaded here if the loader thread has not got to it: game logic must not see a label
    // appear later on one machine than on another.
    m_Object->LoadAnimation(m_Object->MapAnimationId(animation));
    return m_Object->GetTimeLabel(label, animation);
}

int32_t CModelVisual::StartAnimation(int32_t animation, float speed, bool blend, int32_t startTime)
{
    Logger().Info("try to start animation at timeindex %d %d\n", animation, startTime);
    return m_Object.Get() ? m_Object->StartAnimation(animation, speed, blend, startTime) : 0;
}

bool CModelVisual::ShowSubObject(const std::string& name, bool visible)
{
    EnsureMeshLoaded(false);
    return m_Object.Get() && m_Object->SetSubObjectVisible(name, visible);
}

void CModelVisual::SetAnimationSpeed(float speed)
{
    EnsureMeshLoaded(false);
    if (m_Object.Get())
        m_Object->SetSpeed(speed);
}
