/*
 * Turns a run of DROPDOWN lines into pairs of id and text and finds an id by its text. Texts are
 * lower-cased when stored, so FindByText matches only text the caller has lower-cased as well.
 */
#include "objects/DropDownList.h"

#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "core/DataLines.h"

bool CDropDownList::Load(CDataLines& lines, std::string& line)
{
    while (lines.Next(line)) {
        if (line.find("DROPDOWN") == std::string::npos)
            return true;
        // The keyword and one separator take nine characters: "DROPDOWN 2 rot" leaves "2 rot". The
        // length test keeps shorter lines at an empty text.
        const std::string rest = line.size() > 9 ? line.substr(9) : std::string();
        int id = 0;
        if (!ScanInt(rest, id)) {
            Logger().Warning("dropdown.ini: DROPDOWN-Zeile %d ohne Zahl \xfc" "bersprungen: \"%s\"\n",
                             lines.LineNumber(), line.c_str());
            continue;
        }
        const size_t blank = rest.find(' ');
        // "2 rot" stores "rot"; without a blank the number itself becomes the text, so "2" stores
        // "2".
        std::string text = blank == std::string::npos ? rest : rest.substr(blank + 1);
        MakeLowerUmlaut(text);
        m_Entries.emplace_back(id, std::move(text));
    }
    return false;
}

bool CDropDownList::FindByText(const std::string& text, int32_t& id) const
{
    for (const CDropDownEntry& entry : m_Entries)
        if (entry.Matches(text)) {
            id = entry.GetId();
            return true;
        }
    return false;
}
