// The demo data set built by demo_data: every generated model, animation, configuration
// and texture is read back from the packed archive through the game's own readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ModelConfigWriter.h"
#include "TextureGenerator.h"
#include "core/EngineFile.h"
#include "core/FsName.h"
#include "core/ResourceArchive.h"
#include "engine/models/AnimationResource.h"
#include "engine/images/BmpImage.h"
#include "engine/maths/GeometricTests.h"
#include "engine/images/JpegImage.h"
#include "engine/models/ModelGeometry.h"
#include "engine/images/TgaImage.h"
#include "engine/object3d/3DObject.h"
#include "engine/models/Model.h"
#include "engine/models/ModelManager.h"
#include "support/TestPaths.h"

namespace {

// Reads the packed demo archive through the engine's loaders and holds it against the folder it
// was packed from, a new run of the texture generator, and the hand-written project and property
// files. The DemoData tests share the mounted archive and its name list, set up before each test
// and dropped after it. The TextureGenerator tests need no archive and look at pixels made from
// specs or description lines. The text scanners near the end meet in the object type number: one
// finds the model of a type, the others the animations the type asks for.
const std::string kDataFolder = std::string(KORVANTH_BINARY_DIR) + "/data";
const std::string kGenerated = std::string(KORVANTH_BINARY_DIR) + "/data-gen";
// A name inside the archive, not a folder on disk, and so without the build path.
const std::string kTextures = "data/textures/demo/";

// Compares the letters as they stand, without folding case. The length test comes first because
// s.size() - n is unsigned and would wrap for a string shorter than the tail.
bool EndsWith(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The archive the game mounts, and nothing else: its folder holds no loose data files.
class DemoData : public ::testing::Test {
protected:
    // The folder has to be set before Mount, which is given only the short name "kvt". A failed
    // assertion here keeps the test body from running, so the tests may rely on a mounted archive.
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(kDataFolder + "/kvt0.qma")) << "the demo_data target was not built";
        ResourceArchive().SetFolder(kDataFolder);
        ASSERT_EQ(CResourceArchive::MOUNT_OK, ResourceArchive().Mount("kvt"));
        m_Names = ResourceArchive().GetNames();
    }
    // GoogleTest calls this even after SetUp failed. The archive is reached through a global
    // function and outlives the fixture, so without the reset later suites would still find the
    // demo data.
    void TearDown() override
    {
        ResourceArchive().SetFolder("");
        ResourceArchive().Mount("korvanth-test-none");  // forget the archive
    }

    // Picks archive names by their ending, in archive order; the extension is given with its dot.
    std::vector<std::string> Named(const char* extension) const
    {
        std::vector<std::string> out;
        for (const std::string& n : m_Names)
            if (EndsWith(n, extension))
                out.push_back(n);
        return out;
    }

    bool InArchive(const std::string& name) const { return ResourceArchive().FindRecord(name) != nullptr; }

    std::vector<std::string> m_Names;
};

// Chooses the reader by the extension and gives back the size of the picture. An extension other
// than the three is a failure, which lets the tests also catch files of a wrong kind. On such a
// name, or when loading fails, width and height keep their old values.
bool LoadImage(const std::string& name, int& width, int& height)
{
    if (EndsWith(name, ".tga")) {
        CTgaImage image;
        if (!image.Load(name))
            return false;
        width = image.GetWidth();
        height = image.GetHeight();
        // A TGA must also hold pixels at 24 or 32 bits; the other two kinds are judged by loading
        // alone.
        return image.GetPixels() && (image.GetBitsPerPixel() == 24 || image.GetBitsPerPixel() == 32);
    }
    if (EndsWith(name, ".bmp")) {
        CBmpImage image;
        if (!image.Load(name))
            return false;
        width = image.GetWidth();
        height = image.GetHeight();
        return true;
    }
    if (EndsWith(name, ".jpg")) {
        CJpegImage image;
        if (!image.Load(name))
            return false;
        width = image.GetWidth();
        height = image.GetHeight();
        return true;
    }
    return false;
}

// v & (v - 1) clears the lowest set bit, which leaves 0 only when there was just one: 64 & 63 is
// 0, while 48 & 47 is 32. Zero has no bit set and is ruled out by the first test.
bool PowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

TEST_F(DemoData, ArchiveHoldsEveryGeneratedFileUnderItsGameName)
{
    // Everything the tools wrote is packed, and the archive holds nothing else.
    std::set<std::string> generated;
    // Collects regular files only; folders have no record of their own to compare with.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kGenerated))
        if (entry.is_regular_file())
        {
            // The archive holds game names (Windows-1252), the disk UTF-8 ones.
            std::string name;
            ASSERT_TRUE(GameNameFromFs(entry.path().lexically_relative(kGenerated).generic_string(), name));
            generated.insert(name);
        }
    // Compares both directions at once: a file that was not packed and a record that no file
    // stands behind both fail. Sets make the order irrelevant.
    EXPECT_EQ(generated, std::set<std::string>(m_Names.begin(), m_Names.end()));

    // The pieces the game's demo set is built from.
    const char* expected[] = {
        "q3d/demo/burg.qmo", "q3d/demo/mauer.qmo", "q3d/demo/huette.qmo", "q3d/demo/baum.qmo",
        "q3d/demo/fahne.qmo", "q3d/demo/soldat.qmo", "q3d/demo/soldat.cfg", "q3d/demo/soldat_gruss.anm",
        "q3d/demo/soldat_gehen.anm", "q3d/demo/soldat_laufen.anm",
        "textures/demo/stein.tga", "textures/demo/holz.tga", "textures/demo/gras.tga",
        "textures/demo/dach.tga", "textures/demo/stoff.tga", "textures/demo/spielerstoff0.tga",
        "textures/demo/spielerstoff7.tga", "textures/demo/schatten.tga", "q3d/demo/schatten_klein.qmo",
        "q3d/demo/schatten_gross.qmo", "textures/detail/detail.bmp", "icons/erfahrung01.tga",
        "icons/erfahrung08.tga", "icons/zahl_0.tga", "icons/zahl_9.tga", "icons/leib_stop.tga",
        "icons/leib_l\xF6schen.tga", "icons/leib_pech.tga", "textures/selektion/balken.bmp",
        "textures/selektion/zielpunkt.tga", "textures/selektion/gebaeude_kreis.tga",
    };
    for (const char* name : expected)
        EXPECT_TRUE(InArchive(std::string("data/") + name)) << name;
    for (const std::string& name : m_Names) {
        std::string lower = name;
        // The lambda takes an unsigned char because tolower is undefined for negative values, and
        // a letter like 0xF6 is negative where char is signed.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        EXPECT_EQ(lower, name) << "data files carry lower-case names";
    }
}

