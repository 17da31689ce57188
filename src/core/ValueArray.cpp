/*
 * Turns definition lines into entries and keeps them by id. Parse splits a line at its first four
 * blanks and hands the value text back through the same string. The array owns its entries, and a
 * pointer from Lookup is good only until SetAt or CopyFrom replaces that entry.
 */
#include "core/ValueArray.h"

#include "core/Logger.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {
// A number field of a definition line: optional sign, then at least one digit.
bool ParseNumber(const std::string& line, size_t begin, size_t end, int32_t& out)
{
    size_t i = begin;
    if (i < end && (line[i] == '-' || line[i] == '+'))
        ++i;
    if (i >= end || !std::isdigit(static_cast<unsigned char>(line[i])))
        return false;
    // strtol is not given the end, but stops by itself at the blank behind the field.
    out = static_cast<int32_t>(std::strtol(line.c_str() + begin, nullptr, 10));
    return true;
}
} // namespace

bool CValueEntry::Parse(std::string& line)
{
    size_t blanks[4];
    int found = 0;
    for (size_t pos = 0; found < 4; ++found) {
        pos = line.find(' ', pos);
        if (pos == std::string::npos)
            break;
        blanks[found] = pos++;
    }
    int32_t id = 0;
    int32_t setFlag = 0;
    int32_t third = 0;
    const size_t thirdEnd = found >= 4 ? blanks[3] : line.size();
    // The count is tested first because positions not found are unset in blanks. "KEY 12 1 5 abc
    // def" gives id 12, set flag 1 and text "abc def"; the 5 must be a number but is not kept.
    if (found < 3 || blanks[0] == 0 || !ParseNumber(line, blanks[0] + 1, blanks[1], id) ||
        !ParseNumber(line, blanks[1] + 1, blanks[2], setFlag) ||
        !ParseNumber(line, blanks[2] + 1, thirdEnd, third)) {
        Logger().Warning("CValueEntry: Ung\xfc" "ltige Zeile \"%s\".\n", line.c_str());
        return false;
    }
    m_Id = id;
    m_SetFlag = setFlag;
    m_Value = found >= 4 ? line.substr(blanks[3] + 1) : std::string();
    line = m_Value;
    return true;
}

int32_t CValueEntry::GetInt() const
{
    return static_cast<int32_t>(std::strtol(m_Value.c_str(), nullptr, 10));
}

void CValueEntry::SetInt(int32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    m_Value = buffer;
    m_SetFlag = 1;
}

void CValueArray::SetAt(uint32_t id, std::unique_ptr<CValueEntry> entry)
{
    auto it = m_Entries.find(id);
    if (it != m_Entries.end()) {
        // The literal is split because the b after \xfc would be read as another digit of the
        // escape.
        Logger().Warning("CValueArray: Eintrag (id:%d) wird \xfc" "berschrieben.\n", static_cast<int>(id));
        it->second = std::move(entry);
        return;
    }
    m_Entries.emplace(id, std::move(entry));
}

CValueEntry* CValueArray::Lookup(uint32_t id) const
{
    auto it = m_Entries.find(id);
    return it == m_Entries.end() ? nullptr : it->second.get();
}

int32_t CValueArray::GetInt(uint32_t id) const
{
    const CValueEntry* entry = Lookup(id);
    // 0 can mean a missing id, text without a leading number or a real zero.
    return entry ? entry->GetInt() : 0;
}

std::string CValueArray::GetString(uint32_t id) const
{
    const CValueEntry* entry = Lookup(id);
    return entry ? entry->GetString() : std::string();
}

void CValueArray::CopyFrom(const CValueArray& other)
{
    if (&other == this)
        return;
    // Each entry is cloned, so the arrays share none; ids found only here stay.
    for (const auto& [id, entry] : other.m_Entries)
        m_Entries[id] = entry ? std::make_unique<CValueEntry>(*entry) : nullptr;
}
