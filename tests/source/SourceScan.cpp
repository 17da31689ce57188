/*
 * Reads C++ source as plain text, with small scanners and regexes instead of a parser, and reports
 * broken project rules as text. StripComments comes first: FindIncludes expects its output, while
 * CheckLogCalls and LinesWithRawHighBytes call it themselves. It swaps comment characters for
 * blanks one for one, so a line counted in the stripped text is also the line in the file. The two
 * include checks take folder names and targets already extracted and answer "" when there is
 * nothing to report. Log calls go through ReadArguments, which cuts out the literals, and
 * DecodeLiteral, which turns them into the bytes the program would hold.
 */
#include "SourceScan.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace {

// The cast matters: isalnum is undefined for negative values, which bytes >= 0x80 become where
// char is signed.
bool IsIdentChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Length of a raw string literal starting at the quote after R, or 0 when it is none.
size_t RawStringLength(const std::string& t, size_t quote)
{
    const size_t open = t.find('(', quote);
    // A raw string delimiter has at most 16 characters, so its '(' is at most 17 places after the
    // quote.
    if (open == std::string::npos || open - quote > 17)
        return 0;
    // For R"re(x)re" the delimiter is "re", so only )re" ends the literal; a plain )" inside it
    // does not.
    const std::string close = ")" + t.substr(quote + 1, open - quote - 1) + "\"";
    const size_t end = t.find(close, open);
    return end == std::string::npos ? 0 : end + close.size() - quote;
}

// End (one past the closing quote) of the quoted literal starting at i.
size_t QuotedEnd(const std::string& t, size_t i)
{
    const char quote = t[i];
    size_t j = i + 1;
    // A line break also ends the scan, so an unpaired quote cannot swallow the lines after it.
    while (j < t.size() && t[j] != quote && t[j] != '\n') {
        // The character after a backslash is skipped unseen, so \" does not close the literal.
        if (t[j] == '\\')
            ++j;
        ++j;
    }
    // j can run past the end when the text stops inside a literal or on a backslash; the clamp
    // keeps the result a usable index.
    return std::min(j + 1, t.size());
}

} // namespace

std::string StripComments(const std::string& t)
{
    // Decisions are read from t and blanks written to out, which keeps both at the same length and
    // index.
    std::string out = t;
    size_t i = 0;
    size_t tokenStart = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') {
            while (i < t.size() && t[i] != '\n')
                out[i++] = ' ';
        } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            const size_t end = t.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? t.size() : end + 2;
            for (; i < stop; ++i)
                if (out[i] != '\n')
                    out[i] = ' ';
        } else if (c == '"' && i > 0 && t[i - 1] == 'R' && (i < 2 || !IsIdentChar(t[i - 2]) || t[i - 2] == '8')) {
            // Raw strings are jumped whole, since the quotes, backslashes and // they may hold
            // would mislead the ordinary rules. If no raw string is found, only the quote is
            // stepped over.
            const size_t n = RawStringLength(t, i);
            i += n ? n : 1;
        } else if (c == '"') {
            i = QuotedEnd(t, i);
        } else if (c == '\'') {
            // A digit separator (1'000, 0xFF'FF) sits inside a number.
            const bool inNumber = i > 0 && IsIdentChar(t[i - 1]) && std::isdigit(static_cast<unsigned char>(t[tokenStart]));
            // In 1'000 the token starts with '1', so only the quote is passed. In u'a' it starts
            // with 'u', so the whole character literal is skipped.
            i = inNumber ? i + 1 : QuotedEnd(t, i);
        } else {
            // tokenStart is the first character of the current identifier or number. The second
            // case restarts it after a literal, because the jumps above leave it unchanged.
            if (!IsIdentChar(c))
                tokenStart = i + 1;
            else if (i == 0 || !IsIdentChar(t[i - 1]))
                tokenStart = i;
            ++i;
        }
    }
    return out;
}

