/*
 * Turns key tracks into sub-object matrices, bone matrices, morphed vertices and dummy positions.
 * Reset sizes the matrix arrays, which the evaluators index without a check, so it has to run
 * first for the same geometry. The Start methods then give each bone or sub-object its cursors,
 * and the evaluators sample the playing slot through them, moving them along. During a fade the
 * previous slot is sampled the same way with the kept cursors, and the two results are mixed. The
 * weight w is the share of the playing animation: 1 shows it alone, 0 only the one faded from.
 */
#include "engine/object3d/Pose.h"

#include "engine/models/AnimationResource.h"
#include "engine/models/Model.h"
#include "engine/models/ModelGeometry.h"
#include "engine/object3d/AnimationClock.h"
#include "engine/object3d/KeySampling.h"
#include "engine/object3d/ObjectHelpers.h"

namespace {

// Row 3 holds the translation in this matrix layout, so a translation is written there and not
// into column 3.
void SetMatrixTranslation(Matrix4& m, const Vector3& t) { m.m[3][0] = t.x, m.m[3][1] = t.y, m.m[3][2] = t.z; }

// The range test relies on KEY_LINEAR, KEY_BEZIER and KEY_TCB being neighbouring values; a new
// kind has to stay inside the range and get its own case in the switches below.
bool KindValid(int32_t kind) { return kind >= KEY_LINEAR && kind <= KEY_TCB; }

// A channel without keys gets index -1, which the evaluators test before they sample; firstTime is
// ignored then.
KeyCursor FirstKeyCursor(bool hasKeys, uint32_t firstTime, float scale)
{
    return hasKeys ? FreshCursor(firstTime, scale) : NO_KEY_CURSOR;
}

// w weights a, not b, the reverse of the usual lerp. With a = 8, b = 4 and w = 0.25 the result is
// 2 + 3 = 5. Callers pass the playing value as a and the faded one as b.
CVector3 LerpVec(const CVector3& a, const CVector3& b, float w) { return a * w + b * (1.0f - w); }

// The key value a seam replaces, and what is held when nothing interpolates.
constexpr auto kPositionOf = [](auto& key) -> decltype(auto) { return (key.value); };
// The inner parentheses make decltype(auto) yield a reference to the member and not a copy, so a
// caller can also assign through it.
constexpr auto kRotationOf = [](auto& key) -> decltype(auto) { return (key.rotation); };
constexpr auto kScaleOf = [](auto& key) -> decltype(auto) { return (key.scale); };

// Seam blending needs both flags of the animation's resource, looping and m_SeamBlend; without a
// model or a resource it is off. The index must be that of the slot being sampled, so a fade asks
// separately for each of its two animations.
KeySampling Sampling(const PoseSettings& settings, int32_t index, bool interpolate)
{
    const AnimationResource* resource = settings.model ? settings.model->GetAnimation(index) : nullptr;
    return KeySampling{interpolate, resource && resource->m_Loop && resource->m_SeamBlend};
}

// Bones interpolate only when both switches in the settings are on, whereas sub-objects look at
// the manager's switch alone. Bone tracks have no key kinds, so the plain key array is handed over
// each time.
CVector3 BonePosition(const PoseSettings& settings, int32_t index, uint32_t tick, float scale, KeyCursor& cursor,
                      const BoneTrack& track)
{
    return SampleKeyChannel<PositionKey, CVector3>(
        tick, scale, cursor, Sampling(settings, index, settings.interpolate && settings.interpolateBoneKeys), CVector3(),
        &track.m_PositionKeys,
        [&](uint32_t t, KeyCursor& c, float s) { return FindBonePositionKey(t, track, c, s); },
        [&](const KeyCursor& c) { return PrevBonePositionKey(track, c); }, kPositionOf, LerpPositionKeys,
        [](const PositionKey*, const PositionKey* next, float) { return next->value; });
}

// Works as BonePosition does, but on channel 1's cursor and with slerp between the keys. The two
// channels have separate cursors because their keys may lie at different times.
Quaternion BoneRotation(const PoseSettings& settings, int32_t index, uint32_t tick, float scale, KeyCursor& cursor,
                        const BoneTrack& track)
{
    return SampleKeyChannel<RotationKey, Quaternion>(
        tick, scale, cursor, Sampling(settings, index, settings.interpolate && settings.interpolateBoneKeys),
        Quaternion(), &track.m_RotationKeys,
        [&](uint32_t t, KeyCursor& c, float s) { return FindBoneRotationKey(t, track, c, s); },
        [&](const KeyCursor& c) { return PrevBoneRotationKey(track, c); }, kRotationOf, SlerpRotationKeys,
        [](const RotationKey*, const RotationKey* next, float) { return next->rotation; });
}

// Linear keys are passed to the sampler as an array; Bezier and TCB keys lie in arrays of their
// own, so the pointer is null for them and the last functor computes the curve.
CVector3 SubObjectPosition(const PoseSettings& settings, int32_t index, uint32_t tick, float scale, KeyCursor& cursor,
                           const ObjectTrack& track)
{
    // An unknown kind gives a default vector, not the pivot. StartSubObjectCursors gives such a
    // channel index 0, so it does get here, while a channel without keys is skipped earlier and
    // keeps the pivot.
    if (!KindValid(track.m_PositionKind))
        return CVector3();
    return SampleKeyChannel<PositionKey, CVector3>(
        tick, scale, cursor, Sampling(settings, index, settings.interpolate), track.m_Pivot,
        track.m_PositionKind == KEY_LINEAR ? &track.m_LinearPositions : nullptr,
        [&](uint32_t t, KeyCursor& c, float s) { return FindTrackPositionKey(t, track, c, s); },
        [&](const KeyCursor& c) { return PrevTrackPositionKey(track, c); }, kPositionOf, LerpPositionKeys,
        [&](const PositionKey* prev, const PositionKey* next, float f) {
            // The search returns plain PositionKey pointers for each kind; the As functions get
            // back the full curve key from them. If either end has none, the value jumps to the
            // next key's.
            if (track.m_PositionKind == KEY_BEZIER) {
                const BezierPositionKey* a = AsBezierPositionKey(track, prev);
                const BezierPositionKey* b = AsBezierPositionKey(track, next);
                return a && b ? BezierPositionKeys(*a, *b, f) : next->value;
            }
            // Any kind other than KEY_BEZIER is read as TCB here, which holds because the kind was
            // checked on entry.
            const TcbPositionKey* a = AsTcbPositionKey(track, prev);
            const TcbPositionKey* b = AsTcbPositionKey(track, next);
            return a && b ? TcbPositionKeys(*a, *b, f) : next->value;
        });
}

Quaternion SubObjectRotation(const PoseSettings& settings, int32_t index, uint32_t tick, float scale, KeyCursor& cursor,
                             const ObjectTrack& track)
{
    if (!KindValid(track.m_RotationKind))
        return Quaternion();
    // Bezier rotations read their keys from the linear array and are not interpolated.
    // StartSubObjectCursors takes the first key's time from that same array, so the two places
    // have to change together.
    if (track.m_RotationKind == KEY_BEZIER) {
        // Never searched: the key the cursor stands on, which stays the first.
        if (cursor.index >= 0 && size_t(cursor.index) < track.m_LinearRotations.size())
            return track.m_LinearRotations[size_t(cursor.index)].rotation;
        return Quaternion();
    }
    return SampleKeyChannel<RotationKey, Quaternion>(
        tick, scale, cursor, Sampling(settings, index, settings.interpolate), Quaternion(),
        track.m_RotationKind == KEY_LINEAR ? &track.m_LinearRotations : nullptr,
        [&](uint32_t t, KeyCursor& c, float s) { return FindTrackRotationKey(t, track, c, s); },
        [&](const KeyCursor& c) { return PrevTrackRotationKey(track, c); }, kRotationOf, SlerpRotationKeys,
        [&](const RotationKey* prev, const RotationKey* next, float f) {
            // Only TCB keys need this conversion, as Bezier rotation has already returned above.
            const TcbRotationKey* a = AsTcbRotationKey(track, prev);
            const TcbRotationKey* b = AsTcbRotationKey(track, next);
            return a && b ? TcbRotationKeys(*a, *b, f) : next->rotation;
        });
}

// Scale follows the same pattern as position, except that everything missing falls back to 1 on
// each axis, since a zero scale would collapse the points onto the pivot.
CVector3 SubObjectScale(const PoseSettings& settings, int32_t index, uint32_t tick, float scale, KeyCursor& cursor,
                        const ObjectTrack& track)
{
    if (!KindValid(track.m_ScaleKind))
        return CVector3(1.0f, 1.0f, 1.0f);
    return SampleKeyChannel<ScaleKey, CVector3>(
        tick, scale, cursor, Sampling(settings, index, settings.interpolate), CVector3(1.0f, 1.0f, 1.0f),
        track.m_ScaleKind == KEY_LINEAR ? &track.m_LinearScales : nullptr,
        [&](uint32_t t, KeyCursor& c, float s) { return FindTrackScaleKey(t, track, c, s); },
        [&](const KeyCursor& c) { return PrevTrackScaleKey(track, c); }, kScaleOf, LerpScaleKeys,
        [&](const ScaleKey* prev, const ScaleKey* next, float f) {
            // As with positions, the curve is used only when both neighbours convert; otherwise
            // the scale of the next key is held.
            if (track.m_ScaleKind == KEY_BEZIER) {
                const BezierScaleKey* a = AsBezierScaleKey(track, prev);
                const BezierScaleKey* b = AsBezierScaleKey(track, next);
                return a && b ? BezierScaleKeys(*a, *b, f) : next->scale;
            }
            const TcbScaleKey* a = AsTcbScaleKey(track, prev);
            const TcbScaleKey* b = AsTcbScaleKey(track, next);
            return a && b ? TcbScaleKeys(*a, *b, f) : next->scale;
        });
}

}  // namespace

