// The animation clock of an instance: starting, speed, wrapping, holding the end, cross-fades,
// id mapping, labels and the refusals, all in fixed game time.
#include "3DObjectTestSupport.h"

namespace {

using AnimationClock = ObjectFixture;

// Speed 128 is normal and the scale is 128 / speed, so 64 gives 2.0 and stretches 500 ms to 1000.
// Zero and negative speeds fall back to 1.0. A successful start returns the time it began, here
// 1000.
TEST_F(AnimationClock, SpeedStretchesTheTimeAxis)
{
    struct Case {
        float speed, scale;
        int32_t duration;
    };
    const Case cases[] = {{128, 1.0f, 500}, {256, 0.5f, 250}, {64, 2.0f, 1000}, {0, 1.0f, 500}, {-5, 1.0f, 500}};
    C3DObject& o = *NewObject();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        EXPECT_EQ(1000, o.StartAnimation(1, c.speed, false, 0));
        EXPECT_FLOAT_EQ(c.scale, o.GetClock().TimeScale());
        EXPECT_EQ(c.duration, o.GetClock().Duration());
    }
    EXPECT_EQ(500u, o.GetAnimationLength(1));
}

// Elapsed time is kept within one pass of 500 ms. At 1750 the animation has run 750 ms, which
// wraps to 250 and gives tick 250 * 3.2 = 800.
TEST_F(AnimationClock, LoopingAnimationWrapsItsElapsedTime)
{
    C3DObject& o = *NewObject();
    ASSERT_EQ(1000, o.StartAnimation(1, 128, false, 0));
    struct Step {
        uint32_t now;
        int32_t elapsed, tick;
    };
    // 1600 ticks over 500 ms: 3.2 ticks per ms.
    const Step steps[] = {{1100, 100, 320}, {1250, 250, 800}, {1750, 250, 800}, {1900, 400, 1280}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.now);
        o.AdvanceTime(s.now);
        EXPECT_EQ(s.elapsed, o.GetClock().Elapsed());
        EXPECT_EQ(s.tick, o.GetClock().Tick());
    }
    // Started 1500 ms in and advanced by 900: 2400 ms wrap to 400.
    ASSERT_NE(0, o.StartAnimation(1, 128, false, 1500));
    o.AdvanceTime(1900);
    EXPECT_EQ(400, o.GetClock().Elapsed());
    EXPECT_EQ(1280, o.GetClock().Tick());
}

// Passing the end takes two steps. The first advance beyond it holds the last tick, the next one
// freezes the clock after still adding its 100 ms.
TEST_F(AnimationClock, NonLoopingAnimationHoldsItsEndAndFreezes)
{
    C3DObject& o = *NewObject();
    ASSERT_EQ(1000, o.StartAnimation(0, 128, false, 0));
    o.AdvanceTime(1600);
    EXPECT_EQ(1600, o.GetClock().Tick());  // the end is held
    EXPECT_FALSE(o.GetClock().IsFrozen());
    o.AdvanceTime(1700);
    EXPECT_TRUE(o.GetClock().IsFrozen());
    EXPECT_EQ(700, o.GetClock().Elapsed());
    o.AdvanceTime(2000);  // the clock has stopped
    EXPECT_EQ(700, o.GetClock().Elapsed());
    // Time is still noted while frozen. After the release, the advance to 2100 therefore adds 2100
    // - 2000 = 100 ms to the 700, not the whole pause.
    EXPECT_EQ(2000, o.GetClock().LastTime());
    o.SetFrozen(false);
    o.AdvanceTime(2100);
    EXPECT_EQ(800, o.GetClock().Elapsed());
}

