// Every world effect kind a savegame may hold: made blank from its kind number, saved with its
// members in their saved order, loaded back and saved to the same text; and the kinds that only
// show something run out (or never do) as their kind says.
#include "behaviours/combat/CombatParticleMakers.h"
#include "core/TextArchive.h"
#include "support/ArchiveText.h"
#include "support/LogCapture.h"
#include "world/WorldEffectKinds.h"
#include "world/WorldParticleRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// The names of the elements directly inside the first element of the text.
std::vector<std::string> TopMembers(const std::string& text)
{
    std::vector<std::string> names;
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, "</>") == 0) {
            --depth;
            i += 2;
        } else if (text[i] == '<') {
            const size_t end = text.find('>', i);
            if (depth == 1)
                names.push_back(text.substr(i + 1, end - i - 1));
            ++depth;
            i = end;
        }
    }
    return names;
}

struct KindRow {
    int32_t kind;
    std::vector<std::string> members;
};

const KindRow kKinds[] = {
    {2, {"ParticleID", "m_XRot", "m_YRot", "m_ZRot", "m_Position", "m_Type", "m_Stopped", "Visible", "m_Scale",
         "m_Transparency", "m_rad"}},
    {3, {"ParticleID", "m_Time", "m_Info", "m_Position", "m_StartPos", "m_StartSpeed", "m_ZielPos", "m_TimeCounter",
         "m_EffectCounter2", "m_EffectStart2", "m_CannonTime", "m_SmokeTime", "m_YRot"}},
    {4, {"ParticleID", "m_DynamiteObject", "m_TargetHID", "m_TimeOut", "m_Offset", "m_Position", "m_YRotOffset", "m_YRot", "m_LastCount",
         "m_OwnerHID", "m_OwnerGUID"}},
    {5, {"ParticleID", "m_EagleMesh", "m_XRot", "m_YRot", "m_ZRot", "m_Position", "Visible", "BoundingSphere", "m_Pos", "m_Rot",
         "xrot", "zrot", "radius"}},
    {6, {"ParticleID", "m_TimeCounter", "m_Position", "m_HandleList", "m_OwnerHID"}},
    {7, {"ParticleID", "m_FishMesh", "m_XRot", "m_YRot", "m_ZRot", "m_Position", "Visible", "numFishes", "BoundingSphere", "m_Pos",
         "m_Rot", "xrot", "zrot", "radius"}},
    {9, {"ParticleID", "m_Position", "m_Size", "m_TimeOut", "m_SourceHID", "m_DrainHID", "m_SourceDummyName",
         "m_SourceDummyIsAnimated", "m_DrainDummyIsAnimated", "m_IsPosRelative", "m_PosRelative", "m_YRot",
         "m_DeltaYRot", "m_freezed", "m_starttime", "m_effectname", "m_GetYRotFromHID", "m_Stopped"}},
    {10, {"ParticleID", "m_HandleList", "m_Position", "m_TimeCounter", "m_Radius", "m_Counter", "m_OwnerHID"}},
    {11, {"ParticleID", "Visible", "numWaves", "Type", "m_Guid", "m_SurfMesh", "m_XRot", "m_YRot", "m_ZRot", "m_Position",
          "m_BoundingSphere", "m_CenterPos", "m_Transparency", "m_rad", "m_rad2", "m_Pos", "m_Scale", "m_Direction"}},
    {12, {"ParticleID", "m_Position1", "m_Position2", "m_Position3", "m_Position4", "m_RenderPos", "m_YRot", "m_Visible",
          "m_Stopped", "m_Lifetime", "m_FootprintType"}},
    {13, {"ParticleID", "m_Pos", "m_YRot", "m_Visible", "m_PlayerID", "m_HID"}},
    {15, {"ParticleID", "LIFETIME", "m_DeleteWhenEmpty", "m_MinVector", "m_MaxVector", "m_TreadMarkList"}},
};
} // namespace

