// The layering of src/ (which folder may include which), read from the sources themselves.
#include "SourceScan.h"

#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

const fs::path SRC = fs::path(KORVANTH_SOURCE_DIR) / "src";

TEST(LayeringRules, AllowedEdgesFollowTheTable)
{
    struct Case {
        const char* from;
        const char* to;
        bool allowed;
    };
    const Case cases[] = {
        {"core", "core", true},         {"core", "platform", false},   {"core", "engine", false},
        {"core", "app", false},         {"platform", "core", true},    {"platform", "engine", false},
        {"engine", "platform", true},   {"engine", "core", true},      {"engine", "objects", false},
        {"engine", "gui", false},       {"game", "engine", true},      {"game", "world", true},
        {"behaviours", "path", true},   {"game", "platform", false},   {"game", "sound", false},
        {"ai", "net", false},           {"net", "game", true},         {"net", "platform", true},
        {"net", "app", false},          {"gui", "hud", true},          {"sound", "input", true},
        {"app", "net", true},           {"app", "platform", true},     {"tools", "core", false},
        {"objects", "render", false},   {"game", "render", false},     {"behaviours", "render", false},
        {"world", "render", false},     {"render", "objects", true},   {"render", "platform", true},
        {"render", "hud", true},        {"hud", "render", true},       {"render", "app", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_EQ(LayerFault(c.from, c.to).empty(), c.allowed) << LayerFault(c.from, c.to);
    }
}

TEST(LayeringRules, SystemLibrariesOnlyInPlatform)
{
    struct Case {
        const char* from;
        IncludeLine include;
        bool allowed;
    };
    const Case cases[] = {
        {"platform", {1, true, "SDL2/SDL.h"}, true},
        {"engine", {1, true, "SDL2/SDL.h"}, false},
        {"app", {1, true, "SDL.h"}, false},
        {"gui", {1, true, "GL/gl.h"}, false},
        {"sound", {1, true, "AL/al.h"}, false},
        {"net", {1, true, "enet/enet.h"}, false},
        {"gui", {1, true, "ft2build.h"}, false},
        {"gui", {1, false, "FT_FREETYPE_H"}, false},
        {"core", {1, true, "zlib.h"}, true},
        {"engine", {1, true, "vector"}, true},
        {"engine", {1, false, "engine/Model.h"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " includes " + c.include.target);
        EXPECT_EQ(SystemHeaderFault(c.from, c.include).empty(), c.allowed);
    }
}

TEST(LayeringRules, IncludesAreFoundOutsideComments)
{
    const std::string text = "#include \"core/A.h\"\n"
                             "// #include \"app/B.h\"\n"
                             "/* #include <SDL.h>\n#include \"gui/C.h\" */\n"
                             "  #  include <vector>\n"
                             "#include FT_FREETYPE_H\n"
                             "const char* s = \"#include <GL/gl.h>\";\n";
    const std::vector<IncludeLine> found = FindIncludes(StripComments(text));
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].target, "core/A.h");
    EXPECT_EQ(found[0].line, 1);
    EXPECT_EQ(found[1].target, "vector");
    EXPECT_TRUE(found[1].angled);
    EXPECT_EQ(found[1].line, 5);
    EXPECT_EQ(found[2].target, "FT_FREETYPE_H");
}

// Where a quoted include leads: beside the including file, else below src/.
fs::path Resolve(const fs::path& file, const std::string& target)
{
    std::error_code ec;
    for (const fs::path& candidate : {file.parent_path() / target, SRC / target})
        if (fs::is_regular_file(candidate, ec))
            return fs::weakly_canonical(candidate);
    return {};
}

TEST(Layering, EveryIncludeOfSrcFollowsTheTable)
{
    const std::vector<fs::path> files = SourceFiles(SRC);
    ASSERT_FALSE(files.empty());
    const fs::path root = fs::weakly_canonical(SRC);
    std::vector<std::string> faults;
    for (const fs::path& file : files) {
        const std::string from = TopFolder(SRC, file);
        const std::string name = fs::relative(file, SRC).string();
        for (const IncludeLine& inc : FindIncludes(StripComments(ReadFile(file)))) {
            std::string fault = SystemHeaderFault(from, inc);
            if (fault.empty() && !inc.angled && inc.target.find('.') != std::string::npos) {
                const fs::path target = Resolve(file, inc.target);
                if (target.empty())
                    fault = "\"" + inc.target + "\" is no file of src/";
                else if (TopFolder(root, target).empty())
                    fault = "\"" + inc.target + "\" lies outside src/";
                else
                    fault = LayerFault(from, TopFolder(root, target));
            }
            if (!fault.empty())
                faults.push_back(name + ":" + std::to_string(inc.line) + ": " + fault);
        }
    }
    std::string all;
    for (const std::string& f : faults)
        all += f + "\n";
    EXPECT_TRUE(faults.empty()) << all;
}