// assign overwrites existing entries as well, so matrices of an earlier pose do not survive, even
// if the counts stay the same.
void CPose::Reset(size_t subObjects, size_t bones)
{
    m_SubObjectMatrices.assign(subObjects, object3d::Identity());
    m_BoneMatrices.assign(bones, object3d::Identity());
}

// The index is used on m_Tracks without a range check, so it must be a valid slot.
// KeepCursorsAsPrevious has to run before this when a fade is wanted, because the old cursors are
// overwritten here.
void CPose::StartBoneCursors(const ModelGeometry& g, int32_t index, float timeScale)
{
    // Starts each channel at index -1; the scale channel of a bone stays that way, as bones have
    // no scale keys here.
    m_BoneCursors.assign(g.m_Bones.size(), ChannelCursors());
    for (size_t b = 0; b < g.m_Bones.size(); ++b) {
        const BoneTrack* t = g.m_Bones[b].m_Tracks[size_t(index)];
        ChannelCursors& c = m_BoneCursors[b];
        // The emptiness test is repeated in the second argument because arguments are evaluated
        // before the call; without it, element 0 of an empty vector would be read.
        c.m_Channels[0] = FirstKeyCursor(t && !t->m_PositionKeys.empty(), t && !t->m_PositionKeys.empty() ? t->m_PositionKeys[0].time : 0, timeScale);
        c.m_Channels[1] = FirstKeyCursor(t && !t->m_RotationKeys.empty(), t && !t->m_RotationKeys.empty() ? t->m_RotationKeys[0].time : 0, timeScale);
    }
}

