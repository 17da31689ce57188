/*
 * Does the work on a model's look that needs no knowledge of how the model was loaded.
 * SerializeLook moves the saved members and the animation through small adapter objects, which
 * give plain data the form the archive expects for a nested object. The static helpers take the
 * instance as an argument and answer with zeros when it is null, so callers can pass whatever they
 * hold while a model is still pending.
 */
#include "objects/ModelLook.h"

#include <algorithm>

#include "core/Logger.h"
#include "core/TextArchive.h"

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
    // A reference, so loading writes straight into the state handed to SerializeLook, which its
    // caller applies once the instance exists again.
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

}  // namespace

void CModelLook::SerializeLook(CTextArchive& archive, IModelInstance* object, AnimationState& state)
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
    // On saving, the live instance supplies the animation. Without an instance, the state is
    // written as the caller passed it; on loading it must not be refreshed here, since the archive
    // is about to fill it.
    if (object && !archive.IsLoading())
        object->GetAnimationState(state);
    CSavedAnimation saved(state);
    archive.MemberObject("m_MainMesh", saved, 0);
    Logger().Info("Mesh serialisiert\n");
    CSavedLodLevels lod(m_LODLevels);
    archive.MemberObject("m_LODLevels", lod, 0);
    archive.MemberInt("m_curLOD", m_curLOD, 0);
}

// Splits the colour into channels from 0 to 1: 0xFF804020 gives red 128/255 (about 0.50), green
// 64/255 (0.25) and blue 32/255 (0.13). The top byte stays in m_Color alone; m_Alpha is not
// changed.
void CModelLook::StorePackedColor(uint32_t argb)
{
    m_Color = argb;
    m_fColorR = float((argb >> 16) & 0xFF) / 255.0f;
    m_fColorG = float((argb >> 8) & 0xFF) / 255.0f;
    m_fColorB = float(argb & 0xFF) / 255.0f;
}

std::string CModelLook::LodMeshName(const std::string& meshFile)
{
    std::string lod = meshFile;
    // Backslashes are unified first so that one search finds the last separator: "a\b\tank.x"
    // becomes "a/b/lod_tank.x", and a bare "tank.x" becomes "lod_tank.x".
    std::replace(lod.begin(), lod.end(), '\\', '/');
    const size_t slash = lod.rfind('/');
    lod.insert(slash == std::string::npos ? 0 : slash + 1, kLodPrefix);
    return lod;
}

void CModelLook::CarryAnimation(IModelInstance* from, IModelInstance& to)
{
    if (!from)
        return;
    AnimationState state;
    from->GetAnimationState(state);
    // A negative id means no animation to carry over, so the new instance keeps its own initial
    // state.
    if (state.m_AnimationId >= 0)
        to.SetAnimationState(state, false);
}

Vector3 CModelLook::HalfExtentsOf(IModelInstance* object, bool animated)
{
    if (!object)
        return Vector3();
    if (animated)
        return object->GetBoundingHalfExtents(true);
    Vector3 c[8];
    object->GetBoundingCorners(false, c);
    // Half the span from corner 0 to corner 7, which relies on these being the lowest and the
    // highest corner: x from -1 to 3 gives 2.
    return Vector3((c[7].x - c[0].x) * 0.5f, (c[7].y - c[0].y) * 0.5f, (c[7].z - c[0].z) * 0.5f);
}

void CModelLook::CornersOf(IModelInstance* object, Vector3 out[8], bool animated)
{
    if (object) {
        object->GetBoundingCorners(animated, out);
        return;
    }
    for (int i = 0; i < 8; ++i)
        out[i] = Vector3();
}

int32_t CModelLook::TimeLabelOf(IModelInstance* object, int32_t animation, int32_t label)
{
    if (!object)
        return 0;
    // Loaded here if the loader thread has not got to it: game logic must not see a label
    // appear later on one machine than on another.
    object->LoadAnimation(object->MapAnimationId(animation));
    return object->GetTimeLabel(label, animation);
}

void LogAnimationStart(int32_t animation, int32_t startTime)
{
    Logger().Info("try to start animation at timeindex %d %d\n", animation, startTime);
}
