#include "behaviours/AnimList.h"
#include "behaviours/PropertyFactory.h"
#include "objects/MessageIds.h"
#include "objects/ObjectTestWorld.h"
#include "objects/PropertyIds.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
constexpr int32_t kSentinelTarget = 0x12345;

// Holds and sends order replies; everything else of the base.
class CReplyProbe : public CProperty {
public:
    explicit CReplyProbe(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray*, int32_t, bool) override { return true; }
};

// Gives the probe its next order, with a reply of its own, as the probe's reply arrives.
class CReorderProbe : public CProperty {
public:
    CReorderProbe(CHandle* owner, CProperty& target, COrder next) : CProperty(owner), m_Target(target), m_Next(std::move(next)) {}
    bool Init(const CValueArray*, int32_t, bool) override { return true; }
    int32_t HandleMessage(CMessageBlock& msg) override
    {
        m_Received.push_back(msg.Id());
        if (m_Received.size() == 1)
            m_Target.SetSuccessMessage(m_Next);
        return 1;
    }
    std::vector<int32_t> m_Received;

private:
    CProperty& m_Target;
    COrder m_Next;
};
} // namespace

TEST(BehaviourBase, DefaultsOfANewBehaviour)
{
    // The base alone: a behaviour that overrides nothing but its creation.
    ObjectTestWorld world;
    CHandle* handle = world.Create(GUID_SOLDIER, 1);
    auto p = std::make_unique<CReplyProbe>(handle);
    p->SetPropertyId(PROPERTY_HEALING);
    EXPECT_EQ(p->GetPropBits(), -1);
    EXPECT_TRUE(p->IsEnabled());
    EXPECT_FALSE(p->IsIdle());
    EXPECT_EQ(p->GetPropertyId(), PROPERTY_HEALING);
    EXPECT_EQ(p->toString(), "(toString() wurde nicht \xfc" "berladen)");
    CMessageBlock msg(1 * 256 + PROPERTY_HEALING, {});
    EXPECT_EQ(p->HandleMessage(msg), -1);
    EXPECT_EQ(p->GetChecksum(), 0);
    EXPECT_FALSE(p->IsBusy());
    EXPECT_TRUE(p->Abort());
    const std::string text = SaveObject(*p);
    EXPECT_NE(text.find("<m_SuccessMsgTargetHID>-1</>"), std::string::npos);
    EXPECT_NE(text.find("<m_FaultMsgTargetHID>-1</>"), std::string::npos);
}

TEST(BehaviourBase, FactoryKnowsEveryId)
{
    ObjectTestWorld world;
    CHandle* handle = world.Create(GUID_SOLDIER, 1);
    for (int32_t id = -1; id <= PROPERTY_SLOT_COUNT; ++id) {
        SCOPED_TRACE(id);
        std::unique_ptr<CProperty> p = handle->CreateProperty(id);
        const bool hasClass = id >= 0 && id <= PROPERTY_CLASS_LAST && id != PROPERTY_EFFECT;
        ASSERT_EQ(p != nullptr, hasClass);
        if (!p)
            continue;
        EXPECT_EQ(p->GetPropertyId(), id);
        // A chain's head answers whether it has its part yet: not at first.
        EXPECT_EQ(p->Init(nullptr, 1, false), id != PROPERTY_MULTI_HEAD);
        // A behaviour not built yet answers no message; the walking behaviour answers its
        // message 1 (an order to run there) as a refused order, the building its message 1
        // (start the construction) as done; the tree and the deposit answer a take without an
        // amount with nothing taken; the shooting behaviour its request to shoot (at nothing),
        // the dying behaviour the death and the arming behaviour its walk to a building (none
        // found) with 0, as do the carcass its meat (none) and the hunter its cut (from no
        // carcass), and the tent its packing (without a travois type none is made); the animal
        // takes the death of its conjurer (1), the decoration its flag check (1), the ghost its
        // appearing (1); the standing
        // behaviour names its stand animation (0 from an empty list); the worker's job change
        // reaches an owner the dying behaviour's message has killed, and a dead worker takes
        // any job (0); the wall piece takes its binding to a pattern (to none: 0), the sapper
        // its start (towards nothing: 0); the rider's mount and the passenger's boarding (at no
        // mount) are taken as orders (0); the swimmer names its swim animation (0 without values)
        // and the diver's dive does nothing (0); a summoner's call without an animal type summons
        // nothing (0), as a killer's kill without its victim kills nobody (0), masking masks (0)
        // and a plunderer finds no corpse (0); a siege engine takes in no unit without its HID (0);
        // the assassin digs in (0), a trade without its partner starts nothing (0), the smith's
        // move of no kind plays nothing (0), and the aura's one-shot upgrade the manager does not
        // hold is no radius upgrade (1); the train takes its first message as no order (0); a
        // chain's head makes no part without its type (1) and a part names its radius (0); the
        // banisher starts a spell that costs nothing (0).
        CMessageBlock msg(1 * 256 + id, {});
        const bool answers = id == PROPERTY_WALKING || id == PROPERTY_BUILDING || id == PROPERTY_TREE ||
                             id == PROPERTY_RESOURCE || id == PROPERTY_SHOOT_PROJECTILE || id == PROPERTY_DYING ||
                             id == PROPERTY_ARMING || id == PROPERTY_EDIBLE_ANIMAL || id == PROPERTY_HUNTING ||
                             id == PROPERTY_STAND || id == PROPERTY_TENT || id == PROPERTY_BOND_SLAVE ||
                             id == PROPERTY_PATTERN || id == PROPERTY_SAPPING || id == PROPERTY_RIDING ||
                             id == PROPERTY_RIDING_BOAT || id == PROPERTY_SWIMMING || id == PROPERTY_DIVING ||
                             id == PROPERTY_EVOKE_ANIMAL || id == PROPERTY_KILLER || id == PROPERTY_MASKING ||
                             id == PROPERTY_PLUNDER || id == PROPERTY_SIEGE_ENGINE || id == PROPERTY_ASSASSIN ||
                             id == PROPERTY_TRADING || id == PROPERTY_SPECIAL_MOVE || id == PROPERTY_TRAIN ||
                             id == PROPERTY_MULTI_PART || id == PROPERTY_BANISH;
        const bool one = id == PROPERTY_ANIMAL || id == PROPERTY_NATUR || id == PROPERTY_GHOST ||
                         id == PROPERTY_INFLUENCE || id == PROPERTY_MULTI_HEAD;
        EXPECT_EQ(p->HandleMessage(msg), one ? 1 : answers ? 0 : -1);
    }
}

