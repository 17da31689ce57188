// Frames move what is shown, never what is saved: a game drawn at any frame rate, or not drawn at
// all (a replay, the other machine of a network game), saves the same objects. Each case runs
// its objects' frame updates between game steps and compares the objects' savegame text with
// and without them; what the frames show must still have moved, or the case tests nothing.
#include "WalkingTestWorld.h"

#include "behaviours/gathering/PropertyTree.h"
#include "behaviours/locomotion/PropertyStand.h"
#include "core/TextArchive.h"
#include "game/GameEngine.h"
#include "objects/HandleManagerTick.h"
#include "objects/MessageIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace walk_test;

namespace {
constexpr float kGround = 100.0f;
constexpr int32_t kFrameMs = 16;
constexpr int32_t kFramesPerRound = 12;

// One world played round by round, with or without frames between the rounds.
struct FramedWorld {
    explicit FramedWorld(bool framed) : framed(framed) { EXPECT_TRUE(t.LayGround(kGround, 0.0f, 0)); }

    void Play(int32_t rounds)
    {
        for (int32_t round = 0; round < rounds; ++round) {
            t.Round();
            for (int32_t frame = 0; framed && frame < kFramesPerRound; ++frame) {
                t.hm().Tick().AddFrameTime(kFrameMs);
                for (CHandle* object : objects)
                    object->FrameTick(kFrameMs);
            }
        }
    }
    std::string Saved() const
    {
        std::string text;
        for (CHandle* object : objects)
            text += SaveObject(*object);
        return text;
    }

    bool framed;
    WalkingTestWorld t;
    std::vector<CHandle*> objects;
};

struct Case {
    const char* name;
    int32_t rounds;
    std::function<void(FramedWorld&)> setUp;
    // Something the frames showed, which the unframed world does not show; none where the
    // frames have nothing of their own to show.
    std::function<bool(const FramedWorld&)> shown;
};

CPropertyTree* TreeOf(CHandle* tree)
{
    return static_cast<CPropertyTree*>(tree->GetProperty(PROPERTY_TREE));
}
} // namespace

TEST(FrameTickSavedState, FramesMoveWhatIsShownAndLeaveTheSavegameAlone)
{
    const Case cases[] = {
        {"a walking soldier: the walk interpolated, on the ground", 6,
         [](FramedWorld& w) {
             CHandle* soldier = w.t.Soldier(4, 4);
             w.objects.push_back(soldier);
             soldier->IssueOrder(w.t.Order(CMessageBlock(PMSG_PTTOPT_PATH, {Cells(20.5), Cells(9.5), 0, 0, 0, walking::NO_DIRECTION, 5})));
         },
         [](const FramedWorld& w) {
             const CHandle& soldier = *w.objects[0];
             return soldier.GetPosition().y == kGround && soldier.GetSimPosition().y != kGround;
         }},
        {"a soldier who picks up a load while he stands", 6,
         [](FramedWorld& w) {
             CHandle* soldier = w.t.Soldier(6, 6);
             w.objects.push_back(soldier);
             w.t.Round();
             soldier->SetLoad(5, 1);
         },
         nullptr},
        {"a standing tree swaying", 6,
         [](FramedWorld& w) { w.objects.push_back(w.t.world.Create(GUID_TREE, HANDLE_LIST_TREES, 8, 8)); },
         [](const FramedWorld& w) { return w.objects[0]->GetXRot() != 0.0f; }},
        {"a destroyed house sinking", 16,
         [](FramedWorld& w) {
             CHandle* house = w.t.world.Create(GUID_HOUSE, 1, 12, 12);
             w.objects.push_back(house);
             CMessageBlock destroy(PMSG_BUILDING_DESTROY, {});
             house->SendMessage(destroy);
         },
         [](const FramedWorld& w) { return w.objects[0]->GetPosition().y < w.objects[0]->GetSimPosition().y - 50.0f; }},
        {"a felled tree falling", 3,
         [](FramedWorld& w) {
             w.t.world.SetDefaults(GUID_TREE, {{14, 50}, {25, 1}});
             CHandle* tree = w.t.world.Create(GUID_TREE, HANDLE_LIST_TREES, 10, 8);
             w.objects.push_back(tree);
             CMessageBlock take(PMSG_TREE_GETWOOD, {1});
             tree->SendMessage(take);
             // Ten ticks until it starts to fall (the falling tree is ticked on demand).
             for (int32_t i = 0; i < 10; ++i)
                 TreeOf(tree)->DoGameTick(100);
         },
         [](const FramedWorld& w) { return w.objects[0]->GetZRot() > 0.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramedWorld drawn(true), undrawn(false);
        c.setUp(drawn);
        c.setUp(undrawn);
        ASSERT_FALSE(drawn.objects.empty());
        drawn.Play(c.rounds);
        undrawn.Play(c.rounds);
        if (c.shown) {
            EXPECT_TRUE(c.shown(drawn)) << "the frames showed nothing of their own";
            EXPECT_FALSE(c.shown(undrawn));
        }
        EXPECT_EQ(drawn.Saved(), undrawn.Saved());
    }
}

// The standing behaviour remembers what it showed (load, mount) in the game step, so that an
// undrawn game remembers it too: a load picked up is taken at the unit's next step.
TEST(FrameTickSavedState, StandingTakesTheLoadInTheStep)
{
    WalkingTestWorld t;
    CHandle* soldier = t.Soldier(6, 6);
    t.Round();
    soldier->SetLoad(5, 1);
    const std::string before = SaveObject(*soldier);
    EXPECT_NE(before.find("<m_LastLoad>0</>"), std::string::npos) << before;
    t.Round();
    const std::string after = SaveObject(*soldier);
    EXPECT_NE(after.find("<m_LastLoad>5</><m_WasMounted>"), std::string::npos) << after;
    EXPECT_NE(after.find("<m_LastLoadType>1</>"), std::string::npos) << after;
}
