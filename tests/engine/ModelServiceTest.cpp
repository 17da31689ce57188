// The model service game code asks for instances: it hands out instances of their own that go
// with the ref, the model's one shared instance, and nothing at all without a manager; the
// program's service follows whichever manager the program has at the moment of the call.
#include <gtest/gtest.h>

#include "ModelTestUtil.h"
#include "engine/models/ModelManager.h"
#include "engine/models/ModelService.h"
#include "engine/object3d/3DObject.h"

namespace {

class ServedModels : public ::testing::Test {
protected:
    void SetUp() override
    {
        ModelGeometry arm;
        BuildArmModel(arm);
        ASSERT_TRUE(WriteModelGeometryFile(arm, m_Folder.File("arm.qmo")));
    }

    // Asks the service as game code does and checks each answer against the manager behind it
    // (none: every answer empty).
    void ExpectServedBy(IModelService& service, CModelManager* manager)
    {
        EXPECT_EQ(service.HasModels(), manager != nullptr);
        {
            CModelInstanceRef own = service.CreateObject(m_Folder.File("arm.qmo"), 0, 1);
            ASSERT_EQ(bool(own), manager != nullptr);
            if (manager) {
                EXPECT_TRUE(own.OwnsObject());
                EXPECT_FALSE(own->IsShared());
                EXPECT_EQ(manager->GetPrivateObjects().size(), 1u);
            }
        }
        if (manager) {
            EXPECT_TRUE(manager->GetPrivateObjects().empty()) << "the instance goes with its ref";
        }
        IModelInstance* shared = service.GetSharedObject(m_Folder.File("arm.qmo"), 0, 1);
        EXPECT_EQ(shared != nullptr, manager != nullptr);
        if (shared) {
            EXPECT_TRUE(shared->IsShared());
            EXPECT_EQ(service.GetSharedObject(m_Folder.File("arm.qmo"), 0, 1), shared);
        }
        EXPECT_FALSE(service.CreateObject(m_Folder.File("fehlt.qmo"), 0, 1));
        EXPECT_EQ(service.GetSharedObject(m_Folder.File("fehlt.qmo"), 0, 1), nullptr);
    }

    ScratchFolder m_Folder{"modelservice"};
};

} // namespace

TEST_F(ServedModels, OneManagerServesOwnAndSharedInstances)
{
    CModelManager manager(nullptr);
    CModelManagerService service(&manager);
    ExpectServedBy(service, &manager);
    CModelManagerService none(nullptr);
    ExpectServedBy(none, nullptr);
}

TEST_F(ServedModels, TheProgramsModelsAreItsManagerAtEachCall)
{
    CModelManager* previous = g_pModelManager;
    g_pModelManager = nullptr;
    ExpectServedBy(ProgramModels(), nullptr);
    {
        CModelManager manager(nullptr);
        g_pModelManager = &manager;
        ExpectServedBy(ProgramModels(), &manager);
        g_pModelManager = nullptr;
    }
    ExpectServedBy(ProgramModels(), nullptr);
    g_pModelManager = previous;
}
