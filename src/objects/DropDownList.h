#pragma once
// Named values of one configuration value (for example "rot" for colour 2): level files may
// give such a value by name, and its list turns the name into its number.
#include <cstdint>
#include <string>
#include <vector>

class CDataLines;

class CDropDownEntry {
public:
    CDropDownEntry(int32_t id, std::string text) : m_Id(id), m_Text(std::move(text)) {}
    virtual ~CDropDownEntry() = default;
    // Byte compare with the stored (lower-case) text.
    bool Matches(const std::string& text) const { return m_Text == text; }
    int32_t GetId() const { return m_Id; }
    const std::string& GetText() const { return m_Text; }

private:
    int32_t m_Id;
    std::string m_Text;
};

class CDropDownList {
public:
    virtual ~CDropDownList() = default;
    // Reads the DROPDOWN lines that follow; the first other line is handed back in line (true),
    // false at the end of the file. A DROPDOWN line without a number is skipped with a log line.
    bool Load(CDataLines& lines, std::string& line);
    // The first entry, in file order, whose text equals text.
    bool FindByText(const std::string& text, int32_t& id) const;
    const std::vector<CDropDownEntry>& GetEntries() const { return m_Entries; }

private:
    std::vector<CDropDownEntry> m_Entries;
};
