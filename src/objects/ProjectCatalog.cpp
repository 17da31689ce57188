/*
 * Parses the line-based project file into maps of objects, textures, colours and patterns keyed by
 * GUID, and answers look-ups on them. Read cuts off comments and hands each line to the handler of
 * the first keyword that matches; block handlers pull further lines from the same reader. A Cursor
 * carries the current record from line to line, and an object or texture stays pending until its
 * GUID line moves it into its map. At the end the upgrade lists are inverted, so that an upgrade's
 * targets can be looked up directly.
 */
#include "objects/ProjectCatalog.h"

#include "core/DataLines.h"
#include "core/Logger.h"
#include "objects/LevelFileName.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kModelExtension = ".qmo";

// "%s %u" and the like: the first word is the keyword, the number follows it.
bool ScanUnsigned(const std::string& line, uint32_t& out)
{
    unsigned value = 0;
    // The number is looked for after the first blank, so the keyword must start the line: an
    // indented line would be scanned from its indentation and fail. OnColorBlock and OnPatternGuid
    // pass trimmed text.
    const size_t blank = line.find_first_of(" \t");
    if (blank == std::string::npos)
        return false;
    int scanned = 0;
    if (std::sscanf(line.c_str() + blank, " %u%n", &value, &scanned) != 1)
        return false;
    // sscanf's %u takes a minus sign and wraps; keep that, but not values beyond 32 bits.
    const std::string digits = line.substr(blank, static_cast<size_t>(scanned));
    // strtoll sets errno on overflow but does not reset it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    const long long wide = std::strtoll(digits.c_str(), nullptr, 10);
    // -1 passes and gives 4294967295; 4294967296 is one beyond UINT32_MAX and is refused. On
    // failure out keeps its old value, so a bad line leaves the entry's field alone.
    if (errno == ERANGE || wide > UINT32_MAX || wide < INT32_MIN)
        return false;
    out = value;
    return true;
}

bool ScanSigned(const std::string& line, int32_t& out)
{
    const size_t blank = line.find_first_of(" \t");
    int value = 0;
    if (blank == std::string::npos || !ScanInt(std::string_view(line).substr(blank), value))
        return false;
    out = value;
    return true;
}

bool ScanFloat(const std::string& line, float& out)
{
    const size_t blank = line.find_first_of(" \t");
    float value = 0.0f;
    // %f also reads "nan" and "inf". A NaN differs from itself and fails the first comparison; the
    // bounds refuse both infinities.
    if (blank == std::string::npos || std::sscanf(line.c_str() + blank, " %f", &value) != 1 ||
        !(value == value) || value > 3.0e38f || value < -3.0e38f)
        return false;
    out = value;
    return true;
}

} // namespace

// The pointers own nothing: object and texture point at the pending entry or at one in the map,
// pattern at one in m_Patterns. They survive the step from pending to stored because only the
// unique_ptr moves, not the entry it holds.
struct CProjectCatalog::Cursor {
    ProjectObjectEntry* object = nullptr;
    ProjectTextureEntry* texture = nullptr;
    ProjectPatternEntry* pattern = nullptr;
    GUID patternGuid = 0;
    bool havePatternGuid = false;
    int lineNumber = 0;
};

