/*
 * Samples keyframe tracks: finds the key at or after a time, takes the one before it, turns the
 * time into a fraction between the two and blends them. A caller first runs a Find function, which
 * moves its cursor, then the matching Prev function with that cursor, then KeyFraction with the
 * same scale, then the blend for the track's kind; the Bézier and TCB blends need the full record
 * from an As function. Translation, rotation and scale are applied to points directly or through a
 * matrix. The shared state is the point counter, the real-time flag and the animation clock, all
 * atomic.
 */
#include "engine/maths/KeyTrack.h"

#include "core/Clock.h"

std::atomic<uint32_t> g_nTransformedPoints{0};

namespace {

// The flag and the clock are accessed with relaxed ordering: each access is whole, but a thread
// that sees a new flag is not promised to see a clock value stored before it.
std::atomic<bool> g_RealTimeAnimation{true};
std::atomic<uint32_t> g_AnimationClock{0};

// The search shared by every track kind; timeOf(i) gives key i's unscaled time.
template <class TimeOf>
int32_t SearchKeys(uint32_t t, int32_t n, KeyCursor& cursor, float scale, TimeOf timeOf)
{
    // Without keys the cursor stays as it was, and the callers turn -1 into a null pointer.
    if (n <= 0)
        return -1;
    // A cursor from another track or a stale one starts over.
    if (cursor.index < 0 || cursor.index >= n)
        cursor = KeyCursor{0, ScaledKeyTime(timeOf(0), scale)};

    // Keys must be in ascending time order: the last is taken for the latest, and the walks below
    // stop at the first key that crosses t.
    uint32_t last = ScaledKeyTime(timeOf(n - 1), scale);
    int32_t i = cursor.index;
    uint32_t s = cursor.time;
    if (last < t) {
        i = n - 1;
        s = last;
    } else if (t < s) {
        // Walks back until a key is no later than t. With keys at 0, 100 and 200, the cursor on
        // 200 and t = 150, it stops on 100, and the step after the loop returns to 200.
        while (s > t && i > 0) {
            --i;
            s = ScaledKeyTime(timeOf(i), scale);
        }
        // s < t can arise here only after a step back, so the key after i exists.
        if (s < t) {
            ++i;
            s = ScaledKeyTime(timeOf(i), scale);
        }
    } else if (s < t) {
        // The cursor's time may not be its key's (a default cursor, another scale): never
        // step past the last key.
        while (s < t && i < n - 1) {
            ++i;
            s = ScaledKeyTime(timeOf(i), scale);
        }
    }
    // The scaled time is stored beside the index so that the next query can compare before scaling
    // any key but the last. A change of scale leaves it stale until the cursor moves.
    cursor.index = i;
    cursor.time = s;
    return i;
}

// The result points into the vector, so it holds only until the vector is changed.
template <class Key>
const Key* FindIn(uint32_t t, const std::vector<Key>& keys, KeyCursor& cursor, float scale)
{
    int32_t i = SearchKeys(t, int32_t(keys.size()), cursor, scale,
                           [&](int32_t k) { return keys[size_t(k)].time; });
    return i < 0 ? nullptr : &keys[size_t(i)];
}

// For records that embed their key as .key.
template <class Record>
const Record* FindEmbedded(uint32_t t, const std::vector<Record>& keys, KeyCursor& cursor, float scale)
{
    int32_t i = SearchKeys(t, int32_t(keys.size()), cursor, scale,
                           [&](int32_t k) { return keys[size_t(k)].key.time; });
    return i < 0 ? nullptr : &keys[size_t(i)];
}

// An index outside the array counts as 0. At index 0 the key itself comes back, so KeyFraction
// then sees two equal times and answers 1, which holds the first key.
template <class Key>
const Key* PrevIn(const std::vector<Key>& keys, const KeyCursor& cursor)
{
    if (keys.empty())
        return nullptr;
    int32_t i = cursor.index;
    if (i < 0 || size_t(i) >= keys.size())
        i = 0;
    return &keys[size_t(i > 0 ? i - 1 : 0)];
}

// The record of `keys` whose address is `embedded`, or null.
template <class Record, class Key>
const Record* RecordOf(const std::vector<Record>& keys, const Key* embedded)
{
    // Compares addresses, not contents: a copy of a key finds nothing, and neither does null. The
    // scan is linear in the number of keys.
    for (const Record& r : keys)
        if (&r.key == embedded)
            return &r;
    return nullptr;
}

}  // namespace

