// An object's camera shake moves the game camera and gives its view back; far from the eye it
// has no strength.
#include "objects/ObjectTestWorld.h"

#include "input/KVTCamera.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

constexpr int32_t kShakePlayer = 1;

TEST(HandleTick, CameraShakeMovesTheCameraAndGivesItBack)
{
    ObjectTestWorld world;
    auto owned = std::make_unique<CKVTCamera>();
    CKVTCamera* camera = owned.get();
    world.engine.SetCamera(std::move(owned));
    const Vector3 at(5.0f * kTestTile, 0.0f, 5.0f * kTestTile);
    camera->SetEye(Vector3(5.0f * kTestTile, 800.0f, 2.0f * kTestTile));
    camera->SetLookAt(at);
    CHandle* catapult = world.Create(GUID_SOLDIER, kShakePlayer, 6, 6);
    catapult->StartCameraShake(200, 100, 0);
    catapult->DoCameraShake();
    EXPECT_EQ(catapult->GetCameraShake().time, 100);
    EXPECT_FALSE(camera->GetLookAt() == at);
    catapult->DoCameraShake();
    EXPECT_EQ(catapult->GetCameraShake().time, 0);
    EXPECT_NEAR(camera->GetLookAt().x, at.x, 0.01f);
    EXPECT_NEAR(camera->GetLookAt().y, at.y, 0.01f);
    EXPECT_NEAR(camera->GetLookAt().z, at.z, 0.01f);
    const Vector3 rest = camera->GetLookAt();
    catapult->DoCameraShake();
    EXPECT_TRUE(camera->GetLookAt() == rest);
    // A visual effect: the game's numbers are untouched.
    EXPECT_EQ(world.engine.GetRandomIndex(), 0);

    // Far from the eye (100 cells and more) the shake has no strength.
    CHandle* far = world.Create(GUID_SOLDIER, kShakePlayer, 5, 5);
    // Past the camera's distance limit: a stored view, placed as it stands.
    camera->SetView(Vector3(5.0f * kTestTile, 800.0f, 300.0f * kTestTile), camera->GetLookAt());
    const Vector3 farAt = camera->GetLookAt();
    far->StartCameraShake(300, 100, 0);
    far->DoCameraShake();
    EXPECT_TRUE(camera->GetLookAt() == farAt);
}

} // namespace