TEST_F(DemoData, EveryModelLoadsWithItsTextures)
{
    const std::vector<std::string> models = Named(".qmo");
    ASSERT_GE(models.size(), 6u);
    for (const std::string& name : models) {
        SCOPED_TRACE(name);
        ModelGeometry g;
        // Read straight from the file format, without the manager, so material names are still as
        // stored.
        ASSERT_TRUE(g.Load(name));
        ASSERT_FALSE(g.m_SubObjects.empty());
        ASSERT_FALSE(g.m_Materials.empty());
        for (const SubObject& s : g.m_SubObjects) {
            // Dummies carry no mesh to draw, so the checks for faces and runs do not apply to
            // them.
            if (s.IsDummy())
                continue;
            EXPECT_GT(s.m_FaceCount, 0) << s.m_Name;
            EXPECT_FALSE(s.m_Runs.empty()) << s.m_Name;
            // The cast to size_t makes a negative material index huge, so it fails this comparison
            // too.
            for (const Face& f : s.m_Faces)
                EXPECT_LT(size_t(f.m_Material), g.m_Materials.size()) << s.m_Name;
        }
        Vector3 lo, hi;
        // Turns the box corners into a lowest and a highest point. Strictly less on each axis
        // means that the box has some extent in all three directions.
        BoundsOfCorners(g.m_Bounds.m_Corners, lo, hi);
        EXPECT_LT(lo.x, hi.x);
        EXPECT_LT(lo.y, hi.y);
        EXPECT_LT(lo.z, hi.z);
        EXPECT_GT(g.m_Bounds.m_Radius, 0.0f);
        // Every material shows a texture, which must be packed and readable.
        for (const ModelMaterial& m : g.m_Materials) {
            ASSERT_FALSE(m.m_TextureName.empty()) << m.m_Name;
            // A bare name lies in the model's own folder.
            const std::string texture = m.m_TextureName.find('/') == std::string::npos
                                            ? name.substr(0, name.rfind('/') + 1) + m.m_TextureName
                                            : m.m_TextureName;
            // For a bare name, the folder is cut from the model's name with its slash kept:
            // "x.tga" in data/q3d/demo/burg.qmo is looked up as data/q3d/demo/x.tga.
            EXPECT_TRUE(InArchive(texture)) << texture;
            int w = 0, h = 0;
            EXPECT_TRUE(LoadImage(texture, w, h)) << texture;
        }
    }
}

TEST_F(DemoData, EveryAnimationDrivesTheBonesOfItsModel)
{
    // Each configuration names its animations; they lie beside the model and move its bones.
    const std::vector<std::string> configs = Named(".cfg");
    ASSERT_FALSE(configs.empty());
    size_t animations = 0;
    for (const std::string& config : configs) {
        SCOPED_TRACE(config);
        // Drops the four characters of ".cfg": soldat.cfg belongs to soldat.qmo.
        const std::string model = config.substr(0, config.size() - 4) + ".qmo";
        ModelGeometry g;
        ASSERT_TRUE(g.Load(model));
        CEngineFile file;
        ASSERT_TRUE(file.Open(config));
        std::string line;
        while (file.ReadLine(line)) {
            // Animations are found by text: the line must hold FILE and an opening quote, and end
            // in .anm and the closing one. The name starts 6 characters after the match and is 7
            // shorter than the rest of the line: FILE "a.anm" has 12 characters, which leaves the
            // 5 of a.anm.
            const size_t open = line.find("FILE \"");
            if (open == std::string::npos || !EndsWith(line, ".anm\""))
                continue;
            // Named as the game finds it: from the data root, not beside the configuration.
            const std::string anm = line.substr(open + 6, line.size() - open - 7);
            ++animations;
            AnimationResource a;
            ASSERT_TRUE(a.Load(anm)) << anm;
            EXPECT_GT(a.GetLength(), 0u) << anm;
            EXPECT_FALSE(a.GetTimeLabels().empty()) << anm;
            // One track for each bone. Together with the search by name below, this ties the
            // animation to this skeleton and not merely to one that shares some bones.
            ASSERT_EQ(g.m_Bones.size(), a.m_BoneTracks.size()) << anm;
            for (const BoneTrack& t : a.m_BoneTracks) {
                const bool found = std::any_of(g.m_Bones.begin(), g.m_Bones.end(),
                                               [&](const Bone& b) { return b.m_Name == t.m_Name; });
                EXPECT_TRUE(found) << anm << ": " << t.m_Name;
                // A single key would hold the bone in one pose; movement needs at least two.
                EXPECT_GE(t.m_RotationKeys.size(), 2u) << anm << ": " << t.m_Name;
            }
        }
    }
    // The right side counts mentions, not different files, so the test also expects each animation
    // to be named just once over all configurations.
    EXPECT_EQ(Named(".anm").size(), animations) << "every packed animation is named by a configuration";
}