// A blended start keeps the old animation as the previous one until the fade ends. During a fade a
// further request returns 0 and changes nothing, so at most two animations take part.
TEST_F(AnimationClock, CrossFadesStartOnlyAfterTheLastOneEnded)
{
    C3DObject& o = *NewObject();
    SetAnimationClock(1000);
    ASSERT_EQ(1000, o.StartAnimationBlended(0, 128, 1000, 0));
    EXPECT_EQ(-1, o.GetClock().PrevAnimation());  // nothing to fade from
    // Moves the first animation to 100 ms, which becomes the previous tick 100 * 3.2 = 320 when
    // the next one starts.
    o.AdvanceTime(1100);

    SetAnimationClock(1100);
    ASSERT_EQ(1100, o.StartAnimationBlended(1, 128, 1100, 0));
    EXPECT_EQ(0, o.GetClock().PrevAnimation());
    EXPECT_EQ(1100, o.GetClock().BlendStart());
    EXPECT_EQ(320, o.GetClock().PrevTick());

    SetAnimationClock(1250);
    EXPECT_EQ(0, o.StartAnimationBlended(2, 128, 1250, 0));
    EXPECT_EQ(1, o.GetClock().Animation());  // still the second one

    o.AdvanceTime(1250);
    // The fade began at 1100, so this is 150 ms in; 0.75 is what a linear fade of 200 ms gives. At
    // 1350, 250 ms in, it has ended and the previous animation is cleared.
    EXPECT_FLOAT_EQ(0.75f, o.GetBlendWeight(1250));
    o.AdvanceTime(1350);
    EXPECT_EQ(-1, o.GetClock().PrevAnimation());  // the fade is over

    SetAnimationClock(1500);
    ASSERT_EQ(1500, o.StartAnimationBlended(2, 128, 1500, 0));
    EXPECT_EQ(1, o.GetClock().PrevAnimation());
    // Animation 1 began at 1100 and was last advanced at 1350, hence 250. The 150 ms up to the new
    // start are not added.
    EXPECT_EQ(250, o.GetClock().PrevElapsed());  // as last advanced

    // Restarting what plays fades nothing.
    SetAnimationClock(1800);
    ASSERT_EQ(1800, o.StartAnimationBlended(2, 128, 1800, 0));
    EXPECT_EQ(-1, o.GetClock().PrevAnimation());
}

// An id is first looked up among the assigned ones and otherwise taken as a slot number, so both 7
// and 2 lead to slot 2. Ids beyond the slots give -1.
TEST_F(AnimationClock, IdsMapToSlotsAndRefusalsChangeNothing)
{
    m_Model->SetAnimationId(2, 7);
    C3DObject& o = *NewObject();
    struct Case {
        int32_t id, index;
    };
    const Case cases[] = {{7, 2}, {1, 1}, {0, 0}, {2, 2}, {4, -1}, {-1, -1}, {600, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id);
        EXPECT_EQ(c.index, o.MapAnimationId(c.id)) << c.id;
    }
    EXPECT_EQ(7, o.GetAnimationIdOfIndex(2));
    EXPECT_EQ(1, o.GetAnimationIdOfIndex(1));
    // The reverse direction does not refuse: an index out of range comes back unchanged.
    EXPECT_EQ(600, o.GetAnimationIdOfIndex(600));

    ASSERT_EQ(1000, o.StartAnimation(7, 128, false, 0));
    EXPECT_EQ(2, o.GetClock().Animation());
    EXPECT_EQ(7, o.GetClock().AnimationId());
    // An unknown id returns -1, and the running animation stays as it is.
    EXPECT_EQ(-1, o.StartAnimation(9, 128, false, 0));
    EXPECT_EQ(2, o.GetClock().Animation());

    // An animation slot that is counted but has nothing to load: 0, the old one keeps playing.
    m_Model->SetAnimationCount(5);
    EXPECT_EQ(0, o.StartAnimation(4, 128, false, 0));
    EXPECT_EQ(0, o.StartAnimation(4, 128, true, 0));
    EXPECT_EQ(2, o.GetClock().Animation());
    EXPECT_FALSE(o.LoadAnimation(4));
    EXPECT_FALSE(o.LoadAnimation(5));
    EXPECT_EQ(1, o.LoadAllAnimations());

    C3DObject& shared = *NewObject();
    shared.SetShared(true);
    // A shared object refuses animations with -1, even for an id that exists.
    EXPECT_EQ(-1, shared.StartAnimation(1, 128, false, 0));
    EXPECT_FALSE(shared.IsAnimating());
    shared.SetShared(false);
}

// Animation 3 has length 0, so neither the wrap nor the conversion from time to ticks may divide
// by it. The first advance, to 1000, also covers a step of no time at all.
TEST_F(AnimationClock, EmptyAnimationAdvancesWithoutDividingByZero)
{
    C3DObject& o = *NewObject();
    ASSERT_EQ(1000, o.StartAnimation(3, 128, false, 0));
    EXPECT_EQ(0u, o.GetAnimationLength(3));
    EXPECT_EQ(0, o.GetClock().Duration());
    for (uint32_t now : {1000u, 1010u, 1500u}) {
        o.AdvanceTime(now);
        o.Evaluate(DRAW_NORMAL, 0.0f, now);
        EXPECT_EQ(0, o.GetClock().Tick());
    }
    // A zero speed is normal speed, not a division by zero.
    EXPECT_TRUE(o.SetSpeed(0));
    EXPECT_FLOAT_EQ(1.0f, o.GetClock().TimeScale());
}

