#pragma once
// CDefineList: the names that the rule files use for property ids and match codes, read from
// "data/gifcon/targetdefines.ini" (one "name number" per line). Owned by the handle manager
// and lent to every target definition.
#include "core/DataLines.h"

#include <cstdint>
#include <string>
#include <vector>

// Longest name a define line may have; a longer one is refused with a log line.
inline constexpr size_t DEFINE_NAME_MAX = 64;

class CDefineList {
public:
    virtual ~CDefineList() = default;

    // False when the file cannot be opened (the list stays as it was).
    bool Load(const std::string& path);
    // Every line: the name up to the first blank, the number after it ("%d"). Blank and comment
    // lines are skipped; a line without a number or with an over-long name is skipped with a
    // log line naming source and line.
    void ReadLines(CDataLines& lines, const std::string& source);
    // The number of the first entry named exactly name (case-sensitive).
    bool Lookup(const std::string& name, int32_t& number) const;
    void AddDefine(const std::string& name, int32_t number);
    size_t GetCount() const { return m_Entries.size(); }

private:
    struct Entry {
        std::string name;
        int32_t number;
    };
    std::vector<Entry> m_Entries;
};
