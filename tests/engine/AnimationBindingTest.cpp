// Binding animation resources into a model's slots while other threads read them: a slot is
// bound once, and a reader that sees a slot's resource sees that resource's track tables.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ModelTestUtil.h"
#include "engine/models/AnimationResource.h"
#include "engine/models/Model.h"
#include "engine/models/ModelManager.h"

namespace {

constexpr int kBones = 40;
constexpr int kSubObjects = 8;

// A model of many bones and sub-objects, and resources with a track for each of them.
class SlotBinding : public ::testing::Test {
protected:
    // The geometry is filled in memory with names only, because binding by name is all these tests
    // need.
    void SetUp() override
    {
        m_Model.m_pGeometry = std::make_unique<ModelGeometry>();
        ModelGeometry& g = *m_Model.m_pGeometry;
        g.m_Bones.resize(kBones);
        for (int b = 0; b < kBones; ++b)
            g.m_Bones[size_t(b)].m_Name = "Bip01 Knochen" + std::to_string(b);
        g.m_SubObjects.resize(kSubObjects);
        for (int s = 0; s < kSubObjects; ++s)
            g.m_SubObjects[size_t(s)].m_Name = "teil" + std::to_string(s);
    }

    // The caller owns the resource and must keep it, with its track vectors unresized, while a
    // slot points into it.
    std::unique_ptr<AnimationResource> NewResource(const std::string& path) const
    {
        auto a = std::make_unique<AnimationResource>();
        a->m_Path = path;
        a->m_BoneTracks.resize(kBones);
        // The model's bone is "Bip01 Knochen0" and the track is "x knochen0". SlotIsWhole
        // therefore holds only if binding pairs them despite the different first word and letter
        // case.
        for (int b = 0; b < kBones; ++b)
            a->m_BoneTracks[size_t(b)].m_Name = "x knochen" + std::to_string(b);
        a->m_ObjectTracks.resize(kSubObjects);
        for (int s = 0; s < kSubObjects; ++s)
            a->m_ObjectTracks[size_t(s)].m_Name = "teil" + std::to_string(s);
        return a;
    }

    // Every table of the slot points into the slot's resource (or the slot is empty).
    bool SlotIsWhole(int32_t slot) const
    {
        // The resource is read before the tables. A binder that publishes the resource last then
        // guarantees complete tables to whoever sees it; reading the tables first could pair old
        // null entries with a new resource.
        const AnimationResource* a = m_Model.GetAnimation(slot);
        if (!a)
            return true;
        const ModelGeometry& g = *m_Model.m_pGeometry;
        for (const Bone& bone : g.m_Bones) {
            const BoneTrack* t = bone.m_Tracks[size_t(slot)];
            // The range test also catches a pointer into a rival resource's tracks, which a null
            // check alone would miss. It does not check that the track is the right one for the
            // bone.
            if (!t || t < a->m_BoneTracks.data() || t >= a->m_BoneTracks.data() + a->m_BoneTracks.size())
                return false;
        }
        for (const SubObject& s : g.m_SubObjects) {
            const ObjectTrack* t = s.m_ObjectTracks[size_t(slot)];
            if (!t || t < a->m_ObjectTracks.data() || t >= a->m_ObjectTracks.data() + a->m_ObjectTracks.size())
                return false;
        }
        return true;
    }