TEST(BehaviourBase, MatchBits)
{
    ObjectTestWorld world;
    CHandle* handle = world.Create(GUID_SOLDIER, 1);
    CReplyProbe p(handle);
    p.SetMatchBits(0x811);
    EXPECT_EQ(p.GetMatchInt(), 0x800);
    EXPECT_FALSE(p.HasMatchBits(0x11));
    EXPECT_TRUE(p.HasMatchBits(0x1811));
    p.SetMatchBits(0x40000A);
    p.ClearMatchBits(0x811);
    EXPECT_EQ(p.GetMatchInt(), 0x400000);
}

TEST(BehaviourBase, OrderReplies)
{
    ObjectTestWorld world;
    CHandle* self = world.Create(GUID_SOLDIER, 1);
    CHandle* other = world.Create(GUID_SOLDIER, 1);
    world.Record(self, PROPERTY_FIGHT_NEAR);
    world.Record(other, PROPERTY_FIGHT_NEAR);
    auto owned = std::make_unique<CReplyProbe>(self);
    CReplyProbe* p = owned.get();
    self->SetProperty(PROPERTY_ARMING, std::move(owned));
    const CMessageBlock success(PMSG_FIGHTNEAR, {1});
    const CMessageBlock fault(PMSG_FIGHTNEAR_END, {2});

    // Success to the other object, fault to the object itself.
    COrder order(CMessageBlock(PMSG_ATTACK, {}), success, other->GetHID(), fault, HID_INVALID);
    p->SetSuccessMessage(order);
    p->SetFaultMessage(order);
    p->SendSuccessMessage();
    p->SendSuccessMessage(); // sent once only
    p->SendFaultMessage();   // the fault message went with the success
    Journal expected = {{other->GetHID(), PROPERTY_FIGHT_NEAR, "msg", PMSG_FIGHTNEAR}};
    EXPECT_EQ(world.journal, expected) << Describe(world.journal);

    // An order without a success message frees the held one and keeps the old target.
    world.journal.clear();
    p->SetSuccessMessage(order);
    COrder bare(CMessageBlock(PMSG_ATTACK, {}), std::nullopt, kSentinelTarget, fault, HID_INVALID);
    p->SetSuccessMessage(bare);
    p->SetFaultMessage(bare);
    p->SendSuccessMessage();
    EXPECT_TRUE(world.journal.empty());
    const std::string text = SaveObject(*p);
    EXPECT_NE(text.find("<m_SuccessMsgTargetHID>" + std::to_string(other->GetHID()) + "</>"), std::string::npos);

    // A reply to an object that is gone is dropped.
    COrder toNowhere(CMessageBlock(PMSG_ATTACK, {}), success, other->GetHID() + 1, std::nullopt, HID_INVALID);
    p->SetSuccessMessage(toNowhere);
    p->SendSuccessMessage();
    p->SetFaultMessage(order);
    p->SendFaultMessage();
    expected = {{self->GetHID(), PROPERTY_FIGHT_NEAR, "msg", PMSG_FIGHTNEAR_END}};
    EXPECT_EQ(world.journal, expected) << Describe(world.journal);
}