TEST_F(DemoData, EveryModelLoadsThroughTheManagerWithItsAnimationsBound)
{
    // As the game asks for them: the configuration read, every animation it names found,
    // loaded and bound to the model's bones.
    CModelManager manager(nullptr);
    // Gathers the paths over all models, so that the end of the test can look for packed
    // animations that no model uses.
    std::set<std::string> bound;
    for (const std::string& name : Named(".qmo")) {
        SCOPED_TRACE(name);
        std::unique_ptr<C3DObject> object(manager.CreateObject(name, 0, 1));
        ASSERT_NE(object, nullptr);
        const CModel& model = *object->GetModel();
        size_t named = 0;
        // A level of detail "lod_x" plays the configuration of x.
        const std::string config = ModelConfigPath(name);
        CEngineFile file;
        // The archive is asked first because a model may have no configuration at all; named then
        // stays 0 and the model must have no slots.
        if (InArchive(config) && file.Open(config)) {
            std::string line;
            while (file.ReadLine(line))
                if (line.find("FILE \"") != std::string::npos && EndsWith(line, ".anm\""))
                    ++named;
        }
        ASSERT_EQ(int32_t(named), model.GetAnimationCount()) << "a slot for every animation named";
        // Has to come before the loop, which expects a loaded animation in each slot.
        EXPECT_EQ(0, object->LoadAllAnimations());
        for (int32_t slot = 0; slot < model.GetAnimationCount(); ++slot) {
            const AnimationResource* animation = model.GetAnimation(slot);
            ASSERT_NE(animation, nullptr) << model.GetAnimationName(slot);
            EXPECT_EQ(model.GetAnimationName(slot), animation->m_Path);
            // Goes from slot to id and back to the slot. Two slots with the same id would fail
            // here, as one id can lead to only one of them.
            EXPECT_EQ(slot, object->MapAnimationId(model.GetAnimationId(slot))) << "its id plays it";
            // Each bone keeps its tracks in slot order, so an empty entry would mean a bone that
            // this animation leaves unbound.
            for (const Bone& bone : model.GetGeometry()->m_Bones)
                EXPECT_NE(bone.m_Tracks[size_t(slot)], nullptr) << bone.m_Name;
            bound.insert(animation->m_Path);
        }
    }
    const std::vector<std::string> packed = Named(".anm");
    EXPECT_EQ(std::set<std::string>(packed.begin(), packed.end()), bound) << "every packed animation is bound";
    EXPECT_TRUE(bound.count("data/q3d/demo/soldat_gruss.anm"));
}

TEST_F(DemoData, EveryTextureLoadsAndTiles)
{
    // Only picture kinds the game reads may be packed as textures.
    size_t textures = 0;
    for (const std::string& name : m_Names) {
        // rfind with start position 0 can match only at the very beginning, so this is a test for
        // the prefix and does not search the rest of the name.
        if (name.rfind("data/textures/", 0) != 0)
            continue;
        SCOPED_TRACE(name);
        ++textures;
        int w = 0, h = 0;
        ASSERT_TRUE(LoadImage(name, w, h));
        EXPECT_TRUE(PowerOfTwo(w)) << w;
        EXPECT_TRUE(PowerOfTwo(h)) << h;
    }
    // Guards against an empty pass: with no textures in the archive, the loop would check nothing.
    EXPECT_GE(textures, 6u);
}

TEST_F(DemoData, TexturesAreTheGeneratorsPixels)
{
    // The packed pictures equal a fresh run of the generator: same source, same bytes.
    const struct {
        // Pairs a description under data-src with the archive folder its pictures are packed into.
        const char* description;
        std::string folder;
    } sets[] = {{"textures/demo.textures", kTextures}, {"icons/icons.textures", "data/icons/"}};
    for (const auto& set : sets) {
    SCOPED_TRACE(set.description);
    std::ifstream in(std::string(KORVANTH_SOURCE_DIR) + "/data-src/" + set.description);
    ASSERT_TRUE(in);
    std::vector<TextureSpec> specs;
    ASSERT_TRUE(ReadTextureSpecs(in, specs));
    ASSERT_FALSE(specs.empty());
    for (const TextureSpec& spec : specs) {
        SCOPED_TRACE(spec.file);
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(GenerateTexture(spec, pixels));
        CTgaImage image;
        std::string name;
        // Descriptions are written in UTF-8 while the archive uses game names, so the joined name
        // is converted before it is looked up.
        ASSERT_TRUE(GameNameFromFs(set.folder + spec.file, name));
        ASSERT_TRUE(image.Load(name));
        // Size and depth are asserted before the memcmp below, which relies on both buffers
        // holding spec.size rows of spec.size * 4 bytes.
        ASSERT_EQ(spec.size, image.GetWidth());
        ASSERT_EQ(spec.size, image.GetHeight());
        ASSERT_EQ(32, image.GetBitsPerPixel());
        // Generated top row first, held bottom-up.
        const size_t row = size_t(spec.size) * 4;
        // Generated row y is held as row size - 1 - y: for a size of 64, the top row 0 is compared
        // with row 63. The match must be exact to the byte, alpha included.
        for (int y = 0; y < spec.size; ++y)
            ASSERT_EQ(0, std::memcmp(pixels.data() + size_t(y) * row,
                                     image.GetPixels() + size_t(spec.size - 1 - y) * row, row))
                << "row " << y;
    }
    }
}

