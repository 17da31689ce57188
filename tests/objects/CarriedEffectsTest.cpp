// Effects objects carry: the ids and lifetimes the object keeps, what it asks the world to
// start and stop, and the effects the object, its commands and its behaviours start.
#include "objects/ObjectTestWorld.h"

#include "behaviours/gathering/PropertyAnimal.h"
#include "objects/MessageIds.h"
#include "objects/ObjectEffects.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyIds.h"
#include "objects/TempUpgradeDefs.h"
#include "support/TestVisualProxy.h"
#include "support/HandleProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Puts a recorder in place of the world's effects, lets a unit start and stop effects, and
// compares what the recorder noted with what the unit says it carries. Carried effects have an id
// above zero, set a bit in the show status word and end by a stop, a lifetime, the end of an
// upgrade or the deletion of the unit. One-shot effects arrive with id 0 and leave no trace on the
// unit. The tests create the world before the recorder, so the recorder goes first and notes
// nothing of the world's teardown.
constexpr int32_t kCarryPlayer = 1;
// The bit of the show status word that is set while the object carries at least one effect.
constexpr uint32_t kShowCarried = 8;
constexpr GUID kFireGuard = 5107;

// Notes what objects ask of the world; in place while it lives.
class CRecordingObjectEffects : public IObjectEffects {
public:
    // One start request with its arguments copied, kept in the order of the calls, so the tests
    // can look them up by index.
    struct Started {
        std::string file;
        HID object;
        int32_t id;
        Vector3 offset;
    };
    // There is one place for the receiver of effects, and this takes it over. The destructor sets
    // it to null and does not bring back an earlier receiver, so two recorders must not live at
    // the same time.
    CRecordingObjectEffects() { SetObjectEffects(this); }
    ~CRecordingObjectEffects() override { SetObjectEffects(nullptr); }
    // These calls are answered but not noted; only linked starts and stops reach the two lists.
    void StartCollapseDust(HID) override {}
    void StartEffectAt(const std::string&, const Vector3&) override {}
    void StartEffectOn(const std::string&, HID, const Vector3&) override {}
    void StartBloodAt(const Vector3&) override {}
    int32_t StartCarriedEffect(const std::string&, const Vector3&) override { return 0; }
    void MoveCarriedEffect(int32_t, const Vector3&) override {}
    void StopCarriedEffect(int32_t) override {}
    void StartLinkedEffect(const std::string& file, HID object, int32_t id, const Vector3& offset) override
    {
        started.push_back({file, object, id, offset});
    }
    void StopLinkedEffect(HID object, int32_t id) override { stopped.emplace_back(object, id); }

    std::vector<Started> started;
    std::vector<std::pair<HID, int32_t>> stopped;
};

// A model with one dummy at a fixed place.
class CDummyProxy : public CTestVisualProxy {
public:
    CDummyProxy(CHandle* owner, std::string name, Vector3 at) : CTestVisualProxy(owner), m_Name(std::move(name)), m_At(at) {}
    // Any other name is answered with false and leaves out untouched, so a caller asking for the
    // wrong dummy gets no position.
    bool GetDummyPosition(const std::string& name, Vector3& out) override
    {
        if (name != m_Name)
            return false;
        out = m_At;
        return true;
    }

private:
    std::string m_Name;
    Vector3 m_At;
};

