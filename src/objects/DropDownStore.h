#pragma once
// The dropdown lists of "data/projects/dropdown.ini" by value GUID.
//
// Grammar: a line holding VALUEGUID opens a list (the number from the eleventh character on);
// the DROPDOWN lines right after it ("DROPDOWN <id> <text>") are its entries; the first other
// line ends the list and is then read like any other line. Other lines are skipped; a DROPDOWN
// line outside a list and a VALUEGUID line without a number are skipped with a log line.
// Blank lines and lines starting with ";" or "//" are comments.
#include "objects/DropDownList.h"
#include "objects/HID.h"

#include <map>
#include <memory>
#include <string>

class CDropDownStore {
public:
    // False when the file cannot be opened.
    bool Read(const std::string& path);
    void ReadText(const std::string& text);
    void Read(CDataLines& lines);

    const CDropDownList* Find(GUID valueGuid) const;
    // Lower-cases text in place; with a list for valueGuid, the id of the entry with that text
    // (0 when none); without a list, text read as a number (0 when it holds none).
    int32_t TranslateDropDownValue(GUID valueGuid, std::string& text) const;
    void Clear() { m_Lists.clear(); }

private:
    std::map<GUID, std::unique_ptr<CDropDownList>> m_Lists;
};