TEST(WorldEffectKinds, EveryKindSavesItsMembersInOrderAndLoadsBackToTheSameText)
{
    // A game's handle manager enters them; this test makes the effects without one.
    EnterCombatParticleMakers();
    for (const KindRow& row : kKinds) {
        SCOPED_TRACE(row.kind);
        std::unique_ptr<CWorldParticle> made;
        ASSERT_TRUE(CreateWorldParticle(made, row.kind, nullptr));
        ASSERT_EQ(made->GetType(), row.kind);
        CWorldParticleList list;
        list.Add(std::move(made));
        const std::string text = SaveArchiveText([&](CTextArchive& a) { a.Member("m_ParticleManager", list, 0); });
        const size_t item = text.find("<i0000>");
        ASSERT_NE(item, std::string::npos) << text;
        // A blank object has no model: its element is written empty.
        EXPECT_EQ(TopMembers(text.substr(item)), row.members) << text;

        CWorldParticleList loaded;
        LogCapture log;
        ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& a) { a.Member("m_ParticleManager", loaded, 0); })) << log.All();
        ASSERT_EQ(loaded.GetCount(), 1u);
        EXPECT_EQ(loaded.GetParticles()[0]->GetType(), row.kind);
        EXPECT_EQ(SaveArchiveText([&](CTextArchive& a) { a.Member("m_ParticleManager", loaded, 0); }), text);
    }
}

TEST(WorldEffectKinds, SavedValuesComeBack)
{
    // A footprint half through its life and a running effect that streams toward an object.
    CFootprintState footprint;
    footprint.Members().m_Position[1] = Vector3(10.5f, 2.0f, -7.25f);
    footprint.Members().m_RenderPos = 3;
    footprint.Members().m_Lifetime = 9800;
    footprint.Members().m_FootprintType = 0x430;
    CEffectParticleState effect(nullptr);
    effect.Members().m_effectname = "data/effects/heilung.pef";
    effect.Members().m_SourceHID = 0x1804;
    effect.Members().m_DrainHID = 0x2001;
    effect.Members().m_DrainDummyIsAnimated = true;
    effect.Members().m_TimeOut = 1500;
    // A track whose middle point is a break, its lifetime shortened by a low quality setting.
    CTreadMarkState track(nullptr);
    track.Members().LIFETIME = 10000;
    track.Members().m_DeleteWhenEmpty = true;
    track.Members().m_MinVector = Vector3(-4, 1, 3);
    track.Members().m_MaxVector = Vector3(40, 1, 9);
    track.Members().m_TreadMarkList = {{1250, false, Vector3(-4, 1, 3)}, {1300, true, Vector3()}, {1350, false, Vector3(40, 1, 9)}};
    const std::string text = SaveArchiveText([&](CTextArchive& a) {
        footprint.Serialize(a);
        effect.Serialize(a);
        track.Serialize(a);
    });
    CFootprintState footprintBack;
    CEffectParticleState effectBack(nullptr);
    CTreadMarkState trackBack(nullptr);
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& a) {
        footprintBack.Serialize(a);
        effectBack.Serialize(a);
        trackBack.Serialize(a);
    }));
    EXPECT_EQ(trackBack.Members().LIFETIME, 10000);
    EXPECT_TRUE(trackBack.Members().m_DeleteWhenEmpty);
    EXPECT_EQ(trackBack.Members().m_MinVector, Vector3(-4, 1, 3));
    EXPECT_EQ(trackBack.Members().m_MaxVector, Vector3(40, 1, 9));
    ASSERT_EQ(trackBack.Members().m_TreadMarkList.size(), 3u);
    EXPECT_EQ(std::next(trackBack.Members().m_TreadMarkList.begin())->birthtime, 1300);
    EXPECT_TRUE(std::next(trackBack.Members().m_TreadMarkList.begin())->IsGap);
    EXPECT_EQ(trackBack.Members().m_TreadMarkList.back().v, Vector3(40, 1, 9));
    EXPECT_EQ(footprintBack.Members().m_Position[1], footprint.Members().m_Position[1]);
    EXPECT_EQ(footprintBack.Members().m_RenderPos, 3);
    EXPECT_EQ(footprintBack.Members().m_Lifetime, 9800);
    EXPECT_EQ(footprintBack.Members().m_FootprintType, 0x430);
    EXPECT_EQ(effectBack.Members().m_effectname, "data/effects/heilung.pef");
    EXPECT_EQ(effectBack.Members().m_SourceHID, 0x1804);
    EXPECT_EQ(effectBack.Members().m_DrainHID, 0x2001);
    EXPECT_TRUE(effectBack.Members().m_DrainDummyIsAnimated);
    EXPECT_EQ(effectBack.Members().m_TimeOut, 1500);
}

