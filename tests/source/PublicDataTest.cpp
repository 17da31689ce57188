// Public data: a class of the simulation keeps its state private and is reached through its
// methods; data anyone may set is a plain record and says so by being a struct.
#include "SourceScan.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>
#include "support/TestPaths.h"

namespace {

const std::filesystem::path kSourceRoot = std::filesystem::path(KORVANTH_SOURCE_DIR) / "src";
const char* const kSimulationFolders[] = {"core", "objects", "game", "world", "path", "behaviours", "ai", "script"};

// Classes whose public data stays for now, each with its reason; an entry that no longer has
// public data fails, so the list only shrinks.
const std::map<std::string, const char*> kAllowed = {};

// One past the literal opening at i (a quote), or i + 1 for a digit separator's apostrophe.
size_t SkipLiteral(const std::string& t, size_t i)
{
    if (t[i] == '\'' && i > 0 && std::isxdigit(static_cast<unsigned char>(t[i - 1])))
        return i + 1;
    const char quote = t[i];
    size_t j = i + 1;
    while (j < t.size() && t[j] != quote && t[j] != '\n')
        j += t[j] == '\\' ? 2 : 1;
    return j + 1;
}

// One past the brace closing the one at open.
size_t BlockEnd(const std::string& t, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < t.size();) {
        const char c = t[i];
        if (c == '"' || c == '\'') {
            i = SkipLiteral(t, i);
            continue;
        }
        if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0)
            return i + 1;
        ++i;
    }
    return t.size();
}

// The text with template arguments blanked, so that std::function<void()> holds no call.
std::string WithoutTemplateArguments(const std::string& s)
{
    std::string out;
    int depth = 0;
    for (char c : s) {
        if (c == '<')
            ++depth;
        else if (c == '>' && depth > 0)
            --depth;
        else if (depth == 0)
            out += c;
    }
    return out;
}

// The member a declaration of a class body declares as data, or "" for a function, a type,
// a constant, a friend or an alias.
std::string DataMemberName(std::string decl)
{
    static const std::regex kSkip(R"(^\s*(using|typedef|friend|static_assert|template|enum|struct|class|union)\b)");
    static const std::regex kConstant(R"(^\s*(inline\s+)?static\s+(inline\s+)?(constexpr|const)\b)");
    static const std::regex kName(R"(([A-Za-z_]\w*)\s*(\[[^\]]*\]\s*)*(:\s*\d+\s*)?$)");
    if (std::regex_search(decl, kSkip) || std::regex_search(decl, kConstant) ||
        decl.find("operator") != std::string::npos)
        return "";
    const size_t init = decl.find('=');
    std::string head = WithoutTemplateArguments(decl.substr(0, init));
    if (head.find('(') != std::string::npos)
        return "";
    // Of "int a, b", the first name stands for the declaration.
    head = head.substr(0, head.find(','));
    std::smatch m;
    if (!std::regex_search(head, m, kName) || head.find_first_not_of(" \t\n") == std::string::npos)
        return "";
    // A name alone is a macro use, not a declaration.
    const std::string before = head.substr(0, size_t(m.position(0)));
    return before.find_first_not_of(" \t\n&*") == std::string::npos ? "" : m[1].str();
}

struct PublicMember {
    std::string owner;
    std::string member;
    int line = 0;
};

// Data members declared public in a `class` (structs are plain records by the house rule),
// nested classes included. The text has its comments stripped.
std::vector<PublicMember> PublicDataOfClasses(const std::string& text)
{
    static const std::regex kHead(R"(\b(class|struct|union)\s+(?:alignas\([^)]*\)\s*)?([A-Za-z_]\w*)\s*(final\s*)?(:[^;{}()]*)?\{)");
    static const std::regex kLabel(R"(^\s*(public|protected|private)\s*:(?!:))");
    std::vector<PublicMember> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kHead); it != std::sregex_iterator(); ++it) {
        const size_t at = size_t(it->position(0));
        if ((*it)[1] != "class" || std::regex_search(text.substr(at >= 6 ? at - 6 : 0, at >= 6 ? 6 : at), std::regex(R"(enum\s*$)")))
            continue;
        const std::string owner = (*it)[2];
        const size_t open = at + size_t(it->length(0)) - 1;
        const size_t close = BlockEnd(text, open) - 1;
        bool isPublic = false;
        std::string decl;
        auto finish = [&](size_t end) {
            std::smatch label;
            while (std::regex_search(decl, label, kLabel)) {
                isPublic = label[1] == "public";
                decl = label.suffix();
            }
            const std::string name = isPublic ? DataMemberName(decl) : "";
            if (!name.empty())
                out.push_back({owner, name, 1 + int(std::count(text.begin(), text.begin() + long(end - 1), '\n'))});
            decl.clear();
        };
        for (size_t i = open + 1; i < close;) {
            const char c = text[i];
            if (c == '"' || c == '\'') {
                const size_t end = SkipLiteral(text, i);
                decl.append(text, i, end - i);
                i = end;
            } else if (c == ';') {
                finish(++i);
            } else if (c == '{') {
                const size_t end = BlockEnd(text, i);
                std::smatch label;
                std::string head = decl;
                while (std::regex_search(head, label, kLabel))
                    head = label.suffix();
                const bool function = head.find("operator") != std::string::npos ||
                                      WithoutTemplateArguments(head.substr(0, head.find('='))).find('(') != std::string::npos;
                i = end;
                if (function || head.find_first_not_of(" \t\n") == std::string::npos) {
                    // A body, unless a constructor's member list goes on.
                    size_t next = text.find_first_not_of(" \t\n", i);
                    if (next == std::string::npos || (text[next] != ',' && text[next] != '{')) {
                        finish(i);
                        if (next != std::string::npos && text[next] == ';')
                            i = next + 1;
                    }
                } else {
                    // A nested type's body or a brace initializer: the declaration goes on.
                    decl += " ";
                }
            } else {
                decl += c;
                ++i;
            }
        }
    }
    return out;
}

