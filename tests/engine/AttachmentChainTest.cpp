// Configurations that attach models in long chains, fans and loops, and models refused as
// malformed that many configurations name: bounded depth and instance trees, one read per
// file, and a log line where a bound cuts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ModelTestUtil.h"
#include "engine/object3d/3DObject.h"
#include "engine/models/Model.h"
#include "engine/models/ModelConfig.h"
#include "engine/models/ModelManager.h"

namespace {

class AttachedModels : public ::testing::Test {
protected:
    void SetUp() override
    {
        ModelGeometry g;
        CModelBuilder b(g);
        b.AddBox("Kiste", b.AddMaterial("Holz", Vector3(0.5f, 0.3f, 0.1f)), Vector3(0, 0, 0), Vector3(1, 1, 1));
        b.Finish();
        m_Box = EncodeModelGeometry(g);
    }

    std::string Name(const std::string& title) const { return m_Folder.File(title + ".qmo"); }

    // A box model whose configuration attaches the given models always.
    void WriteModel(const std::string& title, const std::vector<std::string>& attached)
    {
        ASSERT_TRUE(WriteBinaryFile(Name(title), m_Box));
        if (attached.empty())
            return;
        std::ofstream cfg(m_Folder.File(title + ".cfg"), std::ios::binary);
        cfg << "OBJECT\n{\n";
        for (const std::string& a : attached)
            cfg << "SUBOBJECT\n{\nFILE \"" << Name(a) << "\"\n}\n";
        cfg << "}\n";
    }

    static size_t CountContaining(const LogCapture& log, const std::string& part)
    {
        const std::vector<std::string> errors = log.Texts(LOG_ERROR);
        return size_t(std::count_if(errors.begin(), errors.end(),
                                    [&](const std::string& line) { return line.find(part) != std::string::npos; }));
    }

    ScratchFolder m_Folder{"attachchain"};
    std::vector<uint8_t> m_Box;
};

TEST_F(AttachedModels, LongChainIsCutAtTheDepthBoundAndEveryFileIsReadOnce)
{
    constexpr int kChain = 10000;
    for (int k = 0; k < kChain; ++k)
        WriteModel("m" + std::to_string(k), k + 1 < kChain ? std::vector<std::string>{"m" + std::to_string(k + 1)}
                                                           : std::vector<std::string>{});
    CModelManager manager(nullptr);
    {
        // From the head: the bound's levels below it, one line where the chain is cut.
        LogCapture log;
        CModel* head = manager.LoadModel(Name("m0"), 0, 1);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->GetAttachmentDepth(), MODEL_MAX_ATTACHMENT_DEPTH);
        EXPECT_EQ(manager.GetModelCount(), size_t(MODEL_MAX_ATTACHMENT_DEPTH + 1));
        EXPECT_EQ(manager.GetModelFileReadCount(), MODEL_MAX_ATTACHMENT_DEPTH + 1);
        ASSERT_EQ(log.Texts(LOG_ERROR).size(), 1u);
        EXPECT_NE(log.Texts(LOG_ERROR)[0].find("m" + std::to_string(MODEL_MAX_ATTACHMENT_DEPTH + 1) + ".qmo"), std::string::npos)
            << log.Texts(LOG_ERROR)[0];

        std::unique_ptr<C3DObject> object(manager.CreateObject(Name("m0"), 0, 1));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(manager.GetPrivateObjects().size(), size_t(MODEL_MAX_ATTACHMENT_DEPTH + 1));
    }

    // From the tail up every model loads, each file once, and no model lies deeper than the
    // bound, although each finds its attachment already cached.
    LogCapture log;
    for (int k = kChain - 1; k >= 0; --k) {
        CModel* model = manager.FindOrLoadModel(Name("m" + std::to_string(k)), 0, 1);
        ASSERT_NE(model, nullptr) << k;
        ASSERT_LE(model->GetAttachmentDepth(), MODEL_MAX_ATTACHMENT_DEPTH) << k;
    }
    EXPECT_EQ(manager.GetModelCount(), size_t(kChain));
    EXPECT_EQ(manager.GetModelFileReadCount(), kChain);
    EXPECT_FALSE(log.Texts(LOG_ERROR).empty()) << "the cuts are logged";
    std::unique_ptr<C3DObject> middle(manager.CreateObject(Name("m5000"), 0, 1));
    ASSERT_NE(middle, nullptr);
    EXPECT_LE(manager.GetPrivateObjects().size(), size_t(MODEL_MAX_ATTACHMENT_DEPTH + 1));
}

