// The developer's view of a camera spline: the sampled curve as one line strip, a dot facing the
// eye on every sample and a bigger one on every point, each key's end tangent, all in world space
// with the depth test on and in the spline's colour; nothing for an empty spline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "app/RenderPasses.h"
#include "engine/device/RenderDevice.h"
#include "render/world/CameraSpline.h"
#include "support/RecordingGfxSystem.h"

namespace {

// Keeps every coloured draw with the depth test, world transform and texture it was made with.
class DrawKeepingDevice final : public CRecordingDeviceBase {
public:
    using CRecordingDeviceBase::CRecordingDeviceBase;
    // One recorded draw. It holds its own copy of the vertices and the device state at the moment
    // of drawing, because both may have changed by the time a test looks at them.
    struct Draw {
        uint32_t type = 0, primitives = 0;
        std::vector<ColouredVertex> vertices;
        uint32_t depthTest = 0;
        bool worldIsIdentity = false;
        bool textured = false;
    };
    std::vector<Draw> draws;

protected:
    // Runs for each draw call and reads the state back from the device itself, so the tests see
    // what was really in force and not what the drawing code meant to set.
    void OnDraw(const GfxDrawCall& call) override
    {
        // Draws are told apart only by the size of their vertices; those of another size are left
        // out of the list.
        if (call.stride != sizeof(ColouredVertex))
            return;
        Draw draw;
        draw.type = call.type;
        draw.primitives = call.primCount;
        draw.vertices.resize(call.vertexCount);
        // The vector has been resized to the vertex count just before, so the raw copy fits
        // exactly.
        std::memcpy(draw.vertices.data(), call.vertices, size_t(call.vertexCount) * sizeof(ColouredVertex));
        GetRenderState(D3DRS_ZENABLE, &draw.depthTest);
        GfxMatrix world;
        GetTransform(D3DTS_WORLD, &world);
        draw.worldIsIdentity = world == GfxMatrix();
        IGfxTexture* texture = nullptr;
        // Direct3D adds a reference to the texture it hands out, so it is released below. Only
        // whether one was set is kept, not the pointer.
        GetTexture(0, &texture);
        draw.textured = texture != nullptr;
        if (texture)
            texture->Release();
        draws.push_back(std::move(draw));
    }
};
using DrawKeepingSystem = CRecordingGfxSystem<DrawKeepingDevice>;

constexpr uint32_t kCurveYellow = 0xFFFFFF00u;
const Vector3 kNoTangent(0.0f, 0.0f, 0.0f);
// The view matrix in SetUp and the check that the dots face the eye both use this position; they
// must stay the same point.
const Vector3 kDrawEye(500.0f, 2000.0f, -1500.0f);

// The mean of the corners, which for a square is its centre. The list must not be empty, since the
// sum is divided by its size.
CVector3 DotCentre(const std::vector<ColouredVertex>& v)
{
    CVector3 sum;
    for (const ColouredVertex& p : v)
        sum = sum + CVector3(p.x, p.y, p.z);
    return sum * (1.0f / float(v.size()));
}

float VertexDistance(const ColouredVertex& a, const ColouredVertex& b)
{
    return (CVector3(a.x, a.y, a.z) - CVector3(b.x, b.y, b.z)).Length();
}

void ExpectDrawnAt(const CVector3& got, const Vector3& expected, float tolerance = 0.05f)
{
    EXPECT_NEAR(got.x, expected.x, tolerance);
    EXPECT_NEAR(got.y, expected.y, tolerance);
    EXPECT_NEAR(got.z, expected.z, tolerance);
}

// Sets up a device whose draws are recorded, with a known view and a world transform left over on
// purpose. The tests call DebugDraw and then examine the recorded list.
class CameraSplineDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto system = std::make_unique<DrawKeepingSystem>();
        // The device takes over the system on the next line, so the pointer for the tests is kept
        // first. It is valid as long as m_Device lives.
        m_System = system.get();
        m_Device = std::make_unique<CRenderDevice>(std::move(system));
        // A failed ASSERT in SetUp keeps the test body from running, so no test works with a
        // device that was not set up.
        ASSERT_TRUE(m_Device->Init(nullptr, 0, D3DDEVTYPE_HAL, 320, 240, false, false, true, 1));
        CRenderPasses::Define(*m_Device, false);
        Matrix4 view, world;
        Mat4LookAt(view, kDrawEye, Vector3(500.0f, 0.0f, 500.0f), Vector3(0.0f, 1.0f, 0.0f), 0.0f);
        m_Device->SetViewTransform(view);
        // A stale object transform from the drawing before.
        Mat4Translation(world, 100.0f, 0.0f, 100.0f);
        // With this shift of 100 in x and z still set, the identity check on each draw only holds
        // if DebugDraw resets the world transform itself.
        m_Device->SetWorldTransform(world);
    }
    std::vector<DrawKeepingDevice::Draw>& Draws() { return m_System->last->draws; }
    // The dots drawn with the given side length, in drawing order.
    std::vector<const DrawKeepingDevice::Draw*> Dots(float side)
    {
        std::vector<const DrawKeepingDevice::Draw*> dots;
        // Dots have no mark of their own and are recognised as triangle strips whose first edge
        // has the wanted length: 10 for samples, 50 for points. The pointers refer into the
        // recorded list and become invalid when another draw is added.
        for (const auto& d : Draws())
            if (d.type == D3DPT_TRIANGLESTRIP && std::fabs(VertexDistance(d.vertices[0], d.vertices[1]) - side) < 0.01f)
                dots.push_back(&d);
        return dots;
    }

    DrawKeepingSystem* m_System = nullptr;
    std::unique_ptr<CRenderDevice> m_Device;
};