// A simulation header without a source of its own beside it never bears the name of a source of
// the presentation or the application: a reader, and every tool that pairs a header with the
// source of its name, would take the two for one class and the simulation for a part of the other.
TEST(Layering, NoSimulationHeaderSharesItsNameWithASourceAbove)
{
    std::map<std::string, std::string> sourcesAbove;  // stem -> file
    for (const char* folder : {"render", "input", "gui", "hud", "sound", "net", "app"})
        for (const fs::path& file : SourceFiles(SRC / folder))
            if (file.extension() == ".cpp")
                sourcesAbove.emplace(file.stem().string(), fs::relative(file, SRC).string());
    std::string faults;
    for (const char* folder : {"objects", "game", "world", "path", "behaviours", "ai", "script"})
        for (const fs::path& file : SourceFiles(SRC / folder)) {
            if (file.extension() != ".h" || fs::exists(fs::path(file).replace_extension(".cpp")))
                continue;
            const auto above = sourcesAbove.find(file.stem().string());
            if (above != sourcesAbove.end())
                faults += fs::relative(file, SRC).string() + " and " + above->second + "\n";
        }
    EXPECT_EQ(faults, "");
}

// Path and the world's grids stand below the behaviours: what they need of one comes through an
// interface of their own (path/PathWalker.h, world/ShotFlight.h) that the behaviour implements,
// or the behaviour enters it from above (behaviours/combat/CombatParticleMakers.cpp).
TEST(Layering, PathAndWorldIncludeNoBehaviour)
{
    std::string faults;
    for (const char* folder : {"path", "world"})
        for (const fs::path& file : SourceFiles(SRC / folder)) {
            const std::string name = fs::relative(file, SRC).generic_string();
            for (const IncludeLine& inc : FindIncludes(StripComments(ReadFile(file))))
                if (!inc.angled && inc.target.rfind("behaviours/", 0) == 0)
                    faults += name + ":" + std::to_string(inc.line) + ": includes " + inc.target + "\n";
        }
    EXPECT_TRUE(faults.empty()) << faults;
}

// Behaviours reach the game through its context (game/GameContext.h), not the whole engine.
TEST(Layering, BehavioursIncludeNotTheGameEngine)
{
    std::string faults;
    for (const fs::path& file : SourceFiles(SRC / "behaviours")) {
        const std::string name = fs::relative(file, SRC).generic_string();
        for (const IncludeLine& inc : FindIncludes(StripComments(ReadFile(file))))
            if (!inc.angled && inc.target == "game/GameEngine.h")
                faults += name + ":" + std::to_string(inc.line) + ": includes " + inc.target + "\n";
    }
    EXPECT_TRUE(faults.empty()) << faults;
}

TEST(Layering, CoreNamesNoClassOfTheGame)
{
    // Classes defined outside core and platform (the game's own) never appear in core, not
    // even declared.
    static const std::regex definition(R"(\b(?:class|struct)\s+(C[A-Z]\w*)\s*(?:final\s*)?[:{])");
    std::set<std::string> gameClasses;
    for (const fs::path& file : SourceFiles(SRC)) {
        const std::string folder = TopFolder(SRC, file);
        if (folder == "core" || folder == "platform")
            continue;
        const std::string text = StripComments(ReadFile(file));
        for (auto it = std::sregex_iterator(text.begin(), text.end(), definition); it != std::sregex_iterator(); ++it)
            gameClasses.insert((*it)[1].str());
    }
    ASSERT_FALSE(gameClasses.empty());
    static const std::regex word(R"(\bC[A-Z]\w*)");
    std::string faults;
    for (const fs::path& file : SourceFiles(SRC / "core")) {
        const std::string text = StripComments(ReadFile(file));
        std::set<std::string> named;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
            if (gameClasses.count(it->str()))
                named.insert(it->str());
        for (const std::string& n : named)
            faults += fs::relative(file, SRC).string() + ": " + n + "\n";
    }
    EXPECT_TRUE(faults.empty()) << faults;
}