std::vector<IncludeLine> FindIncludes(const std::string& stripped)
{
    // Groups 1, 2 and 3 hold the angled, quoted and macro forms; one of them matches. The "re"
    // delimiter is needed because the pattern itself contains )".
    static const std::regex pattern(R"re(^\s*#\s*include\s*(?:<([^>]+)>|"([^"]+)"|([A-Za-z_][A-Za-z0-9_]*)))re");
    std::vector<IncludeLine> out;
    int lineNo = 0;
    size_t pos = 0;
    while (pos <= stripped.size()) {
        // The last line may lack a line break; end is then the text size, and pos moves past it
        // and ends the loop.
        const size_t end = std::min(stripped.find('\n', pos), stripped.size());
        const std::string line = stripped.substr(pos, end - pos);
        ++lineNo;
        std::smatch m;
        if (std::regex_search(line, m, pattern)) {
            IncludeLine inc;
            inc.line = lineNo;
            // A macro include leaves angled false; SystemHeaderFault recognises it by the missing
            // dot in its target.
            inc.angled = m[1].matched;
            inc.target = m[1].matched ? m[1].str() : m[2].matched ? m[2].str() : m[3].str();
            out.push_back(inc);
        }
        pos = end + 1;
    }
    return out;
}

std::string TopFolder(const fs::path& srcRoot, const fs::path& file)
{
    const fs::path rel = fs::relative(file, srcRoot);
    auto it = rel.begin();
    // A file outside srcRoot gives a path that is empty or starts with "..", and so has no top
    // folder.
    if (it == rel.end() || *it == "..")
        return "";
    // Files directly in src/ (main.cpp) belong to the program itself.
    return std::next(it) == rel.end() ? "app" : it->string();
}

std::string LayerFault(const std::string& from, const std::string& to)
{
    // A new top folder has to be entered in one of these sets, or LayerFault reports each include
    // from or to it.
    static const std::set<std::string> simulation = {"objects", "game", "world", "path",
                                                     "behaviours", "ai", "script"};
    static const std::set<std::string> presentation = {"render", "input", "gui", "hud", "sound", "net"};
    static const std::set<std::string> known = [] {
        std::set<std::string> all = {"core", "platform", "engine", "app"};
        all.insert(simulation.begin(), simulation.end());
        all.insert(presentation.begin(), presentation.end());
        return all;
    }();
    // Both names are checked before the equality test below, so an unlisted folder is reported
    // even when it includes its own headers.
    if (!known.count(from))
        return "folder " + from + " is not in the layering table";
    if (!known.count(to))
        return "folder " + to + " is not in the layering table";
    if (from == to || to == "core" || from == "app")
        return "";
    // What no clause names is refused: "gui" may include "game", but "game" to "gui" is a fault.
    // It follows that core includes only itself, platform only itself and core, and nothing but
    // app includes app.
    const bool allowed =
        (from == "engine" && to == "platform") ||
        (simulation.count(from) && (to == "engine" || simulation.count(to))) ||
        (presentation.count(from) && (to == "platform" || to == "engine" || simulation.count(to) || presentation.count(to)));
    return allowed ? "" : from + " may not include " + to;
}

std::string SystemHeaderFault(const std::string& from, const IncludeLine& include)
{
    if (from == "platform")
        return "";
    struct Library {
        const char* prefix;
        const char* name;
    };
    static const Library libraries[] = {
        {"SDL", "SDL"},       {"GL/", "OpenGL"},     {"GLES", "OpenGL"},  {"EGL/", "OpenGL"},
        {"KHR/", "OpenGL"},   {"AL/", "OpenAL"},     {"enet/", "ENet"},   {"ft2build.h", "FreeType"},
        {"freetype", "FreeType"}, {"FT_", "FreeType"}, {"sndfile", "libsndfile"},
    };
    // FT_FREETYPE_H has no dot and counts as a system header, while a quoted "SDLWindow.h" is
    // taken for a header of the project and passes.
    const bool systemForm = include.angled || (!include.target.empty() && include.target.find('.') == std::string::npos);
    if (!systemForm)
        return "";
    for (const Library& lib : libraries)
        if (include.target.rfind(lib.prefix, 0) == 0)
            return std::string(lib.name) + " header <" + include.target + "> outside src/platform";
    return "";
}

namespace {

struct Literal {
    std::string decoded;
    std::vector<std::string> faults;
};

bool IsHex(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Decodes the body of an ordinary string literal (between its quotes).
Literal DecodeLiteral(const std::string& body)
{
    Literal lit;
    for (size_t i = 0; i < body.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(body[i]);
        if (c >= 0x80) {
            lit.faults.push_back("byte >= 0x80 in the source text (write \\xNN escapes)");
            // A run of high bytes gives one fault and one '?', so the UTF-8 check in CheckLogCalls
            // does not report the same bytes again.
            while (i + 1 < body.size() && static_cast<unsigned char>(body[i + 1]) >= 0x80)
                ++i;
            lit.decoded += '?';
            continue;
        }
        if (c != '\\' || i + 1 >= body.size()) {
            lit.decoded += static_cast<char>(c);
            continue;
        }
        const char e = body[++i];
        switch (e) {
        case 'n': lit.decoded += '\n'; break;
        case 't': lit.decoded += '\t'; break;
        case 'r': lit.decoded += '\r'; break;
        case 'x': {
            // A hex escape has no length limit in C++: "\xE4der" reads as the digits E4de, which
            // is a fault. Decoding goes on with E4, the first two.
            size_t j = i + 1;
            while (j < body.size() && IsHex(body[j]))
                ++j;
            const std::string digits = body.substr(i + 1, j - i - 1);
            if (digits.size() > 2)
                lit.faults.push_back("hex escape \\x" + digits + " runs into the letters after it (split the literal)");
            if (!digits.empty())
                lit.decoded += static_cast<char>(std::stoul(digits.substr(0, 2), nullptr, 16));
            i = j - 1;
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                size_t j = i;
                unsigned value = 0;
                // Octal escapes stop after three digits: \101 gives 65, 'A'. As with hex, i is
                // left on the last digit because the loop advances it.
                while (j < body.size() && j < i + 3 && body[j] >= '0' && body[j] <= '7')
                    value = value * 8 + unsigned(body[j++] - '0');
                lit.decoded += static_cast<char>(value);
                i = j - 1;
            } else {
                lit.decoded += e;
            }
        }
    }
    return lit;
}

// A valid UTF-8 sequence of two to four bytes starting at i.
bool Utf8SequenceAt(const std::string& s, size_t i)
{
    const unsigned char b = static_cast<unsigned char>(s[i]);
    // C3 BC, a UTF-8 u umlaut, passes as lead plus continuation byte. A Windows-1252 E4 followed
    // by a plain letter fails, as the letter is not in 80 to BF.
    const size_t extra = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
    if (extra == 0 || i + extra >= s.size())
        return false;
    for (size_t k = 1; k <= extra; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return false;
    return true;
}

// German words spelled with ae/oe/ue instead of their umlauts.
const char* const SPELLED_OUT[] = {
    "fuer ", "fuer.", "ueber", "moeglich", "koenn", "groess", "waehrend", "laenge", "gueltig",
    "oeffn", "zurueck", "fuehr", "schluessel", "muess", "aender", "naechst", "loesch", "spaeter",
    "pruef", "waere", "haett", "hoehe", "zusaetzlich", "ungueltig", "fuell", "verfueg", "waehl",
};

struct Argument {
    bool startsWithLiteral = false;
    std::vector<std::string> literals; // bodies, in order
};

// Reads the arguments of a call from just after its '(' to its ')'.
std::vector<Argument> ReadArguments(const std::string& t, size_t i)
{
    // There is one argument from the start, so Error() reaches the caller as a single argument
    // without a literal, not as an empty list.
    std::vector<Argument> args(1);
    int depth = 0;
    bool sawToken = false;
    while (i < t.size()) {
        const char c = t[i];
        if (c == '"') {
            const size_t end = QuotedEnd(t, i);
            // Only a literal that comes first marks the argument; in ok ? "a" : "b" both bodies
            // are collected but the flag stays false.
            if (!sawToken)
                args.back().startsWithLiteral = true;
            args.back().literals.push_back(t.substr(i + 1, end - i - 2));
            sawToken = true;
            i = end;
            continue;
        }
        // Skipped whole, so that ',' or ')' as a character neither splits the arguments nor ends
        // the call.
        if (c == '\'') {
            i = QuotedEnd(t, i);
            sawToken = true;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            // A closing bracket at depth 0 is the call's own; deeper ones belong to nested calls,
            // whose commas do not separate arguments here.
            if (depth == 0)
                return args;
            --depth;
        } else if (c == ',' && depth == 0) {
            args.emplace_back();
            sawToken = false;
            ++i;
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c)))
            sawToken = true;
        ++i;
    }
    return args;
}

} // namespace

std::vector<LogCallFault> CheckLogCalls(const std::string& text)
{
    const std::string t = StripComments(text);
    static const std::regex call(R"(\bLogger\s*\(\s*\)\s*\.\s*(Error|Warning|Info|WarningObject|InfoObject|WarningTagged|DebugTagged)\s*\()");
    std::vector<LogCallFault> faults;
    for (auto it = std::sregex_iterator(t.begin(), t.end(), call); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        const std::string name = m[1].str();
        const size_t at = static_cast<size_t>(m.position(0));
        const int line = 1 + static_cast<int>(std::count(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        const bool tagged = name.find("Tagged") != std::string::npos;
        // The format is the first argument of plain calls, the second of Object calls and the
        // third of Tagged ones.
        const size_t formatIndex = tagged ? 2 : name.find("Object") != std::string::npos ? 1 : 0;
        auto report = [&](const std::string& why) { faults.push_back({line, name, why}); };

        const std::vector<Argument> args = ReadArguments(t, at + static_cast<size_t>(m.length(0)));
        if (args.size() <= formatIndex) {
            report("no format argument");
            continue;
        }
        const Argument& format = args[formatIndex];
        if (!format.startsWithLiteral) {
            // Tagged calls may pass a format that is not a literal; its text cannot be checked
            // here, so the call is passed over.
            if (!tagged)
                report("format is not a string literal");
            continue;
        }
        // Adjacent literals are decoded one by one and then joined, as the compiler does. "\xE4"
        // "der" is thus sound, and a UTF-8 pair split over two literals is still found.
        std::string decoded;
        for (const std::string& body : format.literals) {
            Literal lit = DecodeLiteral(body);
            for (const std::string& f : lit.faults)
                report(f);
            decoded += lit.decoded;
        }
        if (!tagged && (decoded.empty() || decoded.back() != '\n'))
            report("format does not end with \\n");
        for (size_t i = 0; i < decoded.size(); ++i)
            if (Utf8SequenceAt(decoded, i)) {
                report("UTF-8 bytes in the text (the program's text is Windows-1252)");
                break;
            }
        std::string lower = decoded;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
        // Words match anywhere in the lowered text, so a new entry must not occur inside unrelated
        // words. The first hit is enough for one call.
        for (const char* word : SPELLED_OUT)
            if (lower.find(word) != std::string::npos) {
                report(std::string("umlaut spelled out (\"") + word + "\"): write \\xE4 \\xF6 \\xFC");
                break;
            }
    }
    return faults;
}

std::vector<int> LinesWithRawHighBytes(const std::string& text)
{
    const std::string t = StripComments(text);
    std::vector<int> lines;
    int line = 1;
    for (char c : t) {
        // Line numbers only grow, so comparing with the last one stored lists each line once.
        if (c == '\n')
            ++line;
        else if (static_cast<unsigned char>(c) >= 0x80 && (lines.empty() || lines.back() != line))
            lines.push_back(line);
    }
    return lines;
}

std::vector<fs::path> SourceFiles(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp"))
            files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting keeps the order of reports the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadFile(const fs::path& path)
{
    // Binary mode keeps the bytes as stored, without line-end translation. A file that cannot be
    // opened yields an empty string, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