// Counts only the array that the kind selects; keys in the other arrays are ignored, and an
// unknown kind counts as 0.
int32_t ObjectTrack::GetPositionKeyCount() const
{
    switch (m_PositionKind) {
    case KEY_LINEAR: return int32_t(m_LinearPositions.size());
    case KEY_BEZIER: return int32_t(m_BezierPositions.size());
    case KEY_TCB: return int32_t(m_TcbPositions.size());
    default: return 0;
    }
}

int32_t ObjectTrack::GetRotationKeyCount() const
{
    switch (m_RotationKind) {
    case KEY_LINEAR:
    case KEY_BEZIER: return int32_t(m_LinearRotations.size());
    case KEY_TCB: return int32_t(m_TcbRotations.size());
    default: return 0;
    }
}

int32_t ObjectTrack::GetScaleKeyCount() const
{
    switch (m_ScaleKind) {
    case KEY_LINEAR: return int32_t(m_LinearScales.size());
    case KEY_BEZIER: return int32_t(m_BezierScales.size());
    case KEY_TCB: return int32_t(m_TcbScales.size());
    default: return 0;
    }
}

uint32_t ScaledKeyTime(uint32_t time, float scale)
{
    // The product is a float, so with scale 1 times above 16777216 lose their lowest bits. Every
    // comparison has to go through this function to see the same rounding.
    float product = scale * float(int64_t(time));
    // The half is added in double so that it is not lost on large products. Time 3 at scale 1.5
    // gives 4.5 + 0.5 = 5.
    double v = double(product) + 0.5;
    // Written as a negated test so that a non-number, as well as a negative product, ends up as 0.
    if (!(v > 0.0))
        return 0;
    // Caps the value before the integer conversion, which is undefined for an infinite or far too
    // large double.
    if (v >= 4294967295.0)
        return 0xFFFFFFFFu;
    return uint32_t(int64_t(v));
}

// Positions and rotations are separate arrays with their own times, so each needs its own cursor.
const PositionKey* FindBonePositionKey(uint32_t t, const BoneTrack& track, KeyCursor& cursor, float scale)
{
    return FindIn(t, track.m_PositionKeys, cursor, scale);
}

const RotationKey* FindBoneRotationKey(uint32_t t, const BoneTrack& track, KeyCursor& cursor, float scale)
{
    return FindIn(t, track.m_RotationKeys, cursor, scale);
}

// The kind selects the array, and the cursor's index counts in that array. Bézier and TCB records
// yield the plain key inside them, which gives callers one type for all kinds.
const PositionKey* FindTrackPositionKey(uint32_t t, const ObjectTrack& track, KeyCursor& cursor, float scale)
{
    switch (track.m_PositionKind) {
    case KEY_LINEAR: return FindIn(t, track.m_LinearPositions, cursor, scale);
    case KEY_BEZIER: {
        const BezierPositionKey* k = FindEmbedded(t, track.m_BezierPositions, cursor, scale);
        return k ? &k->key : nullptr;
    }
    case KEY_TCB: {
        const TcbPositionKey* k = FindEmbedded(t, track.m_TcbPositions, cursor, scale);
        // The key lies behind the TCB parameters in its record, so null has to be tested before
        // the member's address is taken.
        return k ? &k->key : nullptr;
    }
    // An unknown kind resets the cursor, whereas a known kind without keys leaves it alone.
    default: cursor = KeyCursor{}; return nullptr;
    }
}

const RotationKey* FindTrackRotationKey(uint32_t t, const ObjectTrack& track, KeyCursor& cursor, float scale)
{
    switch (track.m_RotationKind) {
    case KEY_LINEAR:
    case KEY_BEZIER: return FindIn(t, track.m_LinearRotations, cursor, scale);
    case KEY_TCB: {
        const TcbRotationKey* k = FindEmbedded(t, track.m_TcbRotations, cursor, scale);
        return k ? &k->key : nullptr;
    }
    default: cursor = KeyCursor{}; return nullptr;
    }
}