TEST(TextureGenerator, DescriptionLinesAreChecked)
{
    struct Case {
        const char* line;
        bool ok;
    };
    // A line holds the file name, size, pattern and seed, then two colours, each as three numbers
    // or as "player" and a number. For RANK, DIGIT and PICTO the seed chooses the picture, which
    // is why its range is checked for them.
    const Case cases[] = {
        {"stein.tga 64 STONE 1 10 20 30 40 50 60", true},
        {"fahne_3.tga 16 CLOTH 9 player 3 0 0 0", true},
        {"# a comment line", true},
        {"Stein.tga 64 STONE 1 10 20 30 40 50 60", false},   // upper case
        {"../stein.tga 64 STONE 1 10 20 30 40 50 60", false},
        {"stein.bmp 64 STONE 1 10 20 30 40 50 60", true},
        {"stein.jpg 64 STONE 1 10 20 30 40 50 60", false},
        {"stein.tga 48 STONE 1 10 20 30 40 50 60", false},   // not a power of two
        {"stein.tga 8 STONE 1 10 20 30 40 50 60", false},    // too small for the pattern
        {"stein.tga 64 MARBLE 1 10 20 30 40 50 60", false},
        {"stein.tga 64 STONE 1 10 20 300 40 50 60", false},  // colour out of range
        {"stein.tga 64 STONE 1 player 14 40 50 60", false},  // no such player colour
        {"stein.tga 64 STONE 1 10 20 30 40 50", false},
        {"stein.tga 64 STONE 1 10 20 30 40 50 60 70", false},
        {"erfahrung01.tga 32 RANK 1 200 200 200 0 0 0", true},
        {"erfahrung08.tga 32 RANK 8 200 200 200 0 0 0", true},
        {"erfahrung00.tga 32 RANK 0 200 200 200 0 0 0", false},  // ranks are 1..8
        {"erfahrung09.tga 32 RANK 9 200 200 200 0 0 0", false},
        {"zahl_0.tga 32 DIGIT 0 250 250 250 0 0 0", true},
        {"zahl_10.tga 32 DIGIT 10 250 250 250 0 0 0", false},
        {"leib_stop.tga 32 PICTO 0 220 40 32 0 0 0", true},
        {"leib_pech.tga 32 PICTO 7 40 36 32 0 0 0", true},
        {"befehl_angriff.tga 32 PICTO 9 220 72 48 0 0 0", true},
        {"befehl_schiessen.tga 32 PICTO 11 180 120 60 0 0 0", true},
        {"banner_keil.tga 32 PICTO 16 40 36 32 0 0 0", true},
        {"leib_x.tga 32 PICTO 17 40 36 32 0 0 0", false},  // pictograms are 0..16
        {"leib_l\xC3\xB6schen.tga 32 PICTO 4 64 140 236 0 0 0", true},  // ö in UTF-8
        {"gr\xC3\xBC\xC3\x9F\xC3\xA4.tga 32 PICTO 4 64 140 236 0 0 0", true},
        {"leib_L\xC3\x96schen.tga 32 PICTO 4 64 140 236 0 0 0", false},  // upper-case Ö
        {"leib_l\xF6schen.tga 32 PICTO 4 64 140 236 0 0 0", false},  // not UTF-8
        {"leib_l\xC3.tga 32 PICTO 4 64 140 236 0 0 0", false},
        {"balken.bmp 16 BAR 0 255 255 255 150 150 150", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each line is read alone from a new stream, so the result belongs to this line. A comment
        // line adds no texture and still counts as success.
        std::istringstream in(c.line);
        std::vector<TextureSpec> specs;
        EXPECT_EQ(c.ok, ReadTextureSpecs(in, specs)) << c.line;
    }
}

TEST(TextureGenerator, PatternsAreRepeatableOpaqueAndDistinct)
{
    const char* patterns[] = {"STONE", "WOOD", "GRASS", "TILES", "CLOTH", "GRAIN",
                              "ROCK",  "BARK", "PEBBLES", "MEADOW", "DIRT", "FUR"};
    std::vector<std::vector<uint8_t>> results;
    for (const char* pattern : patterns) {
        SCOPED_TRACE(pattern);
        TextureSpec spec;
        // GenerateTexture is called directly and writes nothing; the name only fills the spec.
        spec.file = "x.tga";
        spec.size = 64;
        spec.pattern = pattern;
        spec.seed = 5;
        const float base[3] = {200, 150, 100}, second[3] = {40, 30, 20};
        std::copy(base, base + 3, spec.base);
        std::copy(second, second + 3, spec.second);
        std::vector<uint8_t> a, b;
        ASSERT_TRUE(GenerateTexture(spec, a));
        // The same spec twice must give the same bytes, since TexturesAreTheGeneratorsPixels
        // compares packed pictures with a new run.
        ASSERT_TRUE(GenerateTexture(spec, b));
        EXPECT_EQ(a, b);
        // Every fourth byte, starting at 3, is alpha.
        for (size_t i = 3; i < a.size(); i += 4)
            ASSERT_EQ(255, a[i]);
        std::set<uint32_t> colours;
        // Packs the three colour bytes of a pixel into one number so that the set counts different
        // colours.
        for (size_t i = 0; i < a.size(); i += 4)
            colours.insert(uint32_t(a[i]) | uint32_t(a[i + 1]) << 8 | uint32_t(a[i + 2]) << 16);
        EXPECT_GT(colours.size(), 20u) << "a pattern, not a flat colour";
        results.push_back(a);
    }
    // Compares each pair once. All patterns ran with the same seed and colours, so a difference
    // can come only from the pattern.
    for (size_t i = 0; i < results.size(); ++i)
        for (size_t j = i + 1; j < results.size(); ++j)
            EXPECT_NE(results[i], results[j]) << patterns[i] << " and " << patterns[j];
    // An unknown pattern must be refused here too, not only by the reader of the description
    // lines, because a spec can be built by hand.
    TextureSpec unknown;
    unknown.size = 64;
    unknown.pattern = "MARBLE";
    std::vector<uint8_t> none;
    EXPECT_FALSE(GenerateTexture(unknown, none));
}

TEST(TextureGenerator, BlobIsDarkestInTheMiddleAndClearAtTheBorder)
{
    TextureSpec spec;
    spec.file = "schatten.tga";
    spec.size = 64;
    spec.pattern = "BLOB";
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(GenerateTexture(spec, pixels));
    // Pixels are four bytes each, row after row from the top, with alpha as the last byte.
    auto alpha = [&](int x, int y) { return int(pixels[(size_t(y) * 64 + size_t(x)) * 4 + 3]); };
    // The shadow pass clamps its coordinates: every border pixel must be clear.
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(0, alpha(i, 0)) << i;
        EXPECT_EQ(0, alpha(i, 63)) << i;
        EXPECT_EQ(0, alpha(0, i)) << i;
        EXPECT_EQ(0, alpha(63, i)) << i;
    }
    // Together with the next check, this keeps the centre between 129 and 254: clearly dark, yet
    // the ground still shows through.
    EXPECT_GT(alpha(32, 32), 128);
    EXPECT_LT(alpha(32, 32), 255) << "a shadow, not a hole";
    // Soft: falls off step by step from the middle outwards.
    for (int x = 33; x < 63; ++x)
        EXPECT_LE(alpha(x, 32), alpha(x - 1, 32)) << x;
    // Twelve pixels from the middle the shadow is still there but weaker, so it neither ends at
    // once nor stays flat.
    EXPECT_GT(alpha(44, 32), 0);
    EXPECT_LT(alpha(44, 32), alpha(32, 32));
}