TEST_F(CameraSplineDraw, AnEmptySplineDrawsNothing)
{
    const CCameraSpline spline;
    spline.DebugDraw(*m_Device, kCurveYellow);
    EXPECT_TRUE(Draws().empty());
}

TEST_F(CameraSplineDraw, TheCurveIsAStripOfItsSamplesWithDotsFacingTheEye)
{
    const Vector3 a(0.0f, 100.0f, 0.0f), b(1000.0f, 300.0f, 500.0f), c(2000.0f, 100.0f, 0.0f);
    CCameraSpline spline;
    for (const Vector3& p : {a, b, c})
        spline.AddPoint(p, kNoTangent, 1.0f, CCameraSpline::TYPE_SMOOTH);
    // Three points make two keys. Half the time for each puts b at t = 0.5 and c at t = 1.
    spline.SetKeyTime(0, 0.5f);
    spline.SetKeyTime(1, 0.5f);
    spline.DebugDraw(*m_Device, kCurveYellow);

    std::vector<const DrawKeepingDevice::Draw*> strips;
    for (const auto& d : Draws())
        if (d.type == D3DPT_LINESTRIP)
            strips.push_back(&d);
    ASSERT_EQ(strips.size(), 1u);
    const auto& strip = *strips.front();
    // A strip of 101 points has 100 lines between them, one for each step of 0.01.
    ASSERT_EQ(strip.primitives, 100u);
    ASSERT_EQ(strip.vertices.size(), 101u);
    const auto samples = Dots(10.0f);
    ASSERT_EQ(samples.size(), 101u);
    float t = 0.0f;
    // t is summed up just as the samples advance, from 0 to about 1 at i = 100. The small rounding
    // of the sum is covered by the tolerance of ExpectDrawnAt.
    for (int i = 0; i < 101; ++i, t += 0.01f) {
        SCOPED_TRACE(i);
        const Vector3 expected = spline.Evaluate(t);
        const ColouredVertex& v = strip.vertices[size_t(i)];
        ExpectDrawnAt(CVector3(v.x, v.y, v.z), expected);
        ExpectDrawnAt(DotCentre(samples[size_t(i)]->vertices), expected);
    }

    // Big dots on the three points: 50 x 50, square, turned towards the eye.
    const auto points = Dots(50.0f);
    ASSERT_EQ(points.size(), 3u);
    const Vector3 expected[3] = {a, b, c};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::vector<ColouredVertex>& v = points[i]->vertices;
        ASSERT_EQ(v.size(), 4u);
        ExpectDrawnAt(DotCentre(v), expected[i]);
        EXPECT_NEAR(VertexDistance(v[0], v[2]), 50.0f, 0.01f);
        // Corners 0 and 3 lie opposite each other in a triangle strip. With sides of 50 the
        // diagonal is about 70.71 only if the corners are right angles.
        EXPECT_NEAR(VertexDistance(v[0], v[3]), 50.0f * std::sqrt(2.0f), 0.01f);
        const CVector3 across = CVector3(v[1].x, v[1].y, v[1].z) - CVector3(v[0].x, v[0].y, v[0].z);
        const CVector3 upward = CVector3(v[2].x, v[2].y, v[2].z) - CVector3(v[0].x, v[0].y, v[0].z);
        CVector3 normal = Cross(across, upward), towardsEye = CVector3(kDrawEye) - CVector3(expected[i]);
        normal.Normalize();
        towardsEye.Normalize();
        // Two unit vectors are parallel when their dot product is 1 or -1. The absolute value
        // accepts either winding of the square.
        EXPECT_NEAR(std::fabs(normal.x * towardsEye.x + normal.y * towardsEye.y + normal.z * towardsEye.z), 1.0f,
                    1e-4f);
    }

    // Every draw in the spline's colour, in world space, depth-tested.
    for (const auto& d : Draws()) {
        EXPECT_TRUE(d.worldIsIdentity);
        EXPECT_EQ(d.depthTest, 1u);
        for (const ColouredVertex& v : d.vertices)
            EXPECT_EQ(v.diffuse, kCurveYellow);
    }
    // The pass's own depth setting is back for whatever draws lines next.
    uint32_t depth = 1;
    // The variable starts at 1, so the 0 expected next must have come from the device.
    m_Device->GetD3DDevice()->GetRenderState(D3DRS_ZENABLE, &depth);
    EXPECT_EQ(depth, 0u);
    EXPECT_EQ(m_Device->GetCurrentStateBlock(), "Lines");
}

