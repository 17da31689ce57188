#pragma once
// CBonusMatrix: a square table of percentages between object kinds, named by abbreviations.
// The abbreviation file maps each abbreviation to a GUID; the matrix file names its rows and
// columns by abbreviation. A kind without an index looks up 0, so a gap in the files only
// removes a bonus, never breaks a hit.
#include "objects/HID.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CDataLines;

inline constexpr int32_t BONUS_MATRIX_MAX_COLUMNS = 499;
// Longest abbreviation taken; longer words are refused with a log line.
inline constexpr size_t BONUS_ABBREVIATION_MAX = 64;

class CBonusMatrix {
public:
    CBonusMatrix() = default;
    virtual ~CBonusMatrix() = default;

    // False when the file cannot be opened (logged).
    bool AbbrviationList(const std::string& path);
    void ReadAbbreviations(CDataLines& lines);
    // False when the file cannot be opened or its header has no usable size; no table then.
    bool ReadTable(const std::string& path);
    bool ReadTableLines(CDataLines& lines);

    // 0 without a table or when either kind has no index.
    int32_t Lookup(GUID row, GUID column) const;

    int32_t GetSize() const { return N; }
    bool IsLoaded() const { return !data.empty(); }
    const std::map<std::string, GUID>& GetAbbreviations() const { return abbreviations; }

private:
    void BuildIndex(const std::vector<std::string>& labels, std::map<GUID, int32_t>& index) const;

    std::vector<int32_t> data;
    int32_t N = 0;
    std::map<std::string, GUID> abbreviations;
    std::map<GUID, int32_t> rows;
    std::map<GUID, int32_t> columns;
};
