#pragma once
// Configurable values of object types and of a level's configuration sections: value id ->
// value held as text, parsed from definition lines of the data files.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CValueEntry {
public:
    CValueEntry() = default;
    CValueEntry(const CValueEntry&) = default;
    CValueEntry& operator=(const CValueEntry&) = default;
    virtual ~CValueEntry() = default;

    // Reads "KEYWORD id setflag number value text..." (single blanks; the value text is
    // everything after the fourth blank, blanks kept). On success line becomes the value text.
    // A line without its keyword and three numbers is refused with a log line.
    bool Parse(std::string& line);
    // The value text as a number (0 when it does not start with one).
    int32_t GetInt() const;
    std::string GetString() const { return m_Value; }
    void SetInt(int32_t value);

    int32_t GetId() const { return m_Id; }
    int32_t GetSetFlag() const { return m_SetFlag; }
    void SetString(const std::string& value) { m_Value = value; }

private:
    int32_t m_Id = -1;
    std::string m_Value;
    int32_t m_SetFlag = 0;
};

class CValueArray {
public:
    CValueArray() = default;
    CValueArray(const CValueArray&) = delete;
    CValueArray& operator=(const CValueArray&) = delete;
    virtual ~CValueArray() = default;

    // Stores entry under id; an entry already there is replaced (and a warning logged).
    void SetAt(uint32_t id, std::unique_ptr<CValueEntry> entry);
    CValueEntry* Lookup(uint32_t id) const;
    int32_t GetInt(uint32_t id) const;
    std::string GetString(uint32_t id) const;
    // Copies every entry of other into this array; ids present here take the copy silently.
    void CopyFrom(const CValueArray& other);
    int32_t GetCount() const { return static_cast<int32_t>(m_Entries.size()); }

private:
    std::map<uint32_t, std::unique_ptr<CValueEntry>> m_Entries;
};
