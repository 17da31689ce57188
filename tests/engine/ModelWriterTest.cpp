/*
 * Feeds text descriptions to the model writer and reads the results back with the engine's own
 * loaders, checking names, counts and bounds. Each test that writes has its own scratch folder, so
 * files of one cannot satisfy another. Configuration files are searched as raw text, line ends
 * included. The last test writes nothing: it formats a configuration held in memory and checks
 * which configuration a model's path leads to.
 */
#include <fstream>
#include <sstream>

#include "MathsTestUtil.h"
#include "ModelConfigWriter.h"
#include "ModelDescription.h"
#include "ModelTestUtil.h"
#include "engine/maths/MathsUtil.h"
#include "support/TestPaths.h"

namespace {

// Binary mode keeps the \r\n line ends the callers look for. A file that cannot be opened gives an
// empty string, so searches in it find nothing.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(ModelWriter, DescriptionWritesModelsThatLoad)
{
    ScratchFolder folder("writer");
    // Lines belong to the MODEL line before them, up to the next one. The ARM line ends in \r\n,
    // so a carriage return must not spoil its last value.
    std::istringstream description(
        "# a tower with a flag and a waving arm\n"
        "MODEL turm.qmo\n"
        "MATERIAL Stein 0.5 0.5 0.5 stein.tga\n"
        "MATERIAL Dach 0.7 0.1 0.1\n"
        "CYLINDER Turm 0 0 0 0 1.5 6 12\n"
        "BOX Dach 1 0 6.5 0 3 1 3\n"
        "DUMMY Fahne 0 8 0\n"
        "MODEL arm.qmo\n"
        "MATERIAL Haut 0.8 0.6 0.5\n"
        "ARM Arm 0 4 0.5 8 7\r\n"
        "ANIMATION arm_winken.anm 100 0.4 0.9 20\n"
        "CASTSHADOW 1\n");
    ASSERT_TRUE(WriteModelsFromDescription(description, folder.File("")));

    struct Case {
        const char* file;
        std::vector<std::string> subObjects;
        size_t bones, materials;
        std::vector<int32_t> batches;  // per sub-object: batches over all groups
        Vector3 min, max;
    };
    // The dummy at height 8 sets the tower's upper bound, so dummies count towards the bounds
    // although they have no faces. The rigid pieces have no skin batches; the arm has two.
    const Case cases[] = {
        {"turm.qmo", {"Turm", "Dach", "Fahne"}, 0, 2, {0, 0, 0}, {-1.5f, 0, -1.5f}, {1.5f, 8, 1.5f}},
        {"arm.qmo", {"Arm"}, 2, 1, {2}, {-0.5f, 0, -0.5f}, {0.5f, 4, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ModelGeometry g;
        ASSERT_TRUE(g.Load(folder.File(c.file)));
        ASSERT_EQ(c.subObjects.size(), g.m_SubObjects.size());
        for (size_t i = 0; i < c.subObjects.size(); ++i) {
            EXPECT_EQ(c.subObjects[i], g.m_SubObjects[i].m_Name);
            int32_t batches = 0;
            for (const MaterialRun& run : g.m_SubObjects[i].m_Runs)
                for (const SkinGroup& group : run.m_Groups)
                    batches += group.m_BatchCount;
            EXPECT_EQ(c.batches[i], batches);
        }
        EXPECT_EQ(c.bones, g.m_Bones.size());
        EXPECT_EQ(c.materials, g.m_Materials.size());
        // Corner 0 is the minimum of the bounding box and corner 7 the maximum.
        ExpectNear(c.min, g.m_Bounds.m_Corners[0], 1e-4f);
        ExpectNear(c.max, g.m_Bounds.m_Corners[7], 1e-4f);
    }

    ModelGeometry tower;
    ASSERT_TRUE(tower.Load(folder.File("turm.qmo")));
    EXPECT_EQ("stein.tga", tower.m_Materials[0].m_TextureName);
    EXPECT_EQ(1, tower.m_SubObjects[1].m_Runs[0].m_Material);
    ExpectNear(Vector3(0, 8, 0), tower.m_SubObjects[2].m_Position);

    AnimationResource animation;
    ASSERT_TRUE(animation.Load(folder.File("arm_winken.anm")));
    // The length counts 160 units per frame: the 20 at the end of the ANIMATION line gives 3200.
    EXPECT_EQ(20u * 160u, animation.m_Length);
    ASSERT_EQ(2u, animation.m_BoneTracks.size());
    ModelGeometry arm;
    ASSERT_TRUE(arm.Load(folder.File("arm.qmo")));
    // Tracks have to stand in the order of the model's bones, index for index, not merely carry
    // the same names.
    for (size_t b = 0; b < arm.m_Bones.size(); ++b)
        EXPECT_EQ(arm.m_Bones[b].m_Name, animation.m_BoneTracks[b].m_Name);

    // The tower has neither an animation nor a setting here, so it gets no configuration file. The
    // arm has both, and its label "mitte" comes from the writer, as the description does not
    // mention it.
    EXPECT_FALSE(std::filesystem::exists(folder.File("turm.cfg")));
    const std::string config = ReadText(folder.File("arm.cfg"));
    EXPECT_NE(std::string::npos, config.find("FILE \"arm_winken.anm\"\r\n"));
    EXPECT_NE(std::string::npos, config.find("GUID 100\r\n"));
    EXPECT_NE(std::string::npos, config.find("CASTSHADOW 1\r\n"));
    EXPECT_NE(std::string::npos, config.find("NAME \"mitte\""));
}

TEST(ModelWriter, ExampleDescriptionWrites)
{
    ScratchFolder folder("writer_example");
    // This reads the example from the source tree itself, so a change to the keywords that breaks
    // it fails here.
    std::ifstream in(std::string(KORVANTH_SOURCE_DIR) + "/tools/modelwriter/example.models");
    ASSERT_TRUE(in.good());
    ASSERT_TRUE(WriteModelsFromDescription(in, folder.File("")));
    for (const char* model : {"turm.qmo", "arm.qmo"}) {
        ModelGeometry g;
        EXPECT_TRUE(g.Load(folder.File(model))) << model;
    }
    AnimationResource a;
    EXPECT_TRUE(a.Load(folder.File("arm_winken.anm")));
    EXPECT_TRUE(std::filesystem::exists(folder.File("turm.cfg")));
    EXPECT_TRUE(std::filesystem::exists(folder.File("arm.cfg")));
}

TEST(ModelWriter, ARigidModelsLevelOfDetailHalvesRoundPiecesAndLeavesOutSmallOnes)
{
    ScratchFolder folder("writer_lod");
    std::istringstream description(
        "MODEL turm.qmo\n"
        "MATERIAL Stein 0.5 0.5 0.5 stein.tga\n"
        "MATERIAL Dach 0.7 0.1 0.1\n"
        "CYLINDER Turm 0 0 0 0 1.5 6 12\n"
        "BOX Dach 1 0 6.5 0 3 1 3\n"
        "SHAPE Fenster 0 BOX 0 3 1.5 0.4 0.6 0.1\n"
        "SHAPE Kuppel 1 BALL 0 7 0 1 1 1 8\n"
        "SHAPE Fahnenstange 0 TUBE 0 7 0 0 9 0 0.05 0.05 6\n"
        "DUMMY Fahne 0 8 0\n"
        "LOD 1\n");
    ASSERT_TRUE(WriteModelsFromDescription(description, folder.File("")));
    ModelGeometry full, lod;
    ASSERT_TRUE(full.Load(folder.File("turm.qmo")));
    // The LOD line adds a second file beside the full model, under the same name with the prefix
    // lod_.
    ASSERT_TRUE(lod.Load(folder.File("lod_turm.qmo")));
    std::vector<std::string> names;
    for (const SubObject& s : lod.m_SubObjects)
        names.push_back(s.m_Name);
    // The window (0.6) is below the smallest size; the pole is 2 long, however thin.
    EXPECT_EQ((std::vector<std::string>{"Turm", "Dach", "Kuppel", "Fahnenstange", "Fahne"}), names);
    EXPECT_EQ(full.m_Materials.size(), lod.m_Materials.size());
    // A name that is not there gives 0. A missing Kuppel would therefore pass the less-than check
    // below; the list of names above rules that out.
    auto faces = [](const ModelGeometry& g, const char* name) {
        for (const SubObject& s : g.m_SubObjects)
            if (s.m_Name == name)
                return s.m_Faces.size();
        return size_t(0);
    };
    // 12 sides (mantle and two caps: 48 faces) become 6; the box keeps its 12.
    EXPECT_EQ(48u, faces(full, "Turm"));
    // Six sides give 12 mantle faces and 6 for each cap, against 24 and 12 for twelve sides.
    EXPECT_EQ(24u, faces(lod, "Turm"));
    EXPECT_EQ(12u, faces(lod, "Dach"));
    EXPECT_LT(faces(lod, "Kuppel"), faces(full, "Kuppel"));
    EXPECT_NE(ReadText(folder.File("turm.cfg")).find("LODENABLED 1"), std::string::npos);
}

TEST(ModelWriter, BadDescriptionsFail)
{
    // An animation path needs a usable last part, which one ending in a slash or in ".." lacks.
    // With LOD 5 the single box, 1 in each direction, is too small to be kept, so nothing would
    // remain.
    const char* cases[] = {
        "BOX Kiste 0 0 0 0 1 1 1\n",            // before any MODEL
        "MODEL a.qmo\nBOX Kiste 0 0 0\n",       // too few values
        "MODEL a.qmo\nKUGEL x 1\n",             // unknown keyword
        "MODEL\n",
        "MODEL a.qmo\nARM Arm 0 4 0.5 8 7\nANIMATION data/q3d/ 100 0.4 0.9 20\n",     // no file name
        "MODEL a.qmo\nARM Arm 0 4 0.5 8 7\nANIMATION data/q3d/.. 100 0.4 0.9 20\n",
        "MODEL a.qmo\nMATERIAL M 1 1 1\nBOX b 0 0 0 0 1 1 1\nLOD 5\n",      // a level of detail of nothing
        "MODEL a.qmo\nMATERIAL M 1 1 1\nBOX b 0 0 0 0 1 1 1\nLOD -1\n",
        "MODEL a.qmo\nMATERIAL M 1 1 1\nBOX b 0 0 0 0 1 1 1\nLOD 1x\n",
        "MODEL a.qmo\nMATERIAL M 1 1 1\nBOX b 0 0 0 0 1 1 1\nLOD 1 2\n",
    };
    ScratchFolder folder("writer_bad");
    for (const char* text : cases) {
        std::istringstream in(text);
        EXPECT_FALSE(WriteModelsFromDescription(in, folder.File(""))) << text;
    }
    // The target folder does not exist, and a failed write has to be reported like a bad
    // description.
    std::istringstream unwritable("MODEL a.qmo\nDUMMY d 0 0 0\n");
    EXPECT_FALSE(WriteModelsFromDescription(unwritable, folder.File("no/such/folder")));
}

TEST(ModelWriter, AnimationNamedByItsGamePathIsWrittenIntoTheFolder)
{
    // The configuration keeps the game's name, which the reader looks up from the data root;
    // the file lands in the output folder under the last part of that name.
    ScratchFolder folder("writer_path");
    std::istringstream description(
        "MODEL arm.qmo\n"
        "MATERIAL Haut 0.8 0.6 0.5\n"
        "ARM Arm 0 4 0.5 8 7\n"
        "ANIMATION data/q3d/demo/arm_winken.anm 100 0.4 0.9 20\n");
    ASSERT_TRUE(WriteModelsFromDescription(description, folder.File("")));
    AnimationResource animation;
    EXPECT_TRUE(animation.Load(folder.File("arm_winken.anm")));
    // The directories in the name are dropped for writing, not created.
    EXPECT_FALSE(std::filesystem::exists(folder.File("data")));
    EXPECT_NE(std::string::npos, ReadText(folder.File("arm.cfg")).find("FILE \"data/q3d/demo/arm_winken.anm\"\r\n"));
}

TEST(ModelWriter, ConfigText)
{
    // The numbers within an entry differ so that a swapped pair shows: the attachment's 2, 5, 0
    // must come out as INDEX, START and LOOP, the label's 4, 10, 1600 as ID, FRAME and TIME.
    ModelConfig c;
    c.m_LodEnabled = 1;
    c.m_UpgradeIds = {7, 9};
    c.m_TextureVariants = {{3, "turm_rot.tga"}};
    c.m_Attachments.push_back(ConfigAttachment{"fahne.qmo", 2, 5, 0});
    ConfigAnimation anim;
    anim.m_File = "turm_wackeln.anm";
    anim.m_Guid = 12;
    anim.m_Box[3] = 1.5f;
    anim.m_Labels.push_back(ConfigTimeLabel{"treffer", 4, 10, 1600});
    anim.m_Attachments.push_back(ConfigAttachment{"staub.qmo", -1, 0, 1});
    c.m_Animations.push_back(anim);

    // The model's own attachment stands directly in OBJECT, the animation's inside ANIMATION.
    // CASTSHADOW is written even when 0, and m_Box[3] is the fourth of the six numbers.
    const std::string expected =
        "OBJECT\r\n{\r\nLODENABLED 1\r\nCASTSHADOW 0\r\nUPGRADEID 7\r\nUPGRADEID 9\r\n"
        "TEXTUREUPGRADE 3 \"turm_rot.tga\"\r\n"
        "SUBOBJECT\r\n{\r\nFILE \"fahne.qmo\"\r\nINDEX 2\r\nSTART 5\r\nLOOP 0\r\n}\r\n"
        "ANIMATION\r\n{\r\nFILE \"turm_wackeln.anm\"\r\nGUID 12\r\n"
        "MAXBOUNDINGBOX 0.000000 0.000000 0.000000 1.500000 0.000000 0.000000\r\n"
        "TIMELABEL\r\n{\r\nNAME \"treffer\"\r\nID 4\r\nFRAME 10\r\nTIME 1600\r\n}\r\n"
        "SUBOBJECT\r\n{\r\nFILE \"staub.qmo\"\r\nINDEX -1\r\nSTART 0\r\nLOOP 1\r\n}\r\n"
        "}\r\n}\r\n";
    EXPECT_EQ(expected, FormatModelConfig(c));
    // The quoted values read back as the reader takes them.
    EXPECT_EQ("turm_rot.tga", ExtractQuotedText("TEXTUREUPGRADE 3 \"turm_rot.tga\""));

    struct PathCase {
        const char* model;
        const char* config;
    };
    // The lod_ prefix is dropped and the folder kept, so a model and its reduced version share one
    // configuration.
    const PathCase paths[] = {
        {"data/models/turm.qmo", "data/models/turm.cfg"},
        {"data/models/lod_turm.qmo", "data/models/turm.cfg"},
        {"turm.qmo", "turm.cfg"},
    };
    for (const PathCase& p : paths) {
        SCOPED_TRACE(p.model);
        EXPECT_EQ(p.config, ModelConfigPath(p.model));
    }
}