// Chooses the key array by the kind of each channel, as the sampling functions do. A sub-object
// with neither an object track nor a morph track in this slot keeps -1 in its three channels.
void CPose::StartSubObjectCursors(const ModelGeometry& g, int32_t index, float timeScale)
{
    m_SubObjectCursors.assign(g.m_SubObjects.size(), ChannelCursors());
    for (size_t i = 0; i < g.m_SubObjects.size(); ++i) {
        const SubObject& s = g.m_SubObjects[i];
        ChannelCursors& c = m_SubObjectCursors[i];
        // The object track takes precedence: a morph track gets its cursor only when the slot has
        // no object track, since both would use channel 0.
        if (const ObjectTrack* t = s.m_ObjectTracks[size_t(index)]) {
            uint32_t first = 0;
            bool has = false;
            switch (t->m_PositionKind) {
            case KEY_LINEAR: has = !t->m_LinearPositions.empty(); first = has ? t->m_LinearPositions[0].time : 0; break;
            case KEY_BEZIER: has = !t->m_BezierPositions.empty(); first = has ? t->m_BezierPositions[0].key.time : 0; break;
            case KEY_TCB: has = !t->m_TcbPositions.empty(); first = has ? t->m_TcbPositions[0].key.time : 0; break;
            default: has = true; first = 0; break;
            }
            // An unknown kind gets index 0 and not -1, so the sampling function is still called
            // and returns its own default.
            c.m_Channels[0] = KindValid(t->m_PositionKind) ? FirstKeyCursor(has, first, timeScale) : KeyCursor{0, 0};
            switch (t->m_RotationKind) {
            case KEY_LINEAR:
            case KEY_BEZIER: has = !t->m_LinearRotations.empty(); first = has ? t->m_LinearRotations[0].time : 0; break;
            case KEY_TCB: has = !t->m_TcbRotations.empty(); first = has ? t->m_TcbRotations[0].key.time : 0; break;
            // has and first keep the position channel's values here, which does no harm: for an
            // unknown kind KindValid picks the fixed cursor and neither is read.
            default: break;
            }
            c.m_Channels[1] = KindValid(t->m_RotationKind) ? FirstKeyCursor(has, first, timeScale) : KeyCursor{0, 0};
            switch (t->m_ScaleKind) {
            case KEY_LINEAR: has = !t->m_LinearScales.empty(); first = has ? t->m_LinearScales[0].time : 0; break;
            case KEY_BEZIER: has = !t->m_BezierScales.empty(); first = has ? t->m_BezierScales[0].key.time : 0; break;
            case KEY_TCB: has = !t->m_TcbScales.empty(); first = has ? t->m_TcbScales[0].key.time : 0; break;
            default: break;
            }
            c.m_Channels[2] = KindValid(t->m_ScaleKind) ? FirstKeyCursor(has, first, timeScale) : KeyCursor{0, 0};
        } else if (const MorphTrack* m = s.m_MorphTracks[size_t(index)]) {
            // Morph frames run on channel 0 alone; SampleMorph tests and moves just that one.
            c.m_Channels[0] = FirstKeyCursor(!m->m_Frames.empty(), m->m_Frames.empty() ? 0 : m->m_Frames[0].time, timeScale);
        }
    }
}