// The replies are kept apart from the behaviour and only while one waits: a reply saved comes
// back with the load, one the receiver gives while the last is being sent is kept, and none
// saved loads as none.
TEST(BehaviourBase, RepliesComeBackWithTheLoadAndANewOneGivenWhileSendingIsKept)
{
    ObjectTestWorld world;
    CHandle* self = world.Create(GUID_SOLDIER, 1);
    auto owned = std::make_unique<CReplyProbe>(self);
    CReplyProbe* p = owned.get();
    self->SetProperty(PROPERTY_ARMING, std::move(owned));
    const int32_t first = 1 * 256 + PROPERTY_HEALING;
    const int32_t second = 2 * 256 + PROPERTY_HEALING;
    auto receiver = std::make_unique<CReorderProbe>(
        self, *p, COrder(CMessageBlock(PMSG_ATTACK, {}), CMessageBlock(second, {}), HID_INVALID, std::nullopt, HID_INVALID));
    CReorderProbe* r = receiver.get();
    self->SetProperty(PROPERTY_HEALING, std::move(receiver));

    const std::string none = SaveObject(*p);
    p->SetSuccessMessage(COrder(CMessageBlock(PMSG_ATTACK, {}), CMessageBlock(first, {7}), HID_INVALID,
                                CMessageBlock(PMSG_FIGHTNEAR_END, {}), HID_INVALID));
    const std::string held = SaveObject(*p);
    EXPECT_NE(held, none);
    CReplyProbe loaded(self);
    ASSERT_TRUE(LoadObject(held, loaded));
    EXPECT_EQ(SaveObject(loaded), held);
    ASSERT_TRUE(loaded.GetSuccessMessage());
    EXPECT_EQ(loaded.GetSuccessMessage()->Id(), first);
    EXPECT_FALSE(loaded.GetFaultMessage());
    ASSERT_TRUE(LoadObject(none, loaded));
    EXPECT_FALSE(loaded.GetSuccessMessage());
    EXPECT_EQ(SaveObject(loaded), none);

    p->SendSuccessMessage(); // the receiver gives the next order at once
    ASSERT_TRUE(p->GetSuccessMessage());
    EXPECT_EQ(p->GetSuccessMessage()->Id(), second);
    p->SendSuccessMessage();
    EXPECT_EQ(r->m_Received, (std::vector<int32_t>{first, second}));
    EXPECT_FALSE(p->GetSuccessMessage());
    EXPECT_EQ(SaveObject(*p), none);
}

TEST(BehaviourBase, LogLinesAreCutAndTagged)
{
    ObjectTestWorld world;
    CHandle* handle = world.Create(GUID_SOLDIER, 1);
    CReplyProbe p(handle);
    p.SetPropertyId(PROPERTY_ARMING);
    LogCapture log;
    p.LogWarning("%s\n", std::string(300, 'x').c_str());
    p.LogWarningFor(HID_NONE, "kurz %d\n", 5);
    const auto lines = log.Texts(LOG_WARNING);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(200, 'x'));
    EXPECT_EQ(lines[1], "kurz 5\n");
}

TEST(AnimationLists, ParseAndPick)
{
    struct Case {
        const char* text;
        std::vector<int32_t> numbers;
    };
    const Case cases[] = {
        {"  3 7 12 ", {3, 7, 12}}, {"", {1, 2}}, {"   ", {1, 2}}, {"-4", {-4}}, {"5 x 6", {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CAnimList list;
        list.Parse("1 2");
        list.Parse(c.text);
        ASSERT_EQ(list.GetCount(), static_cast<int32_t>(c.numbers.size()));
        for (int32_t i = 0; i < list.GetCount(); ++i)
            EXPECT_EQ(list.Get(i), c.numbers[static_cast<size_t>(i)]);
    }
    CAnimList list;
    EXPECT_EQ(list.GetWrapped(3), 0);
    list.Parse("3 7 12");
    EXPECT_EQ(list.Get(5), 0);
    EXPECT_EQ(list.Get(-1), 0);
    EXPECT_EQ(list.GetWrapped(5), 12);

    const std::string text = SaveObject(list);
    EXPECT_EQ(text, "<obj><m_AnimsCount>3</><m_Anims><fixedsize>3</><i0000>3</><i0001>7</><i0002>12</></></>");
    CAnimList loaded;
    ASSERT_TRUE(LoadObject(text, loaded));
    EXPECT_EQ(SaveObject(loaded), text);

    LogCapture log;
    CAnimList damaged;
    LoadObject("<obj><m_AnimsCount>-5</></>", damaged);
    EXPECT_EQ(damaged.GetCount(), 0);
    EXPECT_EQ(log.Count(LOG_WARNING), 1u);
}