TEST_F(AttachedModels, FanOfSharedModelsKeepsTheInstanceTreeBounded)
{
    // Two models on each level, each attaching both of the next level: the models stay few,
    // but instances would double with every level.
    constexpr int kLevels = 14;
    for (int level = 0; level < kLevels; ++level)
        for (const char* side : {"a", "b"}) {
            const std::string next = std::to_string(level + 1);
            WriteModel("f" + std::to_string(level) + side,
                       level + 1 < kLevels ? std::vector<std::string>{"f" + next + "a", "f" + next + "b"}
                                           : std::vector<std::string>{});
        }
    CModelManager manager(nullptr);
    LogCapture log;
    std::unique_ptr<C3DObject> top(manager.CreateObject(Name("f0a"), 0, 1));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(manager.GetModelFileReadCount(), 2 * kLevels - 1) << "every model below the top once";
    EXPECT_LE(top->GetModel()->GetInstanceCount(), MODEL_MAX_ATTACHED_INSTANCES);
    EXPECT_EQ(manager.GetPrivateObjects().size(), size_t(top->GetModel()->GetInstanceCount()));
    EXPECT_GE(CountContaining(log, "Instanzen"), 1u);
}

TEST_F(AttachedModels, RefusedModelIsReadOnceWhateverNamesIt)
{
    // "kaputt" is no model file at all; "falsch" is a good model whose configuration is refused.
    ASSERT_TRUE(WriteBinaryFile(Name("kaputt"), std::vector<uint8_t>(300, 0x5A)));
    ASSERT_TRUE(WriteBinaryFile(Name("falsch"), m_Box));
    {
        std::ofstream cfg(m_Folder.File("falsch.cfg"), std::ios::binary);
        cfg << "OBJECT\n{\n";
        for (int i = 0; i <= MODEL_MAX_ANIMATIONS; ++i)
            cfg << "ANIMATION\n{\nFILE \"" << Name("falsch") << "\"\n}\n";
        cfg << "}\n";
    }
    constexpr int kUsers = 40;
    for (int u = 0; u < kUsers; ++u)
        WriteModel("nutzer" + std::to_string(u), {"kaputt", "falsch", "kaputt", "falsch"});

    CModelManager manager(nullptr);
    LogCapture log;
    for (int u = 0; u < kUsers; ++u) {
        CModel* user = manager.LoadModel(Name("nutzer" + std::to_string(u)), 0, 1);
        ASSERT_NE(user, nullptr);
        EXPECT_FALSE(user->HasAttachments());
    }
    EXPECT_EQ(manager.CreateObject(Name("kaputt"), 0, 1), nullptr);
    EXPECT_EQ(manager.GetSharedObject(Name("falsch"), 0, 1), nullptr);
    EXPECT_EQ(manager.GetModelFileReadCount(), kUsers + 2) << "each refused file read once";
    EXPECT_TRUE(manager.IsRefusedModel(Name("kaputt")));
    EXPECT_TRUE(manager.IsRefusedModel(Name("falsch")));
    EXPECT_EQ(CountContaining(log, "falsch.qmo wegen fehlerhafter Konfiguration"), 1u);

    // A missing file is no refusal: it is tried again and loads once it is there.
    EXPECT_EQ(manager.LoadModel(Name("spaeter"), 0, 1), nullptr);
    EXPECT_FALSE(manager.IsRefusedModel(Name("spaeter")));
    WriteModel("spaeter", {});
    EXPECT_NE(manager.LoadModel(Name("spaeter"), 0, 1), nullptr);
}

TEST_F(AttachedModels, LoopsAreLeftOutOnce)
{
    WriteModel("ring0", {"ring1"});
    WriteModel("ring1", {"ring2"});
    WriteModel("ring2", {"ring0"});
    CModelManager manager(nullptr);
    LogCapture log;
    std::unique_ptr<C3DObject> object(manager.CreateObject(Name("ring0"), 0, 1));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetModel()->GetAttachmentDepth(), 2);
    EXPECT_EQ(manager.GetPrivateObjects().size(), 3u);
    EXPECT_EQ(log.Texts(LOG_ERROR).size(), 1u);
    EXPECT_FALSE(manager.IsRefusedModel(Name("ring0"))) << "the model itself is fine";
}

}  // namespace
