// A game that draws nothing gives its objects model looks of the simulation's own; they must
// answer and save exactly as the render handles of a drawn game do, or headless tools and tests
// would play another game than the program.
#include "engine/maths/KeyTrack.h"
#include "engine/models/ModelManager.h"
#include "engine/models/ModelService.h"
#include "game/GameEngine.h"
#include "game/HeadlessWorldView.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/ModelVisual.h"
#include "objects/VisualProxy.h"
#include "render/handles/MeshHandle.h"
#include "render/world/GameWorldView.h"
#include "game/LevelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* kRiverford = "data/levels/multiplayer/riverford.lvl";
// The dummies game code asks for: a building's exit and the pick box.
const char* const kDummies[] = {"ausgang", "hitbox", "farmer01", "nothere"};
// Animation ids and time labels asked of every object (those a model lacks answer 0 both ways).
constexpr int32_t kAnimationIds = 24;
constexpr int32_t kLabels = 6;

std::vector<CHandle*> AllHandles(CHandleManager& manager)
{
    std::vector<CHandle*> all;
    for (int32_t list = 0; list < HANDLE_LIST_COUNT; ++list)
        for (int32_t slot = 0; slot < manager.Registry().GetCapacity(list); ++slot)
            if (CHandle* handle = manager.Registry().InSlot(list, slot))
                all.push_back(handle);
    return all;
}

void ExpectSameVector(const Vector3& a, const Vector3& b, const std::string& what)
{
    EXPECT_EQ(a.x, b.x) << what;
    EXPECT_EQ(a.y, b.y) << what;
    EXPECT_EQ(a.z, b.z) << what;
}

// Every question the simulation may ask of an object's look, asked of both.
void ExpectSameAnswers(IVisualProxy& drawn, IVisualProxy& headless, const std::string& name)
{
    for (bool animated : {false, true}) {
        const std::string what = name + (animated ? " animated" : " still");
        Vector3 a, b;
        ExpectSameVector(drawn.GetBoundingCenter(a, animated), headless.GetBoundingCenter(b, animated),
                         what + " centre");
        ExpectSameVector(drawn.GetBoundingHalfExtents(a, animated), headless.GetBoundingHalfExtents(b, animated),
                         what + " half extents");
        EXPECT_EQ(drawn.GetBoundingRadius(animated), headless.GetBoundingRadius(animated)) << what;
        Vector3 ca[8], cb[8];
        drawn.GetBoundingCorners(ca, animated);
        headless.GetBoundingCorners(cb, animated);
        for (int i = 0; i < 8; ++i)
            ExpectSameVector(ca[i], cb[i], what + " corner " + std::to_string(i));
    }
    for (const char* dummy : kDummies) {
        Vector3 a, b;
        EXPECT_EQ(drawn.GetDummyPosition(dummy, a), headless.GetDummyPosition(dummy, b)) << name << " " << dummy;
        ExpectSameVector(a, b, name + " dummy " + dummy);
    }
    for (int32_t animation = 0; animation < kAnimationIds; ++animation)
        for (int32_t label = 0; label < kLabels; ++label)
            EXPECT_EQ(drawn.GetAnimationTimeLabel(animation, label), headless.GetAnimationTimeLabel(animation, label))
                << name << " animation " << animation << " label " << label;
}

// Both games read one held animation clock: with the real-time clock, a millisecond could pass
// between the drawn and the headless answer and the start times differ.
struct HeldAnimationClock {
    HeldAnimationClock()
    {
        SetRealTimeAnimation(false);
        SetAnimationClock(1000);
    }
    ~HeldAnimationClock() { SetRealTimeAnimation(true); }
};

class HeadlessLook : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Folder.HasArchive()) << "the demo_data target was not built";
        AttachGameWorldView(m_Drawn, nullptr);
        AttachHeadlessWorldView(m_Headless, m_Service);
        LoadWholeLevel(m_Drawn, kRiverford);
        LoadWholeLevel(m_Headless, kRiverford);
        ASSERT_FALSE(m_Drawn.HasLevelFailed());
        ASSERT_FALSE(m_Headless.HasLevelFailed());
    }

    HeldAnimationClock m_Clock;
    GameFolder m_Folder{"headless_look"};
    CModelManager m_Models;
    CModelManagerService m_Service{&m_Models};
    CGameEngine m_Drawn;
    CGameEngine m_Headless;
};

}  // namespace

