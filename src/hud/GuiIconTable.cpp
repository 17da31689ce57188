/*
 * Parses the slot and icon files into maps and answers lookups and draw requests from them. The
 * order of the PORTRAIT and ICONS lines gives each set its number, and GUID lines refer to sets by
 * that number. RECT and SLOTID lines belong to the last GUID line read before them. LoadSlots
 * empties the rectangle map that RECT lines also fill, so it has to run before LoadIcons. Lookups
 * that find nothing give a default rectangle or draw nothing.
 */
#include "hud/GuiIconTable.h"

#include "core/DataLines.h"
#include "core/Logger.h"
#include "gui/2DResourceCache.h"
#include "gui/IconSet.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Returned for an id without a rectangle, so callers always get an area that is not empty.
constexpr GuiRect kMissingSlot{0, 0, 10, 10};

// Up to `count` "%d" fields from the text; the number read.
int ScanInts(std::string_view text, int32_t* out, int count)
{
    // Stops at the first field that is not a number and keeps what it has: "12 34 x 5" gives 2.
    // Fields not reached keep the caller's defaults.
    int n = 0;
    size_t pos = 0;
    while (n < count) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        size_t end = pos;
        if (end < text.size() && (text[end] == '-' || text[end] == '+'))
            ++end;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        int value = 0;
        if (end == pos || !ScanInt(text.substr(pos, end - pos), value))
            break;
        out[n++] = value;
        pos = end;
    }
    return n;
}

std::string_view LineRest(const std::string& line, size_t from)
{
    // substr throws when the start lies beyond the end, so a line holding just its keyword gives
    // an empty rest instead.
    return line.size() > from ? std::string_view(line).substr(from) : std::string_view();
}

// "file w h": the file up to the first blank or tab, then the two cell sizes.
CIconSet* SetFromLine(std::string_view rest)
{
    const size_t end = rest.find_first_of(" \t");
    // A name without sizes gives no set. Since the name ends at the first blank, it cannot contain
    // one itself.
    if (end == std::string_view::npos)
        return nullptr;
    int32_t size[2] = {};
    if (ScanInts(rest.substr(end), size, 2) != 2)
        return nullptr;
    return C2DResourceCache::GetIconSet(std::string(rest.substr(0, end)), size[0], size[1], false);
}

}  // namespace

CGuiIconTable::~CGuiIconTable()
{
    ReleaseSets();
}

void CGuiIconTable::ReleaseSets()
{
    // Null entries stand for lines that gave no set and hold no reference.
    for (CIconSet* set : m_IconSets)
        if (set)
            C2DResourceCache::Release(set);
    for (CIconSet* set : m_PortraitSets)
        if (set)
            C2DResourceCache::Release(set);
    // Emptied after the release, so no pointer to a returned set stays behind.
    m_IconSets.clear();
    m_PortraitSets.clear();
}

void CGuiIconTable::LoadSlots(const std::string& path)
{
    std::string text;
    if (!CDataLines::ReadTextFile(path, text)) {
        // A file that cannot be read also drops the rectangles loaded before.
        m_Rects.clear();
        Logger().Warning("Konnte Slots-Datei nicht finden! (%s)\n", path.c_str());
        return;
    }
    LoadSlotsText(text);
}

void CGuiIconTable::LoadSlotsText(const std::string& text)
{
    m_Rects.clear();
    CDataLines lines(text);
    std::string line;
    while (lines.Next(line)) {
        if (line.size() < 4 || strncasecmp(line.c_str(), "SLOT", 4) != 0)
            continue;
        int32_t v[5] = {};
        // All five numbers are needed: "SLOT 7 10 20 42 52" stores {10, 20, 42, 52} under 7. A
        // later line with the same id replaces the earlier one.
        if (ScanInts(LineRest(line, 5), v, 5) == 5)
            m_Rects[v[0]] = GuiRect{v[1], v[2], v[3], v[4]};
    }
}

bool CGuiIconTable::LoadIcons(const std::string& path)
{
    std::string text;
    if (!CDataLines::ReadTextFile(path, text)) {
        Logger().Warning("Konnte Icons nicht lesen. Grund: %s\n", std::strerror(ENOENT));
        // Unlike LoadSlots, a failed read leaves the loaded contents as they were.
        return false;
    }
    LoadIconsText(text);
    return true;
}

