/*
 * Turns the text of the type file into CHandleType objects keyed by GUID. Read hands a line to the
 * handler of the first keyword found in it, and the handlers share one Cursor: OnGuid opens a type
 * and aims the target at its own values, OnPropId aims it at a new variant, and OnValueId stores
 * into the current target. The order of the lines therefore decides which array a value lands in.
 */
#include "objects/HandleTypeCatalog.h"

#include "core/Logger.h"
#include "core/DataLines.h"
#include "objects/PropertyIds.h"

#include <cctype>
#include <cstdlib>

namespace {
// "%s %d": the first word, then a number.
bool ScanWordThenInt(const std::string& line, int& out)
{
    size_t i = 0;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
        ++i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
        ++i;
    return ScanInt(std::string_view(line).substr(i), out);
}

std::string From(const std::string& line, size_t pos)
{
    // std::string::substr throws when pos lies past the end, so a line that stops short gives an
    // empty string instead.
    return pos < line.size() ? line.substr(pos) : std::string();
}

// An upgrade-bit field as the C library's atoi reads it; an empty field reads 0.
bool ScanBitField(const std::string& text, int& out)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i == text.size()) {
        out = 0;
        return true;
    }
    return ScanInt(text, out);
}
} // namespace

// The order is the precedence: "NAME GUIDE" goes to OnGuid, because GUID is looked for first.
const CHandleTypeCatalog::Keyword CHandleTypeCatalog::kKeywords[] = {
    {"GUID", &CHandleTypeCatalog::OnGuid},
    {"NAME", &CHandleTypeCatalog::OnName},
    {"PROPID", &CHandleTypeCatalog::OnPropId},
    {"VALUEID", &CHandleTypeCatalog::OnValueId},
};

bool ParsePropIdMask(const std::string& text, uint32_t& mask)
{
    std::string t = text;
    // The search starts at 1 so that the second of two blanks, now leading the rest, does not open
    // another field. "12 3 5" gives bits 3 and 5, mask 0x28; a trailing blank, as in "12 ", leaves
    // an empty field that reads 0 and gives mask 1.
    size_t blank = t.find(' ', 1);
    if (blank == std::string::npos) {
        mask = 0xFFFFFFFFu;
        return true;
    }
    uint32_t bits = 0;
    while (blank != std::string::npos) {
        t = t.substr(blank + 1);
        int n = 0;
        if (!ScanBitField(t, n) || n < 0)
            return false;
        // The remainder keeps the shift below 32, where it is defined; bit number 33 sets bit 1.
        bits |= 1u << (n % 32);
        blank = t.find(' ', 1);
    }
    mask = bits;
    return true;
}

bool CHandleTypeCatalog::Read(const std::string& path)
{
    CDataLines lines("");
    if (!CDataLines::FromFile(path, lines))
        return false;
    Read(lines);
    // Every object of a level needs its type: without any the level runs empty.
    if (GetCount() == 0)
        Logger().Warning("%s: keine Objekttypen.\n", path.c_str());
    return true;
}

void CHandleTypeCatalog::ReadText(const std::string& text)
{
    CDataLines lines(text);
    Read(lines);
}

void CHandleTypeCatalog::Read(CDataLines& lines)
{
    // Each pass starts without a type, so a block cannot run on from one text into the next, while
    // types read earlier stay in m_Types.
    Cursor cursor;
    std::string line;
    while (lines.Next(line)) {
        cursor.lineNumber = lines.LineNumber();
        if (IsCommentOrBlank(line))
            continue;
        const Keyword* found = nullptr;
        for (const Keyword& keyword : kKeywords)
            if (line.find(keyword.word) != std::string::npos) {
                found = &keyword;
                break;
            }
        if (!found) {
            Logger().Warning("property.ini: Zeile %d ohne bekanntes Schl\xfc" "sselwort \xfc" "bersprungen: \"%s\"\n",
                             cursor.lineNumber, line.c_str());
            continue;
        }
        (this->*found->handler)(line, cursor);
    }
}

void CHandleTypeCatalog::OnGuid(const std::string& line, Cursor& cursor)
{
    int guid = 0;
    if (!ScanWordThenInt(line, guid)) {
        Logger().Warning("property.ini: GUID-Zeile %d ohne Zahl \xfc" "bersprungen: \"%s\"\n", cursor.lineNumber,
                         line.c_str());
        // The values up to the next good GUID line belong to no type.
        cursor = Cursor{nullptr, nullptr, true, cursor.lineNumber};
        return;
    }
    auto type = std::make_unique<CHandleType>(guid);
    cursor.type = type.get();
    cursor.target = &type->GetOwnValues();
    cursor.discarding = false;
    // A repeated GUID replaces the whole earlier type and destroys it, so pointers handed out for
    // that type must not be used afterwards.
    m_Types[guid] = std::move(type);
}

void CHandleTypeCatalog::OnName(const std::string& line, Cursor& cursor)
{
    if (!cursor.type) {
        if (!cursor.discarding)
            Logger().Warning("property.ini: NAME-Zeile %d ohne Typ \xfc" "bersprungen\n", cursor.lineNumber);
        return;
    }
    // A fixed cut of the five characters of "NAME ", counted from the start of the line and not
    // from where the keyword was found.
    cursor.type->SetName(From(line, 5));
}

void CHandleTypeCatalog::OnPropId(const std::string& line, Cursor& cursor)
{
    if (!cursor.type) {
        if (!cursor.discarding)
            Logger().Warning("property.ini: PROPID-Zeile %d ohne Typ \xfc" "bersprungen\n", cursor.lineNumber);
        cursor.target = nullptr;
        cursor.discarding = true;
        return;
    }
    const std::string t = From(line, 7);
    int id = 0;
    uint32_t mask = 0;
    const char* fault = nullptr;
    if (!ScanInt(t, id))
        fault = "ohne Property-Id";
    else if (!IsPropertySlot(id))
        fault = "mit Property-Id au\xdf" "erhalb 0..59";
    else if (!ParsePropIdMask(t, mask))
        fault = "mit unlesbaren Upgrade-Bits";
    if (fault) {
        Logger().Warning("property.ini: PROPID-Zeile %d %s samt ihren Werten \xfc" "bersprungen: \"%s\"\n",
                         cursor.lineNumber, fault, line.c_str());
        // Left as it was, the target would take the refused variant's values into the array before
        // it; discarding keeps OnValueId from logging each of them.
        cursor.target = nullptr;
        cursor.discarding = true;
        return;
    }
    cursor.target = cursor.type->AddProperty(id, mask, std::make_unique<CValueArray>());
    cursor.discarding = false;
}

void CHandleTypeCatalog::OnValueId(const std::string& line, Cursor& cursor)
{
    if (!cursor.target) {
        if (!cursor.discarding)
            Logger().Warning("property.ini: VALUEID-Zeile %d ohne Typ \xfc" "bersprungen\n", cursor.lineNumber);
        return;
    }
    auto entry = std::make_unique<CValueEntry>();
    std::string text = line;
    if (!entry->Parse(text))
        return; // the entry has logged the line
    // Read before the call, because the same argument list moves entry away.
    const uint32_t id = static_cast<uint32_t>(entry->GetId());
    cursor.target->SetAt(id, std::move(entry));
}

CHandleType* CHandleTypeCatalog::GetHandleType(GUID guid) const
{
    auto it = m_Types.find(guid);
    return it == m_Types.end() ? nullptr : it->second.get();
}