TEST(TextureGenerator, TheTargetMarkerIsARingAroundADotOnAClearGround)
{
    TextureSpec spec;
    spec.file = "zielpunkt.tga";
    spec.size = 64;
    spec.pattern = "TARGET";
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(GenerateTexture(spec, pixels));
    auto alpha = [&](int x, int y) { return int(pixels[(size_t(y) * 64 + size_t(x)) * 4 + 3]); };
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(0, alpha(i, 0)) << i;
        EXPECT_EQ(0, alpha(63, i)) << i;
    }
    // Along a row from the middle: dot, clear gap, ring (radius 0.7 of the half size), clear rim.
    EXPECT_GT(alpha(32, 32), 200) << "dot";
    // The half size is 32, so the ring lies at about 0.7 * 32 = 22.4 pixels from the middle. 14
    // falls between dot and ring, 22 on the ring and 30 outside it.
    EXPECT_EQ(0, alpha(32 + 14, 32)) << "gap";
    EXPECT_GT(alpha(32 + 22, 32), 200) << "ring";
    EXPECT_EQ(0, alpha(32 + 30, 32)) << "rim";
    // The same distance straight up: a mere pair of marks left and right would fail here.
    EXPECT_GT(alpha(32, 32 - 22), 200) << "the ring all round";
}

TEST(TextureGenerator, PortraitsAreFramedAndTellTheirKindsApart)
{
    std::vector<std::vector<uint8_t>> results;
    // The seed chooses the portrait, and 0 to 16 with both ends included makes 17 of them.
    for (uint32_t kind = 0; kind <= 16; ++kind) {
        SCOPED_TRACE(kind);
        TextureSpec spec;
        spec.file = "bild.tga";
        spec.size = 64;
        spec.pattern = "PORTRAIT";
        spec.seed = kind;
        // Colours are given as red, green, blue, but the pixels lie as blue, green, red, alpha.
        // Byte 0 of the frame is therefore checked against the ground's 190, not its 120.
        const float cloth[3] = {220, 60, 40}, ground[3] = {120, 150, 190};
        std::copy(cloth, cloth + 3, spec.base);
        std::copy(ground, ground + 3, spec.second);
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(GenerateTexture(spec, pixels));
        size_t ground0 = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            ASSERT_EQ(255, pixels[i + 3]) << "opaque";
            // Pixels of the bare ground: its colour, darkening downwards (blue above red).
            ground0 += pixels[i] > pixels[i + 2] + 30;
        }
        // The frame: the ground's colour darkened, all round.
        EXPECT_EQ(pixels[0], uint8_t(190 * 0.35f + 0.5f));
        // Of 64 x 64 = 4096 pixels, between 1025 and 3480 must be bare ground. The cloth has more
        // red than blue, so its plain colour is not counted as ground.
        EXPECT_LT(ground0, pixels.size() / 4 * 85 / 100) << "a picture covers the ground";
        EXPECT_GT(ground0, pixels.size() / 4 * 25 / 100) << "the ground shows round the picture";
        results.push_back(pixels);
    }
    for (size_t i = 0; i < results.size(); ++i)
        for (size_t j = i + 1; j < results.size(); ++j)
            EXPECT_NE(results[i], results[j]) << i << " and " << j;
    // The first number past the valid range must already be refused when the line is read.
    std::istringstream line("bild_x.tga 64 PORTRAIT 17 1 2 3 4 5 6");
    std::vector<TextureSpec> specs;
    EXPECT_FALSE(ReadTextureSpecs(line, specs)) << "portraits are 0..16";
}

TEST(TextureGenerator, IconsAreGlyphsOnAClearGround)
{
    struct Icon {
        const char* pattern;
        uint32_t seed;
    };
    // 8 ranks, 10 digits and 17 pictograms, 35 icons in all, are drawn in the same colour and
    // later compared with one another across the kinds.
    std::vector<Icon> icons;
    for (uint32_t rank = 1; rank <= 8; ++rank)
        icons.push_back({"RANK", rank});
    for (uint32_t digit = 0; digit <= 9; ++digit)
        icons.push_back({"DIGIT", digit});
    for (uint32_t picture = 0; picture <= 16; ++picture)
        icons.push_back({"PICTO", picture});
    std::vector<std::vector<uint8_t>> results;
    for (const Icon& icon : icons) {
        SCOPED_TRACE(std::string(icon.pattern) + " " + std::to_string(icon.seed));
        TextureSpec spec;
        spec.file = "x.tga";
        spec.size = 32;
        spec.pattern = icon.pattern;
        spec.seed = icon.seed;
        const float glyph[3] = {250, 250, 240};
        std::copy(glyph, glyph + 3, spec.base);
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(GenerateTexture(spec, pixels));
        // Channel 3 is alpha and channel 2 is red, as the bytes lie blue, green, red, alpha.
        auto at = [&](int x, int y, int channel) { return int(pixels[(size_t(y) * 32 + size_t(x)) * 4 + size_t(channel)]); };
        // Drawn as a quad over the object: the rim is clear, the glyph opaque with a dark border.
        for (int i = 0; i < 32; ++i) {
            EXPECT_EQ(0, at(i, 0, 3)) << i;
            EXPECT_EQ(0, at(0, i, 3)) << i;
            EXPECT_EQ(0, at(i, 31, 3)) << i;
            EXPECT_EQ(0, at(31, i, 3)) << i;
        }
        // Only fully opaque pixels are counted, so soft edges do not matter. Red above 200 is the
        // glyph, whose own red is 250; red below 50 is its border. Values between fall in neither
        // count.
        int bright = 0, dark = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (at(x, y, 3) == 255) {
                    bright += at(x, y, 2) > 200;
                    dark += at(x, y, 2) < 50;
                }
        EXPECT_GT(bright, 20);
        EXPECT_GT(dark, 20);
        results.push_back(pixels);
    }
    for (size_t i = 0; i < results.size(); ++i)
        for (size_t j = i + 1; j < results.size(); ++j)
            EXPECT_NE(results[i], results[j]) << i << " and " << j;
}

TEST(TextureGenerator, UmlautNamesKeepTheirUtf8BytesOnDisk)
{
    const std::string folder = std::string(KORVANTH_BINARY_DIR) + "/texgen_umlaut";
    // Files of an earlier run would show up in the folder listing below, which expects exactly one
    // name.
    std::filesystem::remove_all(folder);
    // The two bytes C3 B6 are the UTF-8 form of the letter that the game name writes as the single
    // byte F6.
    std::istringstream in("leib_l\xC3\xB6schen.tga 16 PICTO 4 64 140 236 0 0 0\n");
    ASSERT_TRUE(WriteTexturesFromDescription(in, folder));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"leib_l\xC3\xB6schen.tga"});
    // The game asks for it by its Windows-1252 name.
    std::string gameFolder;
    // The folder is converted as well, because FsPathFromGame takes the whole path as a game name
    // and the build path may hold letters beyond ASCII.
    ASSERT_TRUE(GameNameFromFs(folder, gameFolder));
    EXPECT_TRUE(std::filesystem::is_regular_file(FsPathFromGame(gameFolder + "/leib_l\xF6schen.tga")));
}