// A label that does not exist reads as 0, just like one at the very start, so the result cannot
// tell the two apart.
TEST_F(AnimationClock, TimeLabelsAndAnimationState)
{
    C3DObject& o = *NewObject();
    EXPECT_EQ(250, o.GetTimeLabel(1, 0));  // in milliseconds
    EXPECT_EQ(0, o.GetTimeLabel(2, 0));   // no such label
    EXPECT_EQ(0, o.GetTimeLabel(1, 1));   // that animation has none
    EXPECT_EQ(0, o.GetTimeLabel(1, 42));  // no such animation

    ASSERT_EQ(1000, o.StartAnimation(1, 256, false, 0));
    o.AdvanceTime(1100);
    AnimationState state;
    o.GetAnimationState(state);
    EXPECT_EQ(1, state.m_AnimationId);
    EXPECT_TRUE(state.m_bAnimating);
    EXPECT_EQ(100, state.m_Elapsed);
    EXPECT_EQ(320, state.m_Tick);

    C3DObject& copy = *NewObject();
    SetAnimationClock(1100);
    // Taking over a state starts the copy at the current clock and sets its animation, tick and
    // speed at once, before any advance.
    EXPECT_EQ(1100, copy.SetAnimationState(state, false));
    EXPECT_EQ(1, copy.GetClock().Animation());
    EXPECT_EQ(320, copy.GetClock().Tick());
    EXPECT_FLOAT_EQ(256.0f, copy.GetClock().Speed());

    o.StopAnimation();
    EXPECT_FALSE(o.IsAnimating());
    EXPECT_EQ(-1, o.GetClock().Animation());
    EXPECT_EQ(-1, o.GetClock().AnimationId());
    // Without a running animation there is no clock to change, so a new speed is refused.
    EXPECT_FALSE(o.SetSpeed(128));
}

// Sub-object names are matched without regard to case, and an unknown name returns false. Hiding
// lasts until the next start of an animation, which shows all sub-objects again, whichever way
// they were hidden.
TEST_F(AnimationClock, VisibilityByNameComesBackWithTheNextStart)
{
    C3DObject& o = *NewObject();
    const int32_t box = Index("kiste");
    EXPECT_TRUE(o.SetSubObjectVisible("KISTE", false));
    EXPECT_TRUE(o.IsSubObjectHidden(box));
    EXPECT_FALSE(o.SetSubObjectVisible("fehlt", false));
    o.SetAllSubObjectsVisible(false);
    EXPECT_TRUE(o.IsSubObjectHidden(Index("arm")));
    ASSERT_NE(0, o.StartAnimation(0, 128, false, 0));
    for (int32_t i = 0; i < o.GetSubObjectCount(); ++i)
        EXPECT_FALSE(o.IsSubObjectHidden(i));
}

// Attached models: one instance per model, upgrades decide which take part.
class Attachments : public ObjectFixture {
protected:
    // The base must run first: the folder and the manager used below belong to it. The flag model
    // goes through a file, and its upgrade id 5 is what the upgrade checks rely on.
    void SetUp() override
    {
        ObjectFixture::SetUp();
        ModelGeometry g;
        {
            CModelBuilder b(g);
            b.AddBox("fahne", b.AddMaterial("Tuch", Vector3(1, 0, 0)), Vector3(0, 5, 0), Vector3(1, 1, 0.1f));
            b.AddDummy("spitze", Vector3(0, 6, 0));
            b.Finish();
        }
        ASSERT_TRUE(WriteModelGeometryFile(g, m_Folder.File("fahne.qmo")));
        m_Flag = std::make_unique<CModel>(&m_Manager);
        ASSERT_TRUE(m_Flag->LoadGeometry(m_Folder.File("fahne.qmo"), 0, 0));
        m_Flag->m_UpgradeIds.insert(5);
    }
    // The base is torn down before the flag model is released, so the model outlives any object
    // the base still holds on it.
    void TearDown() override
    {
        ObjectFixture::TearDown();
        m_Flag.reset();
    }
    std::unique_ptr<CModel> m_Flag;
};