// The names of the classes and records a text defines.
std::set<std::string> DefinedClasses(const std::string& strippedText)
{
    static const std::regex definition(R"(\b(?:class|struct)\s+([A-Z]\w*)\s*(?:final\s*)?[:{])");
    std::set<std::string> out;
    for (auto it = std::sregex_iterator(strippedText.begin(), strippedText.end(), definition);
         it != std::sregex_iterator(); ++it)
        out.insert((*it)[1].str());
    return out;
}

// The classes, records and interfaces (by their prefixes) that the files of these folders
// define; a helper record's plain name (Entry) names nothing of theirs.
std::set<std::string> PrefixedClassesOf(const std::vector<std::string>& folders)
{
    static const std::regex prefixed(R"([CSI][A-Z]\w*)");
    std::set<std::string> out;
    for (const std::string& folder : folders)
        for (const fs::path& file : SourceFiles(SRC / folder))
            for (const std::string& name : DefinedClasses(StripComments(ReadFile(file))))
                if (std::regex_match(name, prefixed))
                    out.insert(name);
    return out;
}

// The foreign classes a text names as whole words, declared or used, outside comments; a class
// the text defines itself under the same name is its own.
std::set<std::string> NamedClasses(const std::string& text, const std::set<std::string>& foreign)
{
    const std::string stripped = StripComments(text);
    const std::set<std::string> own = DefinedClasses(stripped);
    const auto wordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    std::set<std::string> named;
    for (size_t i = 0; i < stripped.size();) {
        if (!wordChar(stripped[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < stripped.size() && wordChar(stripped[i]))
            ++i;
        const std::string word = stripped.substr(start, i - start);
        if (foreign.count(word) && !own.count(word))
            named.insert(word);
    }
    return named;
}

TEST(LayeringRules, AForeignClassIsFoundEvenAsADeclaration)
{
    const std::set<std::string> foreign = {"CRenderDevice", "CTerrain", "CGuiButton"};
    struct Case {
        const char* name;
        const char* text;
        std::set<std::string> named;
    };
    const Case cases[] = {
        {"forward declaration", "class CRenderDevice;\n", {"CRenderDevice"}},
        {"parameter", "void Render(CRenderDevice& device);\n", {"CRenderDevice"}},
        {"return type", "CTerrain* GetTerrain() const;\n", {"CTerrain"}},
        {"in a comment only", "// the CTerrain draws it\n/* CGuiButton */\n", {}},
        {"part of a longer name", "class CTerrainGround;\nCTerrainGround* GetGround();\n", {}},
        {"the file's own class", "struct CTerrain {\n};\n", {}},
        {"two at once", "class CGuiButton;\nclass CTerrain;\n", {"CGuiButton", "CTerrain"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NamedClasses(c.text, foreign), c.named) << c.name;
}

TEST(Layering, TheSimulationNamesNoClassOfTheRenderer)
{
    // Not even declared: objects reach their looks, the passes over them and the camera's view
    // only through the interfaces of objects/VisualProxy.h, the game engine its world view
    // through game/GameServices.h, and the presentation draws the game through its own view
    // (render/world/GameView.h). A class of the renderer, the GUI, the HUD or the graphics
    // device named here would be a way round the include rule.
    const std::set<std::string> presentation = PrefixedClassesOf({"render", "gui", "hud", "engine/device"});
    ASSERT_TRUE(presentation.count("CRenderContext"));
    ASSERT_TRUE(presentation.count("CRenderDevice"));
    std::string faults;
    for (const char* folder : {"objects", "game", "world", "path", "behaviours", "ai", "script"}) {
        const std::vector<fs::path> files = SourceFiles(SRC / folder);
        EXPECT_FALSE(files.empty()) << folder;
        for (const fs::path& file : files)
            for (const std::string& n : NamedClasses(ReadFile(file), presentation))
                faults += fs::relative(file, SRC).string() + ": " + n + "\n";
    }
    EXPECT_EQ(faults, "");
}

TEST(Layering, CoreDeclaresOnlyItsOwnClasses)
{
    // A forward declaration in core of a class core does not define is a name from above
    // (a game class, or one the game has not written yet).
    static const std::regex definition(R"(\b(?:class|struct)\s+(C[A-Z]\w*)\s*(?:final\s*)?[:{])");
    static const std::regex declaration(R"(\b(?:class|struct)\s+(C[A-Z]\w*)\s*;)");
    std::set<std::string> defined;
    std::vector<std::pair<std::string, std::string>> declared;
    for (const fs::path& file : SourceFiles(SRC / "core")) {
        const std::string text = StripComments(ReadFile(file));
        for (auto it = std::sregex_iterator(text.begin(), text.end(), definition); it != std::sregex_iterator(); ++it)
            defined.insert((*it)[1].str());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), declaration); it != std::sregex_iterator(); ++it)
            declared.push_back({fs::relative(file, SRC).string(), (*it)[1].str()});
    }
    std::string faults;
    for (const auto& [file, name] : declared)
        if (!defined.count(name))
            faults += file + ": " + name + "\n";
    EXPECT_EQ(faults, "");
}

// Each include of a folder's files that leads into one of the forbidden folders, a line each.
std::string ForbiddenIncludes(const std::map<std::string, std::set<std::string>>& forbidden)
{
    const fs::path root = fs::weakly_canonical(SRC);
    std::string faults;
    for (const auto& [folder, others] : forbidden) {
        const std::vector<fs::path> files = SourceFiles(SRC / folder);
        EXPECT_FALSE(files.empty()) << folder;
        for (const fs::path& file : files)
            for (const IncludeLine& inc : FindIncludes(StripComments(ReadFile(file)))) {
                if (inc.angled)
                    continue;
                const fs::path target = Resolve(file, inc.target);
                if (!target.empty() && others.count(TopFolder(root, target)))
                    faults += fs::relative(file, SRC).string() + ":" + std::to_string(inc.line) + ": " + inc.target + "\n";
            }
    }
    return faults;
}

TEST(Layering, RenderAndSoundReachNoOtherPartOfThePresentation)
{
    // Drawing and sound lie under the GUI, the HUD and input: those call them, never the other
    // way round, so that no circle of includes closes over the presentation.
    EXPECT_EQ(ForbiddenIncludes({
                  {"render", {"gui", "hud", "input", "sound", "net", "app"}},
                  {"sound", {"gui", "hud", "input", "render", "net", "app"}},
              }),
              "");
}

TEST(Layering, TheGuiIsAToolkitUnderInputAndTheHud)
{
    // Widgets, menus, text and the mouse pointer know nothing of the console, the key bindings
    // or the HUD; input stands between them and the HUD, which uses both. What the menus need
    // of the input engine comes through their host.
    EXPECT_EQ(ForbiddenIncludes({
                  {"gui", {"input", "hud", "net", "app"}},
                  {"input", {"hud", "net", "app"}},
              }),
              "");
}

TEST(Layering, TheScriptsAndTheComputerPlayersStandAboveTheWorldAndItsObjects)
{
    // Triggers and the computer players read the game; the world, paths, objects and
    // behaviours never call up into them (watched areas belong to the world's sector grid).
    // Only the game engine, which owns both, reaches the computer players.
    EXPECT_EQ(ForbiddenIncludes({
                  {"world", {"script", "ai"}},
                  {"path", {"script", "ai"}},
                  {"objects", {"script", "ai"}},
                  {"behaviours", {"script", "ai"}},
                  {"script", {"ai"}},
              }),
              "");
}

TEST(Layering, TheSimulationsTestsIncludeNothingOfThePresentation)
{
    // They link only the simulation's libraries: core, the simulation's folders and what of the
    // engine a headless game reads models with. Test helpers (support/, fixtures) are their own.
    static const std::set<std::string> simulation = {"objects", "game", "world", "path", "behaviours", "ai", "script"};
    static const std::set<std::string> engineParts = {"maths", "models", "object3d"};
    const fs::path tests = fs::path(KORVANTH_SOURCE_DIR) / "tests";
    std::string faults;
    for (const std::string folder : {"objects", "game", "world", "path", "behaviours", "ai", "script", "simrun"}) {
        const std::vector<fs::path> files = SourceFiles(tests / folder);
        EXPECT_FALSE(files.empty()) << folder;
        for (const fs::path& file : files)
            for (const IncludeLine& inc : FindIncludes(StripComments(ReadFile(file)))) {
                if (inc.angled || !fs::is_regular_file(SRC / inc.target))
                    continue;
                const fs::path target = fs::path(inc.target);
                const std::string top = target.begin()->string();
                const std::string part = std::next(target.begin())->string();
                if (top == "core" || simulation.count(top) || (top == "engine" && engineParts.count(part)))
                    continue;
                faults += fs::relative(file, tests).string() + ":" + std::to_string(inc.line) + ": " + inc.target + "\n";
            }
    }
    EXPECT_EQ(faults, "");
}

} // namespace