// Two keys give two lines, each from the key's end point to that point plus its tangent. The first
// point ends no key and gets no line.
TEST_F(CameraSplineDraw, EachKeyShowsItsEndTangentFromItsEndPoint)
{
    // Tangents kept as given (type 0), so the end tangents are the ones added.
    const Vector3 a(0.0f, 0.0f, 0.0f), b(400.0f, 0.0f, 0.0f), c(400.0f, 0.0f, 400.0f);
    const Vector3 tb(0.0f, 100.0f, 0.0f), tc(-50.0f, 0.0f, 25.0f);
    CCameraSpline spline;
    spline.AddPoint(a, kNoTangent, 0.5f, 0);
    // The line for b runs to (400, 0 + 100, 0), the one for c to (400 - 50, 0, 400 + 25) = (350,
    // 0, 425).
    spline.AddPoint(b, tb, 0.5f, 0);
    spline.AddPoint(c, tc, 0.5f, 0);
    spline.DebugDraw(*m_Device, kCurveYellow);

    std::vector<std::vector<ColouredVertex>> lines;
    for (const auto& d : Draws())
        if (d.type == D3DPT_LINELIST) {
            // The dots and the tangents are drawn in the same call, so a texture still set from a
            // dot would show up here.
            EXPECT_FALSE(d.textured) << "the texture is off again for the tangents";
            lines.push_back(d.vertices);
        }
    ASSERT_EQ(lines.size(), 2u);
    const struct {
        Vector3 from, to;
    } expected[] = {{b, Vector3(400.0f, 100.0f, 0.0f)}, {c, Vector3(350.0f, 0.0f, 425.0f)}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(lines[i].size(), 2u);
        ExpectDrawnAt(CVector3(lines[i][0].x, lines[i][0].y, lines[i][0].z), expected[i].from);
        ExpectDrawnAt(CVector3(lines[i][1].x, lines[i][1].y, lines[i][1].z), expected[i].to);
    }
}

// One point makes no segment, so there is no curve to sample: no strip, no small dots and no
// tangent.
TEST_F(CameraSplineDraw, ASplineOfOnePointShowsOnlyItsDot)
{
    CCameraSpline spline;
    const Vector3 p(300.0f, 50.0f, 700.0f);
    spline.AddPoint(p, kNoTangent, 1.0f, CCameraSpline::TYPE_SMOOTH);
    spline.DebugDraw(*m_Device, kCurveYellow);
    // The total is checked as well as the big dot, so any additional draw of coloured vertices
    // would fail the test.
    ASSERT_EQ(Draws().size(), 1u);
    ASSERT_EQ(Dots(50.0f).size(), 1u);
    ExpectDrawnAt(DotCentre(Dots(50.0f).front()->vertices), p);
}

}  // namespace