TEST(CarriedEffects, IdsGrowAndAStopReachesTheWorldOnce)
{
    ObjectTestWorld world;
    CRecordingObjectEffects effects;
    CHandle* soldier = world.Create(GUID_SOLDIER, kCarryPlayer);
    const HID hid = soldier->GetHID();
    // A lifetime of -1 means the effect lasts until it is stopped.
    const int32_t first = soldier->AddLinkedEffect("data/effects/a.pef", Vector3(1, 2, 3), -1);
    const int32_t second = soldier->AddLinkedEffect("data/effects/b.pef", Vector3(), -1);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    EXPECT_NE(soldier->GetShowStatusWord() & kShowCarried, 0u);
    ASSERT_EQ(effects.started.size(), 2u);
    EXPECT_EQ(effects.started[0].file, "data/effects/a.pef");
    EXPECT_EQ(effects.started[0].object, hid);
    EXPECT_EQ(effects.started[0].id, first);
    EXPECT_EQ(effects.started[0].offset, Vector3(1, 2, 3));
    EXPECT_EQ(effects.started[1].id, second);

    // Three stops, one message to the world: the second finds the id already gone, and the last
    // names an id that was never given out.
    soldier->StopLinkedEffect(first);
    soldier->StopLinkedEffect(first);
    soldier->StopLinkedEffect(second + 100);
    EXPECT_EQ(effects.stopped, (std::vector<std::pair<HID, int32_t>>{{hid, first}}));
    EXPECT_FALSE(soldier->HasLinkedEffect(first));
    EXPECT_TRUE(soldier->HasLinkedEffect(second));
    // Ids are not handed out again after a stop.
    EXPECT_GT(soldier->AddLinkedEffect("data/effects/c.pef", Vector3(), -1), second);
}

TEST(CarriedEffects, ALifetimeRunsOutInTheTickAndTheLastOneClearsTheShowBit)
{
    ObjectTestWorld world;
    CRecordingObjectEffects effects;
    CHandle* soldier = world.Create(GUID_SOLDIER, kCarryPlayer);
    // 250 outlasts two ticks of 100 and runs out in the third, when 300 have passed.
    const int32_t timed = soldier->AddLinkedEffect("data/effects/a.pef", Vector3(), 250);
    const int32_t lasting = soldier->AddLinkedEffect("data/effects/b.pef", Vector3(), -1);
    soldier->DoGameTick(100);
    soldier->DoGameTick(100);
    EXPECT_TRUE(effects.stopped.empty());
    soldier->DoGameTick(100);
    EXPECT_EQ(effects.stopped, (std::vector<std::pair<HID, int32_t>>{{soldier->GetHID(), timed}}));
    // Another 5000 of game time must neither end the lasting effect nor report the timed one a
    // second time.
    for (int i = 0; i < 50; ++i)
        soldier->DoGameTick(100);
    EXPECT_TRUE(soldier->HasLinkedEffect(lasting));
    EXPECT_EQ(effects.stopped.size(), 1u);
    EXPECT_EQ(soldier->GetShowStatusWord() & kShowCarried, kShowCarried);
    // The timed effect is long gone, so this changes nothing; the next line removes the last one
    // carried, and the bit is read after one more tick.
    soldier->StopLinkedEffect(timed);
    soldier->StopLinkedEffect(lasting);
    soldier->DoGameTick(100);
    EXPECT_EQ(soldier->GetShowStatusWord() & kShowCarried, 0u);
}

TEST(CarriedEffects, AnObjectThatGoesStopsWhatItCarries)
{
    ObjectTestWorld world;
    CRecordingObjectEffects effects;
    CHandle* soldier = world.Create(GUID_SOLDIER, kCarryPlayer);
    // Taken before the deletion, because the soldier pointer must not be used after it.
    const HID hid = soldier->GetHID();
    const int32_t a = soldier->AddLinkedEffect("data/effects/a.pef", Vector3(), -1);
    const int32_t b = soldier->AddLinkedEffect("data/effects/b.pef", Vector3(), 60000);
    world.hm().DeleteHandle(hid);
    // Both are stopped in the order they were started, whatever lifetime the second had left.
    EXPECT_EQ(effects.stopped, (std::vector<std::pair<HID, int32_t>>{{hid, a}, {hid, b}}));
}

