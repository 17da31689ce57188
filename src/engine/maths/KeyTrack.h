#pragma once
// Keyframe tracks and their sampling. Key times are the animation file's ticks; the
// playback stretches them by a float scale and compares with animation time in
// milliseconds (GetAnimationTime). Each caller keeps one KeyCursor per track so that
// successive queries with rising time move only a key or two.
//
// Key kinds: 1 linear, 2 Bézier, 3 TCB. TCB parameters and the angle-axis are carried
// but never evaluated; only the stored tangents and control rotations are used.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/maths/Matrix4.h"
#include "engine/maths/Quaternion.h"
#include "engine/maths/Vector3.h"

enum EKeyKind : int32_t {
    KEY_LINEAR = 1,
    KEY_BEZIER = 2,
    KEY_TCB = 3,
};

struct PositionKey {
    uint32_t time = 0;
    CVector3 value;
};

struct RotationKey {
    uint32_t time = 0;
    Quaternion rotation;
};

struct ScaleKey {
    uint32_t time = 0;
    CVector3 scale{1.0f, 1.0f, 1.0f};
    Quaternion scaleAxis;  // carried, never used
};

struct BezierPositionKey {
    PositionKey key;
    CVector3 inTangent;
    CVector3 outTangent;
};

struct BezierScaleKey {
    ScaleKey key;
    CVector3 inTangent;
    CVector3 outTangent;
};

struct TcbParams {
    float tension = 0.0f;
    float continuity = 0.0f;
    float bias = 0.0f;
    float easeIn = 0.0f;
    float easeOut = 0.0f;
};

struct TcbPositionKey {
    TcbParams tcb;
    PositionKey key;
    CVector3 inTangent;
    CVector3 outTangent;
};

struct TcbRotationKey {
    TcbParams tcb;
    RotationKey key;
    CVector3 axis;
    float angle = 0.0f;
    Quaternion incoming;
    Quaternion outgoing;
};

struct TcbScaleKey {
    TcbParams tcb;
    ScaleKey key;
    CVector3 inTangent;
    CVector3 outTangent;
};

// The sizes of the records as the animation file and the playback know them.
static_assert(sizeof(PositionKey) == 16 && sizeof(RotationKey) == 20 && sizeof(ScaleKey) == 32);
static_assert(sizeof(BezierPositionKey) == 40 && sizeof(BezierScaleKey) == 56);
static_assert(sizeof(TcbPositionKey) == 60 && sizeof(TcbRotationKey) == 88 && sizeof(TcbScaleKey) == 76);

// Skeletal track of one bone: linear position and rotation keys.
struct BoneTrack {
    std::string m_Name;
    CVector3 m_Vector;  // not used by the engine; rest positions come from the geometry
    int32_t m_LinkCount = 0;
    std::vector<int32_t> m_LinkIndices;       // as read, -1 = none
    std::vector<BoneTrack*> m_Links;          // resolved into the owning resource's table
    std::vector<PositionKey> m_PositionKeys;
    std::vector<RotationKey> m_RotationKeys;
    std::vector<uint8_t> m_Poses;             // pose records, kept and not interpreted
    int32_t m_PoseCount = 0;
};

// Position, rotation and scale of one sub-object; one key array per kind.
struct ObjectTrack {
    std::string m_Name;
    CVector3 m_Pivot;  // the turning point, and the position while there are no position keys
    CVector3 m_Vector;
    Quaternion m_RestRotation;
    CVector3 m_RestScale{1.0f, 1.0f, 1.0f};
    int32_t m_PositionKind = KEY_LINEAR;
    int32_t m_RotationKind = KEY_LINEAR;
    int32_t m_ScaleKind = KEY_LINEAR;

    std::vector<PositionKey> m_LinearPositions;
    std::vector<BezierPositionKey> m_BezierPositions;
    std::vector<TcbPositionKey> m_TcbPositions;
    std::vector<RotationKey> m_LinearRotations;  // kinds 1 and 2 share the record
    std::vector<TcbRotationKey> m_TcbRotations;
    std::vector<ScaleKey> m_LinearScales;
    std::vector<BezierScaleKey> m_BezierScales;
    std::vector<TcbScaleKey> m_TcbScales;

    int32_t GetPositionKeyCount() const;
    int32_t GetRotationKeyCount() const;
    int32_t GetScaleKeyCount() const;
};

struct MorphFrame {
    uint32_t time = 0;
    int32_t vertexCount = 0;
    std::vector<CVector3> positions;
    std::vector<CVector3> normals;
};

// Whole-mesh vertex frames of one sub-object.
struct MorphTrack {
    std::string m_Name;
    CVector3 m_Pivot;
    CVector3 m_Vector;
    Quaternion m_RestRotation;
    CVector3 m_RestScale{1.0f, 1.0f, 1.0f};
    std::vector<MorphFrame> m_Frames;
};

struct KeyCursor {
    int32_t index = 0;
    uint32_t time = 0;  // scaled time of the key at index
};

// round(scale * time): truncation of scale * time + 0.5, saturated to the uint32 range.
uint32_t ScaledKeyTime(uint32_t time, float scale);

// A fresh cursor: (0, scaled time of the track's first key).
inline KeyCursor FreshCursor(uint32_t firstKeyTime, float scale)
{
    return KeyCursor{0, ScaledKeyTime(firstKeyTime, scale)};
}