const ScaleKey* FindTrackScaleKey(uint32_t t, const ObjectTrack& track, KeyCursor& cursor, float scale)
{
    switch (track.m_ScaleKind) {
    case KEY_LINEAR: return FindIn(t, track.m_LinearScales, cursor, scale);
    case KEY_BEZIER: {
        const BezierScaleKey* k = FindEmbedded(t, track.m_BezierScales, cursor, scale);
        return k ? &k->key : nullptr;
    }
    case KEY_TCB: {
        const TcbScaleKey* k = FindEmbedded(t, track.m_TcbScales, cursor, scale);
        return k ? &k->key : nullptr;
    }
    default: cursor = KeyCursor{}; return nullptr;
    }
}

const MorphFrame* FindMorphFrame(uint32_t t, const MorphTrack& track, KeyCursor& cursor, float scale)
{
    return FindIn(t, track.m_Frames, cursor, scale);
}

const PositionKey* PrevBonePositionKey(const BoneTrack& track, const KeyCursor& cursor)
{
    return PrevIn(track.m_PositionKeys, cursor);
}

const RotationKey* PrevBoneRotationKey(const BoneTrack& track, const KeyCursor& cursor)
{
    return PrevIn(track.m_RotationKeys, cursor);
}

// Has to choose the same array as FindTrackPositionKey, because the cursor's index has a meaning
// only there.
const PositionKey* PrevTrackPositionKey(const ObjectTrack& track, const KeyCursor& cursor)
{
    switch (track.m_PositionKind) {
    case KEY_LINEAR: return PrevIn(track.m_LinearPositions, cursor);
    case KEY_BEZIER: {
        const BezierPositionKey* k = PrevIn(track.m_BezierPositions, cursor);
        return k ? &k->key : nullptr;
    }
    case KEY_TCB: {
        const TcbPositionKey* k = PrevIn(track.m_TcbPositions, cursor);
        return k ? &k->key : nullptr;
    }
    default: return nullptr;
    }
}

const RotationKey* PrevTrackRotationKey(const ObjectTrack& track, const KeyCursor& cursor)
{
    switch (track.m_RotationKind) {
    case KEY_LINEAR:
    case KEY_BEZIER: return PrevIn(track.m_LinearRotations, cursor);
    case KEY_TCB: {
        const TcbRotationKey* k = PrevIn(track.m_TcbRotations, cursor);
        return k ? &k->key : nullptr;
    }
    default: return nullptr;
    }
}

const ScaleKey* PrevTrackScaleKey(const ObjectTrack& track, const KeyCursor& cursor)
{
    switch (track.m_ScaleKind) {
    case KEY_LINEAR: return PrevIn(track.m_LinearScales, cursor);
    case KEY_BEZIER: {
        const BezierScaleKey* k = PrevIn(track.m_BezierScales, cursor);
        return k ? &k->key : nullptr;
    }
    case KEY_TCB: {
        const TcbScaleKey* k = PrevIn(track.m_TcbScales, cursor);
        return k ? &k->key : nullptr;
    }
    default: return nullptr;
    }
}

const MorphFrame* PrevMorphFrame(const MorphTrack& track, const KeyCursor& cursor)
{
    return PrevIn(track.m_Frames, cursor);
}

// Since the match is by address, key must be the pointer returned for this very track.
const BezierPositionKey* AsBezierPositionKey(const ObjectTrack& track, const PositionKey* key)
{
    return track.m_PositionKind == KEY_BEZIER ? RecordOf(track.m_BezierPositions, key) : nullptr;
}

const TcbPositionKey* AsTcbPositionKey(const ObjectTrack& track, const PositionKey* key)
{
    return track.m_PositionKind == KEY_TCB ? RecordOf(track.m_TcbPositions, key) : nullptr;
}

const TcbRotationKey* AsTcbRotationKey(const ObjectTrack& track, const RotationKey* key)
{
    return track.m_RotationKind == KEY_TCB ? RecordOf(track.m_TcbRotations, key) : nullptr;
}

const BezierScaleKey* AsBezierScaleKey(const ObjectTrack& track, const ScaleKey* key)
{
    return track.m_ScaleKind == KEY_BEZIER ? RecordOf(track.m_BezierScales, key) : nullptr;
}

const TcbScaleKey* AsTcbScaleKey(const ObjectTrack& track, const ScaleKey* key)
{
    return track.m_ScaleKind == KEY_TCB ? RecordOf(track.m_TcbScales, key) : nullptr;
}