TEST(WorldEffectKinds, ShownKindsRunOutAsTheirKindSays)
{
    struct Row {
        const char* name;
        std::unique_ptr<CWorldParticle> particle;
        int32_t ticksAlive; // -1: never ends
    };
    auto footprint = std::make_unique<CFootprintState>();
    footprint->Members().m_Lifetime = 20000;
    std::vector<Row> rows;
    // A ring lives 16 steps, growing while it fades.
    rows.push_back({"surf ring", std::make_unique<CSurfRingParticle>(Vector3(), 0.0f, 2), 15});
    // 20000 ms of life: opaque for 150 steps, gone after the 201st.
    rows.push_back({"footprint", std::move(footprint), 200});
    // A running effect of 1500 ms; one stopped by its owner goes at its next step.
    auto effect = std::make_unique<CEffectParticleState>(nullptr);
    effect->Members().m_TimeOut = 1500;
    auto stopped = std::make_unique<CEffectParticleState>(nullptr);
    stopped->Members().m_TimeOut = 1500;
    stopped->Stop();
    rows.push_back({"running effect", std::move(effect), 14});
    rows.push_back({"stopped effect", std::move(stopped), 0});
    rows.push_back({"eagle", std::make_unique<CEagleParticle>(nullptr), -1});
    rows.push_back({"fish swarm", std::make_unique<CFishSwarmParticle>(nullptr), -1});
    rows.push_back({"surf waves", std::make_unique<CSurfWavesParticle>(nullptr), -1});
    // A marker whose sapper is not there goes at once.
    rows.push_back({"sapper marker", std::make_unique<CSapperMarkerParticle>(nullptr), 0});
    // A kept track with a single point has nothing left to draw.
    auto track = std::make_unique<CTreadMarkState>(nullptr);
    track->Members().m_TreadMarkList.push_back(TreadMark{0, false, Vector3(1, 0, 2)});
    rows.push_back({"tread mark of one point", std::move(track), 0});
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        int32_t alive = 0;
        while (alive < 1000 && row.particle->Tick())
            ++alive;
        EXPECT_EQ(alive, row.ticksAlive < 0 ? 1000 : row.ticksAlive);
    }
}

TEST(WorldEffectKinds, ABlankSurfRingGrowsAndFadesByTheSteps)
{
    CSurfRingParticle ring(Vector3(), 0.0f, 2);
    ring.Tick();
    EXPECT_FLOAT_EQ(ring.State().m_Scale, 0.9f);
    EXPECT_FLOAT_EQ(ring.State().m_Transparency, 0.5f);
    for (int i = 0; i < 14; ++i)
        ring.Tick();
    EXPECT_NEAR(ring.State().m_Scale, 2.3f, 1e-4f);
    EXPECT_LT(ring.State().m_Transparency, 0.1f);
}

// A bird, a swarm or waves read while the game has no models keep their models' files: saved
// again, they name them as read, and they count as having a model to be drawn with. Without a
// model file nothing of them is in sight.
TEST(WorldEffectKinds, DecorativeKindsKeepTheirModelFilesUntilTheModelsAreThere)
{
    const std::string named = "<m_EagleMesh><animindex>-1</><animtime>0</><animspeed>128.000000</>"
                              "<name>data/q3d/demo/adler.qmo</><isStatic>0</></>";
    struct Row {
        const char* name;
        std::string text;
        bool hasModel;
    } rows[] = {
        {"a named model", named, true},
        {"no model", "<m_EagleMesh></>", false},
    };
    for (const Row& row : rows) {
        CEagleParticle eagle(nullptr);
        ASSERT_TRUE(LoadArchiveText(row.text, [&](CTextArchive& a) { eagle.Serialize(a); })) << row.name;
        EXPECT_EQ(eagle.State().m_EagleMesh.HasModel(), row.hasModel) << row.name;
        EXPECT_EQ(eagle.State().m_EagleMesh.Get(), nullptr) << row.name << ": no game, no model made";
        const std::string again = SaveArchiveText([&](CTextArchive& a) { eagle.Serialize(a); });
        EXPECT_EQ(again.find("data/q3d/demo/adler.qmo") != std::string::npos, row.hasModel) << row.name;
        // Without a game the fog shows nothing.
        EXPECT_TRUE(eagle.Tick()) << row.name << ": a bird never ends";
        EXPECT_FALSE(eagle.State().m_Visible) << row.name;
    }
}