// Searches put the cursor on the first key whose scaled time is >= t, or hold the last key.
// All return null when the track has no keys (or, for object tracks, an unknown kind).
const PositionKey* FindBonePositionKey(uint32_t t, const BoneTrack& track, KeyCursor& cursor, float scale);
const RotationKey* FindBoneRotationKey(uint32_t t, const BoneTrack& track, KeyCursor& cursor, float scale);
const PositionKey* FindTrackPositionKey(uint32_t t, const ObjectTrack& track, KeyCursor& cursor, float scale);
const RotationKey* FindTrackRotationKey(uint32_t t, const ObjectTrack& track, KeyCursor& cursor, float scale);
const ScaleKey* FindTrackScaleKey(uint32_t t, const ObjectTrack& track, KeyCursor& cursor, float scale);
const MorphFrame* FindMorphFrame(uint32_t t, const MorphTrack& track, KeyCursor& cursor, float scale);

// The key before the cursor's key; the cursor's own key at index 0.
const PositionKey* PrevBonePositionKey(const BoneTrack& track, const KeyCursor& cursor);
const RotationKey* PrevBoneRotationKey(const BoneTrack& track, const KeyCursor& cursor);
const PositionKey* PrevTrackPositionKey(const ObjectTrack& track, const KeyCursor& cursor);
const RotationKey* PrevTrackRotationKey(const ObjectTrack& track, const KeyCursor& cursor);
const ScaleKey* PrevTrackScaleKey(const ObjectTrack& track, const KeyCursor& cursor);
const MorphFrame* PrevMorphFrame(const MorphTrack& track, const KeyCursor& cursor);

// The full record around an embedded key found by FindTrack*Key / PrevTrack*Key of the
// same track, for the Bézier and TCB interpolators; null when the track is of another kind.
const BezierPositionKey* AsBezierPositionKey(const ObjectTrack& track, const PositionKey* key);
const TcbPositionKey* AsTcbPositionKey(const ObjectTrack& track, const PositionKey* key);
const TcbRotationKey* AsTcbRotationKey(const ObjectTrack& track, const RotationKey* key);
const BezierScaleKey* AsBezierScaleKey(const ObjectTrack& track, const ScaleKey* key);
const TcbScaleKey* AsTcbScaleKey(const ObjectTrack& track, const ScaleKey* key);

// Interpolation fraction between two keys at animation time t. 1.0 when the keys share a
// time or t is 0 (and when the scale collapses both keys onto one time).
float KeyFraction(uint32_t prevTime, uint32_t nextTime, uint32_t t, float scale);
template <class Key>
    requires requires(const Key& k) { k.time; }
float KeyFraction(const Key& prev, const Key& next, uint32_t t, float scale)
{
    return KeyFraction(prev.time, next.time, t, scale);
}

CVector3 LerpPositionKeys(const PositionKey& prev, const PositionKey& next, float f);
CVector3 LerpScaleKeys(const ScaleKey& prev, const ScaleKey& next, float f);
Quaternion SlerpRotationKeys(const RotationKey& prev, const RotationKey& next, float f);
// Tangents are per tick; the in-tangent points backwards from its key.
CVector3 BezierPositionKeys(const BezierPositionKey& prev, const BezierPositionKey& next, float f);
CVector3 BezierScaleKeys(const BezierScaleKey& prev, const BezierScaleKey& next, float f);
CVector3 TcbPositionKeys(const TcbPositionKey& prev, const TcbPositionKey& next, float f);
CVector3 TcbScaleKeys(const TcbScaleKey& prev, const TcbScaleKey& next, float f);
Quaternion TcbRotationKeys(const TcbRotationKey& prev, const TcbRotationKey& next, float f);
// False when count < 1 or either frame holds fewer vertices than count.
bool LerpMorphFrames(int32_t count, const MorphFrame& prev, const MorphFrame& next, float f,
                     CVector3* outPositions, CVector3* outNormals);

// rotate(point * scale) + translation, componentwise scale.
CVector3& TransformPoint(CVector3& out, const CVector3& point, const CVector3& translation,
                         const Quaternion& rotation, const CVector3& scale);
// rotate((point - pivot) * scale) + translation.
CVector3& TransformPointPivot(CVector3& out, const CVector3& point, const CVector3& pivot,
                              const CVector3& translation, const Quaternion& rotation,
                              const CVector3& scale);
// The matrix of TransformPointPivot.
Matrix4& Mat4FromTransform(Matrix4& out, const CVector3& pivot, const CVector3& translation,
                           const Quaternion& rotation, const CVector3& scale);

// Points transformed by the two functions above, for the engine statistics.
extern std::atomic<uint32_t> g_nTransformedPoints;

// Animation time in milliseconds: the system tick count while real-time animation is on
// (the initial state), else the game-driven animation clock.
uint32_t GetAnimationTime();
bool IsRealTimeAnimation();
// Switching to game-controlled time also sets the clock (the start-up passes 0).
void SetRealTimeAnimation(bool on);
void SetAnimationClock(uint32_t ms);
void AdvanceAnimationClock(uint32_t ms);
// The game's per-frame step of the clock: elapsed * (gameSpeed * 5 + 50) / 100.
uint32_t AnimationClockStep(uint32_t elapsedMs, int32_t gameSpeed);