// With keys at ticks 10 and 20 and scale 10, the scaled times are 100 and 200, so t = 150 gives 50
// / 100 = 0.5. nextTime must not be earlier than prevTime, as span is unsigned.
float KeyFraction(uint32_t prevTime, uint32_t nextTime, uint32_t t, float scale)
{
    if (prevTime == nextTime || t == 0)
        return 1.0f;
    uint32_t a = ScaledKeyTime(prevTime, scale);
    uint32_t span = ScaledKeyTime(nextTime, scale) - a;
    // A tiny scale can put both keys on one millisecond; hold the next key then.
    if (span == 0)
        return 1.0f;
    // The signed cast turns a t before the previous key into a small negative fraction instead of
    // a huge one. The result is not clamped: in the example above t = 90 gives -0.1 and t = 250
    // gives 1.5.
    return float(int32_t(t - a)) / float(span);
}

// f = 0 gives prev and f = 1 gives next; a fraction outside that range carries on along the same
// line.
CVector3 LerpPositionKeys(const PositionKey& prev, const PositionKey& next, float f)
{
    return prev.value + (next.value - prev.value) * f;
}

CVector3 LerpScaleKeys(const ScaleKey& prev, const ScaleKey& next, float f)
{
    return prev.scale + (next.scale - prev.scale) * f;
}

Quaternion SlerpRotationKeys(const RotationKey& prev, const RotationKey& next, float f)
{
    Quaternion out;
    return QuatSlerp(out, f, prev.rotation, next.rotation);
}

namespace {
CVector3 BezierBetween(uint32_t prevTime, uint32_t nextTime, const CVector3& p0, const CVector3& out0,
                       const CVector3& p1, const CVector3& in1, float f)
{
    // A third of the gap in unscaled ticks turns a per-tick tangent into a control point offset.
    // For keys 30 ticks apart k is 10, so an out-tangent of 0.5 moves c1 by 5 from p0. The
    // playback scale is left to f.
    float k = float(uint32_t(nextTime - prevTime)) * 0.33333334f;
    Vector3 c1 = p0 + out0 * k;
    // Added, not subtracted, because the in-tangent already points back towards the previous key.
    Vector3 c2 = p1 + in1 * k;
    Vector3 r;
    Vec3Spline(r, p0, c1, c2, p1, f);
    return r;
}
}  // namespace

CVector3 BezierPositionKeys(const BezierPositionKey& prev, const BezierPositionKey& next, float f)
{
    return BezierBetween(prev.key.time, next.key.time, prev.key.value, prev.outTangent, next.key.value,
                         next.inTangent, f);
}

CVector3 BezierScaleKeys(const BezierScaleKey& prev, const BezierScaleKey& next, float f)
{
    return BezierBetween(prev.key.time, next.key.time, prev.key.scale, prev.outTangent, next.key.scale,
                         next.inTangent, f);
}

// The tangents go into the Hermite curve as stored, without the factor for the key gap that the
// Bézier blend applies.
CVector3 TcbPositionKeys(const TcbPositionKey& prev, const TcbPositionKey& next, float f)
{
    Vector3 r;
    return Vec3Hermite(r, prev.key.value, prev.outTangent, next.key.value, next.inTangent, f);
}

CVector3 TcbScaleKeys(const TcbScaleKey& prev, const TcbScaleKey& next, float f)
{
    Vector3 r;
    return Vec3Hermite(r, prev.key.scale, prev.outTangent, next.key.scale, next.inTangent, f);
}

// Builds a Bézier curve on rotations by repeated slerps: four control rotations give three, then
// two, then one. f = 0 ends on prev's rotation and f = 1 on next's; outgoing and incoming only
// shape the path between them.
Quaternion TcbRotationKeys(const TcbRotationKey& prev, const TcbRotationKey& next, float f)
{
    Quaternion s1, s2, s3, s4, s5, out;
    QuatSlerp(s1, f, prev.key.rotation, prev.outgoing);
    QuatSlerp(s2, f, prev.outgoing, next.incoming);
    QuatSlerp(s3, f, next.incoming, next.key.rotation);
    QuatSlerp(s4, f, s1, s2);
    QuatSlerp(s5, f, s2, s3);
    return QuatSlerp(out, f, s4, s5);
}