// Leaves the previous cursors alone, so an animation being faded from can still be sampled. With
// the current ones gone, SampleMorph and PlaceDummy return false and sub-object matrices keep
// their last value.
void CPose::ClearCursors()
{
    m_SubObjectCursors.clear();
    m_BoneCursors.clear();
}

void CPose::ClearAllCursors()
{
    m_BoneCursors.clear();
    m_SubObjectCursors.clear();
    m_PrevBoneCursors.clear();
    m_PrevSubObjectCursors.clear();
}

// Copies rather than moves, so the current cursors stay usable until the Start methods replace
// them. The copies belong to the slot that was playing, so the clock's previous animation has to
// be that same slot.
void CPose::KeepCursorsAsPrevious()
{
    m_PrevSubObjectCursors = m_SubObjectCursors;
    m_PrevBoneCursors = m_BoneCursors;
}

// Fills in defaults first and then overwrites only the channels that have a cursor. Although the
// method is const, it moves the cursors passed in, so each call must get the set that belongs to
// this track.
void CPose::SampleObjectTrack(const ObjectTrack& track, int32_t index, uint32_t tick, float scale,
                              ChannelCursors& cursors, const PoseSettings& settings, CVector3& pivot,
                              CVector3& position, Quaternion& rotation, CVector3* scaleOut) const
{
    pivot = track.m_Pivot;
    // Without position keys the sub-object rests on its pivot. With a rest scale of 1 and no
    // rotation, EvaluateSubObjectTransform then subtracts the pivot again and the matrix comes out
    // without any shift.
    position = track.m_Pivot;
    rotation = Quaternion();
    if (cursors.m_Channels[0].index != -1)
        position = SubObjectPosition(settings, index, tick, scale, cursors.m_Channels[0], track);
    if (cursors.m_Channels[1].index != -1)
        rotation = SubObjectRotation(settings, index, tick, scale, cursors.m_Channels[1], track);
    // Scale is optional: the matrix path passes null, so its scale cursor does not move, while
    // PlaceDummy asks for it.
    if (scaleOut) {
        *scaleOut = CVector3(1.0f, 1.0f, 1.0f);
        if (cursors.m_Channels[2].index != -1)
            *scaleOut = SubObjectScale(settings, index, tick, scale, cursors.m_Channels[2], track);
    }
}

