// The background loaders: duplicate requests, the drain of finished models, animation
// requests and stopping while a load runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "ModelConfigWriter.h"
#include "ModelTestUtil.h"
#include "engine/object3d/3DObject.h"
#include "engine/models/Model.h"
#include "engine/models/ModelLoader.h"
#include "engine/models/ModelManager.h"

namespace {

// Waits for a condition that the loader threads make true; fails after a generous bound
// so that a broken loader ends the test instead of hanging it.
template <class Condition>
bool WaitFor(Condition condition)
{
    for (int i = 0; i < 20000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

class BackgroundLoading : public ::testing::Test {
protected:
    void SetUp() override
    {
        ModelGeometry arm;
        BuildArmModel(arm);
        ASSERT_TRUE(WriteModelGeometryFile(arm, m_Folder.File("arm.qmo")));
        AnimationResource bend;
        BuildArmAnimation(bend, arm, 0.5f, 0.8f, 10, 160, 30);
        ASSERT_TRUE(WriteAnimationFile(bend, m_Folder.File("beugen.ani")));
        ASSERT_TRUE(WriteAnimationFile(bend, m_Folder.File("winken.ani")));
        ModelConfig config;
        for (const char* file : {"winken.ani", "beugen.ani"}) {
            ConfigAnimation anim;
            anim.m_File = m_Folder.File(file);
            config.m_Animations.push_back(anim);
        }
        ASSERT_TRUE(WriteModelConfigFile(config, m_Folder.File("arm.cfg")));
    }

    ScratchFolder m_Folder{"modelloader"};
};

TEST_F(BackgroundLoading, RepeatedRequestsGiveOneLoadAndOneDrain)
{
    CModelManager manager(nullptr);
    const std::string name = m_Folder.File("arm.qmo");
    manager.m_bLoadInBackground = 1;
    // Five frames ask before the model is there; some may already find it cached.
    for (int frame = 0; frame < 5; ++frame) {
        C3DObject* object = manager.CreateObject(name, 0, 1);
        if (object)
            delete object;
    }
    ASSERT_TRUE(WaitFor([&] { return manager.GetPreloader()->GetQueuedCount() == 0 && manager.FindModel(name); }));
    EXPECT_EQ(manager.GetGeometryReadCount(), 1);
    EXPECT_EQ(manager.GetPreloader()->GetFinished(), std::vector<std::string>{name});

    // The drain makes one instance, queues its animations and deletes the instance again.
    EXPECT_EQ(manager.DrainPreloadedModels(), 1);
    EXPECT_TRUE(manager.GetPrivateObjects().empty());
    EXPECT_EQ(manager.DrainPreloadedModels(), 0);
    CModel* model = manager.FindModel(name);
    ASSERT_TRUE(WaitFor([&] { return model->GetAnimation(0) && model->GetAnimation(1); }));
    EXPECT_EQ(model->GetAnimation(0)->m_Path, m_Folder.File("winken.ani"));
    EXPECT_EQ(model->GetAnimation(1)->m_Path, m_Folder.File("beugen.ani"));
    EXPECT_EQ(manager.GetAnimationCount(), 2u);

    // Now the same request is served from the cache without reading the file again.
    std::unique_ptr<C3DObject> object(manager.CreateObject(name, 0, 1));
    EXPECT_NE(object, nullptr);
    EXPECT_EQ(manager.GetGeometryReadCount(), 1);
    manager.m_bLoadInBackground = 0;
}

TEST_F(BackgroundLoading, FailedLoadIsDroppedAndQueuedAgainLater)
{
    CModelManager manager(nullptr);
    manager.m_bLoadInBackground = 1;
    const std::string name = m_Folder.File("fehlt.qmo");
    EXPECT_EQ(manager.CreateObject(name, 0, 1), nullptr);
    ASSERT_TRUE(WaitFor([&] { return manager.GetPreloader()->GetQueuedCount() == 0; }));
    EXPECT_TRUE(manager.GetPreloader()->GetFinished().empty());
    EXPECT_EQ(manager.DrainPreloadedModels(), 0);
    EXPECT_EQ(manager.CreateObject(name, 0, 1), nullptr);
    ASSERT_TRUE(WaitFor([&] { return manager.GetPreloader()->GetQueuedCount() == 0; }));
    EXPECT_EQ(manager.GetModelCount(), 0u);
}

TEST_F(BackgroundLoading, AnimationRequestsQueueOncePerName)
{
    CModelManager manager(nullptr);
    CModel* model = manager.LoadModel(m_Folder.File("arm.qmo"), 0, 1);
    ASSERT_NE(model, nullptr);
    CAnimationLoader* loader = manager.GetAnimationLoader();
    for (int i = 0; i < 5; ++i)
        loader->Queue(m_Folder.File("beugen.ani"), model, 1);
    loader->Queue(m_Folder.File("fehlt.ani"), model, 7);
    ASSERT_TRUE(WaitFor([&] { return loader->GetQueuedCount() == 0; }));
    EXPECT_EQ(manager.GetAnimationCount(), 1u);
    EXPECT_NE(model->GetAnimation(1), nullptr);
    EXPECT_EQ(model->GetAnimation(7), nullptr) << "a missing file leaves the slot empty";
}

TEST_F(BackgroundLoading, DeletingTheManagerWhileLoadingWaitsForTheThreads)
{
    // Many distinct names keep the preloader busy; deleting must join it before the caches go.
    for (int round = 0; round < 3; ++round) {
        auto* manager = new CModelManager(nullptr);
        manager->m_bLoadInBackground = 1;
        for (int i = 0; i < 20; ++i)
        {
            std::string prefix;
            for (int k = 0; k <= i; ++k)
                prefix += "./";
            manager->CreateObject(prefix + m_Folder.File("arm.qmo"), 0, 1);
        }
        manager->CreateObject(m_Folder.File("arm.qmo"), 0, 1);
        WaitFor([&] { return g_bPreloaderBusy.load() != 0 || manager->GetModelCount() > 0; });
        delete manager;
        EXPECT_EQ(g_bPreloaderBusy.load(), 0);
    }
}

TEST(ModelLoaderThreads, IdleLoadersStopAtOnce)
{
    CModelManager manager(nullptr);
    EXPECT_TRUE(WaitFor([&] { return manager.GetPreloader()->IsRunning() && manager.GetAnimationLoader()->IsRunning(); }));
    manager.GetPreloader()->Stop();
    manager.GetAnimationLoader()->Stop();
    EXPECT_FALSE(manager.GetPreloader()->IsRunning());
    EXPECT_FALSE(manager.GetAnimationLoader()->IsRunning());
    // Stopped loaders still take requests; they stay queued.
    manager.GetPreloader()->Queue("x.qmo", 0, 1);
    EXPECT_EQ(manager.GetPreloader()->GetQueuedCount(), 1u);
}

}  // namespace