bool LerpMorphFrames(int32_t count, const MorphFrame& prev, const MorphFrame& next, float f,
                     CVector3* outPositions, CVector3* outNormals)
{
    if (count < 1)
        return false;
    size_t n = size_t(count);
    // All four arrays are checked before the first write, so a false return leaves the outputs
    // untouched. The sizes of the vectors decide, not vertexCount; the output arrays must hold
    // count elements each.
    if (prev.positions.size() < n || next.positions.size() < n || prev.normals.size() < n ||
        next.normals.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        outPositions[i] = prev.positions[i] + (next.positions[i] - prev.positions[i]) * f;
        // Normals are blended by component and not brought back to unit length: halfway between
        // two perpendicular unit normals the result is about 0.71 long.
        outNormals[i] = prev.normals[i] + (next.normals[i] - prev.normals[i]) * f;
    }
    return true;
}

CVector3& TransformPoint(CVector3& out, const CVector3& point, const CVector3& translation,
                         const Quaternion& rotation, const CVector3& scale)
{
    g_nTransformedPoints.fetch_add(1, std::memory_order_relaxed);
    Vector3 rotated;
    Vec3Rotate(rotated, point * scale, rotation);
    // out is written last, from temporaries, so it may be the same object as point.
    out = CVector3(rotated) + translation;
    return out;
}

// The pivot is not added back, so a point on the pivot lands exactly on translation. Without
// rotation, point x = 3, pivot 1, scale 2 and translation 10 give (3 - 1) * 2 + 10 = 14.
CVector3& TransformPointPivot(CVector3& out, const CVector3& point, const CVector3& pivot,
                              const CVector3& translation, const Quaternion& rotation,
                              const CVector3& scale)
{
    g_nTransformedPoints.fetch_add(1, std::memory_order_relaxed);
    Vector3 rotated;
    Vec3Rotate(rotated, (point - pivot) * scale, rotation);
    out = CVector3(rotated) + translation;
    return out;
}

Matrix4& Mat4FromTransform(Matrix4& out, const CVector3& pivot, const CVector3& translation,
                           const Quaternion& rotation, const CVector3& scale)
{
    // The factors are joined as t, r, s, p; read from the last to the first they are the steps of
    // TransformPointPivot: remove the pivot, scale, rotate, translate. Changing the order would,
    // for example, scale along the rotated axes.
    Matrix4 p, pivotMove, s, r, t, tr, trs;
    Mat4Inverse(p, Mat4TranslationVec(pivotMove, pivot));
    Mat4ScalingVec(s, scale);
    QuatToMatrix(r, rotation);
    Mat4TranslationVec(t, translation);
    Mat4Multiply(tr, t, r);
    Mat4Multiply(trs, tr, s);
    return Mat4Multiply(out, trs, p);
}

// The two sources are unrelated, so switching the mode can make the time jump either way; the key
// search copes by walking the cursor back or forward.
uint32_t GetAnimationTime()
{
    if (g_RealTimeAnimation.load(std::memory_order_relaxed))
        return CClock::GetTickCount();
    return g_AnimationClock.load(std::memory_order_relaxed);
}

bool IsRealTimeAnimation()
{
    return g_RealTimeAnimation.load(std::memory_order_relaxed);
}

// Changes only the flag. The clock keeps its value, so a caller that wants a given start time also
// calls SetAnimationClock.
void SetRealTimeAnimation(bool on)
{
    g_RealTimeAnimation.store(on, std::memory_order_relaxed);
}

void SetAnimationClock(uint32_t ms)
{
    g_AnimationClock.store(ms, std::memory_order_relaxed);
}

void AdvanceAnimationClock(uint32_t ms)
{
    // The addition is atomic, so simultaneous advances are not lost, and it wraps round past the
    // uint32 range.
    g_AnimationClock.fetch_add(ms, std::memory_order_relaxed);
}

uint32_t AnimationClockStep(uint32_t elapsedMs, int32_t gameSpeed)
{
    // Speed 10 gives 100 percent and speed 0 gives 50. At speed 4, 16 ms becomes 16 * 70 / 100 =
    // 11, the remainder being dropped. The 64-bit arithmetic keeps products beyond 32 bits, such
    // as 50000000 ms at speed 10.
    int64_t step = int64_t(elapsedMs) * (int64_t(gameSpeed) * 5 + 50) / 100;
    // Speeds below -10 make the factor negative; the clock then stands still instead of running
    // back.
    if (step < 0)
        return 0;
    return step > 0xFFFFFFFFll ? 0xFFFFFFFFu : uint32_t(step);
}