// Builds a matrix that rotates about the scaled pivot and carries that point to the sampled
// position. Without a track or cursor the stored matrix is left as it was, not reset to identity.
void CPose::EvaluateSubObjectTransform(int32_t i, const SubObject& s, const PoseSettings& settings,
                                       const CAnimationClock& clock, float w, bool blending)
{
    const ObjectTrack* t = s.m_ObjectTracks[size_t(clock.Animation())];
    if (!t || size_t(i) >= m_SubObjectCursors.size())
        return;
    CVector3 pivot, position;
    Quaternion rotation;
    SampleObjectTrack(*t, clock.Animation(), uint32_t(clock.Tick()), clock.TimeScale(), m_SubObjectCursors[size_t(i)],
                      settings, pivot, position, rotation, nullptr);
    CVector3 centre = t->m_Pivot * t->m_RestScale;
    // The previous slot is looked up only while blending, because its index is not range-checked
    // here; the caller must not set blending without a valid previous animation.
    const ObjectTrack* prev = blending ? s.m_ObjectTracks[size_t(clock.PrevAnimation())] : nullptr;
    if (prev && size_t(i) < m_PrevSubObjectCursors.size()) {
        CVector3 pivot2, position2;
        Quaternion rotation2;
        SampleObjectTrack(*prev, clock.PrevAnimation(), uint32_t(clock.PrevTick()), clock.PrevTimeScale(),
                          m_PrevSubObjectCursors[size_t(i)], settings, pivot2, position2, rotation2, nullptr);
        // The centre is faded together with the position, as the two tracks may have different
        // pivots and rest scales.
        centre = LerpVec(centre, prev->m_Pivot * prev->m_RestScale, w);
        position = LerpVec(position, position2, w);
        // Slerp expects unit quaternions, so both are normalised into copies. The faded rotation
        // goes first and the playing one second, the opposite of LerpVec's order, because here w
        // leads towards the second.
        Quaternion a, b;
        QuatNormalize(a, rotation2);
        QuatNormalize(b, rotation);
        QuatSlerp(rotation, w, a, b);
    }
    Matrix4 m;
    QuatToMatrix(m, rotation);
    // The centre is rotated before any translation is set, and the shift is what remains to reach
    // the position. With centre (1,0,0), no rotation and position (3,0,0) the shift is (2,0,0), so
    // the centre lands on (3,0,0).
    const Vector3 moved = object3d::Transform(centre, m);
    SetMatrixTranslation(m, Vector3(position.x - moved.x, position.y - moved.y, position.z - moved.z));
    m_SubObjectMatrices[size_t(i)] = m;
}

