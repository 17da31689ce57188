// Arrows, thrown charges and fading meshes get their models in the game step, not from the
// drawing: one made while the game has no models names its model's file in its savegame, one
// read from a savegame keeps that file when saved again, and both take the model at their
// next tick once the game has models.
#include "objects/ObjectTestWorld.h"

#include "behaviours/combat/ArrowParticle.h"
#include "objects/MessageIds.h"
#include "engine/models/ModelShape.h"
#include "world/FadingMeshParticle.h"
#include "support/ArchiveText.h"
#include "support/GameFolder.h"
#include "support/HeadlessModels.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace effect_models {

constexpr const char* kArrowFile = "data/q3d/demo/pfeil.qmo";

std::string Saved(CWorldParticle& particle)
{
    return SaveArchiveText([&](CTextArchive& a) { particle.Serialize(a); });
}

TEST(EffectModels, ArrowsAndFadingMeshesTakeTheirModelsInTheGameStep)
{
    GameFolder folder{"effect_models"};
    if (!folder.HasArchive())
        GTEST_SKIP() << "the demo_data target was not built";
    HeadlessModels models;
    ObjectTestWorld world;
    CHandle* archer = world.Create(GUID_SOLDIER, 0, 10, 10);
    ASSERT_NE(archer, nullptr);
    const auto arrowInfo = [&](bool charge) {
        ArrowInfo info;
        info.AttackerValues.AttackerHID = archer->GetHID();
        info.speed = 0.7f;
        info.ziel = Vector3(700.0f, 0.0f, 0.0f);
        info.cleartime = 2000;
        info.msg = CMessageBlock(PMSG_HANDLE_ADDHITPOINTSPERCENT, {0});
        // An archer's arrow comes from its projectile name, a thrown charge names its model.
        if (charge)
            info.arrowmesh.name = kArrowFile;
        else
            info.arrowName = "pfeil";
        return info;
    };
    struct Row {
        const char* name;
        std::function<std::unique_ptr<CWorldParticle>()> make;
        std::function<IModelInstance*(const CWorldParticle&)> model;
    };
    const auto arrowModel = [](const CWorldParticle& p) { return static_cast<const CArrowParticle&>(p).GetModel(); };
    const auto fadingModel = [](const CWorldParticle& p) { return static_cast<const CFadingMeshParticle&>(p).GetModel(); };
    const std::string fadingText = std::string("<m_Mesh><animindex>-1</><animtime>0</><animspeed>128.000000</><name>") +
                                   kArrowFile + "</><isStatic>0</></><m_TimeEnd>5000</>";
    const Row rows[] = {
        {"an archer's arrow", [&] { return std::make_unique<CArrowParticle>(&world.hm(), arrowInfo(false)); }, arrowModel},
        {"a thrown charge", [&] { return std::make_unique<CArrowParticle>(&world.hm(), arrowInfo(true)); }, arrowModel},
        {"a fading mesh",
         [&]() -> std::unique_ptr<CWorldParticle> {
             auto fading = std::make_unique<CFadingMeshParticle>(&world.hm());
             if (!LoadArchiveText(fadingText, [&](CTextArchive& a) { fading->Serialize(a); }))
                 return nullptr;
             return fading;
         },
         fadingModel},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        world.engine.SetModels(nullptr);
        std::unique_ptr<CWorldParticle> made = row.make();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(row.model(*made), nullptr) << "no models in the game yet";
        const std::string first = Saved(*made);
        EXPECT_NE(first.find(kArrowFile), std::string::npos) << "its savegame names the model: " << first;

        // Read back while the game has no models: the file is kept through the next save.
        std::unique_ptr<CWorldParticle> loaded = made->GetType() == CArrowParticle::TYPE
                                                     ? std::unique_ptr<CWorldParticle>(std::make_unique<CArrowParticle>(&world.hm()))
                                                     : std::make_unique<CFadingMeshParticle>(&world.hm());
        ASSERT_TRUE(LoadArchiveText(first, [&](CTextArchive& a) { loaded->Serialize(a); }));
        EXPECT_EQ(Saved(*loaded), first) << "saved again as it was read";
        loaded->Tick();
        EXPECT_EQ(row.model(*loaded), nullptr);
        EXPECT_NE(Saved(*loaded).find(kArrowFile), std::string::npos) << "a step on, still named";

        // The models come (a drawn game's, or the headless tools'): the game step fetches them.
        world.engine.SetModels(&models.service);
        made->Tick();
        loaded->Tick();
        ASSERT_NE(row.model(*made), nullptr);
        ASSERT_NE(row.model(*loaded), nullptr);
        EXPECT_EQ(row.model(*loaded)->GetModel()->GetName(), row.model(*made)->GetModel()->GetName());
        EXPECT_NE(Saved(*loaded).find(kArrowFile), std::string::npos);
    }
    world.engine.SetModels(nullptr);
}

} // namespace effect_models