// Adds to what is already loaded: sets are appended, while entries for a known GUID are
// overwritten.
void CGuiIconTable::LoadIconsText(const std::string& text)
{
    CDataLines lines(text);
    std::string line;
    // Lines before the first GUID line have no object type; they are dropped.
    bool haveGuid = false;
    int32_t current = 0;
    while (lines.Next(line)) {
        if (StartsWithText(line, "PORTRAIT")) {
            // The rest starts after the keyword's eight letters and one separator; the other line
            // kinds count their offsets the same way.
            CIconSet* set = SetFromLine(LineRest(line, 9));
            if (!set)
                Logger().Warning("Fehler in %d. Konnte PORTRAIT-Zeile nicht verarbeiten.\n", lines.LineNumber());
            // A failed set is stored as null to hold its place. Without it, each later set would
            // move down by one and the GUID lines would point to the wrong pictures.
            m_PortraitSets.push_back(set);
        } else if (StartsWithText(line, "ICONS")) {
            CIconSet* set = SetFromLine(LineRest(line, 6));
            if (!set)
                Logger().Warning("Fehler in %d. Konnte ICON-Zeile nicht verarbeiten.\n", lines.LineNumber());
            m_IconSets.push_back(set);
        } else if (StartsWithText(line, "GUID")) {
            // Missing numbers stay -1: no set, nothing drawn.
            int32_t v[5] = {0, -1, -1, -1, -1};
            // Only the id is required: "GUID 5 0 3" sets portrait set 0, cell 3, and leaves the
            // icon at -1.
            if (ScanInts(LineRest(line, 5), v, 5) < 1)
                continue;
            current = v[0];
            haveGuid = true;
            m_GuidPictures[current] = Pictures{v[1], v[2], v[3], v[4]};
        } else if (StartsWithText(line, "RECT")) {
            int32_t v[4] = {};
            if (haveGuid && ScanInts(LineRest(line, 5), v, 4) == 4)
                m_Rects[current] = GuiRect{v[0], v[1], v[2], v[3]};
        } else if (StartsWithText(line, "SLOTID")) {
            int32_t v = 0;
            if (haveGuid && ScanInts(LineRest(line, 7), &v, 1) == 1)
                m_GuidSlots[current] = v;
        }
    }
}

GuiRect CGuiIconTable::GetSlotRect(int32_t key) const
{
    auto it = m_Rects.find(key);
    return it == m_Rects.end() ? kMissingSlot : it->second;
}

GuiRect CGuiIconTable::GetGuidRect(int32_t guid) const
{
    auto it = m_GuidSlots.find(guid);
    // The slot of a SLOTID line takes precedence. Without one the GUID itself is the key, which
    // finds the rectangle of its RECT line.
    return GetSlotRect(it == m_GuidSlots.end() ? guid : it->second);
}

bool CGuiIconTable::GetPictures(int32_t guid, Pictures& out) const
{
    auto it = m_GuidPictures.find(guid);
    // On failure out is left untouched.
    if (it == m_GuidPictures.end())
        return false;
    out = it->second;
    return true;
}

void CGuiIconTable::DrawIcon(const DrawRecord& r) const
{
    Pictures p{};
    if (!GetPictures(r.guid, p))
        return;
    const std::vector<CIconSet*>* sets = nullptr;
    // An unknown mode leaves sets null and draws nothing.
    int32_t set = -1, cell = -1;
    if (r.mode == MODE_ICON) {
        sets = &m_IconSets;
        set = p.iconSet;
        cell = p.iconCell;
    } else if (r.mode == MODE_PORTRAIT) {
        sets = &m_PortraitSets;
        set = p.portraitSet;
        cell = p.portraitCell;
    }
    // Set numbers come unchecked from the file, so both ends of the range and the null
    // placeholders are tested here. The cell number is passed on as it is.
    if (!sets || set < 0 || set >= int32_t(sets->size()) || !(*sets)[size_t(set)])
        return;
    (*sets)[size_t(set)]->DrawIconPart(r.dest, &r.clip, cell, r.colour, r.fraction);
}