TEST_F(Attachments, RecordsOfOneModelShareOneInstance)
{
    // Made before the records are added, so it has no table, a count of 0 and null lists.
    C3DObject& plain = *NewObject();
    EXPECT_EQ(nullptr, plain.GetAttachmentTable());
    EXPECT_EQ(0, plain.GetAlwaysAttachmentCount());
    EXPECT_EQ(nullptr, plain.GetAttachmentList(0));

    // Without an animation of their own (-1), so that the parent's start does not wait for one.
    ASSERT_TRUE(m_Model->AddAttachment(1, m_Flag.get(), -1, 0, 0, 1));
    // The same record again on purpose: two records should give two nodes but one object.
    ASSERT_TRUE(m_Model->AddAttachment(1, m_Flag.get(), -1, 0, 0, 1));
    ASSERT_TRUE(m_Model->AddAttachment(MODEL_ALWAYS_ATTACHED, m_Flag.get(), 0, 0, 0, 1));
    // Must come after the records, since an object gets its attachment table when it is made. The
    // always-attached node is there from then on, while the list of animation 1 exists but stays
    // empty until that animation starts.
    C3DObject& o = *NewObject();
    ASSERT_NE(nullptr, o.GetAttachmentTable());
    EXPECT_EQ(1, o.GetAlwaysAttachmentCount());
    EXPECT_TRUE(o.GetAttachmentList(1)->empty());  // made when the animation starts
    ASSERT_EQ(1000, o.StartAnimation(1, 128, false, 0));
    // A reference into the object, used down to the upgrade checks; it shows the later changes
    // without a new lookup.
    const std::vector<AttachmentNode>& list = *o.GetAttachmentList(1);
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(list[0].m_pObject, list[1].m_pObject);
    // The always-attached list is addressed with -1 and shares the same instance as well.
    EXPECT_EQ(list[0].m_pObject, o.GetAttachmentList(-1)->front().m_pObject);
    EXPECT_TRUE(list[0].m_pObject->IsOwnedByParent());
    ASSERT_EQ(1000, o.StartAnimation(1, 128, false, 0));
    EXPECT_EQ(2u, o.GetAttachmentList(1)->size());  // filled once

    // The attached dummy is found through the parent.
    Vector3 tip, alone;
    // A flag without a parent gives the position to compare with. Both agree because the
    // attachment adds no offset of its own.
    std::unique_ptr<C3DObject> flag(m_Manager.NewObject(m_Flag.get()));
    ASSERT_TRUE(flag->GetDummyPosition("spitze", alone));
    EXPECT_TRUE(o.GetDummyPosition("SPITZE", tip));
    ExpectNear(alone, tip, 1e-5f);

    // Upgrades: a flag with upgrade 5 takes part while the parent has 5, not with 6 alone.
    o.SetUpgrade(6);
    // The model asks for upgrade 5 and the parent has just 6. The attachment stays in the list but
    // is disabled, and its dummies are no longer found.
    EXPECT_FALSE(list[0].m_pObject->IsEnabled());
    EXPECT_FALSE(o.GetDummyPosition("spitze", tip));
    // A failed search resets the output to the zero vector, so the earlier position does not
    // linger.
    EXPECT_EQ(Vector3(), tip);
    // One matching upgrade is enough, in any position of the list.
    o.SetUpgrades({6, 5});
    EXPECT_TRUE(list[0].m_pObject->IsEnabled());
    o.SetUpgrades({});
    // A parent without upgrades does not filter at all, so the flag takes part again.
    EXPECT_TRUE(list[0].m_pObject->IsEnabled());

    // Finds the model that contains the named sub-object, here the attached flag, and makes a new
    // object of it. That object has no parent, and the caller must delete it. An unknown name
    // gives null.
    std::unique_ptr<C3DObject> made(o.CreateObjectWithSubObject("Fahne"));
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(m_Flag.get(), made->GetModel());
    EXPECT_FALSE(made->IsOwnedByParent());
    EXPECT_EQ(nullptr, o.CreateObjectWithSubObject("nirgends"));
    // A sub-object of the parent's own model yields another object of that model.
    std::unique_ptr<C3DObject> own(o.CreateObjectWithSubObject("kiste"));
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(m_Model.get(), own->GetModel());
}

}  // namespace