// Goes through the bones independently: no bone reads another's matrix, so their order does not
// matter. A bone that is not animated gets the world matrix instead.
void CPose::EvaluateSkeleton(const ModelGeometry& g, const PoseSettings& settings, const CAnimationClock& clock,
                             float w, bool blending, const Matrix4& world)
{
    const int32_t animation = clock.Animation();
    const int32_t previous = clock.PrevAnimation();
    for (size_t b = 0; b < g.m_Bones.size(); ++b) {
        const Bone& bone = g.m_Bones[b];
        const BoneTrack* t = bone.m_Tracks[size_t(animation)];
        // Bone 0 is evaluated even when its influence flag is 0; others with that flag at 0 take
        // the world matrix. The last test covers bones added without cursors.
        if (!t || (b > 0 && bone.m_InfluenceFlag == 0) || b >= m_BoneCursors.size()) {
            m_BoneMatrices[b] = world;
            continue;
        }
        // The rest position stands in when the track has no position keys, and the rotation stays
        // at its default without rotation keys.
        CVector3 position = bone.m_RestPosition;
        Quaternion rotation;
        ChannelCursors& c = m_BoneCursors[b];
        if (c.m_Channels[0].index != -1)
            position = BonePosition(settings, animation, uint32_t(clock.Tick()), clock.TimeScale(), c.m_Channels[0], *t);
        if (c.m_Channels[1].index != -1)
            rotation = BoneRotation(settings, animation, uint32_t(clock.Tick()), clock.TimeScale(), c.m_Channels[1], *t);
        const BoneTrack* prev = blending ? bone.m_Tracks[size_t(previous)] : nullptr;
        if (prev && b < m_PrevBoneCursors.size()) {
            ChannelCursors& pc = m_PrevBoneCursors[b];
            // Each channel fades on its own: if the previous track lacks keys for one, the playing
            // value is kept at full strength instead of being mixed with a default.
            if (pc.m_Channels[0].index != -1) {
                const CVector3 p2 = BonePosition(settings, previous, uint32_t(clock.PrevTick()), clock.PrevTimeScale(),
                                                 pc.m_Channels[0], *prev);
                position = LerpVec(position, p2, w);
            }
            if (pc.m_Channels[1].index != -1) {
                const Quaternion r2 = BoneRotation(settings, previous, uint32_t(clock.PrevTick()), clock.PrevTimeScale(),
                                                   pc.m_Channels[1], *prev);
                // Bones use the plain QuatLerp where sub-objects use slerp. The result goes to a
                // separate quaternion because rotation is also an input.
                Quaternion blended;
                QuatLerp(blended, w, r2, rotation);
                rotation = blended;
            }
        }
        Matrix4 m;
        QuatToMatrix(m, rotation);
        // One matrix carries two vectors: the animated position in column 3 and the rest position
        // in row 3. It is therefore no ordinary transform, and code reading it has to take the two
        // apart.
        m.m[0][3] = position.x, m.m[1][3] = position.y, m.m[2][3] = position.z;
        m.m[3][0] = bone.m_RestPosition.x, m.m[3][1] = bone.m_RestPosition.y, m.m[3][2] = bone.m_RestPosition.z;
        m_BoneMatrices[b] = m;
    }
}

