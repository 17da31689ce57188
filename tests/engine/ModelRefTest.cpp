// A model ref deletes the instances it owns and never a model's shared instance: the model
// manager's list of private instances shows which are still alive, and a shared instance the
// test deletes itself afterwards (a double delete under the sanitizers otherwise). The
// simulation's instance ref takes a drawable's over and lets go of it through the interface.
#include <gtest/gtest.h>

#include <utility>

#include "core/Assert.h"
#include "engine/models/ModelManager.h"
#include "engine/object3d/3DObject.h"
#include "engine/object3d/ModelInstance.h"
#include "engine/object3d/ModelRef.h"

namespace {

// A shared instance is not on this list, so the count says nothing about whether one is still
// alive.
size_t Alive(const CModelManager& manager)
{
    return manager.GetPrivateObjects().size();
}

// The instance is built like a private one and flagged afterwards; the checks below expect it to
// be off the private list from then on. No ref in these tests ends up owning it, so the caller
// deletes it.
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
        // The manager is declared first and so destroyed last: the object leaves the manager's
        // list while that list still exists.
        C3DObject* object = c.shared ? NewShared(manager) : new C3DObject(&manager);
        {
            CModelRef ref = c.make(object);
            EXPECT_EQ(ref.Get(), object);
            EXPECT_EQ(ref.OwnsObject(), c.owns);
        }
        // The condition groups as (owns or shared) ? 0 : 1. An owned object went with the ref and
        // a shared one is not counted, so just the borrowed private object still shows as 1.
        EXPECT_EQ(Alive(manager), c.owns || c.shared ? 0u : 1u);
        if (!c.owns)
            delete object;
    }
}

TEST(ModelRef, MovesCarryOwnershipAndAssignmentFreesTheOldObject)
{
    CModelManager manager(nullptr);
    CModelRef first = CModelRef::Owned(new C3DObject(&manager));
    // Moving has to empty the source as well; if both refs kept pointer and ownership, the object
    // would be deleted twice.
    CModelRef second = std::move(first);
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_FALSE(first.OwnsObject());
    EXPECT_TRUE(second.OwnsObject());
    EXPECT_EQ(Alive(manager), 1u);
    // Two objects exist while the right-hand side is built; the assignment must delete the old
    // one, which brings the count back to 1.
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
        // Disown gives up the deletion but keeps the pointer, so the object can still be reached
        // through the ref and outlives it.
        ref.Disown();
        EXPECT_EQ(ref.Get(), object);
        EXPECT_FALSE(ref.OwnsObject());
    }
    EXPECT_EQ(Alive(manager), 1u);
    {
        CModelRef ref = CModelRef::Borrowed(object);
        // Claim turns the borrower into an owner, so the object that survived the first block goes
        // with this one: 1 before, 0 after.
        ref.Claim();
        EXPECT_TRUE(ref.OwnsObject());
    }
    EXPECT_EQ(Alive(manager), 0u);
    C3DObject* shared = NewShared(manager);
    {
        CModelRef ref = CModelRef::Borrowed(shared);
        // On a shared instance Claim quietly stays a borrower, whereas Owned asserts, as the death
        // test at the end shows.
        ref.Claim();
        EXPECT_FALSE(ref.OwnsObject()) << "a shared instance stays the model manager's";
    }
    delete shared;
}

TEST(ModelRef, AnInstanceRefTakesTheDrawablesOwnershipAndDeletesThroughTheInterface)
{
    struct Case {
        const char* name;
        bool owned;
    };
    const Case cases[] = {{"an instance of its own", true}, {"a borrowed instance", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CModelManager manager(nullptr);
        C3DObject* object = new C3DObject(&manager);
        CModelRef drawn = c.owned ? CModelRef::Owned(object) : CModelRef::Borrowed(object);
        {
            // The move converts to a ref on the interface, carries the ownership along whichever
            // way it stands and empties the source, so at most one of the two deletes the object.
            CModelInstanceRef held = std::move(drawn);
            EXPECT_FALSE(drawn);
            EXPECT_FALSE(drawn.OwnsObject());
            EXPECT_EQ(held.Get(), static_cast<IModelInstance*>(object));
            EXPECT_EQ(held.OwnsObject(), c.owned);
            EXPECT_EQ(C3DObject::Of(held.Get()), object) << "the presentation finds its drawable again";
        }
        EXPECT_EQ(Alive(manager), c.owned ? 0u : 1u) << "the instance ref lets go as the drawable's would";
        if (!c.owned)
            delete object;
    }
}

TEST(ModelRef, AnInstanceThatIsNoDrawableGivesNoneToDraw)
{
    // This implements the interface without being a C3DObject. Its answers are mere fillers; what
    // counts is that C3DObject::Of returns null for it instead of casting to the wrong type.
    class CHeadlessInstance final : public IModelInstance {
    public:
        const IModelShape* GetModel() const override { return nullptr; }
        bool IsShared() const override { return false; }
        Vector3 GetBoundingCenter(bool) override { return {}; }
        float GetBoundingRadius(bool) override { return 0.0f; }
        Vector3 GetBoundingHalfExtents(bool) override { return {}; }
        bool GetBoundingCorners(bool, Vector3[8]) override { return false; }
        bool GetDummyPosition(const std::string&, Vector3&) override { return false; }
        bool GetDummyBox(const std::string&, Vector3[8]) override { return false; }
        int32_t StartAnimation(int32_t, float, bool, int32_t) override { return 0; }
        void GetAnimationState(AnimationState&) const override {}
        int32_t SetAnimationState(const AnimationState&, bool) override { return 0; }
        int32_t GetTimeLabel(int32_t, int32_t) const override { return 0; }
        uint32_t GetAnimationLength(int32_t) const override { return 0; }
        int LoadAllAnimations() override { return 0; }
        int32_t MapAnimationId(int32_t) const override { return -1; }
        bool LoadAnimation(int32_t) override { return false; }
        bool SetSpeed(float) override { return false; }
        bool SetSubObjectVisible(const std::string&, bool) override { return false; }
        void SetTextureVariant(int32_t) override {}
        void SetTextureVariants(int32_t, int32_t) override {}
    };
    CHeadlessInstance headless;
    EXPECT_EQ(C3DObject::Of(&headless), nullptr);
    EXPECT_EQ(C3DObject::Of(nullptr), nullptr);
}

#if KORVANTH_ASSERTS_ACTIVE
TEST(ModelRefDeathTest, OwningASharedInstanceIsAProgrammersError)
{
    CModelManager manager(nullptr);
    C3DObject* shared = NewShared(manager);
    // The statement runs in a child process, so the failed assertion ends the child while the
    // object here lives on and has to be deleted.
    EXPECT_DEATH((void)CModelRef::Owned(shared), "assertion failed");
    delete shared;
}
#endif