// Tested in this order; the first keyword found anywhere in the line decides.
const CProjectCatalog::Keyword CProjectCatalog::kKeywords[] = {
    {"PROJECTFILE", &CProjectCatalog::OnVersion},
    {"OBJ_NAME", &CProjectCatalog::OnObjectName},
    {"OBJ_GUID", &CProjectCatalog::OnObjectGuid},
    {"OBJ_FILENAME", &CProjectCatalog::OnObjectFile},
    {"OBJ_GAME_FILENAME", &CProjectCatalog::OnObjectGameFile},
    {"OBJ_SHADOW_FILENAME", &CProjectCatalog::OnObjectShadowFile},
    {"OBJ_GROUNDPLANE_FILENAME", &CProjectCatalog::OnObjectGroundPlaneFile},
    {"OBJ_SCAFFOLD_FILENAME", &CProjectCatalog::OnObjectScaffoldFile},
    {"OBJ_SELECTION_FILENAME", &CProjectCatalog::OnObjectSelectionFile},
    {"OBJ_SELECTION_RADIUS", &CProjectCatalog::OnObjectSelectionRadius},
    {"OBJ_SELECTION_USE_BBOX", &CProjectCatalog::OnObjectSelectionBBox},
    {"OBJ_XROT", &CProjectCatalog::OnObjectXRot},
    {"OBJ_YROT", &CProjectCatalog::OnObjectYRot},
    {"OBJ_ZROT", &CProjectCatalog::OnObjectZRot},
    {"OBJ_ONSURFACE", &CProjectCatalog::OnObjectOnSurface},
    {"OBJ_ONWATER", &CProjectCatalog::OnObjectOnWater},
    {"TEX_NAME", &CProjectCatalog::OnTextureName},
    {"TEX_GUID", &CProjectCatalog::OnTextureGuid},
    {"TEX_FILENAME", &CProjectCatalog::OnTextureFile},
    {"TEX_GROUP_ID", &CProjectCatalog::OnTextureGroup},
    {"TEX_MAP_COLOR", &CProjectCatalog::OnTextureMapColor},
    {"TEX_BITS", &CProjectCatalog::OnTextureBits},
    {"OBJ_BLOCK_PATH", &CProjectCatalog::OnObjectBlockPath},
    {"OBJ_RANDOM_ROT", &CProjectCatalog::OnObjectRandomRot},
    {"[COLOR]", &CProjectCatalog::OnColorBlock},
    {"OBJ_UPGRADES", &CProjectCatalog::OnObjectUpgrades},
    {"PTN_GUID", &CProjectCatalog::OnPatternGuid},
    {"PTN_FILENAME", &CProjectCatalog::OnPatternFile},
    {"PTN_SHADOW_FILENAME", &CProjectCatalog::OnPatternShadowFile},
    {"PTN_UPGRADES", &CProjectCatalog::OnPatternUpgrades},
};

// Takes the text between the first quote and the last, so quotes in between are kept. With no
// quote, or a single one on which both searches meet, the answer is empty.
std::string CProjectCatalog::UnquoteString(const std::string& line)
{
    const size_t first = line.find('"');
    const size_t last = line.rfind('"');
    if (first == std::string::npos || last == first)
        return std::string();
    return line.substr(first + 1, last - first - 1);
}

// The last dot counts, and the extension brings its own: "a.b.max" with ".qmo" becomes "a.b.qmo".
std::string CProjectCatalog::ChangeExtension(const std::string& name, const std::string& extension)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? extension : name.substr(0, dot) + extension;
}

bool CProjectCatalog::Load(const std::string& path)
{
    CDataLines lines("");
    // The old catalogue is cleared only after this succeeds, so a failed load leaves it as it was.
    if (!CDataLines::FromFile(path, lines))
        return false;
    Clear();
    Read(lines);
    return true;
}

void CProjectCatalog::LoadText(const std::string& text)
{
    CDataLines lines(text);
    Clear();
    Read(lines);
}

void CProjectCatalog::Clear()
{
    // No device textures to unload: the catalogue only names the files, and the terrain
    // releases every texture it loaded by them when it goes.
    m_UpgradeLists.clear();
    m_UpgradeTargets.clear();
    m_Objects.clear();
    m_Textures.clear();
    m_Colors.clear();
    m_Patterns.clear();
    m_PendingObject.reset();
    m_PendingTexture.reset();
}

void CProjectCatalog::Read(CDataLines& lines)
{
    Cursor cursor;
    std::string raw;
    while (lines.Next(raw)) {
        cursor.lineNumber = lines.LineNumber();
        // Everything from the first '/' or ';' is cut, even inside quotes; without either, substr
        // gets npos and keeps the whole line. Lines that block handlers read themselves do not
        // pass through here.
        const std::string line = raw.substr(0, raw.find_first_of("/;"));
        for (const Keyword& keyword : kKeywords) {
            if (line.find(keyword.word) == std::string::npos)
                continue;
            (this->*keyword.handler)(line, cursor, lines);
            break;
        }
    }
    // Entries that got no GUID are dropped. The cursor may still point at them, but it ends with
    // this method.
    m_PendingObject.reset();
    m_PendingTexture.reset();
    BuildUpgradeTargets();
}