TEST(CarriedEffects, ATimedUpgradeCarriesItsEffectUntilItEnds)
{
    ObjectTestWorld world;
    CRecordingObjectEffects effects;
    CHandle* soldier = world.Create(GUID_SOLDIER, kCarryPlayer);
    TempUpgradeDef def;
    def.Flags = TEMPUPGRADE_EFFECTOFFSET | TEMPUPGRADE_TEMPORARY | TEMPUPGRADE_TIME;
    def.UpgradeGUID = 9150;
    // Two ticks of 100 use up exactly 200, and reaching the time already ends the upgrade; its
    // effect stops in the same tick.
    def.Time = 200;
    def.EffectName = "data/effects/glow.pef";
    // The single number is a height: 40 becomes the offset (0, 40, 0).
    def.EffectOffset = 40;
    ASSERT_TRUE(soldier->AddTempUpgrade(def));
    ASSERT_EQ(effects.started.size(), 1u);
    EXPECT_EQ(effects.started[0].file, "data/effects/glow.pef");
    EXPECT_EQ(effects.started[0].offset, Vector3(0, 40, 0));
    const int32_t id = effects.started[0].id;
    EXPECT_GT(id, 0);
    soldier->DoGameTick(100);
    EXPECT_TRUE(effects.stopped.empty());
    soldier->DoGameTick(100);
    EXPECT_FALSE(soldier->HasTempUpgrade(9150));
    EXPECT_EQ(effects.stopped, (std::vector<std::pair<HID, int32_t>>{{soldier->GetHID(), id}}));
}

TEST(CarriedEffects, ABannerMarkReplacesTheOldOne)
{
    ObjectTestWorld world;
    CRecordingObjectEffects effects;
    CHandle* soldier = world.Create(GUID_SOLDIER, kCarryPlayer);
    soldier->ShowBannerEffect("data/effects/nahkampf.pef");
    // Read now, because the next banner overwrites the field with its own id.
    const int32_t first = HandleProbe(*soldier).m_BannerEffectID;
    soldier->ShowBannerEffect("data/effects/fernkampf.pef");
    ASSERT_EQ(effects.started.size(), 2u);
    EXPECT_EQ(effects.started[1].file, "data/effects/fernkampf.pef");
    EXPECT_EQ(effects.started[1].id, HandleProbe(*soldier).m_BannerEffectID);
    soldier->RemoveBannerEffect();
    // The first stop comes from the replacement, the second from the removal. Afterwards the field
    // holds 0, which is no valid id, as ids start above zero.
    EXPECT_EQ(effects.stopped, (std::vector<std::pair<HID, int32_t>>{{soldier->GetHID(), first},
                                                                   {soldier->GetHID(), effects.started[1].id}}));
    EXPECT_EQ(HandleProbe(*soldier).m_BannerEffectID, 0);
}

