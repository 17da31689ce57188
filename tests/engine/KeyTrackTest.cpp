/*
 * Checks how animation tracks are sampled: a search moves a cursor to the first key at or after a
 * time, the key before it becomes the partner, KeyFraction turns the time into a blend factor, and
 * an interpolator blends the two. The caller keeps the cursor, which holds the key's index and its
 * scaled time, so a search can resume from an earlier result. Further tests cover morph frames,
 * point transforms against their matrix, and the global animation clock, whose mode has to be put
 * back afterwards.
 */
#include "engine/maths/KeyTrack.h"

#include "MathsTestUtil.h"

namespace {

BoneTrack TrackWithTimes(std::initializer_list<uint32_t> times)
{
    BoneTrack track;
    float x = 0;
    for (uint32_t t : times) {
        track.m_PositionKeys.push_back(PositionKey{t, CVector3(x, 0, 0)});
        x += 10;
    }
    return track;
}

}  // namespace

TEST(KeyTrack, SearchFindsFirstKeyAtOrAfterTime)
{
    BoneTrack track = TrackWithTimes({0, 100, 200});
    struct Case {
        const char* what;
        KeyCursor start;
        uint32_t t;
        float scale;
        int32_t index;
        uint32_t cursorTime;
        int32_t prevIndex;
        float fraction;
    };
    // The start cursor is given as index and time. For 150 the search stops at key 200 with 100
    // before it: (150 - 100) / (200 - 100) = 0.5. Past the end the fraction is not clamped, so 300
    // gives (300 - 100) / 100 = 2. With scale 0.5 the keys lie at 0, 50 and 100, so the cursor
    // stores 100 and 150 gives (150 - 50) / 50 = 2. Index 7 is outside the three keys, which makes
    // the search begin again.
    const Case cases[] = {
        {"between keys", {0, 0}, 150, 1.0f, 2, 200, 1, 0.5f},
        {"exactly on a key", {0, 0}, 100, 1.0f, 1, 100, 0, 1.0f},
        {"past the end holds the last key", {0, 0}, 300, 1.0f, 2, 200, 1, 2.0f},
        {"backwards steps back then forward once", {2, 200}, 50, 1.0f, 1, 100, 0, 0.5f},
        {"backwards to the very start", {2, 200}, 0, 1.0f, 0, 0, 0, 1.0f},
        {"scaled times", {0, 0}, 150, 0.5f, 2, 100, 1, 2.0f},
        {"stays when equal", {1, 100}, 100, 1.0f, 1, 100, 0, 1.0f},
        {"stale cursor starts over", {7, 5}, 150, 1.0f, 2, 200, 1, 0.5f},
    };
    // A default cursor on a track whose only key lies later must not step past it.
    BoneTrack late = TrackWithTimes({250});
    KeyCursor defaultCursor;
    EXPECT_EQ(&late.m_PositionKeys[0], FindBonePositionKey(1, late, defaultCursor, 1.0f));
    EXPECT_EQ(0, defaultCursor.index);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyCursor cursor = c.start;
        const PositionKey* key = FindBonePositionKey(c.t, track, cursor, c.scale);
        ASSERT_NE(nullptr, key) << c.what;
        EXPECT_EQ(&track.m_PositionKeys[size_t(c.index)], key) << c.what;
        EXPECT_EQ(c.index, cursor.index) << c.what;
        EXPECT_EQ(c.cursorTime, cursor.time) << c.what;
        // At index 0 there is no earlier key, so key 0 is its own predecessor and the fraction
        // becomes 1.
        const PositionKey* prev = PrevBonePositionKey(track, cursor);
        EXPECT_EQ(&track.m_PositionKeys[size_t(c.prevIndex)], prev) << c.what;
        EXPECT_FLOAT_EQ(c.fraction, KeyFraction(*prev, *key, c.t, c.scale)) << c.what;
    }
}