// Turns the lists round: if objects 100 and 200 both list upgrade 7, then 7 gets the targets 100
// and 200. The keys are object or pattern GUIDs, since both kinds of block store into
// m_UpgradeLists.
void CProjectCatalog::BuildUpgradeTargets()
{
    m_UpgradeTargets.clear();
    for (const auto& [key, upgrades] : m_UpgradeLists)
        for (GUID upgrade : upgrades)
            m_UpgradeTargets[upgrade].push_back(key);
}

ProjectObjectEntry* CProjectCatalog::CurrentObject(Cursor& cursor, const char* keyword)
{
    // The literal is split after \xfc because a hex escape takes in all hex digits that follow,
    // and the b of the word is one.
    if (!cursor.object)
        Logger().Warning("Projektdatei, Zeile %d: %s vor dem ersten OBJ_NAME, \xfc" "bersprungen\n", cursor.lineNumber,
                         keyword);
    return cursor.object;
}

ProjectTextureEntry* CProjectCatalog::CurrentTexture(Cursor& cursor, const char* keyword)
{
    if (!cursor.texture)
        Logger().Warning("Projektdatei, Zeile %d: %s vor dem ersten TEX_NAME, \xfc" "bersprungen\n", cursor.lineNumber,
                         keyword);
    return cursor.texture;
}

namespace {
// A file name of the catalogue; an unsafe one is refused and the field keeps its content.
// The name is checked, and logged, as the file gives it: the stored form (a model's with its
// extension changed) would show a refused name mangled.
void TakeFileName(std::string& field, const std::string& name, int lineNumber,
                  std::string (*stored)(const std::string&) = nullptr)
{
    const std::string kept = stored ? stored(name) : name;
    // Both forms must pass, because the converted name is the one that is stored. An empty name is
    // not checked.
    if (!name.empty() && (!IsSafeLevelFileName(name) || !IsSafeLevelFileName(kept))) {
        Logger().Warning("Projektdatei, Zeile %d: Dateiname \"%s\" liegt au\xdf" "erhalb von data, abgewiesen\n",
                         lineNumber, name.c_str());
        return;
    }
    field = kept;
}

void WarnValue(const char* keyword, int lineNumber)
{
    Logger().Warning("Projektdatei, Zeile %d: %s ohne g\xfcltigen Wert, \xfc" "bersprungen\n", lineNumber, keyword);
}
} // namespace

void CProjectCatalog::OnVersion(const std::string&, Cursor&, CDataLines&)
{
    // The version number is not used.
}

void CProjectCatalog::OnObjectName(const std::string& line, Cursor& cursor, CDataLines&)
{
    // A name starts a new record. An earlier one still waiting for its GUID is destroyed here, so
    // the cursor must be moved to the new entry before the handler returns.
    m_PendingObject = std::make_unique<ProjectObjectEntry>();
    m_PendingObject->m_Name = UnquoteString(line);
    cursor.object = m_PendingObject.get();
}

void CProjectCatalog::OnObjectGuid(const std::string& line, Cursor& cursor, CDataLines&)
{
    ProjectObjectEntry* object = CurrentObject(cursor, "OBJ_GUID");
    uint32_t guid = 0;
    if (!object)
        return;
    if (!ScanUnsigned(line, guid)) {
        WarnValue("OBJ_GUID", cursor.lineNumber);
        return;
    }
    const GUID key = static_cast<GUID>(guid);
    std::unique_ptr<ProjectObjectEntry> owned;
    // On the first GUID line, ownership passes from the pending slot to the map. The emptied slot
    // is how OnObjectUpgrades sees that the object is stored.
    if (m_PendingObject.get() == object) {
        owned = std::move(m_PendingObject);
    } else {
        // A second OBJ_GUID line moves the entry to its new GUID.
        auto it = m_Objects.find(static_cast<GUID>(object->m_GUID));
        // The entry is taken only if it is this very object; a matching GUID alone could belong to
        // another entry that replaced it.
        if (it == m_Objects.end() || it->second.get() != object)
            return;
        owned = std::move(it->second);
        m_Objects.erase(it);
    }
    owned->m_GUID = guid;
    // An entry already stored under this GUID is destroyed and replaced: the last one in the file
    // wins.
    m_Objects[key] = std::move(owned);
}

// Generates one handler per file name keyword. Keyword only labels the warning; dispatch goes by
// kKeywords, so the two spellings must be kept in step by hand. Transform gives the stored form of
// the name.
#define KORVANTH_CATALOG_FILE(Handler, Keyword, Field, Transform)                                \
    void CProjectCatalog::Handler(const std::string& line, Cursor& cursor, CDataLines&)         \
    {                                                                                            \
        if (ProjectObjectEntry* object = CurrentObject(cursor, Keyword))                        \
            TakeFileName(object->Field, UnquoteString(line), cursor.lineNumber, Transform);     \
    }

