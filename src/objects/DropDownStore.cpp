/*
 * Reads value lists keyed by GUID and translates a text into the id its list gives it. File and
 * string input both end in Read(CDataLines&), which shares one line of look-ahead with
 * CDropDownList::Load. Lists add to those already held, and a repeated GUID replaces the earlier
 * list.
 */
#include "objects/DropDownStore.h"

#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "core/DataLines.h"

bool CDropDownStore::Read(const std::string& path)
{
    CDataLines lines("");
    if (!CDataLines::FromFile(path, lines))
        return false;
    Read(lines);
    return true;
}

void CDropDownStore::ReadText(const std::string& text)
{
    CDataLines lines(text);
    Read(lines);
}

void CDropDownStore::Read(CDataLines& lines)
{
    std::string line;
    bool haveLine = lines.Next(line);
    // While haveLine is true, line holds a line not yet handled. Every branch must fetch the next
    // one or let Load do it, or the loop would see the same line again.
    while (haveLine) {
        if (IsCommentOrBlank(line)) {
            haveLine = lines.Next(line);
            continue;
        }
        if (line.find("VALUEGUID") != std::string::npos) {
            int guid = 0;
            // Keyword and separator take ten characters: "VALUEGUID 42" scans "42", and a shorter
            // line scans an empty view.
            if (!ScanInt(line.size() > 10 ? std::string_view(line).substr(10) : std::string_view(), guid)) {
                Logger().Warning("dropdown.ini: VALUEGUID-Zeile %d ohne Zahl \xfc" "bersprungen: \"%s\"\n",
                                 lines.LineNumber(), line.c_str());
                haveLine = lines.Next(line);
                continue;
            }
            auto list = std::make_unique<CDropDownList>();
            // Load has already fetched the line that ended the list. Calling Next here as well
            // would drop it, for example the VALUEGUID line of the following list.
            haveLine = list->Load(lines, line);
            m_Lists[guid] = std::move(list);
            continue;
        }
        if (line.find("DROPDOWN") != std::string::npos)
            Logger().Warning("dropdown.ini: DROPDOWN-Zeile %d au\xdf" "erhalb einer Liste \xfc" "bersprungen\n",
                             lines.LineNumber());
        haveLine = lines.Next(line);
    }
}

const CDropDownList* CDropDownStore::Find(GUID valueGuid) const
{
    auto it = m_Lists.find(valueGuid);
    return it == m_Lists.end() ? nullptr : it->second.get();
}

int32_t CDropDownStore::TranslateDropDownValue(GUID valueGuid, std::string& text) const
{
    // The stored texts are lower-case and compared byte by byte, so the text must be lowered
    // before the search.
    MakeLowerUmlaut(text);
    if (const CDropDownList* list = Find(valueGuid)) {
        int32_t id = 0;
        // A GUID with a list does not fall back to reading a number: "2" gives 0 unless an entry
        // has the text "2".
        return list->FindByText(text, id) ? id : 0;
    }
    int value = 0;
    return ScanInt(text, value) ? value : 0;
}