TEST(KeyTrack, ScaledTimesRoundHalfUp)
{
    struct Case {
        uint32_t time;
        float scale;
        uint32_t expected;
    };
    // Halves go up, not to even: 3 * 0.5 = 1.5 becomes 2 and 5 * 0.5 = 2.5 becomes 3. Products too
    // large for 32 bits stop at 0xFFFFFFFF, and negative ones at 0.
    const Case cases[] = {
        {3, 0.5f, 2}, {5, 0.5f, 3}, {4, 0.5f, 2}, {1000, 1.0f, 1000}, {7, 0.0f, 0},
        {0xFFFFFFFFu, 2.0f, 0xFFFFFFFFu}, {10, -1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << " * " << c.scale);
        EXPECT_EQ(c.expected, ScaledKeyTime(c.time, c.scale)) << c.time << " * " << c.scale;
    }

    // The search compares against the scaled time: key time 3 at scale 0.5 is 2.
    BoneTrack track = TrackWithTimes({0, 3});
    KeyCursor cursor = FreshCursor(0, 0.5f);
    FindBonePositionKey(2, track, cursor, 0.5f);
    EXPECT_EQ(1, cursor.index);
    EXPECT_EQ(2u, cursor.time);
}

TEST(KeyTrack, FractionSpecialCases)
{
    // Plain division would give 0 here; time 0 is answered with 1, the later key in full.
    EXPECT_FLOAT_EQ(1.0f, KeyFraction(0, 100, 0, 1.0f));     // t = 0
    EXPECT_FLOAT_EQ(1.0f, KeyFraction(100, 100, 50, 1.0f));  // equal key times
    EXPECT_FLOAT_EQ(0.25f, KeyFraction(100, 200, 125, 1.0f));
    // Before the previous key the signed difference gives a negative fraction.
    EXPECT_FLOAT_EQ(-0.5f, KeyFraction(100, 200, 50, 1.0f));
    // Both keys collapse onto one millisecond: no division by zero.
    EXPECT_FLOAT_EQ(1.0f, KeyFraction(1, 2, 5, 0.001f));

    BoneTrack single = TrackWithTimes({40});
    KeyCursor cursor = FreshCursor(40, 1.0f);
    // With one key the search returns it for times before, at and after it. The fraction of 1 then
    // blends the key with itself.
    for (uint32_t t : {0u, 40u, 1000u}) {
        const PositionKey* key = FindBonePositionKey(t, single, cursor, 1.0f);
        EXPECT_EQ(0, cursor.index);
        EXPECT_EQ(key, PrevBonePositionKey(single, cursor));
        EXPECT_FLOAT_EQ(1.0f, KeyFraction(*key, *key, t, 1.0f));
    }

    BoneTrack empty;
    KeyCursor c0;
    EXPECT_EQ(nullptr, FindBonePositionKey(10, empty, c0, 1.0f));
    EXPECT_EQ(nullptr, PrevBonePositionKey(empty, c0));
}

TEST(KeyTrack, ObjectTrackSearchesTheArrayOfItsKind)
{
    ObjectTrack track;
    track.m_PositionKind = KEY_TCB;
    for (uint32_t t : {0u, 100u, 200u}) {
        TcbPositionKey k;
        k.tcb.tension = 99.0f;  // must not be taken for the time
        k.key.time = t;
        track.m_TcbPositions.push_back(k);
    }
    track.m_LinearPositions.push_back(PositionKey{500, {}});  // another kind's array: ignored
    KeyCursor cursor;
    const PositionKey* key = FindTrackPositionKey(150, track, cursor, 1.0f);
    ASSERT_NE(nullptr, key);
    EXPECT_EQ(&track.m_TcbPositions[2].key, key);
    // The search hands back the plain PositionKey inside the TCB record, and the cast recovers the
    // record around it. The Bezier cast of the same pointer gives null because the track's kind is
    // TCB.
    EXPECT_EQ(&track.m_TcbPositions[1], AsTcbPositionKey(track, PrevTrackPositionKey(track, cursor)));
    EXPECT_EQ(nullptr, AsBezierPositionKey(track, key));
    EXPECT_EQ(3, track.GetPositionKeyCount());

    // A kind with no array behind it gives null and a count of 0, and the cursor, put at {1, 9}
    // beforehand, must come back as zeros.
    track.m_ScaleKind = 7;
    KeyCursor scaleCursor{1, 9};
    EXPECT_EQ(nullptr, FindTrackScaleKey(10, track, scaleCursor, 1.0f));
    EXPECT_EQ(0, scaleCursor.index);
    EXPECT_EQ(0u, scaleCursor.time);
    EXPECT_EQ(0, track.GetScaleKeyCount());

    track.m_RotationKind = KEY_BEZIER;  // Bézier rotations share the linear record
    track.m_LinearRotations.push_back(RotationKey{0, {}});
    KeyCursor rotCursor;
    EXPECT_EQ(&track.m_LinearRotations[0], FindTrackRotationKey(10, track, rotCursor, 1.0f));
}