// Effects that run out by themselves: started on the object with no id, nothing kept.
TEST(CarriedEffects, OneShotEffectsOfPromotionsAnimalsAndWaterThrows)
{
    // act drives the unit, files lists the effects expected in order, and offset holds for each of
    // them.
    struct Case {
        const char* name;
        GUID type;
        std::function<void(ObjectTestWorld&, CHandle*)> act;
        std::vector<std::string> files;
        Vector3 offset;
    };
    // Gives the unit an animal behaviour by hand: the kind is stored under value 210002, Init
    // reads the values, and the unit then owns the behaviour. Init comes before the hand-over
    // because the local pointer is empty after the move.
    const auto animal = [](CHandle* u, int32_t type) {
        CValueArray values;
        auto entry = std::make_unique<CValueEntry>();
        entry->SetInt(type);
        values.SetAt(210002, std::move(entry));
        auto behaviour = std::make_unique<CPropertyAnimal>(u);
        behaviour->SetPropertyId(PROPERTY_ANIMAL);
        behaviour->Init(&values, HANDLE_LIST_NEUTRAL, true);
        u->SetProperty(PROPERTY_ANIMAL, std::move(behaviour));
    };
    const Case cases[] = {
        {"promotion, and the same rank again", GUID_WORKER,
         [](ObjectTestWorld&, CHandle* u) {
             // Three calls may start only one effect: the first reaches a new rank, the second
             // repeats rank 1, and the third reaches rank 2 with its flag false.
             u->PromoteToRank(1, true);
             u->SetExperienceRank(1, true);
             u->PromoteToRank(2, false);
         },
         {"data/effects/experience_upgrade.pef"},
         Vector3()},
        {"a unit heals itself", GUID_SOLDIER,
         [](ObjectTestWorld& w, CHandle* u) {
             // Down to 1 hitpoint first, so that the full value checked below can only come from
             // the healing.
             u->GetValues().SetCurrent(VALUE_HITPOINTS, 1);
             EXPECT_TRUE(w.hm().Commands().ExecuteCommandFrom(CMessageBlock(PCMD_SELF_HEAL, {int32_t(u->GetHID()), 0}), kCarryPlayer,
                                                   true, false));
             EXPECT_EQ(u->GetValues().GetCurrent(VALUE_HITPOINTS), u->GetValues().GetMax(VALUE_HITPOINTS));
         },
         {"data/effects/selbst_heilen.pef"},
         Vector3()},
        {"an evoked bear appears and goes", GUID_WORKER,
         [&](ObjectTestWorld&, CHandle* u) {
             // Kind 1 has an effect for appearing and one for going; kind 7 in the next case has
             // none, so the same message starts nothing there.
             animal(u, 1);
             CMessageBlock appear(PMSG_ANIMAL_SHOWEFFECT, {});
             u->SendMessage(appear);
             CMessageBlock gone(PMSG_ANIMAL_EVOKER_DIED, {});
             u->SendMessage(gone);
         },
         {"data/effects/Baer_erscheinen.pef", "data/effects/Baer_verschwinden.pef"},
         Vector3()},
        {"an animal of no evoked kind", GUID_WORKER,
         [&](ObjectTestWorld&, CHandle* u) {
             animal(u, 7);
             CMessageBlock appear(PMSG_ANIMAL_SHOWEFFECT, {});
             u->SendMessage(appear);
         },
         {},
         Vector3()},
        {"a fire guard throws water from its hand", kFireGuard,
         [](ObjectTestWorld&, CHandle* u) {
             // The model must be in place before the message, as the effect's offset is the
             // position of this dummy. A model without that name would give no (5, 90, 20).
             u->SetRenderHandle(std::make_unique<CDummyProxy>(u, "wasserwurf01", Vector3(5, 90, 20)));
             CMessageBlock thrown(PMSG_FIREGUARDING_THROW_WATER, {});
             // A failed ASSERT leaves only this lambda, not the test; the loop goes on and the
             // comparison of files then fails as well.
             ASSERT_NE(u->GetProperty(PROPERTY_FIRE_GUARDING), nullptr);
             u->GetProperty(PROPERTY_FIRE_GUARDING)->HandleMessage(thrown);
         },
         {"data/effects/wasserwurf.pef"},
         Vector3(5, 90, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectTestWorld world;
        CRecordingObjectEffects effects;
        CHandle* unit = world.Create(c.type, kCarryPlayer);
        ASSERT_NE(unit, nullptr);
        c.act(world, unit);
        std::vector<std::string> files;
        for (const auto& s : effects.started) {
            files.push_back(s.file);
            // Id 0 marks an effect the unit doesn't keep, so nothing could stop it later and the
            // carried bit stays clear.
            EXPECT_EQ(s.id, 0);
            EXPECT_EQ(s.object, unit->GetHID());
            EXPECT_EQ(s.offset, c.offset);
        }
        // Compares number and order too, so an extra effect fails the case just like a lacking
        // one.
        EXPECT_EQ(files, c.files);
        EXPECT_FALSE(unit->GetShowStatusWord() & kShowCarried);
    }
}

} // namespace
