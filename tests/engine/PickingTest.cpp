// Rays and screen points against the test model: triangles, spheres and boxes, at rest and
// turned, with world matrices and name filters; bounds at rest and animated.
#include "3DObjectTestSupport.h"
#include "platform/NullGraphicsDevice.h"

namespace {

// Puts the pick tests on a 640 x 480 render device over the null graphics system, so rays and
// screen points are worked out without a window. The box "kiste" spans (2, 0, -1) to (4, 2, 1) at
// rest, and most of the expected numbers below follow from that.
class Picking : public ObjectFixture {
protected:
    Picking() : ObjectFixture(MakeDevice()) {}

    // Runs while the base class is being constructed, before this fixture has members of its own,
    // hence the static function and static pointer. Each test replaces the previous device. EXPECT
    // is used because ASSERT cannot leave a function that returns a value.
    static CRenderDevice* MakeDevice()
    {
        s_Device = std::make_unique<CRenderDevice>(std::make_unique<CNullGfxSystem>(NullGfxConfig{}));
        EXPECT_TRUE(s_Device->Init(nullptr, 0, D3DDEVTYPE_HAL, 640, 480, false, false, true, 2));
        return s_Device.get();
    }
    void TearDown() override
    {
        // The base tears down first, then the model goes while s_Device still exists; the device
        // itself stays until the next MakeDevice() or the end of the program.
        ObjectFixture::TearDown();
        m_Model.reset();
    }
    static std::unique_ptr<CRenderDevice> s_Device;
};
std::unique_ptr<CRenderDevice> Picking::s_Device;

// Returns the matrix by value so that a world matrix can be written straight into a table row or
// an argument list.
Matrix4 Translation(float x, float y, float z)
{
    Matrix4 m;
    return Mat4Translation(m, x, y, z);
}

TEST_F(Picking, RaysAgainstTrianglesAtRest)
{
    C3DObject& o = *NewObject();
    At(o, 1000);
    const int32_t box = Index("kiste");
    struct Case {
        const char* what;
        Vector3 start, end;
        Matrix4 world;
        const char* filter;
        bool hit;
        Vector3 point;  // world space
        float distance;
    };
    const Matrix4 none = Translation(0, 0, 0);
    // The segments are 20 units long (10 in the row pointing away), yet the distance is in world
    // units from the start, not a fraction: from z = -10 to the front face at z = -1 is 9, and
    // from y = 10 down to the top at y = 2 is 8.
    const Case cases[] = {
        {"front face", {3, 1, -10}, {3, 1, 10}, none, "", true, {3, 1, -1}, 9},
        {"from behind: the face turned toward the ray", {3, 1, 10}, {3, 1, -10}, none, "", true, {3, 1, 1}, 9},
        {"from above", {3.5f, 10, 0.5f}, {3.5f, -10, 0.5f}, none, "", true, {3.5f, 2, 0.5f}, 8},
        {"beside the box", {5, 1, -10}, {5, 1, 10}, none, "", false, {}, 0},
        {"box moved by the world matrix", {103, 1, -10}, {103, 1, 10}, Translation(100, 0, 0), "", true, {103, 1, -1}, 9},
        {"old place after the move", {3, 1, -10}, {3, 1, 10}, Translation(100, 0, 0), "", false, {}, 0},
        {"filter names the box", {3, 1, -10}, {3, 1, 10}, none, "kiste", true, {3, 1, -1}, 9},
        {"filter names the arm", {3, 1, -10}, {3, 1, 10}, none, "arm", false, {}, 0},
        {"filter is exact", {3, 1, -10}, {3, 1, 10}, none, "Kiste", false, {}, 0},
        {"ray pointing away", {3, 1, -10}, {3, 1, -20}, none, "", false, {}, 0},
        // A hexagonal tube of radius 0.5: its flat side lies 0.5 * cos 30 degrees out.
        {"arm in its rest pose", {0, 3, -10}, {0, 3, 10}, none, "arm", true, {0, 3, -0.4330127f}, 9.5669873f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float distance = 0;
        Vector3 point;
        RayHitInfo info;
        const bool hit = o.IntersectRayTriangles(c.start, c.end, c.world, distance, point, &info, c.filter);
        // ASSERT ends the whole test at the first wrong row, so the checks below never look at the
        // point and info of a ray that missed.
        ASSERT_EQ(c.hit, hit);
        if (!hit) {
            // A miss must overwrite the distance with -1; it was set to 0 above, so an untouched
            // value would show.
            EXPECT_EQ(-1.0f, distance);
            continue;
        }
        ExpectNear(c.point, point, 0.05f);
        ExpectNear(c.point, info.m_Point, 0.05f);
        EXPECT_NEAR(c.distance, distance, 0.05f);
        EXPECT_EQ(&o, info.m_pObject);
        // With an empty filter the hit must still name the box, because the rays at x = 3 and x =
        // 103 pass the arm by; only the last row expects the arm.
        EXPECT_EQ(std::string(c.filter) == "arm" ? Index("arm") : box, info.m_SubObject);
    }
}

TEST_F(Picking, TurnedBoxIsHitWhereItNowStands)
{
    C3DObject& o = *NewObject();
    ASSERT_EQ(1000, o.StartAnimation(1, 128, false, 0));
    // At rest the box reaches 1 from its centre at x = 3, so a ray at x = 4.3 passes it by 0.3.
    const Vector3 start(4.3f, 1, -10), end(4.3f, 1, 10);  // 1.3 beside the centre
    float distance = 0;
    Vector3 point;
    At(o, 1000);
    EXPECT_FALSE(o.IntersectRayTriangles(start, end, Translation(0, 0, 0), distance, point, nullptr, "kiste"));
    At(o, 1125);  // turned by 45 degrees: the corner reaches 1.414 out
    ASSERT_TRUE(o.IntersectRayTriangles(start, end, Translation(0, 0, 0), distance, point, nullptr, "kiste"));
    // Turned by 45 degrees the box is a diamond seen from above, with |x| + |z| = 1.414 about its
    // centre. At x = 1.3 its front therefore lies at z = -(1.414 - 1.3) = -0.114.
    ExpectNear(Vector3(4.3f, 1, -(1.41421356f - 1.3f)), point, 1e-3f);

    // The sphere and box tests of the world entries use the boxes at rest.
    EXPECT_FALSE(o.IntersectRayBoxes(Vector3(4.3f, 1, -10), Vector3(4.3f, 1, 10), Translation(0, 0, 0), distance, point, true, "kiste"));
    // Same ray and filter as the miss above, but tested against the box as it stands at 1125: it
    // now reaches x = 3 + 1.414 = 4.414, beyond the ray at 4.3.
    EXPECT_TRUE(o.TestRayBoxes(Vector3(4.3f, 1, -10), Vector3(4.3f, 1, 10), distance, point, true, "kiste", true));
}

TEST_F(Picking, SpheresAndBoxes)
{
    C3DObject& o = *NewObject();
    At(o, 1000);
    const Matrix4 none = Translation(0, 0, 0);
    struct Case {
        const char* what;
        Vector3 start, end;
        bool perSubObject;
        const char* filter;
        bool sphere, box;
    };
    // Sphere and box have separate expected results because they differ in the second row: x = 4.5
    // is 1.5 from the centre, inside the radius of 1.732 but outside the half width of 1. At x = 5
    // the offset of 2 misses both.
    const Case cases[] = {
        // The box's sphere has radius sqrt(3) about (3, 1, 0).
        {"through the box", {3, 1, -10}, {3, 1, 10}, true, "kiste", true, true},
        {"inside the sphere, beside the box", {4.5f, 1, -10}, {4.5f, 1, 10}, true, "kiste", true, false},
        {"beside both", {5, 1, -10}, {5, 1, 10}, true, "kiste", false, false},
        {"the arm only", {3, 1, -10}, {3, 1, 10}, true, "arm", false, false},
        {"whole object", {3, 1, -10}, {3, 1, 10}, false, "", true, true},
        {"far outside the whole object", {30, 1, -10}, {30, 1, 10}, false, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float distance = 0;
        Vector3 point;
        // Only the yes or no is compared here; distance and point are passed because the calls
        // need them.
        EXPECT_EQ(c.sphere, o.IntersectRaySpheres(c.start, c.end, none, distance, point, c.perSubObject, c.filter));
        EXPECT_EQ(c.box, o.IntersectRayBoxes(c.start, c.end, none, distance, point, c.perSubObject, c.filter));
    }
}

TEST_F(Picking, ScreenPointsThroughTheView)
{
    C3DObject& o = *NewObject();
    At(o, 1000);
    Matrix4 view;
    const Vector3 eye(3, 1, -10);
    // The picks receive a screen point and the eye but no viewing direction, so the view must be
    // set on the device first, and from the same eye. It looks along +z at the box's centre.
    s_Device->SetViewTransform(Mat4LookAt(view, eye, Vector3(3, 1, 0), Vector3(0, 1, 0), 0.0f));
    const Matrix4 none = Translation(0, 0, 0);
    float distance = 0;
    Vector3 point;
    RayHitInfo info;
    // (320, 240) is the middle of the 640 x 480 screen, so the ray runs straight ahead and meets
    // the front face at z = -1.
    ASSERT_TRUE(o.PickAtScreenPoint(320, 240, eye, none, distance, point, &info, ""));
    ExpectNear(Vector3(3, 1, -1), point, 1e-3f);
    EXPECT_EQ(Index("kiste"), info.m_SubObject);
    // Near the screen's corner the ray leaves the view axis far enough to miss everything, as it
    // does for the whole-object box below.
    EXPECT_FALSE(o.PickAtScreenPoint(5, 5, eye, none, distance, point, &info, ""));
    EXPECT_TRUE(o.PickSpheresAtScreenPoint(320, 240, eye, none, distance, point, true, "kiste", true));
    EXPECT_TRUE(o.PickBoxesAtScreenPoint(320, 240, eye, none, distance, point, false, "", true));
    EXPECT_FALSE(o.PickBoxesAtScreenPoint(5, 5, eye, none, distance, point, false, "", true));
}

TEST_F(Picking, BoundsAtRestAndAnimated)
{
    C3DObject& o = *NewObject();
    const BoundsBlock& model = m_Model->GetGeometry()->m_Bounds;
    EXPECT_FLOAT_EQ(model.m_Radius, o.GetBoundingRadius(true));  // not animating: the stored radius
    Vector3 corners[8];
    ASSERT_TRUE(o.GetBoundingCorners(true, corners));
    ExpectNear(model.m_Corners[7], corners[7]);

    // Skinned meshes take the configured box of their animation.
    const float armBox[6] = {-3, 0, -1, 1, 5, 1};
    // The six numbers are the lowest corner followed by the highest one, for animation 0, which is
    // started next.
    m_Model->SetAnimationBounds(0, armBox);
    ASSERT_EQ(1000, o.StartAnimation(0, 128, false, 0));
    // The bounds were already read at rest; they must not be carried over into the animated
    // queries below.
    o.InvalidateBounds();
    At(o, 1500);  // the box has risen by 2: up to y = 4, and x from 2 to 4
    ASSERT_TRUE(o.GetBoundingCorners(true, corners));
    // Corner 0 is the lowest and corner 7 the highest. The result joins the arm's configured box,
    // (-3, 0, -1) to (1, 5, 1), with the risen box, (2, 2, -1) to (4, 4, 1).
    ExpectNear(Vector3(-3, 0, -1), corners[0], 1e-4f);
    ExpectNear(Vector3(4, 5, 1), corners[7], 1e-4f);
    ExpectNear(Vector3(0.5f, 2.5f, 0), o.GetBoundingCenter(true), 1e-4f);
    ExpectNear(Vector3(3.5f, 2.5f, 1), o.GetBoundingHalfExtents(true), 1e-4f);
    EXPECT_NEAR(std::sqrt(3.5f * 3.5f + 2.5f * 2.5f + 1.0f), o.GetBoundingRadius(true), 1e-4f);
    // With false the resting centre comes back even while an animation runs.
    ExpectNear(Vector3(model.m_Point), o.GetBoundingCenter(false));

    // The whole-object sphere has half the box diagonal as radius: a ray 4.2 from the centre
    // (radius 4.42) hits it and misses the box.
    float distance = 0;
    Vector3 point;
    EXPECT_TRUE(o.TestRaySpheres(Vector3(0.5f, 6.7f, -10), Vector3(0.5f, 6.7f, 10), distance, point, false, "", true));
    EXPECT_FALSE(o.TestRayBoxes(Vector3(0.5f, 6.7f, -10), Vector3(0.5f, 6.7f, 10), distance, point, false, "", true));

    Vector3 sub[8];
    // True gives the risen box, y from 2 to 4; false, further down, gives the resting one, which
    // starts at y = 0.
    o.GetSubObjectCorners(Index("kiste"), true, sub);
    ExpectNear(Vector3(2, 2, -1), sub[0], 1e-4f);
    ExpectNear(Vector3(4, 4, 1), sub[7], 1e-4f);
    o.GetSubObjectCorners(Index("kiste"), false, sub);
    ExpectNear(Vector3(2, 0, -1), sub[0], 1e-4f);
}

}  // namespace