TEST(TextureGenerator, BarIsBrightestAlongTheMiddle)
{
    TextureSpec spec;
    spec.file = "balken.bmp";
    spec.size = 16;
    spec.pattern = "BAR";
    const float middle[3] = {255, 255, 255}, edge[3] = {150, 150, 150};
    std::copy(middle, middle + 3, spec.base);
    std::copy(edge, edge + 3, spec.second);
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(GenerateTexture(spec, pixels));
    // Looks at the first colour byte only, which is enough because both colours are greys.
    auto at = [&](int x, int y) { return int(pixels[(size_t(y) * 16 + size_t(x)) * 4]); };
    for (int y = 0; y < 16; ++y)
        for (int x = 1; x < 16; ++x)
            EXPECT_EQ(at(x, y), at(0, y)) << "rows are even along the bar";
    // Rows 0 to 7 must grow brighter without a step that stays level.
    for (int y = 1; y < 8; ++y)
        EXPECT_GT(at(0, y), at(0, y - 1)) << y;
    EXPECT_GT(at(0, 0), 150);
    EXPECT_LT(at(0, 0), 170);
    EXPECT_GT(at(0, 8), 240);
    // With 16 rows the middle lies between rows 7 and 8, so these two mirror each other and must
    // be equal.
    EXPECT_EQ(at(0, 7), at(0, 8));
}

TEST(TextureGenerator, BitmapsAndTargasAreWrittenByTheirExtension)
{
    // A folder of its own, emptied first, so that files of an earlier run cannot stand in for ones
    // not written now.
    const std::string folder = std::string(KORVANTH_BINARY_DIR) + "/texgen_formats";
    std::filesystem::remove_all(folder);
    std::istringstream in("detail.bmp 32 GRAIN 4 255 255 255 200 200 200\n"
                          "schatten.tga 32 BLOB 0 0 0 0 10 10 10\n");
    ASSERT_TRUE(WriteTexturesFromDescription(in, folder));
    // Reads a whole file into memory. A missing file gives an empty vector, which the loaders
    // below are then handed.
    auto bytes = [&](const char* name) {
        std::ifstream file(folder + "/" + name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
    };
    const std::vector<uint8_t> bmpFile = bytes("detail.bmp"), tgaFile = bytes("schatten.tga");
    CBmpImage bmp;
    ASSERT_TRUE(bmp.LoadFromMemory(bmpFile.data(), bmpFile.size(), "detail.bmp"));
    EXPECT_EQ(32, bmp.GetWidth());
    CTgaImage tga;
    ASSERT_TRUE(tga.LoadFromMemory(tgaFile.data(), tgaFile.size(), "schatten.tga"));
    // Asserted before the alpha is read: only at 32 bits is byte 3 the alpha of the first pixel.
    // That pixel is a corner and must be clear.
    ASSERT_EQ(32, tga.GetBitsPerPixel());
    EXPECT_EQ(0, tga.GetPixels()[3]) << "the blob keeps its alpha";
}

}  // namespace

namespace {

// The files the hand-written demo data names: every "<KEY>_FILENAME" of the level projects
// (models as ".max", which the game loads as ".qmo"; ground textures) and of the sky box and
// menu-background descriptions, as game paths with forward slashes.
struct NamedFiles {
    // Patterns: the castle projects' tile files, read loose from data/.
    std::set<std::string> models, textures, patterns;
    // Filled from OBJ_FILENAME under the number of the OBJ_GUID before it. A type that appears
    // again replaces the earlier model.
    std::map<int32_t, std::string> modelOfType;
};

// Brings a path from the hand-written files into the form of the archive names. Lower-casing has
// to come before the extension test, so that ".MAX" is recognised too: Data\Q3D\Burg.MAX becomes
// data/q3d/burg.qmo.
std::string GamePathOf(std::string value)
{
    std::replace(value.begin(), value.end(), '\\', '/');
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (EndsWith(value, ".max"))
        value.replace(value.size() - 4, 4, ".qmo");
    return value;
}

// Adds the names of one file to out, which the callers fill from many files in turn. The scan
// keeps one piece of state between lines, the type of the last OBJ_GUID, so that key must stand
// above the OBJ_FILENAME it belongs to. The type starts at 0 for each file.
void CollectNamedFiles(const std::filesystem::path& file, NamedFiles& out)
{
    std::ifstream in(file);
    std::string line;
    int32_t type = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key, value;
        // Skips blank lines and comments. key[0] may be read because a successful >> never leaves
        // the key empty.
        if (!(words >> key) || key.rfind("//", 0) == 0 || key[0] == ';')
            continue;
        if (key == "OBJ_GUID")
            words >> type;
        // Must be handled before the general FILENAME case, which also matches this key but reads
        // the value only up to the first blank.
        if (key == "PTN_FILENAME") {
            // Tile file names may hold blanks: the whole quoted text.
            const size_t open = line.find('"'), close = line.rfind('"');
            // A line with a single quote is passed over: find and rfind then give the same
            // position, and close > open is false.
            if (open != std::string::npos && close > open)
                out.patterns.insert(GamePathOf(line.substr(open + 1, close - open - 1)));
            continue;
        }
        if (key.find("FILENAME") == std::string::npos || !(words >> value))
            continue;
        // Takes off the first and last character, so "a.max" in quotes becomes a.max; a value
        // without quotes stays whole.
        if (value.size() >= 2 && value.front() == '"')
            value = value.substr(1, value.size() - 2);
        value = GamePathOf(value);
        // Works on the converted path, where a .max has already become .qmo. A name that does not
        // end so counts as a texture.
        if (EndsWith(value, ".qmo")) {
            out.models.insert(value);
            // A scaffold's flames lie beside it, "geruest" in its name read as "feuer".
            const size_t scaffold = value.find("geruest");
            if (key == "OBJ_SCAFFOLD_FILENAME" && scaffold != std::string::npos)
                out.models.insert(value.substr(0, scaffold) + "feuer" + value.substr(scaffold + 7));
            // Scaffolds and other models named for a type are collected above, but only this key
            // gives the model that the type's animations are looked up in.
            if (key == "OBJ_FILENAME")
                out.modelOfType[type] = value;
        } else {
            out.textures.insert(value);
        }
    }
}

