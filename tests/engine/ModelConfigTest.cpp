// Model configuration files: the keyword rules of the text form, the records of the binary
// form, file names, and refusal of bad files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>

#include "ModelTestUtil.h"
#include "engine/models/AnimationResource.h"
#include "engine/models/Model.h"
#include "engine/models/ModelConfig.h"
#include "engine/models/ModelManager.h"

namespace {

// Files "exist" when listed; models are stand-ins made on request.
class FakeWorld {
public:
    explicit FakeWorld(CModelManager* manager) : m_Manager(manager)
    {
        // The callbacks capture this, so a FakeWorld must stay where it was built; a copy's
        // context would still ask the first object. Names are matched exactly, including case,
        // which lets the tests see what spelling the parser asks for.
        m_Context.fileExists = [this](const std::string& n) { return m_Files.count(n) != 0; };
        m_Context.findOrLoadModel = [this](const std::string& n) -> CModel* {
            if (!m_Files.count(n))
                return nullptr;
            // The map entry is created empty on the first request and filled once, so repeated
            // requests for a name return the same model, still owned by this class.
            auto& m = m_Models[n];
            if (!m)
                m = std::make_unique<CModel>(m_Manager);
            return m.get();
        };
        // A name can be listed in m_Files and still give null here. That is how the tests tell an
        // animation that exists on disk from one that is already loaded.
        m_Context.findAnimation = [this](const std::string& n) -> AnimationResource* {
            auto it = m_Animations.find(n);
            return it == m_Animations.end() ? nullptr : it->second.get();
        };
    }
    void AddAnimation(const std::string& name)
    {
        // A loaded animation must also count as an existing file, so both containers are filled.
        m_Files.insert(name);
        auto a = std::make_unique<AnimationResource>();
        a->m_Path = name;
        m_Animations[name] = std::move(a);
    }
    std::set<std::string> m_Files;
    std::map<std::string, std::unique_ptr<CModel>> m_Models;
    std::map<std::string, std::unique_ptr<AnimationResource>> m_Animations;
    ModelConfigContext m_Context;

private:
    CModelManager* m_Manager;
};

class ModelConfigText : public ::testing::Test {
protected:
    // The manager is declared before the model and the world because both are given its address;
    // it is therefore built first and destroyed last.
    ModelConfigText() : m_World(&m_Manager)
    {
        m_Model.m_pGeometry = std::make_unique<ModelGeometry>();
        // All three exist as files, but no animation is loaded until a test calls AddAnimation.
        m_World.m_Files = {"a.ani", "b.ani", "teil.qmo"};
    }
    bool Parse(const std::string& text) { return ParseTextModelConfig(text, "test.cfg", m_World.m_Context, &m_Model); }