namespace {
std::string AsModel(const std::string& name)
{
    return CProjectCatalog::ChangeExtension(name, kModelExtension);
}
std::string AsIs(const std::string& name)
{
    return name;
}
} // namespace

// Only the model and its shadow change their extension, so "tank.max" is stored as "tank.qmo"; the
// other three names are stored as written.
KORVANTH_CATALOG_FILE(OnObjectFile, "OBJ_FILENAME", m_FileName, AsModel)
KORVANTH_CATALOG_FILE(OnObjectShadowFile, "OBJ_SHADOW_FILENAME", m_ShadowFileName, AsModel)
KORVANTH_CATALOG_FILE(OnObjectGroundPlaneFile, "OBJ_GROUNDPLANE_FILENAME", m_GroundPlaneFileName, AsIs)
KORVANTH_CATALOG_FILE(OnObjectScaffoldFile, "OBJ_SCAFFOLD_FILENAME", m_ScaffoldFileName, AsIs)
KORVANTH_CATALOG_FILE(OnObjectSelectionFile, "OBJ_SELECTION_FILENAME", m_SelectionFileName, AsIs)
#undef KORVANTH_CATALOG_FILE

void CProjectCatalog::OnObjectGameFile(const std::string& line, Cursor& cursor, CDataLines&)
{
    ProjectObjectEntry* object = CurrentObject(cursor, "OBJ_GAME_FILENAME");
    const std::string name = UnquoteString(line);
    // Writes the same field as OBJ_FILENAME, so the later of the two lines wins, but keeps the
    // extension as given. A name of one character or none is ignored and leaves the field alone.
    if (object && name.size() > 1)
        TakeFileName(object->m_FileName, name, cursor.lineNumber);
}

