// Poses of the animated test model at fixed game times: sub-object matrices, bone matrices
// in their skinning form, cross-fades, the interpolation switch and interval updates.
#include "3DObjectTestSupport.h"

namespace {

using Pose = ObjectFixture;

// The box corner (4, 1, 0) relative to its centre, after the box turned by q about its centre.
Vector3 TurnedCorner(const Quaternion& q)
{
    const Vector3 t = Turned(Vector3(1, 0, 0), q);
    return Vector3(kBoxCentre.x + t.x, kBoxCentre.y + t.y, kBoxCentre.z + t.z);
}

TEST_F(Pose, RestPoseWithoutAnimation)
{
    C3DObject& o = *NewObject();
    At(o, 1000);
    EXPECT_TRUE(o.IsEvaluated());
    Matrix4 identity;
    Mat4Identity(identity);
    ExpectNear(identity, o.GetSubObjectMatrix(Index("arm")));
    ExpectNear(m_Model->m_pRestMatrices[size_t(Index("kiste"))], o.GetSubObjectMatrix(Index("kiste")));
    ExpectNear(m_Model->m_pRestMatrices[size_t(Index("hand"))], o.GetSubObjectMatrix(Index("hand")));
}

TEST_F(Pose, TurningBoxAtFixedTimes)
{
    const Vector3 up(0, 1, 0);
    struct Case {
        uint32_t ms;
        float angle;  // about +y
    };
    // 0 ms, a quarter, the middle key, three quarters, and 600 ms = 100 ms into the next loop.
    const Case cases[] = {{0, 0}, {125, kQuarterTurn / 2}, {250, kQuarterTurn}, {375, kQuarterTurn * 1.5f},
                          {600, kQuarterTurn * 0.4f}};
    C3DObject& o = *NewObject();
    ASSERT_EQ(1000, o.StartAnimation(1, 128, false, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        At(o, 1000 + c.ms);
        const Matrix4& m = o.GetSubObjectMatrix(Index("kiste"));
        ExpectNear(kBoxCentre, Apply(kBoxCentre, m), 1e-4f);  // turns about its centre
        ExpectNear(TurnedCorner(AxisTurn(c.angle, up)), Apply(Vector3(4, 1, 0), m), 1e-4f);
    }
}

TEST_F(Pose, RisingBoxAndSkinningBonesAtTheMiddleKey)
{
    C3DObject& o = *NewObject();
    ASSERT_EQ(1000, o.StartAnimation(0, 128, false, 0));
    At(o, 1125);  // tick 400 of 1600: the box has risen by 0.5
    ExpectNear(Vector3(4, 1.5f, 0), Apply(Vector3(4, 1, 0), o.GetSubObjectMatrix(Index("kiste"))), 1e-4f);

    At(o, 1250);  // the middle key: full swing
    const Vector3 z(0, 0, 1);
    const Quaternion upper = AxisTurn(0.4f, z), lower = AxisTurn(1.3f, z);
    ASSERT_EQ(2, o.GetBoneCount());
    const Matrix4& b0 = o.GetBoneMatrix(0);
    const Matrix4& b1 = o.GetBoneMatrix(1);
    Matrix4 rotation;
    QuatToMatrix(rotation, lower);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(rotation.m[r][c], b1.m[r][c], 1e-5f);
    // Animated position in the fourth column, rest position in the fourth row.
    const Vector3 elbow = Turned(Vector3(0, 2, 0), upper);
    ExpectNear(elbow, Vector3(b1.m[0][3], b1.m[1][3], b1.m[2][3]), 1e-5f);
    ExpectNear(Vector3(0, 2, 0), Vector3(b1.m[3][0], b1.m[3][1], b1.m[3][2]), 1e-6f);
    ExpectNear(Vector3(0, 0, 0), Vector3(b0.m[3][0], b0.m[3][1], b0.m[3][2]), 1e-6f);

    // The arm's tip follows the lower bone: (tip - elbow at rest) turned, plus the moved elbow.
    std::vector<CVector3> positions, normals;
    ASSERT_TRUE(o.SkinVertices(positions, normals));
    const SubObject& arm = m_Model->GetGeometry()->m_SubObjects[size_t(Index("arm"))];
    size_t tip = 0;
    for (size_t v = 1; v < arm.m_Vertices.size(); ++v)
        if (arm.m_Vertices[v].y > arm.m_Vertices[tip].y)
            tip = v;
    const Vector3 rest = arm.m_Vertices[tip];
    const Vector3 t = Turned(Vector3(rest.x, rest.y - 2, rest.z), lower);
    ExpectNear(Vector3(t.x + elbow.x, t.y + elbow.y, t.z + elbow.z), positions[tip], 1e-4f);
    EXPECT_NEAR(1.0f, Vec3Length(normals[tip]), 1e-5f);
}

TEST_F(Pose, CrossFadeSlerpsBetweenBothAnimations)
{
    C3DObject& o = *NewObject();
    ASSERT_EQ(1000, o.StartAnimation(1, 128, false, 0));
    At(o, 1250);
    SetAnimationClock(1250);
    ASSERT_EQ(1250, o.StartAnimation(2, 128, true, 0));
    At(o, 1350);  // w = 0.5; "drehen" at 350 ms (126 degrees), "nicken" at 100 ms (36 degrees)
    const float degree = kQuarterTurn / 90.0f;
    Quaternion from = AxisTurn(126 * degree, Vector3(0, 1, 0)), to = AxisTurn(36 * degree, Vector3(1, 0, 0));
    Quaternion blended;
    QuatSlerp(blended, 0.5f, from, to);
    const Matrix4& m = o.GetSubObjectMatrix(Index("kiste"));
    ExpectNear(kBoxCentre, Apply(kBoxCentre, m), 1e-4f);
    ExpectNear(TurnedCorner(blended), Apply(Vector3(4, 1, 0), m), 1e-4f);

    At(o, 1450);  // the fade has ended: "nicken" alone at 200 ms
    ExpectNear(TurnedCorner(AxisTurn(72 * degree, Vector3(1, 0, 0))), Apply(Vector3(4, 1, 0), o.GetSubObjectMatrix(Index("kiste"))), 1e-4f);
}

TEST_F(Pose, WithoutInterpolationChannelsJumpToTheNextKey)
{
    m_Manager.SetInterpolation(false);
    C3DObject& o = *NewObject();
    ASSERT_EQ(1000, o.StartAnimation(1, 128, false, 0));
    At(o, 1100);  // tick 320: the key found is the one at 800
    ExpectNear(TurnedCorner(AxisTurn(kQuarterTurn, Vector3(0, 1, 0))), Apply(Vector3(4, 1, 0), o.GetSubObjectMatrix(Index("kiste"))), 1e-4f);
}

TEST_F(Pose, BoneWithoutTrackCarriesTheWorldMatrix)
{
    C3DObject& o = *NewObject();
    Matrix4 world;
    o.SetWorldMatrix(Mat4Translation(world, 10, 20, 30));
    ASSERT_EQ(1000, o.StartAnimation(1, 128, false, 0));  // "drehen" moves no bone
    At(o, 1100);
    ExpectNear(o.GetWorldMatrix(), o.GetBoneMatrix(0));
    ExpectNear(o.GetWorldMatrix(), o.GetBoneMatrix(1));
}

TEST_F(Pose, BezierRotationHoldsTheFirstKey)
{
    m_Animations[1]->m_ObjectTracks[0].m_RotationKind = KEY_BEZIER;
    m_Animations[1]->m_ObjectTracks[0].m_LinearRotations[0].rotation = AxisTurn(0.3f, Vector3(0, 1, 0));
    C3DObject& o = *NewObject();
    ASSERT_EQ(1000, o.StartAnimation(1, 128, false, 0));
    for (uint32_t ms : {1000u, 1250u, 1400u}) {
        At(o, ms);
        ExpectNear(TurnedCorner(AxisTurn(0.3f, Vector3(0, 1, 0))), Apply(Vector3(4, 1, 0), o.GetSubObjectMatrix(Index("kiste"))), 1e-4f);
    }
}

TEST_F(Pose, HiddenSubObjectKeepsItsOlderMatrix)
{
    C3DObject& o = *NewObject();
    ASSERT_EQ(1000, o.StartAnimation(1, 128, false, 0));
    At(o, 1250);
    const Matrix4 before = o.GetSubObjectMatrix(Index("kiste"));
    ASSERT_TRUE(o.SetSubObjectVisible("kiste", false));
    At(o, 1300);
    ExpectNear(before, o.GetSubObjectMatrix(Index("kiste")));
}

TEST_F(Pose, IntervalUpdatesWaitForTheCountAndANewTime)
{
    C3DObject& o = *NewObject();
    ASSERT_EQ(1000, o.StartAnimation(1, 128, false, 0));
    struct Step {
        uint32_t now;
        int32_t lastTime;  // changes only when the call evaluated
    };
    // The first call evaluates; then the third call at the earliest, and only at a new time.
    const Step steps[] = {{1010, 1010}, {1020, 1010}, {1030, 1010}, {1040, 1040}, {1040, 1040},
                          {1040, 1040}, {1040, 1040}, {1050, 1050}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "update at " << s.now);
        SetAnimationClock(s.now);
        o.Update(3, false);
        EXPECT_EQ(s.lastTime, o.GetClock().LastTime()) << s.now;
    }
    EXPECT_FALSE(o.IsCpuSkinning());  // no device, no skin buffer
    SetAnimationClock(1060);
    o.Update(0, false);
    EXPECT_EQ(1060, o.GetClock().LastTime());

    // A shared instance is updated only when forced.
    o.SetShared(true);
    SetAnimationClock(1070);
    o.Update(0, false);
    EXPECT_EQ(1060, o.GetClock().LastTime());
    o.Update(0, true);
    EXPECT_EQ(1070, o.GetClock().LastTime());
    o.SetShared(false);
}

TEST_F(Pose, DummyFollowsItsTrack)
{
    C3DObject& o = *NewObject();
    Vector3 atRest, moved;
    ASSERT_TRUE(o.GetDummyPosition("Hand", atRest));
    const SubObject& hand = m_Model->GetGeometry()->m_SubObjects[size_t(Index("hand"))];
    Vector3 restBox[8];
    ASSERT_TRUE(o.GetDummyBox("hand", restBox));
    EXPECT_FALSE(o.GetDummyPosition("Fehlt", moved));
    EXPECT_EQ(Vector3(), moved);
    Vector3 none[8];
    EXPECT_FALSE(o.GetDummyBox("fehlt", none));

    ASSERT_EQ(1000, o.StartAnimation(0, 128, false, 0));
    At(o, 1250);  // half-way: +0.5 in x from the track (pivot at the origin)
    ASSERT_TRUE(o.GetDummyPosition("hand", moved));
    const Vector3 base = hand.m_Bounds.m_Point;
    ExpectNear(Vector3(base.x + 0.5f, base.y, base.z), moved, 1e-5f);
    Vector3 box[8];
    ASSERT_TRUE(o.GetDummyBox("HAND", box));
    for (int k = 0; k < 8; ++k)
        ExpectNear(Vector3(restBox[k].x + moved.x - atRest.x, restBox[k].y + moved.y - atRest.y,
                           restBox[k].z + moved.z - atRest.z), box[k], 1e-5f);
}

}  // namespace
