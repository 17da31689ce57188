#pragma once
// A small animated test model for the instance tests: a skinned two-bone arm ("arm"), a box
// ("kiste", centre (3, 1, 0), edge 2) and a dummy ("hand"), with four animations:
//   slot 0 "winken": the arm's bending (bones) plus the box rising by 2 and the dummy moving
//                    by +1 in x; 500 ms, not looping
//   slot 1 "drehen": the box turning about +y through 90 degrees at 250 ms, 180 at 500; loops
//   slot 2 "nicken": the box turning about +x the same way; loops
//   slot 3 "leer":   no length, no ticks per frame, no frame rate (bad data)
// Animation time is the game's clock, set by the tests.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "MathsTestUtil.h"
#include "ModelTestUtil.h"
#include "engine/object3d/3DObject.h"
#include "engine/models/AnimationResource.h"
#include "engine/maths/KeyTrack.h"
#include "engine/models/Model.h"
#include "engine/models/ModelManager.h"
#include "engine/device/RenderDevice.h"

constexpr float kQuarterTurn = 1.57079633f;
const Vector3 kBoxCentre(3.0f, 1.0f, 0.0f);

inline Quaternion AxisTurn(float angle, const Vector3& axis)
{
    Quaternion q;
    return QuatFromAxisAngle(q, angle, axis);
}

inline Vector3 Turned(const Vector3& v, const Quaternion& q)
{
    Vector3 out;
    return Vec3Rotate(out, v, q);
}

inline Vector3 Apply(const Vector3& p, const Matrix4& m)
{
    Vector3 out;
    return Vec3TransformCoord(out, p, m);
}

class ObjectFixture : public ::testing::Test {
protected:
    explicit ObjectFixture(CRenderDevice* device = nullptr) : m_Folder("objects3d"), m_Manager(device) {}

    void SetUp() override
    {
        SetRealTimeAnimation(false);
        SetAnimationClock(1000);
        ModelGeometry g;
        {
            CModelBuilder b(g);
            const int32_t skin = b.AddMaterial("Haut", Vector3(0.8f, 0.6f, 0.5f));
            const int32_t wood = b.AddMaterial("Holz", Vector3(0.6f, 0.4f, 0.2f));
            b.AddSkinnedArm("arm", skin, 4.0f, 0.5f, 6, 5);
            b.AddBox("kiste", wood, kBoxCentre, Vector3(2, 2, 2));
            b.AddDummy("hand", Vector3(0, 4.2f, 0));
            b.Finish();
        }
        const std::string path = m_Folder.File("probe.qmo");
        ASSERT_TRUE(WriteModelGeometryFile(g, path));
        m_Model = std::make_unique<CModel>(&m_Manager);
        ASSERT_TRUE(m_Model->LoadGeometry(path, 0, 0));
        ModelGeometry& geometry = *m_Model->GetGeometry();

        auto winken = NewAnimation("winken", false);
        BuildArmAnimation(*winken, geometry, 0.4f, 0.9f, 10, 160, 20);
        winken->m_Loop = 0;
        winken->m_Path = "winken.anm";
        ObjectTrack box;
        box.m_Name = "kiste";
        box.m_Pivot = kBoxCentre;
        box.m_LinearPositions = {PositionKey{0, kBoxCentre}, PositionKey{1600, CVector3(3, 3, 0)}};
        winken->m_ObjectTracks.push_back(box);
        ObjectTrack hand;
        hand.m_Name = "hand";
        hand.m_LinearPositions = {PositionKey{0, CVector3()}, PositionKey{1600, CVector3(1, 0, 0)}};
        winken->m_ObjectTracks.push_back(hand);

        auto drehen = NewAnimation("drehen", true);
        drehen->m_ObjectTracks.push_back(TurningBox(Vector3(0, 1, 0)));
        auto nicken = NewAnimation("nicken", true);
        nicken->m_ObjectTracks.push_back(TurningBox(Vector3(1, 0, 0)));
        auto leer = NewAnimation("leer", true);
        leer->m_Length = 0;
        leer->m_TicksPerFrame = 0;
        leer->m_FramesPerSecond = 0;
        for (auto& a : m_Animations)
            ASSERT_TRUE(m_Model->AttachAnimation(a.get()));
        ASSERT_EQ(4, m_Model->GetAnimationCount());
    }

    void TearDown() override
    {
        m_Objects.clear();
        SetRealTimeAnimation(true);
    }

    AnimationResource* NewAnimation(const std::string& name, bool loop)
    {
        auto a = std::make_unique<AnimationResource>();
        a->m_Name = name;
        a->m_Path = name + ".anm";
        a->m_Length = 1600;
        a->m_TicksPerFrame = 160;
        a->m_FramesPerSecond = 20;
        a->m_Loop = loop ? 1 : 0;
        a->m_SeamBlend = 0;
        m_Animations.push_back(std::move(a));
        return m_Animations.back().get();
    }

    static ObjectTrack TurningBox(const Vector3& axis)
    {
        ObjectTrack t;
        t.m_Name = "kiste";
        t.m_Pivot = kBoxCentre;
        t.m_LinearRotations = {RotationKey{0, Quaternion()}, RotationKey{800, AxisTurn(kQuarterTurn, axis)},
                               RotationKey{1600, AxisTurn(2 * kQuarterTurn, axis)}};
        return t;
    }

    C3DObject* NewObject()
    {
        m_Objects.push_back(m_Manager.NewObject(m_Model.get()));
        return m_Objects.back().get();
    }

    // Moves the game clock and the instance to `ms` and evaluates.
    static void At(C3DObject& object, uint32_t ms)
    {
        SetAnimationClock(ms);
        object.AdvanceTime(ms);
        object.Evaluate(DRAW_NORMAL, 0.0f, ms);
    }

    int32_t Index(const char* name) const
    {
        const ModelGeometry& g = *m_Model->GetGeometry();
        for (size_t i = 0; i < g.m_SubObjects.size(); ++i)
            if (g.m_SubObjects[i].m_Name == name)
                return int32_t(i);
        return -1;
    }

    ScratchFolder m_Folder;
    CModelManager m_Manager;
    std::vector<std::unique_ptr<AnimationResource>> m_Animations;
    std::unique_ptr<CModel> m_Model;
    std::vector<std::unique_ptr<C3DObject>> m_Objects;
};