TEST(KeyTrack, Interpolators)
{
    PositionKey p0{0, {0, 0, 0}}, p1{100, {10, -20, 4}};
    ExpectNear(Vector3(2.5f, -5, 1), LerpPositionKeys(p0, p1, 0.25f));
    ScaleKey s0, s1;
    s1.scale = CVector3(3, 1, 1);
    ExpectNear(Vector3(2, 1, 1), LerpScaleKeys(s0, s1, 0.5f));

    RotationKey r0{0, {}}, r1{100, {}};
    QuatFromAxisAngle(r1.rotation, 1.0f, Vector3(0, 1, 0));
    Quaternion expected;
    QuatFromAxisAngle(expected, 0.25f, Vector3(0, 1, 0));
    ExpectNear(expected, SlerpRotationKeys(r0, r1, 0.25f));

    // Bézier: tangents are per tick, scaled by a third of the interval.
    BezierPositionKey b0, b1;
    b0.key = PositionKey{0, {0, 0, 0}};
    b0.outTangent = CVector3(0.03f, 0, 0);  // C1 = (1, 0, 0) over 100 ticks
    b1.key = PositionKey{100, {4, 0, 0}};
    b1.inTangent = CVector3(-0.03f, 0, 0);  // C2 = (3, 0, 0)
    // The middle of the curve is (0 + 3 * 1 + 3 * 3 + 4) / 8 = 2. C1 and C2 come from 0.03 * 100 /
    // 3 = 1, added to 0 and taken off 4.
    ExpectNear(Vector3(2, 0, 0), BezierPositionKeys(b0, b1, 0.5f), 1e-4f);
    ExpectNear(Vector3(4, 0, 0), BezierPositionKeys(b0, b1, 1.0f), 1e-4f);
    BezierScaleKey bs0, bs1;
    bs1.key.time = 100;
    bs1.key.scale = CVector3(3, 1, 1);
    ExpectNear(Vector3(2, 1, 1), BezierScaleKeys(bs0, bs1, 0.5f), 1e-4f);

    // TCB: Hermite with the tangents as stored.
    TcbPositionKey t0, t1;
    t0.key = PositionKey{0, {0, 0, 0}};
    t0.outTangent = CVector3(1, 0, 0);
    t1.key = PositionKey{100, {1, 1, 0}};
    t1.inTangent = CVector3(0, 1, 0);
    // At 0.5 the Hermite weights are 0.5 for both points, 0.125 for the outgoing tangent and
    // -0.125 for the incoming one: x = 0.5 + 0.125 and y = 0.5 - 0.125. Scaling the tangents by
    // the interval of 100 would break this.
    ExpectNear(Vector3(0.625f, 0.375f, 0), TcbPositionKeys(t0, t1, 0.5f));
    TcbScaleKey ts0, ts1;
    ExpectNear(Vector3(1, 1, 1), TcbScaleKeys(ts0, ts1, 0.3f));

    // TCB rotation: with the controls on the great arc the result stays on the arc.
    TcbRotationKey q0, q1;
    QuatFromAxisAngle(q0.outgoing, 0.3f, Vector3(0, 0, 1));
    QuatFromAxisAngle(q1.incoming, 0.6f, Vector3(0, 0, 1));
    QuatFromAxisAngle(q1.key.rotation, 0.9f, Vector3(0, 0, 1));
    // The control angles are 0, 0.3, 0.6 and 0.9, evenly spaced, so the turn runs at constant
    // speed and half way is 0.45.
    QuatFromAxisAngle(expected, 0.45f, Vector3(0, 0, 1));
    ExpectNear(expected, TcbRotationKeys(q0, q1, 0.5f), 1e-5f);
    ExpectNear(q1.key.rotation, TcbRotationKeys(q0, q1, 1.0f), 1e-5f);
}

