// Console command groups: registration, call parsing, argument conversion, completion and paths.
#include "input/CommandGroup.h"

#include <gtest/gtest.h>

namespace {

// A group that answers each call with the command id and its converted arguments.
class EchoGroup : public CCommandGroup {
public:
    explicit EchoGroup(const std::string& name) : CCommandGroup(name)
    {
        AddCommand("Pair", 2);
        AddParam("a", PARAM_INT);
        AddParam("b", PARAM_INT);
        AddCommand("say", 1);
        AddParam("text", PARAM_STRING);
        AddCommand("Reload", 0);
        AddCommand("mix", 3);
        AddParam("f", PARAM_FLOAT);
        AddParam("s", PARAM_STRING);
        AddParam("n", PARAM_INT);
        AddCommand("pair", 5);  // registered before: changes nothing
        AddCommand("odd", 1);
        AddParam("x", 7);
    }

protected:
    std::string Execute(int32_t id) override
    {
        std::string out = std::to_string(id);
        int32_t i = 0;
        float f = 0;
        std::string s;
        for (int k = 0; k < MAX_PARAMS; ++k) {
            if (GetIntParam(k, i))
                out += " i" + std::to_string(i);
            else if (GetFloatParam(k, f))
                out += " f" + std::to_string(static_cast<int>(f * 10));
            else if (GetStringParam(k, s))
                out += " s[" + s + "]";
        }
        return out;
    }
};

std::unique_ptr<CCommandGroup> Tree()
{
    auto root = std::make_unique<EchoGroup>("");
    auto game = std::make_unique<EchoGroup>("Game");
    game->AddSubGroup(std::make_unique<EchoGroup>("HM"));
    game->AddSubGroup(std::make_unique<EchoGroup>("KI"));
    root->AddSubGroup(std::move(game));
    root->AddSubGroup(std::make_unique<EchoGroup>("sound"));
    return root;
}

const std::string kParamsError = std::string(kCommandParamsText);

TEST(CommandGroup, CallsAndTheirArguments)
{
    auto root = Tree();
    struct Case {
        const char* call;
        std::string result;
    };
    const Case cases[] = {
        {"pair(1, 2)", "0 i1 i2"},
        {"PAIR(1,2,3)", "0 i1 i2"},            // extra arguments ignored
        {"pair()", "0 i0 i0"},                 // no digits read as 0
        {"pair(5)", "0 i5 i5"},                // the last piece is read again
        {"  pair ( -7 , x9 ) ", "0 i-7 i0"},
        {"pair", kParamsError + "pair(int a, int b)"},
        {"pair 1 2", kCommandMissingText},     // blanks make the whole text a name
        {"say(\"a \\\"b\\\" c\")", "1 s[a \"b\" c]"},
        {"say(hello)", kParamsError + "say(String text)"},
        {"say(\"open)", "1 s[]"},              // an unclosed string is empty
        {"reload", "2"},
        {"Reload(whatever ((", "2"},           // a parameterless command ignores the rest
        {"mix(2.5, \"x, y\", 4)", "3 f25 s[x, y] i4"},
        {"odd(1)", kParamsError + "odd(x)"},   // an unknown parameter type fails the call
        {"nothing", kCommandMissingText},
        {"", ""},
        {"   ", ""},
        {"game/hm/pair(3,4)", "0 i3 i4"},      // paths reach the sub-groups
        {"GAME/KI/reload", "2"},
        {"nogroup/reload", "2"},               // a prefix naming no group is dropped
        {" game/reload", "2"},                 // a blank before the group name: looked up here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(root->ParseCall(c.call), c.result);
    }
}

TEST(CommandGroup, SignaturesAndTypedGetters)
{
    EchoGroup g("x");
    EXPECT_EQ(g.GetSignatureText("mix"), "mix(float f, String s, int n)");
    EXPECT_EQ(g.GetSignatureText("reload"), "reload()");
    EXPECT_EQ(g.GetSignatureText("none"), "");
    ASSERT_EQ(g.ParseCall("mix(1, \"a\", 2)"), "3 f10 s[a] i2");
    int32_t i = 99;
    EXPECT_FALSE(g.GetIntParam(0, i));  // parameter 0 is a float
    EXPECT_FALSE(g.GetIntParam(3, i));  // beyond the parameter count
    EXPECT_EQ(i, 99);
}

TEST(CommandGroup, CompletionAndPaths)
{
    auto root = Tree();
    struct Case {
        const char* path;
        bool ok;
        std::string completed;
        std::string listing;
    };
    const Case cases[] = {
        {"/rel", true, "/reload()", ""},
        {"/pa", true, "/pair(", ""},
        {"/ga", true, "/game", ""},
        {"/game/h", true, "/game/hm", ""},
        {"/game/hm/m", true, "/game/hm/mix(", ""},
        {"/s", true, "/s", "sound\nsay(String text)"},
        {"/zz", false, "/zz", ""},
        {"x", false, "x", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string path = c.path, listing;
        EXPECT_EQ(root->Complete(path, listing), c.ok);
        if (c.ok && !c.listing.empty()) {
            EXPECT_EQ(listing, c.listing);
        } else {
            EXPECT_EQ(path, c.completed);
            EXPECT_EQ(listing, "");
        }
    }
    // The root lists every group and command.
    std::string path = "/", listing;
    ASSERT_TRUE(root->Complete(path, listing));
    EXPECT_EQ(listing, "game\nsound\nmix(float f, String s, int n)\nodd(x)\npair(int a, int b)\nreload()\nsay(String text)");

    struct PathCase {
        const char* path;
        bool ok;
        const char* resolved;
    };
    const PathCase paths[] = {
        {"/Game", true, "/game"}, {"/GAME/Ki", true, "/game/ki"}, {"/game/", false, ""},
        {"/nothing", false, ""},  {"game", false, ""},            {"", false, ""},
    };
    for (const PathCase& c : paths) {
        SCOPED_TRACE(c.path);
        std::string p = c.path;
        EXPECT_EQ(root->ResolvePath(p), c.ok);
        if (c.ok) {
            EXPECT_EQ(p, c.resolved);
        }
    }
}

TEST(CommandGroup, SubGroupsAreOwnedAndReplaced)
{
    auto root = Tree();
    ASSERT_NE(root->FindSubGroup("GAME"), nullptr);
    root->AddSubGroup(std::make_unique<EchoGroup>("game"));
    EXPECT_EQ(root->FindSubGroup("game")->FindSubGroup("hm"), nullptr);  // replaced, the old one deleted
    root->AddSubGroup(std::make_unique<EchoGroup>(""));                  // no name: not entered
    root->RemoveSubGroup("Sound");
    EXPECT_EQ(root->FindSubGroup("sound"), nullptr);
    root->RemoveSubGroup("sound");  // twice: nothing happens
    EXPECT_EQ(root->ParseCall("sound/reload"), "2");
}

}  // namespace