std::string Describe(const std::vector<PublicMember>& found)
{
    std::string out;
    for (const PublicMember& m : found)
        out += (out.empty() ? "" : " ") + m.owner + "::" + m.member + "@" + std::to_string(m.line);
    return out;
}

} // namespace

TEST(PublicDataScan, PublicDataOfClassesIsFound)
{
    struct Case {
        const char* name;
        const char* text;
        const char* found;
    };
    const Case cases[] = {
        {"a public member", "class A {\npublic:\n    int m_x = 0;\n};\n", "A::m_x@3"},
        {"private by default", "class A {\n    int m_x;\n};\n", ""},
        {"a struct is a record", "struct A {\n    int m_x;\n};\n", ""},
        {"after private again", "class A {\npublic:\n    void F();\nprivate:\n    int m_x;\n};\n", ""},
        {"an array with a brace initializer", "class A {\npublic:\n    int m_x[4] = {};\n    V m_v{1, 2};\n};\n",
         "A::m_x@3 A::m_v@4"},
        {"functions with bodies and lists", "class A : public B {\npublic:\n    A() : m_x{1}, m_y(2) {}\n"
                                            "    int Get() const { return m_x; }\n    A& operator=(const A&) = delete;\n"
                                            "    virtual void F() = 0;\nprivate:\n    int m_x, m_y;\n};\n",
         ""},
        {"a function object member", "class A {\npublic:\n    std::function<void(int)> m_f;\n};\n", "A::m_f@3"},
        {"constants, aliases, friends, types", "class A {\npublic:\n    static constexpr int kN = 3;\n"
                                               "    using T = int;\n    friend struct P;\n    enum class E { X, Y };\n"
                                               "    struct R {\n        int m_r;\n    };\n};\n",
         ""},
        {"a class nested in a struct", "struct S {\n    class C {\n    public:\n        int m_c;\n    };\n};\n", "C::m_c@4"},
        {"an enum class is no class", "enum class E { A, B };\nstruct S { int m_x; };\n", ""},
        {"a forward declaration", "class A;\nstruct B { int m_b; };\n", ""},
        {"protected is not public", "class A {\nprotected:\n    int m_x;\n};\n", ""},
        {"a string with a brace", "class A {\npublic:\n    const char* Name() const { return \"{\"; }\n    int m_x;\n};\n",
         "A::m_x@4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(PublicDataOfClasses(c.text)), c.found);
    }
}

TEST(PublicData, NoClassOfTheSimulationHasPublicData)
{
    std::set<std::string> allowedSeen;
    for (const char* folder : kSimulationFolders) {
        for (const std::filesystem::path& file : SourceFiles(kSourceRoot / folder)) {
            std::vector<PublicMember> found;
            for (const PublicMember& m : PublicDataOfClasses(StripComments(ReadFile(file)))) {
                if (kAllowed.count(m.owner))
                    allowedSeen.insert(m.owner);
                else
                    found.push_back(m);
            }
            EXPECT_TRUE(found.empty()) << file.string() << " declares public data in a class: " << Describe(found)
                                       << " (make it private with accessors, or a struct when it is a plain record)";
        }
    }
    for (const auto& [owner, reason] : kAllowed)
        EXPECT_TRUE(allowedSeen.count(owner)) << owner << " has no public data any more: take it off the list ("
                                              << reason << ")";
}