TEST(KeyTrack, MorphFrames)
{
    MorphFrame a, b;
    a.vertexCount = b.vertexCount = 2;
    a.positions = {CVector3(0, 0, 0), CVector3(2, 2, 2)};
    a.normals = {CVector3(0, 1, 0), CVector3(0, 1, 0)};
    b.positions = {CVector3(4, 0, 0), CVector3(2, 6, 2)};
    b.normals = {CVector3(1, 0, 0), CVector3(0, 1, 0)};
    CVector3 pos[2], nrm[2];
    ASSERT_TRUE(LerpMorphFrames(2, a, b, 0.5f, pos, nrm));
    ExpectNear(Vector3(2, 0, 0), pos[0]);
    ExpectNear(Vector3(2, 4, 2), pos[1]);
    ExpectNear(Vector3(0.5f, 0.5f, 0), nrm[0]);  // not renormalised
    EXPECT_FALSE(LerpMorphFrames(0, a, b, 0.5f, pos, nrm));
    EXPECT_FALSE(LerpMorphFrames(3, a, b, 0.5f, pos, nrm));  // more than the frames hold

    MorphTrack track;
    // The frames are copied into the track below, so their times must be set first.
    a.time = 0;
    b.time = 50;
    track.m_Frames = {a, b};
    KeyCursor cursor;
    EXPECT_EQ(&track.m_Frames[1], FindMorphFrame(20, track, cursor, 1.0f));
    EXPECT_EQ(&track.m_Frames[0], PrevMorphFrame(track, cursor));
}

TEST(KeyTrack, TransformsAgreeWithTheirMatrix)
{
    CVector3 pivot(1, 2, 3), translation(10, 0, -5), scale(2, 1, 0.5f), point(4, -1, 7);
    Quaternion rotation;
    QuatFromAxisAngle(rotation, 0.8f, Vector3(0, 1, 0));

    uint32_t before = g_nTransformedPoints.load();
    CVector3 viaPivot, plain;
    TransformPointPivot(viaPivot, point, pivot, translation, rotation, scale);
    // The pivot is taken off the point and not added back after the rotation, which is why the
    // plain function must agree when given the shifted point.
    TransformPoint(plain, point - pivot, translation, rotation, scale);
    EXPECT_EQ(before + 2, g_nTransformedPoints.load());
    ExpectNear(viaPivot, plain);

    Matrix4 m;
    Mat4FromTransform(m, pivot, translation, rotation, scale);
    Vector3 viaMatrix;
    ExpectNear(viaPivot, Vec3TransformCoord(viaMatrix, point, m), 1e-4f);

    // A quarter turn about z moves (1, 0, 0) to (0, -1, 0), then the translation.
    QuatFromAxisAngle(rotation, kHalfPi, Vector3(0, 0, 1));
    TransformPoint(plain, CVector3(1, 0, 0), CVector3(5, 5, 5), rotation, CVector3(1, 1, 1));
    ExpectNear(Vector3(5, 4, 5), plain);
}

TEST(KeyTrack, AnimationClock)
{
    EXPECT_TRUE(IsRealTimeAnimation());
    SetRealTimeAnimation(false);
    SetAnimationClock(0);
    EXPECT_EQ(0u, GetAnimationTime());
    // Game speed 10 runs the clock at the real rate; 0 at half.
    struct Case {
        uint32_t elapsed;
        int32_t speed;
        uint32_t step;
    };
    // The rows fit elapsed * (speed + 10) / 20: 33 * 30 / 20 = 49.5 is cut to 49, and speed -20
    // would go negative and is held at 0.
    const Case cases[] = {{20, 10, 20}, {20, 0, 10}, {33, 20, 49}, {20, -20, 0}};
    uint32_t total = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "elapsed " << c.elapsed << ", speed " << c.speed);
        EXPECT_EQ(c.step, AnimationClockStep(c.elapsed, c.speed));
        AdvanceAnimationClock(AnimationClockStep(c.elapsed, c.speed));
        total += c.step;
        EXPECT_EQ(total, GetAnimationTime());
    }
    // The mode is global and this test expects it on at entry, so it has to be switched back on.
    SetRealTimeAnimation(true);
}