// The animation numbers the object types ask of their models: walk (10001) and run (10008),
// the lumberjack's walk with a load (90001).
std::map<int32_t, std::set<int32_t>> AnimationsOfTypes(const std::filesystem::path& propertyIni)
{
    // Collected under the GUID read last, so a VALUEID line belongs to the GUID above it. The set
    // drops an animation that a type names twice.
    std::map<int32_t, std::set<int32_t>> out;
    std::ifstream in(propertyIni);
    std::string line;
    int32_t type = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        // A VALUEID line carries four numbers; a and b are read only to get to the fourth, the
        // animation. "VALUEID 10001 0 0 1" below "GUID 5" adds animation 1 to type 5.
        int32_t id = 0, a = 0, b = 0, value = 0;
        if (!(words >> key))
            continue;
        if (key == "GUID")
            words >> type;
        else if (key == "VALUEID" && (words >> id >> a >> b >> value) && (id == 10001 || id == 10008 || id == 90001))
            out[type].insert(value);
    }
    return out;
}

// The weapon animations of the unit types: (type, type-value key, animation id).
std::vector<std::array<int32_t, 3>> WeaponAnimationsOfTypes(const std::filesystem::path& propertyIni)
{
    // A list of triples and not a map by type: the caller needs the key of each entry to know
    // which label to expect, and a type may have both keys.
    std::vector<std::array<int32_t, 3>> out;
    std::ifstream in(propertyIni);
    std::string line;
    int32_t type = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        int32_t id = 0, a = 0, b = 0, value = 0;
        if (!(words >> key))
            continue;
        if (key == "GUID")
            words >> type;
        else if (key == "VALUEID" && (words >> id >> a >> b >> value) && (id == 110002 || id == 190002))
            out.push_back({type, id, value});
    }
    return out;
}

}  // namespace

TEST_F(DemoData, EveryFileTheDemoDataNamesIsPackedAndLoads)
{
    NamedFiles named;
    // The hand-written data is read from the source tree, while the models and textures it names
    // are looked up in the archive.
    const std::filesystem::path data = std::filesystem::path(KORVANTH_SOURCE_DIR) / "data";
    // Project files count wherever they lie below data; the two descriptions are picked by their
    // exact names.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
        if (entry.is_regular_file() && (entry.path().extension() == ".prj" || entry.path().filename() == "skybox.ini" ||
                                        entry.path().filename() == "menuanim.ini"))
            CollectNamedFiles(entry.path(), named);
    ASSERT_GE(named.models.size(), 5u);
    ASSERT_GE(named.textures.size(), 4u);
    CModelManager manager(nullptr);
    for (const std::string& model : named.models) {
        SCOPED_TRACE(model);
        ASSERT_TRUE(InArchive(model));
        std::unique_ptr<C3DObject> object(manager.CreateObject(model, 0, 1));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(0, object->LoadAllAnimations());
        // The material name is used as the model from the manager holds it, with no folder put in
        // front, unlike in EveryModelLoadsWithItsTextures, where the geometry is read directly.
        for (const ModelMaterial& m : object->GetModel()->GetGeometry()->m_Materials) {
            int w = 0, h = 0;
            EXPECT_TRUE(LoadImage(m.m_TextureName, w, h)) << m.m_TextureName;
        }
    }
    // Game paths are Latin-1, the file names on disk UTF-8.
    for (const std::string& pattern : named.patterns) {
        std::string utf8;
        for (unsigned char c : pattern)
            if (c < 0x80) {
                utf8 += char(c);
            } else {
                // The upper two bits of a Latin-1 letter go into the first byte and the lower six
                // into the second: 0xF6 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x36 = 0xB6.
                utf8 += char(0xC0 | (c >> 6));
                utf8 += char(0x80 | (c & 0x3F));
            }
        // Patterns lie loose in the source tree, so the disk is asked here and not the archive.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(KORVANTH_SOURCE_DIR) / utf8)) << utf8;
    }
    for (const std::string& texture : named.textures) {
        SCOPED_TRACE(texture);
        EXPECT_TRUE(InArchive(texture));
        int w = 0, h = 0;
        EXPECT_TRUE(LoadImage(texture, w, h));
    }
    // Every animation a unit type plays is a slot of its model.
    for (const auto& [type, animations] : AnimationsOfTypes(data / "gifcon" / "property.ini")) {
        // Joins the two sources by type number: property.ini asks for the animation, a project
        // file names the model. A type that no project gives a model fails here.
        const auto model = named.modelOfType.find(type);
        ASSERT_NE(model, named.modelOfType.end()) << "type " << type << " has no model";
        std::unique_ptr<C3DObject> object(manager.CreateObject(model->second, 0, 1));
        ASSERT_NE(object, nullptr) << model->second;
        // A result of 0 or more is a slot; a negative one means that the model has no animation
        // with this id.
        for (int32_t id : animations)
            EXPECT_GE(object->MapAnimationId(id), 0) << model->second << " plays no animation " << id;
    }
}