TEST_F(HeadlessLook, EveryObjectOfTheDemoLevelLooksAndSavesAsInTheDrawnGame)
{
    const std::vector<CHandle*> drawn = AllHandles(*m_Drawn.GetHandleManager());
    const std::vector<CHandle*> headless = AllHandles(*m_Headless.GetHandleManager());
    ASSERT_EQ(drawn.size(), headless.size());
    int32_t withModel = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        ASSERT_EQ(drawn[i]->GetHID(), headless[i]->GetHID());
        IVisualProxy* a = drawn[i]->GetRenderHandle();
        IVisualProxy* b = headless[i]->GetRenderHandle();
        ASSERT_EQ(a != nullptr, b != nullptr);
        if (!a)
            continue;
        EXPECT_NE(dynamic_cast<CMeshHandle*>(a), nullptr);
        ASSERT_NE(dynamic_cast<CModelVisual*>(b), nullptr);
        EXPECT_EQ(a->GetObject(nullptr) != nullptr, b->GetObject(nullptr) != nullptr);
        withModel += b->GetObject(nullptr) != nullptr;
        ExpectSameAnswers(*a, *b, "object " + std::to_string(int32_t(drawn[i]->GetHID())));
    }
    // Not a comparison of two empty games: the level's objects hold their models.
    EXPECT_GT(withModel, 20);
    EXPECT_EQ(ArchiveAllHandles(*m_Drawn.GetHandleManager()), ArchiveAllHandles(*m_Headless.GetHandleManager()));
}

TEST_F(HeadlessLook, AnimationsStartedOnBothLooksRunAndSaveAlike)
{
    const std::vector<CHandle*> drawn = AllHandles(*m_Drawn.GetHandleManager());
    const std::vector<CHandle*> headless = AllHandles(*m_Headless.GetHandleManager());
    ASSERT_EQ(drawn.size(), headless.size());
    int32_t started = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        IVisualProxy* a = drawn[i]->GetRenderHandle();
        IVisualProxy* b = headless[i]->GetRenderHandle();
        if (!a || !b)
            continue;
        const int32_t animation = int32_t(i % 4);
        const int32_t result = a->StartAnimation(animation, 128.0f, false, 40);
        EXPECT_EQ(result, b->StartAnimation(animation, 128.0f, false, 40)) << i;
        started += result != 0;
        a->SetAnimationSpeed(96.0f);
        b->SetAnimationSpeed(96.0f);
        a->SetPackedColor(0xFF336699u);
        b->SetPackedColor(0xFF336699u);
        EXPECT_EQ(a->ShowSubObject("fahne", false), b->ShowSubObject("fahne", false)) << i;
    }
    EXPECT_GT(started, 0);
    EXPECT_EQ(ArchiveAllHandles(*m_Drawn.GetHandleManager()), ArchiveAllHandles(*m_Headless.GetHandleManager()));
}

// A look of a single named model, as the world lends one: the same model answers alike in the
// drawn and the headless game, a missing one gives none in either.
TEST_F(HeadlessLook, ALookOfANamedModelHoldsItsOwnInstanceOrIsNone)
{
    CHandle* owner = AllHandles(*m_Drawn.GetHandleManager()).front();
    CHandle* headlessOwner = AllHandles(*m_Headless.GetHandleManager()).front();
    const std::string flag = "data/q3d/misc/tools/sammelpunkt/flag.qmo";
    std::unique_ptr<IVisualProxy> a = m_Drawn.CreateMeshHandle(flag, *owner);
    std::unique_ptr<IVisualProxy> b = m_Headless.CreateMeshHandle(flag, *headlessOwner);
    ASSERT_TRUE(a && b);
    EXPECT_NE(dynamic_cast<CMeshHandle*>(a.get()), nullptr);
    ASSERT_NE(a->GetObject(nullptr), nullptr);
    ASSERT_NE(b->GetObject(nullptr), nullptr);
    // Its own instance, not the one of the object it was made for.
    EXPECT_NE(a->GetObject(nullptr), owner->GetRenderHandle() ? owner->GetRenderHandle()->GetObject(nullptr) : nullptr);
    ExpectSameAnswers(*a, *b, "flag");
    EXPECT_EQ(m_Drawn.CreateMeshHandle("data/q3d/nowhere/none.qmo", *owner), nullptr);
    EXPECT_EQ(m_Headless.CreateMeshHandle("data/q3d/nowhere/none.qmo", *headlessOwner), nullptr);
    // Neither game draws here: nothing is lent from the render-target pools.
    int32_t statics = -1, frames = -1;
    m_Drawn.GetTexturePoolSizes(statics, frames);
    EXPECT_EQ(statics, 0);
    EXPECT_EQ(frames, 0);
    m_Headless.GetTexturePoolSizes(statics, frames);
    EXPECT_EQ(statics, 0);
    EXPECT_EQ(frames, 0);
}
