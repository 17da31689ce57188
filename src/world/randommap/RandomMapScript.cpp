// The random-map script language: a line preprocessor (comments, constants, conditional and
// random sections) and a keyword interpreter whose first contained keyword decides a line.
#include "world/randommap/RandomMapGenerator.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/DataLines.h"
#include "core/Logger.h"
#include "objects/ProjectCatalog.h"
#include "world/randommap/RandomMap.h"

namespace {

// Reads a map script line by line and fills the generator's records from it. LoadScript opens a
// file and hands it to Interpret, which pulls prepared lines from ReadScriptLine, picks a keyword
// and lets a block reader take further lines from the same file up to the closing brace. Areas and
// placements are then scaled and bounded by their Finish methods. The conditional flags, line
// count and totals are members, so they carry on through includes. A broken limit sets m_Refused,
// after which ReadScriptLine delivers nothing more and the nested readers unwind. Keywords match
// anywhere in a line, so the order of the tests is part of the language.
bool Contains(const std::string& line, const char* word)
{
    return line.find(word) != std::string::npos;
}

// The blank-separated tokens of a line.
std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        // Blanks at the end of a line leave start at the end, and no empty token is added for
        // them.
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The k-th argument: the token after the first k tokens.
bool Arg(const std::string& line, size_t k, std::string& out)
{
    // Token 0 is the keyword itself, so "number 5" has "5" as argument 1.
    const std::vector<std::string> tokens = Tokens(line);
    if (tokens.size() <= k)
        return false;
    out = tokens[k];
    return true;
}

// A missing or overlong name leaves out as it was. Callers that ignore the result therefore keep
// the default, usually an empty name. A name is one token and cannot contain blanks.
bool ReadName(const std::string& line, std::string& out)
{
    std::string token;
    if (!Arg(line, 1, token) || token.size() > static_cast<size_t>(RandomMapLimits::kMaxNameLength))
        return false;
    out = token;
    return true;
}

// "%i": decimal, 0x hexadecimal or leading-0 octal, optional sign, within 32 bits.
bool ParseCInt(const std::string& token, int32_t& out)
{
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the prefix choose: "0x10" is 16 and "010" is 8. Parsing stops at the first
    // foreign character, so "12abc" is accepted as 12.
    const long long v = std::strtoll(token.c_str(), &end, 0);
    // The value is read in 64 bits and then compared, so a number too large for int32_t is
    // rejected and not cut down. No digits at all leaves end at the start of the token.
    if (end == token.c_str() || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

// Differs from ParseCInt in its fixed base: "010" is 10 here, and "0x10" is 0 because parsing
// stops at the x.
bool ParseDecimal(const std::string& token, int32_t& out)
{
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(token.c_str(), &end, 10);
    if (end == token.c_str() || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool ParseUnsigned(const std::string& token, uint32_t& out)
{
    // strtoull would accept a minus sign and wrap the value round to a large positive one, so the
    // first character has to be a digit.
    if (token.empty() || token[0] < '0' || token[0] > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(token.c_str(), &end, 10);
    // 4294967295 is the largest value accepted; out stays unchanged beyond it.
    if (end == token.c_str() || errno == ERANGE || v > 0xFFFFFFFFull)
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

bool ParseFloat(const std::string& token, float& out)
{
    char* end = nullptr;
    const float v = std::strtof(token.c_str(), &end);
    // strtof also reads "inf" and "nan", and gives infinity for something like "1e99". None of
    // these may reach the records.
    if (end == token.c_str() || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// A missing argument and an unreadable one look the same to the caller: false, with out untouched.
bool CIntArg(const std::string& line, size_t k, int32_t& out)
{
    std::string token;
    return Arg(line, k, token) && ParseCInt(token, out);
}

bool FloatArg(const std::string& line, size_t k, float& out)
{
    std::string token;
    return Arg(line, k, token) && ParseFloat(token, out);
}

// Takes everything between the first and the last quote, so inner quotes stay in the result. A
// single quote fails, while an empty pair succeeds with an empty string, which IsSafeScriptPath
// then turns down.
bool Quoted(const std::string& line, std::string& out)
{
    const size_t first = line.find('"');
    const size_t last = line.rfind('"');
    if (first == std::string::npos || last <= first)
        return false;
    out = line.substr(first + 1, last - first - 1);
    return true;
}

// Reads the three numbers before it writes, so a line with two of them leaves the colour alone.
// "255 128 0" becomes 0x0080FF, with red in the low byte.
bool ReadColor(const std::string& line, uint32_t& color)
{
    int32_t rgb[3];
    for (size_t k = 0; k < 3; ++k)
        if (!CIntArg(line, k + 1, rgb[k]))
            return false;
    // Each part keeps its low 8 bits instead of being clamped: 256 becomes 0 and -1 becomes 255.
    color = (static_cast<uint32_t>(rgb[0]) & 0xFF) | (static_cast<uint32_t>(rgb[1]) & 0xFF) << 8 |
            (static_cast<uint32_t>(rgb[2]) & 0xFF) << 16;
    return true;
}

// All three coordinates must be readable; otherwise none is changed.
bool ReadPosition(const std::string& line, float& x, float& y, float& z)
{
    float v[3];
    for (size_t k = 0; k < 3; ++k)
        if (!FloatArg(line, k + 1, v[k]))
            return false;
    x = v[0];
    y = v[1];
    z = v[2];
    return true;
}

// Script paths use "\" (a "/" would cut the line); our files use "/".
std::string FilePath(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// A quoted path of a script stays inside the data folder.
bool IsSafeScriptPath(const std::string& path)
{
    // The colon rules out drive prefixes such as "C:".
    if (path.empty() || path[0] == '/' || path.find(':') != std::string::npos)
        return false;
    // The unsigned type matters: with a signed char, letters above 0x7F would be negative and fail
    // as control characters.
    for (unsigned char c : path)
        if (c < 0x20)
            return false;
    size_t start = 0;
    // Converting first makes "a\\..\\b" split into the same parts as "a/../b".
    const std::string p = FilePath(path);
    // The bound includes the end of the string, so a path ending in a slash gets one last, empty
    // part. Only a part that is exactly ".." is refused; "..a" passes.
    while (start <= p.size()) {
        const size_t slash = p.find('/', start);
        const std::string part = p.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..")
            return false;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return true;
}

} // namespace

// Registers a text that stands in for the file at this path. It has to be set before the script is
// loaded, and an empty path turns it off.
void CRandomMapGenerator::SetScriptText(const std::string& path, const std::string& text)
{
    m_MemoryScriptPath = path;
    m_MemoryScriptText = text;
}

bool CRandomMapGenerator::OpenScript(const std::string& path, CDataLines& out) const
{
    // The text in memory wins over a file of the same path, for includes as well. Both sides are
    // converted, so the kind of slash makes no difference, but upper and lower case do.
    if (!m_MemoryScriptPath.empty() && FilePath(path) == FilePath(m_MemoryScriptPath)) {
        out = CDataLines(m_MemoryScriptText);
        return true;
    }
    return CDataLines::FromFile(FilePath(path), out);
}

// Stops the whole script, not just the current line. Readers do not have to pass the failure up by
// hand, because ReadScriptLine checks the flag before each line.
void CRandomMapGenerator::Refuse(const char* what, const std::string& detail)
{
    // Only the first refusal is logged. Checks that still run while the readers unwind would
    // otherwise add messages that follow from it.
    if (!m_Refused)
        Logger().Error("Zufallskarte: %s Zeile %d: %s%s, Skript abgewiesen\n", m_CurrentFile.c_str(), m_CurrentLine,
                       what, detail.c_str());
    m_Refused = true;
}

// Both bounds are allowed. A value outside them refuses the script, so callers use this for limits
// and not for optional input. The 64-bit parameters take sums and products before they are
// narrowed.
bool CRandomMapGenerator::CheckRange(const char* keyword, int64_t value, int64_t low, int64_t high)
{
    if (value >= low && value <= high)
        return true;
    // The literal is split because a hex escape takes in all hex digits that follow, and the "e"
    // of "erhalb" is one.
    Refuse(keyword, " " + std::to_string(value) + " au\xdf" "erhalb " + std::to_string(low) + ".." + std::to_string(high));
    return false;
}

// Looks at #define names only; a #const of the same name does not count.
bool CRandomMapGenerator::IsDefined(const std::string& name) const
{
    for (const std::string& d : m_Defines)
        if (d == name)
            return true;
    return false;
}

// False means just that the file could not be opened. A refused script still returns true, so
// m_Refused has to be looked at separately.
bool CRandomMapGenerator::LoadScript(const std::string& path, int depth)
{
    CDataLines file("");
    if (!OpenScript(path, file))
        return false;
    // Depth 8 is still read and depth 9 is refused. As the file is opened first, a missing one is
    // reported as missing at any depth.
    if (depth > RandomMapLimits::kMaxIncludeDepth) {
        Refuse("#include", " mehr als " + std::to_string(RandomMapLimits::kMaxIncludeDepth) + " Ebenen tief");
        return true;
    }
    // Kept so that messages name the including file and its line again once the include is done.
    const std::string outerFile = m_CurrentFile;
    const int32_t outerLine = m_CurrentLine;
    m_CurrentFile = path;
    m_CurrentLine = 0;
    // Each file starts outside comments and with its lines switched on. These flags are not put
    // back after Interpret, so the including file goes on in the state its include ended in.
    m_InBlockComment = false;
    m_CondActive = true;
    m_ChanceSkip = false;
    Interpret(file, depth);
    m_CurrentFile = outerFile;
    m_CurrentLine = outerLine;
    return true;
}

// False means the end of the file or a refused script. A line that is switched off or holds just a
// comment comes back as true with empty text, so callers must accept empty lines. The steps run in
// a fixed order: comments, constants, directives, then the switched-off test.
bool CRandomMapGenerator::ReadScriptLine(CDataLines& file, std::string& line)
{
    if (m_Refused)
        return false;
    if (!file.Next(line))
        return false;
    m_CurrentLine = file.LineNumber();
    // Counts over all files, so includes that keep calling each other run into the limit even
    // though each file is short.
    if (++m_LinesRead > RandomMapLimits::kMaxLines) {
        Refuse("zu viele Zeilen", " (mehr als " + std::to_string(RandomMapLimits::kMaxLines) + ")");
        return false;
    }
    if (m_InBlockComment) {
        while (!Contains(line, "*/")) {
            if (!file.Next(line))
                return false;
            m_CurrentLine = file.LineNumber();
            if (++m_LinesRead > RandomMapLimits::kMaxLines) {
                Refuse("zu viele Zeilen", "");
                return false;
            }
        }
        m_InBlockComment = false;
    } else if (Contains(line, "/*") && !Contains(line, "*/")) {
        m_InBlockComment = true;
    }
    const size_t first = line.find_first_not_of(" \t");
    line = first == std::string::npos ? std::string() : line.substr(first);
    // Any of the three characters ends the line, so "number 5 ; trees" becomes "number 5 ". Blanks
    // ahead of the cut stay.
    const size_t cut = line.find_first_of("/;*");
    if (cut != std::string::npos)
        line.resize(cut);
    // Done before the directives, so that "#chance $NAME" already sees the number.
    if (line.find('$') != std::string::npos)
        SubstituteConstant(line);
    // Directives are applied in switched-off sections as well; otherwise the #else or #endif that
    // ends such a section would go unseen.
    if (!line.empty() && line[0] == '#')
        ApplyDirective(line);
    // The text is cleared and true is returned, since false would end the reading of the file.
    if (!m_CondActive || m_ChanceSkip)
        line.clear();
    return true;
}

// Takes the whole rest of the line after the "$" as the name, so the constant has to stand last.
// An unknown name leaves the line as it is.
bool CRandomMapGenerator::SubstituteConstant(std::string& line) const
{
    const size_t dollar = line.find('$');
    if (dollar == std::string::npos)
        return false;
    const std::string name = line.substr(dollar + 1);
    // The search runs from the front, so the first of two constants with the same name is used.
    for (const auto& [constName, value] : m_Constants)
        if (constName == name) {
            // With TREES set to 12, "number $TREES" becomes "number  12". The added blank keeps
            // the value a token of its own, and Tokens skips doubled blanks.
            line = line.substr(0, dollar) + " " + value;
            return true;
        }
    return false;
}

// Keeps one set of flags and no stack: m_CondActive says whether lines are read now, m_CondTaken
// whether a branch of this conditional was already chosen.
void CRandomMapGenerator::ApplyDirective(const std::string& line)
{
    std::string name;
    const bool haveName = Arg(line, 1, name);
    if (Contains(line, "#ifdef")) {
        // A missing name counts as not defined, so a bare #ifdef is off and a bare #ifndef is on.
        m_CondActive = m_CondTaken = haveName && IsDefined(name);
    } else if (Contains(line, "#ifndef")) {
        m_CondActive = m_CondTaken = !(haveName && IsDefined(name));
    } else if (Contains(line, "#elseif")) {
        // Has to be tested before #else, which "#elseif" contains. Once a branch was taken the
        // later ones are switched off, whatever they ask for.
        if (m_CondTaken)
            m_CondActive = false;
        else
            m_CondActive = m_CondTaken = haveName && IsDefined(name);
    } else if (Contains(line, "#else")) {
        if (m_CondTaken)
            m_CondActive = false;
        else
            m_CondActive = m_CondTaken = true;
    } else if (Contains(line, "#endif")) {
        // m_CondTaken may keep its value here, because the next #ifdef or #ifndef sets it anew.
        m_CondActive = true;
    } else if (Contains(line, "#random")) {
        m_ChanceSkip = false;
        m_ChanceSum = 0;
        // One roll from 0 to 99 serves the whole section, and the #chance lines are compared with
        // it in turn. Lines ahead of the first #chance are read in any case.
        m_ChanceRoll = Rand() % 100;
    } else if (Contains(line, "#chance")) {
        int32_t n = 0;
        if (haveName)
            ParseCInt(name, n);
        // The percentages add up. With a roll of 45 and chances of 30, 30 and 40, the sums are 30,
        // 60 and 100: the first part is skipped and the second is read. An unreadable number adds
        // 0.
        m_ChanceSum = WrapAdd(m_ChanceSum, n);
        if (static_cast<uint32_t>(m_ChanceRoll) > static_cast<uint32_t>(m_ChanceSum)) {
            m_ChanceSkip = true;
        } else {
            m_ChanceSkip = false;
            // Marks the choice as made: 101 is above any sum up to 100, so the parts that follow
            // are skipped.
            m_ChanceRoll = 101;
        }
    } else if (Contains(line, "#endrandom")) {
        m_ChanceSkip = false;
    }
}

// Lines that match no keyword are ignored. The first match wins, so "#Texture Water1" declares a
// texture although it contains "Water", which is tested further down. The result is true in every
// case; a refusal shows in m_Refused.
bool CRandomMapGenerator::Interpret(CDataLines& file, int depth)
{
    using namespace RandomMapLimits;
    std::string line;
    while (ReadScriptLine(file, line)) {
        if (line.empty())
            continue;
        std::string text;
        int32_t value = 0;
        if (Contains(line, "#include")) {
            if (Quoted(line, text) && IsSafeScriptPath(text)) {
                // Includes are found relative to the folder of m_ScriptPath, not that of the
                // including file, so a nested include uses the same base. For "maps/a.txt" the
                // base is "maps/". A backslash is looked at only if the path has no "/".
                const size_t slash = m_ScriptPath.rfind('/');
                const size_t back = m_ScriptPath.rfind('\\');
                const size_t cut = slash != std::string::npos ? slash : back;
                const std::string base = cut == std::string::npos ? std::string() : m_ScriptPath.substr(0, cut + 1);
                // The result is ignored, so an include that cannot be opened is passed over. A
                // refusal inside it is caught at the end of this loop.
                LoadScript(base + text, depth + 1);
            }
        } else if (Contains(line, "ProjectFile")) {
            if (Quoted(line, text) && IsSafeScriptPath(text)) {
                // The path is kept even when the catalogue cannot load it; that gives a warning
                // and the script goes on.
                m_ProjectFile = FilePath(text);
                if (m_Catalog && !m_Catalog->Load(m_ProjectFile))
                    Logger().Warning("Zufallskarte: Projektdatei %s nicht gefunden\n", m_ProjectFile.c_str());
            }
        } else if (Contains(line, "SmoothFactor")) {
            // The order of the conditions separates two cases: text that is no number keeps the
            // old factor, while a number outside the limits refuses the script.
            if (Arg(line, 1, text) && ParseDecimal(text, value) && CheckRange("SmoothFactor", value, 0, kMaxSmoothFactor))
                m_SmoothFactor = value;
        } else if (Contains(line, "PathNormal")) {
            float f = 0.0f;
            if (FloatArg(line, 1, f)) {
                // Stored twice, as float here and as fixed-point in the terrain.
                m_PathNormal = f;
                m_Terrain->SetPathNormal(FloatToFixed(f));
            }
        } else if (Contains(line, "BuildinglotXSize")) {
            if (Arg(line, 1, text) && ParseDecimal(text, value) &&
                CheckRange("BuildinglotXSize", value, 0, kMaxBuildinglotSize))
                m_BuildinglotXSize = value;
        } else if (Contains(line, "BuildinglotYSize")) {
            if (Arg(line, 1, text) && ParseDecimal(text, value) &&
                CheckRange("BuildinglotYSize", value, 0, kMaxBuildinglotSize))
                m_BuildinglotYSize = value;
        } else if (Contains(line, "BuildinglotTexture")) {
            ReadName(line, m_BuildinglotTexture);
        } else if (Contains(line, "BaseTexture")) {
            ReadName(line, m_BaseTexture);
        } else if (Contains(line, "#const")) {
            // Name and value are single tokens; one that is missing or too long drops the line.
            // The name is given without the "$".
            std::string name, constValue;
            // Size plus one is the count after adding, so the 1024th constant is accepted and the
            // 1025th refused.
            if (Arg(line, 1, name) && Arg(line, 2, constValue) && name.size() <= static_cast<size_t>(kMaxNameLength) &&
                constValue.size() <= static_cast<size_t>(kMaxNameLength) &&
                CheckRange("#const", static_cast<int64_t>(m_Constants.size()) + 1, 0, kMaxConstants))
                m_Constants.emplace_back(name, constValue);
        } else if (Contains(line, "#define")) {
            if (ReadName(line, text) && CheckRange("#define", static_cast<int64_t>(m_Defines.size()) + 1, 0, kMaxDefines))
                m_Defines.push_back(text);
        } else if (Contains(line, "#Texture")) {
            RandomMapTexture texture;
            // Ids count up in script order from the last one given, so each texture has its own.
            texture.m_Id = ++m_LastTextureId;
            ReadName(line, texture.m_Name);
            // The block is read before the record limit is tested, since its lines have to be
            // consumed in any case.
            ReadTextureBlock(file, texture);
            if (CheckRange("#Texture", static_cast<int64_t>(m_Textures.size()) + 1, 0, kMaxRecords))
                m_Textures.push_back(std::move(texture));
        } else if (Contains(line, "#Object")) {
            RandomMapObjectType type;
            ReadName(line, type.m_Name);
            ReadObjectBlock(file, type);
            if (CheckRange("#Object", static_cast<int64_t>(m_ObjectTypes.size()) + 1, 0, kMaxRecords))
                m_ObjectTypes.push_back(std::move(type));
        } else if (Contains(line, "TerrainLight")) {
            // Writes straight into the terrain's record, so fields the block does not name keep
            // their values.
            ReadLightBlock(file, m_Terrain->Light());
        } else if (Contains(line, "ObjectLight")) {
            // Without a driver the values go into a scratch record. The block still has to be
            // read, or its lines would be taken for top-level keywords.
            RandomMapLight scratch;
            ReadLightBlock(file, m_Driver ? m_Driver->ObjectLight() : scratch);
        } else if (Contains(line, "ShadowLight")) {
            RandomMapShadowLight scratch;
            ReadShadowLightBlock(file, m_Driver ? m_Driver->ShadowLight() : scratch);
        } else if (Contains(line, "Fog")) {
            RandomMapFog scratch;
            ReadFogBlock(file, m_Driver ? m_Driver->Fog() : scratch);
        } else if (Contains(line, "create_PlayerAreas")) {
            RandomMapArea area;
            ReadAreaBlock(file, area);
            // One block yields a copy for each player, so with 8 players it uses 8 of the 256
            // records. FinishArea has run once before the copies are made.
            if (CheckRange("create_PlayerAreas", static_cast<int64_t>(m_PlayerAreas.size()) + m_Players, 0, kMaxRecords))
                for (int32_t p = 0; p < m_Players; ++p)
                    m_PlayerAreas.push_back(area);
        } else if (Contains(line, "create_LandArea")) {
            RandomMapArea area;
            ReadAreaBlock(file, area);
            if (CheckRange("create_LandArea", static_cast<int64_t>(m_LandAreas.size()) + 1, 0, kMaxRecords))
                m_LandAreas.push_back(std::move(area));
        } else if (Contains(line, "create_TerrainArea")) {
            RandomMapArea area;
            ReadAreaBlock(file, area);
            if (CheckRange("create_TerrainArea", static_cast<int64_t>(m_TerrainAreas.size()) + 1, 0, kMaxRecords))
                m_TerrainAreas.push_back(std::move(area));
        } else if (Contains(line, "place_Object")) {
            RandomMapPlacement placement;
            ReadName(line, placement.m_ObjectName);
            ReadPlacementBlock(file, placement);
            if (CheckRange("place_Object", static_cast<int64_t>(m_Placements.size()) + 1, 0, kMaxRecords))
                m_Placements.push_back(std::move(placement));
        } else if (Contains(line, "Water")) {
            ReadWaterBlock(file, m_Terrain->Water());
        } else if (Contains(line, "connect_Players")) {
            RandomMapConnection connection;
            ReadConnectionBlock(file, connection);
            if (CheckRange("connect_Players", static_cast<int64_t>(m_Connections.size()) + 1, 0, kMaxRecords))
                m_Connections.push_back(std::move(connection));
        }
        // Leaves at once after a refusal in a block or an include.
        if (m_Refused)
            return true;
    }
    return true;
}

// A block runs to its line "}"; one its file never closes ends with the file and is kept.
#define RANDOM_MAP_BLOCK_LINES(file, line)                                                                             \
    for (std::string line; ReadScriptLine(file, line) && line != "}";)

// Each GUID line adds one id, up to 64. An opening "{" matches nothing and is passed over, as are
// unknown words. A HEIGHT that cannot be read leaves the height at its default.
bool CRandomMapGenerator::ReadTextureBlock(CDataLines& file, RandomMapTexture& texture)
{
    RANDOM_MAP_BLOCK_LINES(file, line)
    {
        std::string token;
        uint32_t guid = 0;
        if (Contains(line, "HEIGHT")) {
            FloatArg(line, 1, texture.m_Height);
        } else if (Contains(line, "GUID")) {
            if (Arg(line, 1, token) && ParseUnsigned(token, guid) &&
                CheckRange("GUID", static_cast<int64_t>(texture.m_Guids.size()) + 1, 0, RandomMapLimits::kMaxGuids))
                texture.m_Guids.push_back(guid);
        }
    }
    return true;
}

// A type whose block has no readable GUID is kept with an empty list.
bool CRandomMapGenerator::ReadObjectBlock(CDataLines& file, RandomMapObjectType& type)
{
    RANDOM_MAP_BLOCK_LINES(file, line)
    {
        std::string token;
        uint32_t guid = 0;
        if (Contains(line, "GUID") && Arg(line, 1, token) && ParseUnsigned(token, guid) &&
            CheckRange("GUID", static_cast<int64_t>(type.m_Guids.size()) + 1, 0, RandomMapLimits::kMaxGuids))
            type.m_Guids.push_back(guid);
    }
    return true;
}

// Fills the caller's record in place. The helpers write only on success, so a bad line keeps the
// earlier value. The intensity has no range here beyond that of int32_t.
bool CRandomMapGenerator::ReadLightBlock(CDataLines& file, RandomMapLight& light)
{
    RANDOM_MAP_BLOCK_LINES(file, line)
    {
        if (Contains(line, "POSITION"))
            ReadPosition(line, light.x, light.y, light.z);
        else if (Contains(line, "COLOR"))
            ReadColor(line, light.color);
        else if (Contains(line, "INTENSITY"))
            CIntArg(line, 1, light.intensity);
    }
    return true;
}

bool CRandomMapGenerator::ReadShadowLightBlock(CDataLines& file, RandomMapShadowLight& light)
{
    RANDOM_MAP_BLOCK_LINES(file, line)
    {
        if (Contains(line, "POSITION"))
            ReadPosition(line, light.x, light.y, light.z);
        else if (Contains(line, "INTENSITY"))
            CIntArg(line, 1, light.intensity);
    }
    return true;
}

// Start and end are taken as they come; their order is not compared.
bool CRandomMapGenerator::ReadFogBlock(CDataLines& file, RandomMapFog& fog)
{
    RANDOM_MAP_BLOCK_LINES(file, line)
    {
        if (Contains(line, "COLOR"))
            ReadColor(line, fog.color);
        else if (Contains(line, "START"))
            FloatArg(line, 1, fog.start);
        else if (Contains(line, "END"))
            FloatArg(line, 1, fog.end);
    }
    return true;
}

// Works from tables of keyword, target field and limits, so a plain number or flag needs just a
// new row. Each line sets at most one field. The borders are stored as percentages and become
// cells in FinishArea.
bool CRandomMapGenerator::ReadAreaBlock(CDataLines& file, RandomMapArea& area)
{
    using namespace RandomMapLimits;
    struct IntField {
        const char* word;
        int32_t RandomMapArea::*field;
        int32_t low, high;
    };
    // The row order is the test order. The two empty rows hold the places of Replace and Texture,
    // which take names and are handled by index in the loop; moving rows means adapting those
    // indices.
    static const IntField kInts[] = {
        {"ID", &RandomMapArea::m_Id, 0, kMaxAreaId},
        {nullptr, nullptr, 0, 0},  // Replace
        {nullptr, nullptr, 0, 0},  // Texture
        {"minSize", &RandomMapArea::m_MinSize, 0, kMaxCells},
        {"numTiles", &RandomMapArea::m_NumTiles, 0, kMaxCells},
        {"Percent", &RandomMapArea::m_Percent, 0, 100},
        {"LeftBorder", &RandomMapArea::m_MinX, 0, 100},
        {"RightBorder", &RandomMapArea::m_MaxX, 0, 100},
        {"TopBorder", &RandomMapArea::m_MaxY, 0, 100},
        {"BottomBorder", &RandomMapArea::m_MinY, 0, 100},
        {"BorderRoughness", &RandomMapArea::m_BorderRoughness, 0, kMaxMapSize},
        {"AvoidRoughness", &RandomMapArea::m_AvoidRoughness, 0, kMaxAvoid},
        {"numClumps", &RandomMapArea::m_NumClumps, 0, kMaxClumps},
        {"AvoidOther", &RandomMapArea::m_AvoidOther, 0, kMaxAvoid},
    };
    struct FlagField {
        const char* word;
        bool RandomMapArea::*field;
    };
    static const FlagField kFlags[] = {
        {"AvoidPlayerAreas", &RandomMapArea::m_AvoidPlayerAreas},
        {"ScaleToPlayers", &RandomMapArea::m_ScaleToPlayers},
        {"ScaleToMapSize", &RandomMapArea::m_ScaleToMapSize},
        {"ScaleClumpsToMapSize", &RandomMapArea::m_ScaleClumpsToMapSize},
        {"SharePlayerLands", &RandomMapArea::m_SharePlayerLands},
    };
    RANDOM_MAP_BLOCK_LINES(file, line)
    {
        // The order of testing: ID, Replace, Texture, the numbers, PutOnto, the flags.
        bool done = false;
        for (size_t k = 0; k < std::size(kInts) && !done; ++k) {
            // Tested ahead of Texture, so "Replace TextureA" sets m_Replace.
            if (k == 1 && Contains(line, "Replace")) {
                ReadName(line, area.m_Replace);
                done = true;
            } else if (k == 2 && Contains(line, "Texture")) {
                ReadName(line, area.m_Texture);
                done = true;
            } else if (kInts[k].word && Contains(line, kInts[k].word)) {
                int32_t v = 0;
                if (CIntArg(line, 1, v) && CheckRange(kInts[k].word, v, kInts[k].low, kInts[k].high))
                    area.*kInts[k].field = v;
                // Set even when the number could not be read, so the line is not tried against
                // later keywords.
                done = true;
            }
        }
        if (!done && Contains(line, "PutOnto")) {
            ReadName(line, area.m_PutOnto);
            done = true;
        }
        for (size_t k = 0; k < std::size(kFlags) && !done; ++k)
            if (Contains(line, kFlags[k].word)) {
                area.*kFlags[k].field = true;
                done = true;
            }
    }
    // Has to wait for the end of the block, because scaling depends on fields that may come in any
    // order.
    FinishArea(area);
    return true;
}

// With a map scale of 1.5, 10 becomes 15. The result is an integer again.
int32_t CRandomMapGenerator::ScaleByMap(int32_t v) const
{
    return FixedToInt(FixedMul(m_MapScale, IntToFixed(v)));
}

// Turns the raw script values into final ones and must run exactly once per area: a second run
// would take cells for percentages and scale again.
void CRandomMapGenerator::FinishArea(RandomMapArea& area)
{
    using namespace RandomMapLimits;
    const int32_t w = m_Terrain->Width(), h = m_Terrain->Height();
    // Up to here the four fields hold border widths in percent. They are copied first because the
    // same fields receive the cell limits below.
    const int32_t left = area.m_MinX, right = area.m_MaxX, top = area.m_MaxY, bottom = area.m_MinY;
    // On a map 200 cells wide, 10 percent left and 25 percent right give the range 20 to 150.
    // Borders that meet or cross, such as 60 and 40, would leave nothing, so the whole map is
    // used.
    if (left + right < 100 && top + bottom < 100) {
        area.m_MinX = static_cast<int32_t>(static_cast<double>(w) * left * 0.01);
        area.m_MinY = static_cast<int32_t>(static_cast<double>(h) * bottom * 0.01);
        area.m_MaxX = w - static_cast<int32_t>(static_cast<double>(w) * right * 0.01);
        area.m_MaxY = h - static_cast<int32_t>(static_cast<double>(h) * top * 0.01);
    } else {
        area.m_MinX = 0;
        area.m_MinY = 0;
        area.m_MaxX = w;
        area.m_MaxY = h;
    }
    // Scaled values are checked again, so that a scaled area cannot ask for more than a read one.
    int64_t minSize = area.m_MinSize, clumps = area.m_NumClumps, tiles = area.m_NumTiles;
    // The tile count is left alone when a percentage is given, since it is replaced by the
    // percentage's result further down.
    if (area.m_ScaleToPlayers) {
        minSize *= m_Players;
        clumps *= m_Players;
        if (area.m_Percent == 0)
            tiles *= m_Players;
    }
    // Leaving early keeps the unscaled values, which does no harm as the script is refused by
    // then.
    if (!CheckRange("minSize", minSize, 0, kMaxCells) || !CheckRange("numClumps", clumps, 0, kMaxClumps) ||
        !CheckRange("numTiles", tiles, 0, kMaxCells))
        return;
    area.m_MinSize = static_cast<int32_t>(minSize);
    area.m_NumClumps = static_cast<int32_t>(clumps);
    area.m_NumTiles = static_cast<int32_t>(tiles);
    // Takes the share from the area's own rectangle, not the map: 20 percent of 100 x 50 cells is
    // about 1000 tiles.
    if (area.m_Percent > 0)
        area.m_NumTiles = FixedToInt(FixedMul(IntToFixed((area.m_MaxY - area.m_MinY) * (area.m_MaxX - area.m_MinX)),
                                              FixedDiv(IntToFixed(area.m_Percent), IntToFixed(100))));
    // Works on top of the player scaling and takes precedence over m_ScaleClumpsToMapSize. Tiles
    // from a percentage are not scaled, because their rectangle already grows with the map.
    if (area.m_ScaleToMapSize) {
        area.m_MinSize = ScaleByMap(area.m_MinSize);
        area.m_NumClumps = ScaleByMap(area.m_NumClumps);
        if (area.m_Percent == 0)
            area.m_NumTiles = ScaleByMap(area.m_NumTiles);
    } else if (area.m_ScaleClumpsToMapSize) {
        area.m_NumClumps = ScaleByMap(area.m_NumClumps);
    }
    // Fixed holds up to 524287: the scaled values stay far below it within the read limits.
    CheckRange("numClumps", area.m_NumClumps, 0, int64_t{4} * kMaxClumps);
    CheckRange("numTiles", area.m_NumTiles, 0, int64_t{4} * kMaxCells);
    // Adds the scaled count, so many areas that are each within their limit are still bounded
    // together.
    m_TotalClumps += area.m_NumClumps;
    CheckRange("numClumps insgesamt", m_TotalClumps, 0, kMaxTotalClumps);
}

// Uses one table for numbers, flags and names; the kind tells which of the three member pointers
// of a row is set. Every number has 0 as its lower limit, so a row holds just the upper one.
bool CRandomMapGenerator::ReadPlacementBlock(CDataLines& file, RandomMapPlacement& placement)
{
    using namespace RandomMapLimits;
    enum Kind { INT, FLAG, NAME };
    struct Field {
        const char* word;
        Kind kind;
        int32_t RandomMapPlacement::*number;
        bool RandomMapPlacement::*flag;
        std::string RandomMapPlacement::*name;
        int32_t high;
    };
    // The first row whose word occurs in the line decides. "PutOnto Filler" therefore sets the
    // texture name and not m_Fill, whose row comes later.
    static const Field kFields[] = {
        {"number", INT, &RandomMapPlacement::m_Number, nullptr, nullptr, kMaxSlots},
        {"numGroups", INT, &RandomMapPlacement::m_NumGroups, nullptr, nullptr, kMaxSlots},
        {"maxGroupRadius", INT, &RandomMapPlacement::m_MaxGroupRadius, nullptr, nullptr, kMaxMapSize},
        {"minGroupDistance", INT, &RandomMapPlacement::m_MinGroupDistance, nullptr, nullptr, kMaxCells},
        {"ForAllPlayers", FLAG, nullptr, &RandomMapPlacement::m_ForAllPlayers, nullptr, 0},
        {"IsPlayer", FLAG, nullptr, &RandomMapPlacement::m_IsPlayer, nullptr, 0},
        {"PutOnFlat", FLAG, nullptr, &RandomMapPlacement::m_PutOnFlat, nullptr, 0},
        {"minDistToPlayers", INT, &RandomMapPlacement::m_MinDistToPlayers, nullptr, nullptr, kMaxMapSize},
        {"maxDistToPlayers", INT, &RandomMapPlacement::m_MaxDistToPlayers, nullptr, nullptr, kMaxMapSize},
        {"AvoidOther", INT, &RandomMapPlacement::m_AvoidOther, nullptr, nullptr, kMaxAvoid},
        {"PutOnto", NAME, nullptr, nullptr, &RandomMapPlacement::m_PutOnto, 0},
        {"Fill", FLAG, nullptr, &RandomMapPlacement::m_Fill, nullptr, 0},
        {"ScaleToPlayers", FLAG, nullptr, &RandomMapPlacement::m_ScaleToPlayers, nullptr, 0},
        {"ScaleToMapSize", FLAG, nullptr, &RandomMapPlacement::m_ScaleToMapSize, nullptr, 0},
        {"ScaleGroupsToMapSize", FLAG, nullptr, &RandomMapPlacement::m_ScaleGroupsToMapSize, nullptr, 0},
        {"NoGrid", FLAG, nullptr, &RandomMapPlacement::m_NoGrid, nullptr, 0},
        {"AvoidPlayerAreas", FLAG, nullptr, &RandomMapPlacement::m_AvoidPlayerAreas, nullptr, 0},
        {"GroundTexture", NAME, nullptr, nullptr, &RandomMapPlacement::m_GroundTexture, 0},
    };
    RANDOM_MAP_BLOCK_LINES(file, line)
    {
        for (const Field& f : kFields) {
            if (!Contains(line, f.word))
                continue;
            int32_t v = 0;
            if (f.kind == INT && CIntArg(line, 1, v) && CheckRange(f.word, v, 0, f.high))
                placement.*f.number = v;
            else if (f.kind == FLAG)
                placement.*f.flag = true;
            else if (f.kind == NAME)
                ReadName(line, placement.*f.name);
            // Ends the search even when the value could not be read, so a line never sets two
            // fields.
            break;
        }
    }
    FinishPlacement(placement);
    return true;
}

// Scales first and bounds afterwards, as the limits are meant for the counts that placement will
// really run through.
void CRandomMapGenerator::FinishPlacement(RandomMapPlacement& p)
{
    using namespace RandomMapLimits;
    if (p.m_ScaleToPlayers) {
        p.m_Number *= m_Players;
        // A single group stays single, because PlaceScattered and PlaceForAllPlayers treat one
        // group differently from several.
        if (p.m_NumGroups > 1)
            p.m_NumGroups *= m_Players;
    }
    if (!CheckRange("number", p.m_Number, 0, kMaxSlots) || !CheckRange("numGroups", p.m_NumGroups, 0, kMaxSlots))
        return;
    if (p.m_ScaleToMapSize) {
        p.m_Number = ScaleByMap(p.m_Number);
        if (p.m_NumGroups > 1)
            p.m_NumGroups = ScaleByMap(p.m_NumGroups);
    } else if (p.m_ScaleGroupsToMapSize) {
        // Here a single group is scaled as well: at a map scale of 2 it becomes two groups.
        p.m_NumGroups = ScaleByMap(p.m_NumGroups);
    }
    // Every slot may take 101 attempts: the slots of a placement are bounded as a whole.
    const int64_t slots = int64_t{p.m_Number} * p.m_NumGroups * (p.m_ForAllPlayers ? std::max(m_Players, 1) : 1);
    CheckRange("number x numGroups", slots, 0, kMaxSlots);
    m_TotalSlots += slots;
    CheckRange("number x numGroups insgesamt", m_TotalSlots, 0, kMaxTotalSlots);
    // PlaceForAllPlayers divides by the difference plus one, which would be 0 for 3 and 2. Both
    // values start at 0, so a block that gives just a minimum above 0 is refused too.
    if (p.m_MaxDistToPlayers < p.m_MinDistToPlayers)
        Refuse("maxDistToPlayers", " kleiner als minDistToPlayers");
}

// Fills the terrain's water record directly, so a second block changes only the fields it names.
// Numbers are decimal and checked for their type's range alone.
bool CRandomMapGenerator::ReadWaterBlock(CDataLines& file, RandomMapWater& water)
{
    RANDOM_MAP_BLOCK_LINES(file, line)
    {
        std::string token;
        if (Contains(line, "WaterLevel"))
            FloatArg(line, 1, water.level);
        else if (Contains(line, "UseTexture")) {
            if (Arg(line, 1, token))
                ParseDecimal(token, water.useTexture);
        } else if (Contains(line, "BaseTextureGUID")) {
            if (Arg(line, 1, token))
                ParseUnsigned(token, water.baseTextureGuid);
        } else if (Contains(line, "RefractionTextureGUID")) {
            if (Arg(line, 1, token))
                ParseUnsigned(token, water.refractionTextureGuid);
        } else if (Contains(line, "Tiling")) {
            if (Arg(line, 1, token))
                ParseDecimal(token, water.tiling);
        } else if (Contains(line, "MaxDepth")) {
            if (Arg(line, 1, token))
                ParseDecimal(token, water.maxDepth);
        } else if (Contains(line, "MinAlpha")) {
            if (Arg(line, 1, token))
                ParseDecimal(token, water.minAlpha);
        } else if (Contains(line, "MaxAlpha")) {
            if (Arg(line, 1, token))
                ParseDecimal(token, water.maxAlpha);
        }
    }
    return true;
}

// Texture is tested first, then PutOnto, then the radius, which may be 0 to 64. An unreadable
// radius keeps the default of 0, while one out of range refuses the script.
bool CRandomMapGenerator::ReadConnectionBlock(CDataLines& file, RandomMapConnection& connection)
{
    RANDOM_MAP_BLOCK_LINES(file, line)
    {
        int32_t v = 0;
        if (Contains(line, "Texture"))
            ReadName(line, connection.m_Texture);
        else if (Contains(line, "PutOnto"))
            ReadName(line, connection.m_PutOnto);
        else if (Contains(line, "radius") && CIntArg(line, 1, v) && CheckRange("radius", v, 0, RandomMapLimits::kMaxRadius))
            connection.m_Radius = v;
    }
    return true;
}