    CModelManager m_Manager{nullptr};
    CModel m_Model{&m_Manager};
    FakeWorld m_World;
};

void PutName(std::vector<uint8_t>& d, size_t at, const std::string& name)
{
    // No terminator is written, so shorter names rely on the buffer being zero-filled beforehand.
    // At most 256 bytes are copied, the width of a name field, and the caller must have sized the
    // buffer for them.
    std::memcpy(d.data() + at, name.data(), std::min(name.size(), size_t(256)));
}

void PutFloat(std::vector<uint8_t>& d, size_t at, float f)
{
    uint32_t bits;
    // Copying the bits keeps the float's exact pattern, which PutInt32 then stores like any other
    // 32-bit field.
    std::memcpy(&bits, &f, 4);
    PutInt32(d, at, int32_t(bits));
}

TEST_F(ModelConfigText, KeywordsAnywhereInALine)
{
    // The first SUBOBJECT stands directly in the object block and the second inside ANIMATION, so
    // the same keyword must land in two different attachment lists. Upper-case file names are
    // mixed in because the fake world knows only lower-case ones.
    const char* text =
        "Kommentar vor allem\r\n"
        "OBJECT\r\n"
        "{\r\n"
        "LODENABLED 1\r\n"
        "  CASTSHADOW 2 weiter\r\n"
        "vorher UPGRADEID 5\r\n"   // the first word is skipped: no number, nothing added
        "UPGRADEID 6\r\n"
        "TEXTUREUPGRADE 3 \"rot \"x\" .tga\"\r\n"
        "SUBOBJECT\r\n{\r\nFILE \"TEIL.qmo\"\r\nINDEX 4\r\nSTART 7\r\nLOOP 0\r\n}\r\n"
        "ANIMATION\r\n{\r\n"
        "FILE \"fehlt.ani\"\r\n"   // no such file: no slot, GUID ignored
        "GUID 99\r\n"
        "FILE \"A.ani\"\r\n"
        "GUID 11\r\n"
        "MAXBOUNDINGBOX -1 -2 -3 1 2 3\r\n"
        "TIMELABEL\r\n{\r\nNAME \"FILE x\"\r\nID 1\r\n}\r\n"
        "SUBOBJECT\r\n{\r\nFILE \"teil.qmo\"\r\n}\r\n"
        "}\r\n"
        "; a remark about ANIMATION opens a block\r\n"
        "FILE \"b.ani\"\r\n"
        "}\r\n"
        "}\r\n";
    ASSERT_TRUE(Parse(text));
    EXPECT_EQ(m_Model.m_bLodEnabled, 1);
    EXPECT_EQ(m_Model.m_bCastShadow, 2);
    EXPECT_EQ(m_Model.m_UpgradeIds, (std::set<int32_t>{6}));
    ASSERT_NE(m_Model.FindTextureVariant(3), nullptr);
    // The name runs from the first quote to the last one on the line, so inner quotes and the
    // blank before the extension survive.
    EXPECT_EQ(m_Model.FindTextureVariant(3)->m_FileName, "rot \"x\" .tga");
    // The file says TEIL.qmo; an entry under the lower-case key shows that the parser lowers the
    // name before asking for the model.
    CModel* teil = m_World.m_Models["teil.qmo"].get();
    ASSERT_EQ(m_Model.GetAttachments(MODEL_ALWAYS_ATTACHED).size(), 1u);
    EXPECT_EQ(m_Model.GetAttachments(MODEL_ALWAYS_ATTACHED)[0].m_pModel, teil);
    EXPECT_EQ(m_Model.GetAttachments(MODEL_ALWAYS_ATTACHED)[0].m_AnimationIndex, 4);
    EXPECT_EQ(m_Model.GetAttachments(MODEL_ALWAYS_ATTACHED)[0].m_Start, 7);
    EXPECT_EQ(m_Model.GetAttachments(MODEL_ALWAYS_ATTACHED)[0].m_Loop, 0);

    // The missing fehlt.ani uses up no slot, so A.ani becomes slot 0 and receives GUID 11 rather
    // than 99.
    EXPECT_EQ(m_Model.GetAnimationName(0), "a.ani");
    EXPECT_EQ(m_Model.GetAnimationId(0), 11);
    float box[6];
    m_Model.GetAnimationBounds(0, box);
    // The six numbers keep their order in the line: minimum x, y, z and then maximum x, y, z.
    EXPECT_FLOAT_EQ(box[0], -1.0f);
    EXPECT_FLOAT_EQ(box[5], 3.0f);
    ASSERT_EQ(m_Model.GetAttachments(0).size(), 1u);
    // This block gives only a FILE, so these are the defaults: index -1 and loop 1.
    EXPECT_EQ(m_Model.GetAttachments(0)[0].m_AnimationIndex, -1);
    EXPECT_EQ(m_Model.GetAttachments(0)[0].m_Loop, 1);
    EXPECT_EQ(m_Model.GetAnimationName(1), "b.ani") << "the remark opened a second animation block";
    EXPECT_EQ(m_Model.GetAnimationCount(), 2);
}

TEST_F(ModelConfigText, BlockStructure)
{
    struct Case {
        const char* text;
        int32_t upgrades;
    } cases[] = {
        {"OBJECT\n}\nUPGRADEID 1\n", 0},                          // empty object block, line outside ignored
        {"SUBOBJECT\nUPGRADEID 1\n}\n", 1},                      // contains OBJECT: opens an object block
        {"UPGRADEID 1\nOBJECT\n{\nUPGRADEID 2\n", 1},             // end of file closes the block
        {"OBJECT\n{\n}\nOBJECT\n{\nUPGRADEID 2\n}\n", 1},         // a second object block
        {"OBJECT\n{\nANIMATION\n{\nUPGRADEID 3\n}\nUPGRADEID 4\n}\n", 1},  // nested block ends alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh model for each case keeps ids from adding up across cases. In the last case id 3
        // sits inside the animation block and is ignored, while id 4 follows its closing brace and
        // is taken, giving 1.
        CModel model(&m_Manager);
        model.m_pGeometry = std::make_unique<ModelGeometry>();
        ASSERT_TRUE(ParseTextModelConfig(c.text, "t", m_World.m_Context, &model)) << c.text;
        EXPECT_EQ(int32_t(model.m_UpgradeIds.size()), c.upgrades) << c.text;
    }
}

TEST_F(ModelConfigText, AlreadyLoadedAnimationNamedTwice)
{
    // Loading a.ani first makes the context return a real object, which is what lets the model
    // notice the second use. With a file that is merely listed there is no object to compare.
    m_World.AddAnimation("a.ani");
    ASSERT_TRUE(Parse("OBJECT\n{\nANIMATION\n{\nFILE \"a.ani\"\nGUID 1\n}\n"
                      "ANIMATION\n{\nFILE \"a.ani\"\nGUID 2\n}\nANIMATION\n{\nFILE \"b.ani\"\n}\n}\n"));
    // The repeated block still writes its GUID and name to slot 1, although it does not raise the
    // count. b.ani therefore does not take slot 1, even though it is the second animation counted.
    EXPECT_EQ(m_Model.GetAnimationId(0), 1);
    EXPECT_EQ(m_Model.GetAnimationId(1), 2);
    EXPECT_EQ(m_Model.GetAnimationName(1), "a.ani");
    // The duplicate was refused, so the count is 1 + the unloaded b.ani.
    EXPECT_EQ(m_Model.GetAnimationCount(), 2);
    EXPECT_EQ(m_Model.GetAnimation(0), m_World.m_Animations["a.ani"].get());
}

TEST_F(ModelConfigText, MoreAnimationsThanSlotsIsRefused)
{
    std::string text = "OBJECT\n{\n";
    // a.ani exists but is not loaded here, so the repeats are not refused as duplicates and each
    // block takes a slot until the table is full.
    for (int i = 0; i < MODEL_MAX_ANIMATIONS + 2; ++i)
        text += "ANIMATION\n{\nFILE \"a.ani\"\n}\n";
    text += "}\n";
    LogCapture log;
    EXPECT_FALSE(Parse(text));
    EXPECT_GT(log.ErrorCount(), 0u);
    // The slots filled before the refusal stay filled; the parser does not roll back.
    EXPECT_EQ(m_Model.GetAnimationCount(), MODEL_MAX_ANIMATIONS);
}

TEST(ModelConfigFiles, NamesBesideTheModel)
{
    // The prefix lod_ is dropped from the file name only, after lowering the case, so a detail
    // model shares the configuration of its full model. Backslashes separate folders too and are
    // kept, and a name made of nothing but the prefix leaves just the extension.
    struct Case {
        const char* model;
        const char* cfg;
    } cases[] = {
        {"data/units/ritter.qmo", "data/units/ritter.cfg"},
        {"data/units/lod_ritter.qmo", "data/units/ritter.cfg"},
        {"Data\\Units\\LOD_Ritter.QMO", "data\\units\\ritter.cfg"},
        {"lod_.qmo", ".cfg"},
        {"ritter.qmo", "ritter.cfg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        std::string dat, cfg;
        ASSERT_TRUE(ModelConfigFileNames(c.model, dat, cfg)) << c.model;
        EXPECT_EQ(cfg, c.cfg);
        // Both extensions are four characters long, so cutting them off must leave the same stem.
        EXPECT_EQ(dat.substr(0, dat.size() - 4), cfg.substr(0, cfg.size() - 4));
    }
    std::string dat, cfg;
    // Only the .qmo extension is accepted; an animation path yields false.
    EXPECT_FALSE(ModelConfigFileNames("data/units/ritter.ani", dat, cfg));
}

TEST(ModelConfigFiles, BinaryRecordsAreApplied)
{
    CModelManager manager(nullptr);
    FakeWorld world(&manager);
    world.m_Files = {"Teil.qmo"};
    world.AddAnimation("Geladen.ani");
    CModel model(&manager);
    model.m_pGeometry = std::make_unique<ModelGeometry>();

    // Header, 1 upgrade, 1 variant, 1 attachment, 2 animations (the first with a label and a
    // sub-object record).
    std::vector<uint8_t> d(280 + 4 + 260 + 268 + (292 + 268 + 268) + 292, 0);
    // Offset 260 holds the animation count, 2 here; the other three counts at 256, 264 and 268 are
    // all 1. The records must follow in the order used below, since nothing in the file gives
    // their offsets.
    PutInt32(d, 256, 1);
    PutInt32(d, 260, 2);
    PutInt32(d, 264, 1);
    PutInt32(d, 268, 1);
    PutInt32(d, 272, 1);
    PutInt32(d, 276, 1);
    size_t at = 280;
    PutInt32(d, at, 42), at += 4;
    PutInt32(d, at, 5), PutName(d, at + 4, "Blau.tga"), at += 260;
    // In an attachment record the start lies at +260 and the loop flag at +264, after a 256-byte
    // name. The record is 268 bytes long wherever it appears.
    PutName(d, at, "Teil.qmo"), PutInt32(d, at + 256, 3), PutInt32(d, at + 260, 8), PutInt32(d, at + 264, 0), at += 268;
    // After the name come the label count, the sub-object count and the GUID, then six floats from
    // +268. The last float, the maximum z, is thus at +268 + 20, and the record ends at 292.
    PutName(d, at, "Geladen.ani"), PutInt32(d, at + 256, 1), PutInt32(d, at + 260, 1), PutInt32(d, at + 264, 77);
    // The step also passes the 268-byte label, which stays all zero; the labels of an animation
    // come before its sub-objects.
    PutFloat(d, at + 268 + 20, 9.5f), at += 292 + 268;
    PutName(d, at, "Teil.qmo"), PutInt32(d, at + 264, 1), at += 268;
    PutName(d, at, "Spaeter.ani"), PutInt32(d, at + 264, 88), at += 292;
    // Both sides are 1932; a slip in the offsets above would otherwise look like a parser failure.
    ASSERT_EQ(at, d.size());

    ASSERT_TRUE(ParseBinaryModelConfig(d.data(), d.size(), "t.dat", world.m_Context, &model));
    EXPECT_EQ(model.m_bLodEnabled, 1);
    EXPECT_EQ(model.m_UpgradeIds, (std::set<int32_t>{42}));
    ASSERT_NE(model.FindTextureVariant(5), nullptr);
    EXPECT_EQ(model.FindTextureVariant(5)->m_FileName, "Blau.tga");
    ASSERT_EQ(model.GetAttachments(MODEL_ALWAYS_ATTACHED).size(), 1u);
    EXPECT_EQ(model.GetAttachments(MODEL_ALWAYS_ATTACHED)[0].m_Start, 8);
    EXPECT_EQ(model.GetAnimationName(0), "Geladen.ani") << "binary names are used as stored";
    EXPECT_EQ(model.GetAnimationId(0), 77);
    EXPECT_EQ(model.GetAnimationId(1), -1) << "an animation that is not loaded gets no id";
    // Spaeter.ani is not even listed as a file, yet it gets a slot and is counted. The text form
    // would skip it.
    EXPECT_EQ(model.GetAnimationName(1), "Spaeter.ani");
    EXPECT_EQ(model.GetAnimationCount(), 2);
    float box[6];
    model.GetAnimationBounds(0, box);
    EXPECT_FLOAT_EQ(box[5], 9.5f);
    ASSERT_EQ(model.GetAttachments(0).size(), 1u);
    EXPECT_EQ(model.GetAttachments(0)[0].m_Loop, 1);

    // Cut anywhere: false, what was read stays applied, nothing beyond the bytes is read.
    for (size_t cut : {size_t(0), size_t(279), size_t(283), size_t(600), d.size() - 1}) {
        CModel shorter(&manager);
        shorter.m_pGeometry = std::make_unique<ModelGeometry>();
        // The lengths stop one byte before the header's end, one byte before the upgrade id's end
        // at 284, inside the attachment record (544 to 811) and one byte before the end. The copy
        // holds exactly that many bytes, and for 0 its data pointer may be null, so the size has
        // to be checked before any read.
        std::vector<uint8_t> part(d.begin(), d.begin() + long(cut));
        LogCapture log;
        EXPECT_FALSE(ParseBinaryModelConfig(part.data(), part.size(), "t.dat", world.m_Context, &shorter)) << cut;
        EXPECT_GT(log.ErrorCount(), 0u);
        if (cut >= 284) {
            EXPECT_EQ(shorter.m_UpgradeIds.size(), 1u);
        }
    }
}

TEST(ModelConfigFiles, BadBinaryCountsAreRefused)
{
    CModelManager manager(nullptr);
    FakeWorld world(&manager);
    for (size_t field : {size_t(256), size_t(260), size_t(264), size_t(268)}) {
        std::vector<uint8_t> d(280, 0);
        // Each of the four counts is made negative in turn with the rest zero, so the single error
        // must come from that field.
        PutInt32(d, field, -1);
        CModel model(&manager);
        model.m_pGeometry = std::make_unique<ModelGeometry>();
        LogCapture log;
        EXPECT_FALSE(ParseBinaryModelConfig(d.data(), d.size(), "t.dat", world.m_Context, &model));
        EXPECT_EQ(log.ErrorCount(), 1u);
    }
    // A label count whose bytes would run far past the file.
    std::vector<uint8_t> d(280 + 292, 0);
    PutInt32(d, 260, 1);
    // At 268 bytes each, this many labels need about 575 billion bytes. In 32-bit arithmetic the
    // product would wrap to -268 and could slip past a size check.
    PutInt32(d, 280 + 256, 0x7FFFFFFF);
    CModel model(&manager);
    model.m_pGeometry = std::make_unique<ModelGeometry>();
    LogCapture log;
    EXPECT_FALSE(ParseBinaryModelConfig(d.data(), d.size(), "t.dat", world.m_Context, &model));
}

TEST(ModelConfigFiles, ManagerReadsTheRightFileAndLeavesBadModelsOut)
{
    ScratchFolder folder("modelconfig");
    ModelGeometry g;
    BuildArmModel(g);
    for (const char* name : {"arm.qmo", "lod_arm.qmo", "zwei.qmo", "selbst.qmo"})
        ASSERT_TRUE(WriteModelGeometryFile(g, folder.File(name)));
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the manager opens it.
    std::ofstream(folder.File("arm.cfg"), std::ios::binary) << "OBJECT\n{\nCASTSHADOW 1\n}\n";
    std::vector<uint8_t> dat(280, 0);
    // Offset 276 is the shadow setting; 5 differs from the 1 in arm.cfg and so reveals which file
    // decided the value.
    PutInt32(dat, 276, 5);
    ASSERT_TRUE(WriteBinaryFile(folder.File("arm.dat"), dat));
    // 100 bytes are fewer than the 280 of the header, so this file fails at once.
    std::vector<uint8_t> bad(100, 0);
    ASSERT_TRUE(WriteBinaryFile(folder.File("zwei.dat"), bad));
    std::ofstream(folder.File("selbst.cfg"), std::ios::binary)
        << "OBJECT\n{\nSUBOBJECT\n{\nFILE \"" << folder.File("selbst.qmo") << "\"\n}\n}\n";

    CModelManager manager(nullptr);
    CModel* lod = manager.LoadModel(folder.File("lod_arm.qmo"), 0, 1);
    ASSERT_NE(lod, nullptr);
    EXPECT_EQ(lod->m_bCastShadow, 1) << "the text file only, by the initial mask";

    // With mask 3 the binary file counts as well, and its 5 wins over the 1 in the text file.
    g_nModelConfigMask = 3;
    CModel* arm = manager.LoadModel(folder.File("arm.qmo"), 0, 1);
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->m_bCastShadow, 5);
    {
        LogCapture log;
        EXPECT_EQ(manager.LoadModel(folder.File("zwei.qmo"), 0, 1), nullptr);
        EXPECT_GT(log.ErrorCount(), 0u);
        // A model whose configuration is refused must not stay in the cache, or a later request
        // would get it half configured.
        EXPECT_EQ(manager.FindModel(folder.File("zwei.qmo")), nullptr);
    }
    // The mask is a global and outlives this test, so it is set back to reading the text file, the
    // only one that selbst.qmo has.
    g_nModelConfigMask = 2;

    // A model that attaches itself loads once, without the attachment.
    LogCapture log;
    // The configuration names the model that is still being loaded. Following it would start the
    // same load again without end, so the manager logs one error and drops the attachment.
    CModel* self = manager.LoadModel(folder.File("selbst.qmo"), 0, 1);
    ASSERT_NE(self, nullptr);
    EXPECT_FALSE(self->HasAttachments());
    EXPECT_EQ(log.ErrorCount(), 1u);
}

}  // namespace