// Entry is pasted onto Current, so Object calls CurrentObject and Texture calls CurrentTexture.
// Scan takes the field by reference, so it must fit the field's type: a float needs ScanFloat. A
// line that does not scan is logged and the field keeps its value.
#define KORVANTH_CATALOG_NUMBER(Handler, Keyword, Entry, Field, Scan)                            \
    void CProjectCatalog::Handler(const std::string& line, Cursor& cursor, CDataLines&)         \
    {                                                                                            \
        if (auto* entry = Current##Entry(cursor, Keyword))                                       \
            if (!Scan(line, entry->Field))                                                       \
                WarnValue(Keyword, cursor.lineNumber);                                           \
    }

KORVANTH_CATALOG_NUMBER(OnObjectSelectionRadius, "OBJ_SELECTION_RADIUS", Object, m_SelectionRadius, ScanFloat)
KORVANTH_CATALOG_NUMBER(OnObjectSelectionBBox, "OBJ_SELECTION_USE_BBOX", Object, m_SelectionUseBBox, ScanSigned)
KORVANTH_CATALOG_NUMBER(OnObjectXRot, "OBJ_XROT", Object, m_XRot, ScanFloat)
KORVANTH_CATALOG_NUMBER(OnObjectYRot, "OBJ_YROT", Object, m_YRot, ScanFloat)
KORVANTH_CATALOG_NUMBER(OnObjectZRot, "OBJ_ZROT", Object, m_ZRot, ScanFloat)
KORVANTH_CATALOG_NUMBER(OnObjectOnSurface, "OBJ_ONSURFACE", Object, m_OnSurface, ScanSigned)
KORVANTH_CATALOG_NUMBER(OnObjectOnWater, "OBJ_ONWATER", Object, m_OnWater, ScanSigned)
KORVANTH_CATALOG_NUMBER(OnObjectBlockPath, "OBJ_BLOCK_PATH", Object, m_BlockPath, ScanSigned)
KORVANTH_CATALOG_NUMBER(OnObjectRandomRot, "OBJ_RANDOM_ROT", Object, m_RandomRot, ScanSigned)
KORVANTH_CATALOG_NUMBER(OnTextureGroup, "TEX_GROUP_ID", Texture, m_GroupID, ScanUnsigned)
KORVANTH_CATALOG_NUMBER(OnTextureMapColor, "TEX_MAP_COLOR", Texture, m_MapColor, ScanSigned)
KORVANTH_CATALOG_NUMBER(OnTextureBits, "TEX_BITS", Texture, m_Bits, ScanSigned)
#undef KORVANTH_CATALOG_NUMBER

void CProjectCatalog::OnTextureName(const std::string& line, Cursor& cursor, CDataLines&)
{
    m_PendingTexture = std::make_unique<ProjectTextureEntry>();
    m_PendingTexture->m_Name = UnquoteString(line);
    cursor.texture = m_PendingTexture.get();
}

void CProjectCatalog::OnTextureGuid(const std::string& line, Cursor& cursor, CDataLines&)
{
    ProjectTextureEntry* texture = CurrentTexture(cursor, "TEX_GUID");
    uint32_t guid = 0;
    if (!texture)
        return;
    if (!ScanUnsigned(line, guid)) {
        WarnValue("TEX_GUID", cursor.lineNumber);
        return;
    }
    std::unique_ptr<ProjectTextureEntry> owned;
    // Works as OnObjectGuid does: the pending texture moves into the map, and a further TEX_GUID
    // line files the same entry under the new number.
    if (m_PendingTexture.get() == texture) {
        owned = std::move(m_PendingTexture);
    } else {
        auto it = m_Textures.find(static_cast<GUID>(texture->m_GUID));
        if (it == m_Textures.end() || it->second.get() != texture)
            return;
        owned = std::move(it->second);
        m_Textures.erase(it);
    }
    owned->m_GUID = guid;
    m_Textures[static_cast<GUID>(guid)] = std::move(owned);
}

void CProjectCatalog::OnTextureFile(const std::string& line, Cursor& cursor, CDataLines&)
{
    if (ProjectTextureEntry* texture = CurrentTexture(cursor, "TEX_FILENAME"))
        TakeFileName(texture->m_FileName, UnquoteString(line), cursor.lineNumber);
}

void CProjectCatalog::OnColorBlock(const std::string&, Cursor& cursor, CDataLines& lines)
{
    auto color = std::make_unique<ProjectColorEntry>();
    bool haveGuid = false;
    std::string line;
    // The block is consumed here, so Read does not take its lines for keywords. The "{" matches no
    // branch and is passed over; the end of the file ends the block as "}" does.
    while (lines.Next(line)) {
        const std::string_view text = TrimText(line);
        if (text == "}")
            break;
        if (line.find("COLOR_NAME") != std::string::npos) {
            color->m_Name = UnquoteString(line);
        } else if (line.find("COLOR_GUID") != std::string::npos) {
            haveGuid = ScanUnsigned(std::string(text), color->m_GUID);
            if (!haveGuid)
                WarnValue("COLOR_GUID", lines.LineNumber());
        } else if (line.find("COLOR_DIFFUSE") != std::string::npos) {
            if (!ScanUnsigned(std::string(text), color->m_Diffuse))
                WarnValue("COLOR_DIFFUSE", lines.LineNumber());
        }
    }
    if (!haveGuid) {
        Logger().Warning("Projektdatei, Zeile %d: [COLOR] ohne COLOR_GUID, \xfc" "bersprungen\n", cursor.lineNumber);
        return;
    }
    // The key is read before the pointer is taken: std::move by itself moves nothing, and the
    // assignment runs after the subscript.
    m_Colors[static_cast<GUID>(color->m_GUID)] = std::move(color);
}

// Reads one block up to its closing brace. With store false it is read and discarded, which keeps
// its lines from reaching Read. A block without valid entries stores nothing, so an earlier list
// under the key stays.
void CProjectCatalog::ReadUpgradeList(GUID key, CDataLines& lines, bool store)
{
    std::string line;
    lines.Next(line);  // its "{"
    std::vector<GUID> list;
    while (lines.Next(line)) {
        if (line.find('}') != std::string::npos)
            break;
        const std::string_view text = TrimText(line);
        constexpr std::string_view kPrefix = "UPG_GUID";
        int value = 0;
        // The prefix test comes first, so the second substr cannot start beyond the end of the
        // text, which would throw. Numbers of 0 and below are left out.
        if (text.substr(0, kPrefix.size()) == kPrefix && ScanInt(text.substr(kPrefix.size()), value) && value > 0)
            list.push_back(value);
    }
    if (store && !list.empty())
        m_UpgradeLists[key] = std::move(list);
}

void CProjectCatalog::OnObjectUpgrades(const std::string&, Cursor& cursor, CDataLines& lines)
{
    // Without a stored object there is no GUID to list the upgrades for; the block is passed over.
    const bool stored = cursor.object && m_PendingObject.get() != cursor.object;
    if (!stored)
        Logger().Warning("Projektdatei, Zeile %d: OBJ_UPGRADES ohne Objekt-GUID, \xfc" "bersprungen\n",
                         cursor.lineNumber);
    ReadUpgradeList(stored ? static_cast<GUID>(cursor.object->m_GUID) : 0, lines, stored);
}

void CProjectCatalog::OnPatternGuid(const std::string& line, Cursor& cursor, CDataLines&)
{
    uint32_t guid = 0;
    if (!ScanUnsigned(std::string(TrimText(line)), guid)) {
        WarnValue("PTN_GUID", cursor.lineNumber);
        return;
    }
    // The GUID line itself opens a pattern, so the entry enters the map at once with no pending
    // stage. A repeated GUID replaces the earlier pattern, and the cursor already points at the
    // new one.
    auto pattern = std::make_unique<ProjectPatternEntry>();
    cursor.pattern = pattern.get();
    cursor.patternGuid = static_cast<GUID>(guid);
    cursor.havePatternGuid = true;
    m_Patterns[cursor.patternGuid] = std::move(pattern);
}

void CProjectCatalog::OnPatternFile(const std::string& line, Cursor& cursor, CDataLines&)
{
    if (cursor.pattern)
        TakeFileName(cursor.pattern->m_FileName, UnquoteString(line), cursor.lineNumber);
}

void CProjectCatalog::OnPatternShadowFile(const std::string& line, Cursor& cursor, CDataLines&)
{
    if (cursor.pattern)
        TakeFileName(cursor.pattern->m_ShadowFileName, UnquoteString(line), cursor.lineNumber);
}

void CProjectCatalog::OnPatternUpgrades(const std::string&, Cursor& cursor, CDataLines& lines)
{
    // The separate flag is needed because patternGuid starts as 0 and cannot tell a GUID of 0 from
    // none.
    if (!cursor.havePatternGuid)
        Logger().Warning("Projektdatei, Zeile %d: PTN_UPGRADES vor dem ersten PTN_GUID, \xfc" "bersprungen\n",
                         cursor.lineNumber);
    ReadUpgradeList(cursor.patternGuid, lines, cursor.havePatternGuid);
}

// The catalogue keeps ownership: the pointer is null for an unknown GUID and ends with its entry,
// at the latest in the next Clear.
const ProjectObjectEntry* CProjectCatalog::GetObjectEntry(GUID guid) const
{
    auto it = m_Objects.find(guid);
    return it == m_Objects.end() ? nullptr : it->second.get();
}

const ProjectTextureEntry* CProjectCatalog::GetTextureEntry(GUID guid) const
{
    auto it = m_Textures.find(guid);
    return it == m_Textures.end() ? nullptr : it->second.get();
}

const ProjectColorEntry* CProjectCatalog::GetColorEntry(GUID guid) const
{
    auto it = m_Colors.find(guid);
    return it == m_Colors.end() ? nullptr : it->second.get();
}

const ProjectPatternEntry* CProjectCatalog::GetPatternEntry(GUID guid) const
{
    auto it = m_Patterns.find(guid);
    return it == m_Patterns.end() ? nullptr : it->second.get();
}

bool CProjectCatalog::GetUpgradeList(GUID guid, std::vector<GUID>& out) const
{
    // Emptied first, so a caller that ignores the result gets an empty list and not its old
    // contents.
    out.clear();
    auto it = m_UpgradeLists.find(guid);
    if (it == m_UpgradeLists.end())
        return false;
    out = it->second;
    return !out.empty();
}

bool CProjectCatalog::GetObjectUpgrades(GUID upgradeGuid, std::vector<GUID>& out) const
{
    out.clear();
    // Uses the inverted map from BuildUpgradeTargets; the answer can hold pattern GUIDs as well as
    // object GUIDs.
    auto it = m_UpgradeTargets.find(upgradeGuid);
    if (it == m_UpgradeTargets.end())
        return false;
    out = it->second;
    return !out.empty();
}
