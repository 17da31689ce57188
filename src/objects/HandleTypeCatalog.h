#pragma once
// The level's object types by GUID, read from "data/gifcon/property.ini".
//
// Grammar: each line is searched, case-sensitively and anywhere, for GUID, NAME, PROPID and
// VALUEID in this order; the first found decides. A type block reads
//   GUID <guid> / NAME <text> / VALUEID lines (the type's own values) /
//   PROPID <id> [upgrade bit numbers] followed by VALUEID lines (that variant's values) ...
// Blank lines and lines starting with "//" or ";" are comments. Bad lines (no number, property
// id outside 0..59, upgrade bits that are no numbers, no type yet, no keyword) are skipped with
// one log line each; a skipped PROPID line takes its VALUEID lines with it.
#include "objects/HandleType.h"

#include <map>
#include <memory>
#include <string>

class CDataLines;

class CHandleTypeCatalog {
public:
    // False only when the file cannot be opened (the catalogue then stays as it was).
    bool Read(const std::string& path);
    void ReadText(const std::string& text);
    void Read(CDataLines& lines);

    CHandleType* GetHandleType(GUID guid) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_Types.size()); }
    void Clear() { m_Types.clear(); }

private:
    // Reading state of one pass.
    struct Cursor {
        CHandleType* type = nullptr;
        CValueArray* target = nullptr;
        bool discarding = false; // values of a refused PROPID line follow
        int lineNumber = 0;
    };
    using LineHandler = void (CHandleTypeCatalog::*)(const std::string& line, Cursor& cursor);
    struct Keyword {
        const char* word;
        LineHandler handler;
    };
    static const Keyword kKeywords[];

    void OnGuid(const std::string& line, Cursor& cursor);
    void OnName(const std::string& line, Cursor& cursor);
    void OnPropId(const std::string& line, Cursor& cursor);
    void OnValueId(const std::string& line, Cursor& cursor);

    std::map<GUID, std::unique_ptr<CHandleType>> m_Types;
};

// Upgrade-bit mask of the text after "PROPID " (the id and what follows it): all bits when the
// id stands alone, else one bit per number after each blank. False for a field that is no number
// or a negative bit number.
bool ParsePropIdMask(const std::string& text, uint32_t& mask);
