/*
 * Reads "name number" lines into a list in file order and answers look-ups by a linear scan from
 * the front. Load opens the file and passes the lines to ReadLines, which appends each accepted
 * pair through AddDefine. Nothing here empties the list, so a second load adds to the first.
 */
#include "objects/DefineList.h"

#include "core/Logger.h"

bool CDefineList::Load(const std::string& path)
{
    CDataLines lines{std::string()};
    if (!CDataLines::FromFile(path, lines))
        return false;
    ReadLines(lines, path);
    return true;
}

void CDefineList::ReadLines(CDataLines& lines, const std::string& source)
{
    std::string line;
    while (lines.Next(line)) {
        if (IsCommentOrBlank(line))
            continue;
        // Only a space ends the name: "AB 12" gives "AB" and 12.
        const size_t blank = line.find(' ');
        int number = 0;
        // The npos test has to come first, because npos + 1 wraps to 0 and the whole line would be
        // scanned as the number.
        if (blank == std::string::npos || !ScanInt(std::string_view(line).substr(blank + 1), number)) {
            Logger().Warning("%s Zeile %d: Definition ohne Zahl \xfc" "bersprungen\n", source.c_str(),
                             lines.LineNumber());
            continue;
        }
        if (blank > DEFINE_NAME_MAX) {
            Logger().Warning("%s Zeile %d: Name zu lang, Definition \xfc" "bersprungen\n", source.c_str(),
                             lines.LineNumber());
            continue;
        }
        AddDefine(line.substr(0, blank), number);
    }
}

bool CDefineList::Lookup(const std::string& name, int32_t& number) const
{
    for (const Entry& e : m_Entries)
        if (e.name == name) {
            // number is written only on a hit; a miss leaves the caller's value alone.
            number = e.number;
            return true;
        }
    return false;
}

void CDefineList::AddDefine(const std::string& name, int32_t number)
{
    m_Entries.push_back({name, number});
}
