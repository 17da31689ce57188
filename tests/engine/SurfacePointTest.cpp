// A random spot on an instance's surface near a point: the distance and the direction drawn
// from the effects' generator, the slanted search ray, world matrices, misses.
#include <cmath>

#include "3DObjectTestSupport.h"
#include "engine/maths/MathsUtil.h"

namespace {

// The effects' generator written out again: x * 214013 + 2531011, bits 16..30.
struct Lcg {
    uint32_t x;
    int32_t Next()
    {
        x = x * 214013u + 2531011u;
        return int32_t((x >> 16) & 0x7FFFu);
    }
};

constexpr uint32_t kSeed = 20061;

class SurfacePoint : public ObjectFixture {};

TEST_F(SurfacePoint, SpotFollowsTheDrawnDistanceAndDirection)
{
    C3DObject& o = *NewObject();
    At(o, 1000);
    struct Case {
        const char* what;
        Vector3 point, axis;
        float radius;
        float worldX;  // translation of the instance
        bool hit;
        float faceZ;  // world z of the face the ray meets
    };
    const Case cases[] = {
        {"small radius: half of it, one number drawn", {3, 1, -5}, {0, 0, 1}, 1.0f, 0, true, -1},
        {"radius 3: distance 1.5 after drawing", {3, 1, -5}, {0, 0, 1}, 3.0f, 0, true, -1},
        {"axis given unnormalised", {3.2f, 0.8f, -5}, {0, 0, 4}, 1.0f, 0, true, -1},
        {"searching from behind meets the back face", {3, 1, 5}, {0, 0, -1}, 3.0f, 0, true, 1},
        {"instance moved by its world matrix", {103, 1, -5}, {0, 0, 1}, 1.0f, 100, true, -1},
        {"nothing near: the point itself", {20, 1, -5}, {0, 0, 1}, 1.0f, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Matrix4 world;
        Mat4Translation(world, c.worldX, 0, 0);
        o.SetWorldMatrix(world);
        SeedEffectRand(kSeed);
        Lcg lcg{kSeed};
        const float half = c.radius * 0.5f;
        const int32_t spread = int32_t(c.radius - half);
        const float d = spread ? half + float(lcg.Next() % spread) : half;
        const float a = float(lcg.Next() % 360) * 3.14159265f / 180.0f;
        // The engine turns (0, 1, 0) clockwise about +z: (sin a, cos a, 0); about -z the other way.
        const float s = c.axis.z > 0 ? 1.0f : -1.0f;
        const Vector3 offset(s * d * std::sin(a), d * std::cos(a), 0);
        const Vector3 start(c.point.x, c.point.y, c.point.z - s * 1000);
        const Vector3 end(c.point.x + offset.x, c.point.y + offset.y, c.point.z + s * 1000);
        const float t = (c.faceZ - start.z) / (end.z - start.z);
        const Vector3 expected = c.hit ? Vector3(start.x + t * (end.x - start.x), start.y + t * (end.y - start.y), c.faceZ)
                                       : c.point;

        const Vector3 spot = o.RandomSurfacePoint(c.point, c.axis, c.radius);
        ExpectNear(expected, spot, 1e-3f);
        if (c.hit) {
            EXPECT_GT(std::fabs(spot.x - c.point.x) + std::fabs(spot.y - c.point.y), 0.1f) << "moved sideways";
        }
        EXPECT_EQ(lcg.Next(), EffectRand()) << "exactly the numbers of the formula were drawn";
    }
}

TEST_F(SurfacePoint, DegenerateInputsGiveThePoint)
{
    C3DObject& o = *NewObject();
    At(o, 1000);
    struct Case {
        const char* what;
        Vector3 axis;
        float radius;
    };
    const Case cases[] = {
        {"no axis", {0, 0, 0}, 1.0f},
        {"radius beyond every integer", {0, 0, 1}, 1e30f},
        {"radius not a number", {0, 0, 1}, std::nanf("")},
        {"infinite radius", {0, 0, 1}, INFINITY},
    };
    const Vector3 point(30, 1, -5);  // beside the model: only a broken offset could hit it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeedEffectRand(kSeed);
        const Vector3 spot = o.RandomSurfacePoint(point, c.axis, c.radius);
        EXPECT_EQ(point, spot);
    }
}

}  // namespace