// True means only that a vertex animation is running. If its frames cannot be interpolated, the
// arrays hold the stored mesh and the result is still true.
bool CPose::SampleMorph(int32_t i, const SubObject& s, const CAnimationClock& clock, float w, bool blending,
                        std::vector<CVector3>& positions, std::vector<CVector3>& normals)
{
    const MorphTrack* track = s.m_MorphTracks[size_t(clock.Animation())];
    if (!track || size_t(i) >= m_SubObjectCursors.size() || m_SubObjectCursors[size_t(i)].m_Channels[0].index == -1)
        return false;
    const int32_t n = int32_t(s.m_Vertices.size());
    positions.assign(s.m_Vertices.begin(), s.m_Vertices.end());
    normals.assign(s.m_Vertices.size(), CVector3());
    // Stops at the shorter of the two lists; vertices beyond the stored normals keep the default
    // vector.
    for (int32_t v = 0; v < n && size_t(v) < s.m_VertexNormals.size(); ++v)
        normals[size_t(v)] = s.m_VertexNormals[size_t(v)];
    auto sample = [n](const MorphTrack& t, uint32_t tick, float scale, KeyCursor& cursor, std::vector<CVector3>& p,
                      std::vector<CVector3>& nrm) {
        // The frame search has to come first, because PrevMorphFrame is asked with the cursor as
        // the search left it.
        const MorphFrame* next = FindMorphFrame(tick, t, cursor, scale);
        const MorphFrame* prev = next ? PrevMorphFrame(t, cursor) : nullptr;
        // A frame with too few vertices leaves the stored mesh.
        return next && prev && n > 0 && LerpMorphFrames(n, *prev, *next, KeyFraction(*prev, *next, tick, scale), p.data(), nrm.data());
    };
    sample(*track, uint32_t(clock.Tick()), clock.TimeScale(), m_SubObjectCursors[size_t(i)].m_Channels[0], positions, normals);
    const MorphTrack* prev = blending ? s.m_MorphTracks[size_t(clock.PrevAnimation())] : nullptr;
    if (prev && size_t(i) < m_PrevSubObjectCursors.size() && m_PrevSubObjectCursors[size_t(i)].m_Channels[0].index != -1) {
        // The copies give the second sample buffers of the right size. If it fails they are
        // dropped, and the playing animation's vertices remain unblended.
        std::vector<CVector3> p2(positions), n2(normals);
        if (sample(*prev, uint32_t(clock.PrevTick()), clock.PrevTimeScale(), m_PrevSubObjectCursors[size_t(i)].m_Channels[0], p2, n2))
            for (size_t v = 0; v < size_t(n); ++v) {
                positions[v] = LerpVec(positions[v], p2[v], w);
                // Mixed normals are not brought back to unit length here.
                normals[v] = LerpVec(normals[v], n2[v], w);
            }
    }
    return true;
}

// Uses the same cursors as the matrix path and moves them too. Unlike the evaluators it receives
// no weight, but works out fade and weight itself from the clock's last time.
bool CPose::PlaceDummy(int32_t i, const SubObject& s, const ObjectTrack& track, const PoseSettings& settings,
                       const CAnimationClock& clock, const CVector3& base, CVector3& result)
{
    if (size_t(i) >= m_SubObjectCursors.size())
        return false;
    CVector3 pivot, position, scale;
    Quaternion rotation;
    SampleObjectTrack(track, clock.Animation(), uint32_t(clock.Tick()), clock.TimeScale(), m_SubObjectCursors[size_t(i)],
                      settings, pivot, position, rotation, &scale);
    const int32_t previous = clock.PrevAnimation();
    // The range is tested before the lookup because, unlike in the evaluators, no blending flag
    // has yet vouched for the previous index.
    const ObjectTrack* prev = previous >= 0 && previous < MODEL_MAX_ANIMATIONS ? s.m_ObjectTracks[size_t(previous)] : nullptr;
    const uint32_t now = uint32_t(clock.LastTime());
    if (prev && clock.IsBlending(now) && size_t(i) < m_PrevSubObjectCursors.size()) {
        const float w = clock.GetBlendWeight(now);
        CVector3 pivot2, position2, scale2;
        Quaternion rotation2;
        SampleObjectTrack(*prev, previous, uint32_t(clock.PrevTick()), clock.PrevTimeScale(),
                          m_PrevSubObjectCursors[size_t(i)], settings, pivot2, position2, rotation2, &scale2);
        // The pivot, position and scale are all faded before the point is transformed once, rather
        // than transforming it twice and mixing the results.
        pivot = LerpVec(pivot, pivot2, w);
        position = LerpVec(position, position2, w);
        scale = LerpVec(scale, scale2, w);
        Quaternion a, b;
        QuatNormalize(a, rotation2);
        QuatNormalize(b, rotation);
        QuatSlerp(rotation, w, a, b);
    }
    TransformPointPivot(result, base, pivot, position, rotation, scale);
    return true;
}
