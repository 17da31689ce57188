// A model ref deletes the instances it owns and never a model's shared instance: the model
// manager's list of private instances shows which are still alive, and a shared instance the
// test deletes itself afterwards (a double delete under the sanitizers otherwise).
#include <gtest/gtest.h>

#include <utility>

#include "core/Assert.h"
#include "engine/models/ModelManager.h"
#include "engine/object3d/3DObject.h"
#include "engine/object3d/ModelRef.h"

namespace {

size_t Alive(const CModelManager& manager)
{
    return manager.GetPrivateObjects().size();
}

C3DObject* NewShared(CModelManager& manager)
{
    auto* object = new C3DObject(&manager);
    object->SetShared(true);
    return object;
}

} // namespace

TEST(ModelRef, OwnershipDecidesWhatGoesWithTheRef)
{
    struct Case {
        const char* name;
        bool shared;
        CModelRef (*make)(C3DObject*);
        bool owns;
    };
    const Case cases[] = {
        {"an instance of its own", false, [](C3DObject* o) { return CModelRef::Owned(o); }, true},
        {"a borrowed instance", false, [](C3DObject* o) { return CModelRef::Borrowed(o); }, false},
        {"a manager's private instance adopted", false, [](C3DObject* o) { return CModelRef::Adopt(o); }, true},
        {"a manager's shared instance adopted", true, [](C3DObject* o) { return CModelRef::Adopt(o); }, false},
        {"a shared instance borrowed", true, [](C3DObject* o) { return CModelRef::Borrowed(o); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CModelManager manager(nullptr);
        C3DObject* object = c.shared ? NewShared(manager) : new C3DObject(&manager);
        {
            CModelRef ref = c.make(object);
            EXPECT_EQ(ref.Get(), object);
            EXPECT_EQ(ref.OwnsObject(), c.owns);
        }
        EXPECT_EQ(Alive(manager), c.owns || c.shared ? 0u : 1u);
        if (!c.owns)
            delete object;
    }
}

TEST(ModelRef, MovesCarryOwnershipAndAssignmentFreesTheOldObject)
{
    CModelManager manager(nullptr);
    CModelRef first = CModelRef::Owned(new C3DObject(&manager));
    CModelRef second = std::move(first);
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_FALSE(first.OwnsObject());
    EXPECT_TRUE(second.OwnsObject());
    EXPECT_EQ(Alive(manager), 1u);
    second = CModelRef::Owned(new C3DObject(&manager));
    EXPECT_EQ(Alive(manager), 1u) << "the first object went when the second replaced it";
    second.Reset();
    EXPECT_EQ(Alive(manager), 0u);
    EXPECT_FALSE(second);
}

TEST(ModelRef, DisownLeavesTheObjectAndClaimTakesItBackUnlessShared)
{
    CModelManager manager(nullptr);
    C3DObject* object = new C3DObject(&manager);
    {
        CModelRef ref = CModelRef::Owned(object);
        ref.Disown();
        EXPECT_EQ(ref.Get(), object);
        EXPECT_FALSE(ref.OwnsObject());
    }
    EXPECT_EQ(Alive(manager), 1u);
    {
        CModelRef ref = CModelRef::Borrowed(object);
        ref.Claim();
        EXPECT_TRUE(ref.OwnsObject());
    }
    EXPECT_EQ(Alive(manager), 0u);
    C3DObject* shared = NewShared(manager);
    {
        CModelRef ref = CModelRef::Borrowed(shared);
        ref.Claim();
        EXPECT_FALSE(ref.OwnsObject()) << "a shared instance stays the model manager's";
    }
    delete shared;
}

#if KORVANTH_ASSERTS_ACTIVE
TEST(ModelRefDeathTest, OwningASharedInstanceIsAProgrammersError)
{
    CModelManager manager(nullptr);
    C3DObject* shared = NewShared(manager);
    EXPECT_DEATH((void)CModelRef::Owned(shared), "assertion failed");
    delete shared;
}
#endif