TEST_F(DemoData, FiguresCarryEveryActionAndACheaperLevelOfDetail)
{
    // walk, run, attack, hit, death, idle, work
    const int32_t actions[] = {1, 2, 3, 4, 5, 6, 7};
    CModelManager manager(nullptr);
    for (const char* figure : {"arbeiter", "soldat", "bogenschuetze", "hirsch"}) {
        SCOPED_TRACE(figure);
        const std::string name = std::string("data/q3d/demo/") + figure + ".qmo";
        const std::string lod = std::string("data/q3d/demo/lod_") + figure + ".qmo";
        std::unique_ptr<C3DObject> object(manager.CreateObject(name, 0, 1));
        ASSERT_NE(object, nullptr);
        for (int32_t id : actions) {
            // The "hirsch" is not asked for animation 7, work; the other three figures need all
            // seven.
            if (id != 7 || std::string(figure) != "hirsch") {
                EXPECT_GE(object->MapAnimationId(id), 0) << "animation " << id;
            }
        }
        ModelGeometry full, cheap;
        ASSERT_TRUE(full.Load(name));
        ASSERT_TRUE(cheap.Load(lod));
        ASSERT_EQ(full.m_Bones.size(), cheap.m_Bones.size());
        // The bones must agree in name and in order. The size assertion above keeps the index
        // inside both lists.
        for (size_t b = 0; b < full.m_Bones.size(); ++b)
            EXPECT_EQ(full.m_Bones[b].m_Name, cheap.m_Bones[b].m_Name);
        size_t fullFaces = 0, cheapFaces = 0;
        for (const SubObject& s : full.m_SubObjects)
            fullFaces += s.m_Faces.size();
        for (const SubObject& s : cheap.m_SubObjects)
            cheapFaces += s.m_Faces.size();
        // Whole-number form of "less than 70 per cent": with 1000 full faces, 699 pass and 700 do
        // not.
        EXPECT_LT(cheapFaces * 10, fullFaces * 7) << fullFaces << " faces, the level of detail " << cheapFaces;
        EXPECT_LE(fullFaces, 1200u) << "a thousand figures stay cheap to draw";
        std::printf("%s: %zu faces, level of detail %zu, %zu bones\n", figure, fullFaces, cheapFaces, full.m_Bones.size());
    }
}

// Buildings and trees stand by the hundred on a map: from afar the game draws their "lod_"
// stage, which must look like them (same materials and dummies) for fewer triangles.
TEST_F(DemoData, BuildingsAndTreesCarryACheaperLevelOfDetail)
{
    auto faces = [](const ModelGeometry& g) {
        size_t n = 0;
        for (const SubObject& s : g.m_SubObjects)
            n += s.m_Faces.size();
        return n;
    };
    // Gives the names in the order of the sub-objects, so the comparison below fails on a changed
    // order as well as on a missing dummy.
    auto dummies = [](const ModelGeometry& g) {
        std::vector<std::string> names;
        for (const SubObject& s : g.m_SubObjects)
            if (s.IsDummy())
                names.push_back(s.m_Name);
        return names;
    };
    CModelManager manager(nullptr);
    for (const char* model : {"burg", "huette", "kaserne", "baum", "tanne"}) {
        SCOPED_TRACE(model);
        const std::string name = std::string("data/q3d/demo/") + model + ".qmo";
        const std::string lod = std::string("data/q3d/demo/lod_") + model + ".qmo";
        ModelGeometry full, cheap;
        ASSERT_TRUE(full.Load(name));
        ASSERT_TRUE(cheap.Load(lod));
        ASSERT_EQ(full.m_Materials.size(), cheap.m_Materials.size());
        // Compared place by place: the cheaper stage must list the same textures in the same
        // order.
        for (size_t m = 0; m < full.m_Materials.size(); ++m)
            EXPECT_EQ(full.m_Materials[m].m_TextureName, cheap.m_Materials[m].m_TextureName);
        EXPECT_EQ(dummies(full), dummies(cheap));
        // Less than 80 per cent here, a looser bound than the 70 for the figures: with 1000 full
        // faces, 799 pass.
        EXPECT_LT(faces(cheap) * 10, faces(full) * 8) << faces(full) << " faces, the level of detail " << faces(cheap);
        // The engine reads the stage's configuration from the model's own.
        std::unique_ptr<C3DObject> object(manager.CreateObject(lod, 0, 1));
        ASSERT_NE(object, nullptr);
        std::printf("%s: %zu faces, level of detail %zu\n", model, faces(full), faces(cheap));
    }
}

TEST_F(DemoData, WeaponAnimationsCarryTheLabelsTheirBlowsAndShotsWaitFor)
{
    // A bow looses its arrow at label 3 and is ready again at label 1; a blow strikes at label
    // 2 and ends at label 1. An animation without them plays, but no arrow flies, no blow lands.
    struct Need {
        int32_t key;
        int32_t strike;
    };
    // Both the value keys and the labels come in pairs: 110002 is the bow with label 3, 190002 the
    // blow with label 2. Label 1, the end, is shared by both and asked for separately.
    const Need needs[] = {{110002, 3}, {190002, 2}};
    NamedFiles named;
    const std::filesystem::path data = std::filesystem::path(KORVANTH_SOURCE_DIR) / "data";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
        if (entry.is_regular_file() && entry.path().extension() == ".prj")
            CollectNamedFiles(entry.path(), named);
    CModelManager manager(nullptr);
    // Counts the finished checks, so that the last line fails if property.ini yields too few
    // entries to test.
    size_t checked = 0;
    for (const auto& [type, key, animation] : WeaponAnimationsOfTypes(data / "gifcon" / "property.ini")) {
        SCOPED_TRACE("type " + std::to_string(type) + " key " + std::to_string(key));
        const auto model = named.modelOfType.find(type);
        ASSERT_NE(model, named.modelOfType.end());
        std::unique_ptr<C3DObject> object(manager.CreateObject(model->second, 0, 1));
        ASSERT_NE(object, nullptr) << model->second;
        // Asserted before any label is read, as the labels are asked for by the same animation id.
        ASSERT_GE(object->MapAnimationId(animation), 0) << model->second << " plays no animation " << animation;
        EXPECT_EQ(0, object->LoadAllAnimations());
        // Copied into a plain variable because C++17 does not let a lambda capture a structured
        // binding.
        const int32_t wanted = key;
        // The result is used without a test for the end: WeaponAnimationsOfTypes returns only the
        // two keys listed in needs. A key added there needs its row here as well.
        const int32_t strike =
            std::find_if(std::begin(needs), std::end(needs), [wanted](const Need& n) { return n.key == wanted; })->strike;
        const int32_t end = object->GetTimeLabel(1, animation);
        const int32_t at = object->GetTimeLabel(strike, animation);
        // The strike must lie after the start and, by the next check, strictly before the end
        // label, so that it comes while the animation is still playing.
        EXPECT_GT(at, 0) << model->second << " animation " << animation << " has no label " << strike;
        EXPECT_LT(at, end) << model->second << " animation " << animation << " ends before it strikes";
        ++checked;
    }
    EXPECT_GE(checked, 2u) << "a melee and a bow type at least";
}