    // Declared before the model, which holds its address, so the manager is built first and
    // destroyed last.
    CModelManager m_Manager{nullptr};
    CModel m_Model{&m_Manager};
};

TEST_F(SlotBinding, ABoundSlotKeepsItsResource)
{
    auto first = NewResource("a.anm");
    auto second = NewResource("b.anm");
    EXPECT_TRUE(m_Model.AttachAnimationAt(first.get(), 3));
    // A bound slot refuses another resource and, on the next line, its own resource again: true
    // means that this very call did the binding.
    EXPECT_FALSE(m_Model.AttachAnimationAt(second.get(), 3));
    EXPECT_FALSE(m_Model.AttachAnimationAt(first.get(), 3));
    EXPECT_EQ(m_Model.GetAnimation(3), first.get());
    EXPECT_TRUE(SlotIsWhole(3));
    // Valid slots run from 0 to MODEL_MAX_ANIMATIONS - 1, so both neighbours of that range are
    // tried.
    EXPECT_FALSE(m_Model.AttachAnimationAt(first.get(), -1));
    EXPECT_FALSE(m_Model.AttachAnimationAt(first.get(), MODEL_MAX_ANIMATIONS));
    // AttachAnimation takes the slot after the count, which is still free here.
    EXPECT_TRUE(m_Model.AttachAnimation(second.get()));
    EXPECT_EQ(m_Model.GetAnimation(0), second.get());
}

TEST_F(SlotBinding, TwoThreadsBindingEverySlotLeaveWholeSlots)
{
    // The loader thread and a foreground load race for each slot with different resources,
    // while the main thread reads whatever is published.
    auto loaderCopy = NewResource("a.anm");
    // The same path but separate track vectors, so a slot mixing the two copies shows up in
    // SlotIsWhole.
    auto foregroundCopy = NewResource("a.anm");
    std::atomic<bool> go{false}, done{false};
    std::atomic<int> wins[2] = {0, 0};
    // Both binders spin on the flag so that they start together and really compete for the low
    // slots.
    auto bindAll = [&](AnimationResource* resource, std::atomic<int>& won) {
        while (!go.load())
            std::this_thread::yield();
        for (int32_t slot = 0; slot < MODEL_MAX_ANIMATIONS; ++slot)
            if (m_Model.AttachAnimationAt(resource, slot))
                ++won;
    };
    std::atomic<int> torn{0};
    // The reader does not wait for the flag; empty slots count as whole. It samples every seventh
    // slot to come round quickly, and the loop at the end of the test checks them all.
    std::thread reader([&] {
        while (!done.load())
            for (int32_t slot = 0; slot < MODEL_MAX_ANIMATIONS; slot += 7)
                if (!SlotIsWhole(slot))
                    ++torn;
    });
    std::thread loader(bindAll, loaderCopy.get(), std::ref(wins[0]));
    std::thread foreground(bindAll, foregroundCopy.get(), std::ref(wins[1]));
    // The order matters: release the binders, join them, and only then stop the reader, so that it
    // is watching throughout the race.
    go = true;
    loader.join();
    foreground.join();
    done = true;
    reader.join();

    EXPECT_EQ(torn.load(), 0);
    // How the slots split between the threads varies from run to run; only the sum is fixed. More
    // would mean a slot bound twice, fewer a slot lost.
    EXPECT_EQ(wins[0] + wins[1], MODEL_MAX_ANIMATIONS) << "every slot bound exactly once";
    for (int32_t slot = 0; slot < MODEL_MAX_ANIMATIONS; ++slot) {
        SCOPED_TRACE(slot);
        ASSERT_NE(m_Model.GetAnimation(slot), nullptr);
        ASSERT_TRUE(SlotIsWhole(slot));
    }
}

TEST(SlotBindingThroughTheManager, LoaderAndForegroundLoadOfOneSlotBindOneResource)
{
    ScratchFolder folder("slotbinding");
    ModelGeometry arm;
    BuildArmModel(arm);
    ASSERT_TRUE(WriteModelGeometryFile(arm, folder.File("arm.qmo")));
    AnimationResource bend;
    BuildArmAnimation(bend, arm, 0.5f, 0.8f, 10, 160, 30);
    ASSERT_TRUE(WriteAnimationFile(bend, folder.File("beugen.anm")));

    CModelManager manager(nullptr);
    CModel* model = manager.LoadModel(folder.File("arm.qmo"), 0, 1);
    ASSERT_NE(model, nullptr);
    constexpr int32_t kSlot = 2;
    std::atomic<bool> go{false};
    AnimationResource* results[4] = {};
    std::vector<std::thread> threads;
    // Each thread captures the address of its own array element, so the results need no lock, and
    // the joins make them visible here.
    for (AnimationResource*& result : results)
        threads.emplace_back([&, out = &result] {
            while (!go.load())
                std::this_thread::yield();
            *out = manager.LoadAnimationResource(folder.File("beugen.anm"), model, kSlot);
        });
    go = true;
    for (std::thread& t : threads)
        t.join();
    // Four null results would also be equal. The count of 1 and the bone tracks checked below rule
    // that out.
    for (AnimationResource* result : results)
        EXPECT_EQ(result, results[0]);
    EXPECT_EQ(model->GetAnimation(kSlot), results[0]);
    // Whatever the losing threads read from the file must not stay registered as a second
    // resource.
    EXPECT_EQ(manager.GetAnimationCount(), 1u);
    for (const Bone& bone : model->GetGeometry()->m_Bones)
        EXPECT_NE(bone.m_Tracks[kSlot], nullptr) << bone.m_Name;
}

}  // namespace
