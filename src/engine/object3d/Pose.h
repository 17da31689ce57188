#pragma once
// The pose of one 3D object: a matrix per sub-object and per bone, evaluated from the key
// tracks of the playing animation (and of the one faded from) at the object's clock. Each
// track channel keeps a cursor so that rising times move only a key or two.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/maths/KeyTrack.h"
#include "engine/maths/Matrix4.h"
#include "engine/maths/Quaternion.h"
#include "engine/maths/Vector3.h"

class CAnimationClock;
class CModel;
class ModelGeometry;
struct SubObject;

// Three channels (position, rotation, scale); a channel without keys holds index -1.
constexpr KeyCursor NO_KEY_CURSOR{-1, 0xFFFFFFFFu};
struct ChannelCursors {
    KeyCursor m_Channels[3] = {NO_KEY_CURSOR, NO_KEY_CURSOR, NO_KEY_CURSOR};
};

struct PoseSettings {
    const CModel* model = nullptr;
    bool interpolate = true;          // the manager's switch
    bool interpolateBoneKeys = true;  // the object's own, for bones only
};

class CPose {
public:
    // Identity matrices for every sub-object and bone.
    void Reset(size_t subObjects, size_t bones);
    size_t SubObjectCount() const { return m_SubObjectMatrices.size(); }
    const Matrix4& SubObjectMatrix(size_t i) const { return m_SubObjectMatrices[i]; }
    void SetSubObjectMatrix(size_t i, const Matrix4& m) { m_SubObjectMatrices[i] = m; }
    const std::vector<Matrix4>& BoneMatrices() const { return m_BoneMatrices; }
    void SetBoneMatrix(size_t i, const Matrix4& m) { m_BoneMatrices[i] = m; }

    // Cursors on the first keys of slot `index`, at the clock's time scale.
    void StartBoneCursors(const ModelGeometry& g, int32_t index, float timeScale);
    void StartSubObjectCursors(const ModelGeometry& g, int32_t index, float timeScale);
    void ClearCursors();
    void ClearAllCursors();
    // The cursors of the animation faded from.
    void KeepCursorsAsPrevious();

    void EvaluateSkeleton(const ModelGeometry& g, const PoseSettings& settings, const CAnimationClock& clock, float w,
                          bool blending, const Matrix4& world);
    void EvaluateSubObjectTransform(int32_t i, const SubObject& s, const PoseSettings& settings,
                                    const CAnimationClock& clock, float w, bool blending);
    // Morphed vertices of sub-object i (stored ones where a frame is short); false when the
    // sub-object has no running vertex animation.
    bool SampleMorph(int32_t i, const SubObject& s, const CAnimationClock& clock, float w, bool blending,
                     std::vector<CVector3>& positions, std::vector<CVector3>& normals);
    // Where the dummy point `base` of sub-object i is under `track` (the playing slot's),
    // faded with the previous slot's track at the clock's last time; false without a cursor.
    bool PlaceDummy(int32_t i, const SubObject& s, const ObjectTrack& track, const PoseSettings& settings,
                    const CAnimationClock& clock, const CVector3& base, CVector3& result);

private:
    void SampleObjectTrack(const ObjectTrack& track, int32_t index, uint32_t tick, float scale, ChannelCursors& cursors,
                           const PoseSettings& settings, CVector3& pivot, CVector3& position, Quaternion& rotation,
                           CVector3* scaleOut) const;

    std::vector<ChannelCursors> m_BoneCursors;
    std::vector<ChannelCursors> m_SubObjectCursors;
    std::vector<ChannelCursors> m_PrevBoneCursors;
    std::vector<ChannelCursors> m_PrevSubObjectCursors;
    std::vector<Matrix4> m_SubObjectMatrices;
    std::vector<Matrix4> m_BoneMatrices;
};
