/*
 * Finds message ids with regular expressions over plain source text, without a preprocessor or
 * parser. ParseMessageList turns the X(...) entries of the family macros into records, and
 * MessageListFaults compares those records with each other. FindLocalMessageIds works apart from
 * these two: it looks through one source text for integer constants that are named like an id or
 * sent as one. Nothing is kept between calls except the compiled expressions.
 */
#include "MessageIdScan.h"

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

// Counts from 1 by the newlines before the offset; an offset past the end gives the last line.
int LineAt(const std::string& text, size_t offset)
{
    int line = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i)
        line += text[i] == '\n' ? 1 : 0;
    return line;
}

} // namespace

// Reads line by line, so an entry has to stand whole on one line. It belongs to the latest #define
// NAME(X) seen, or to an empty family when none came before.
std::vector<MessageListEntry> ParseMessageList(const std::string& text)
{
    static const std::regex kFamily(R"(#define\s+(\w+)\(X\))");
    static const std::regex kEntry(R"(X\(\s*(\w+)\s*,\s*(0x[0-9A-Fa-f]+|\d+)\s*,\s*(-?\d+)\s*,\s*[01]\s*\))");
    std::vector<MessageListEntry> entries;
    std::string family;
    std::istringstream in(text);
    int line = 0;
    for (std::string s; std::getline(in, s);) {
        ++line;
        std::smatch m;
        if (std::regex_search(s, m, kFamily))
            family = m[1];
        for (auto it = std::sregex_iterator(s.begin(), s.end(), kEntry); it != std::sregex_iterator(); ++it) {
            MessageListEntry e;
            e.family = family;
            e.name = (*it)[1];
            // Base 0 lets the prefix decide: 0x0100 gives 256 and 256 gives the same.
            e.id = static_cast<int>(std::stol((*it)[2], nullptr, 0));
            e.words = std::stoi((*it)[3]);
            e.line = line;
            entries.push_back(e);
        }
    }
    return entries;
}

std::vector<std::string> MessageListFaults(const std::vector<MessageListEntry>& entries)
{
    std::vector<std::string> faults;
    std::map<int, std::string> byId;
    std::set<std::string> names;
    std::map<std::string, int> familyProperty;
    char hex[16];
    for (const MessageListEntry& e : entries) {
        std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(e.id));
        // emplace keeps the first name of an id, so later ones are reported against that one.
        const auto [at, fresh] = byId.emplace(e.id, e.name);
        if (!fresh)
            faults.push_back(std::string(hex) + " has two names: " + at->second + " and " + e.name);
        if (!names.insert(e.name).second)
            faults.push_back(e.name + " is listed twice");
        // The first entry of a family sets the low byte that the rest must share. After 0x0100
        // (low byte 0x00), 0x0211 (0x11) is a fault.
        const auto [prop, first] = familyProperty.emplace(e.family, e.id & 0xFF);
        if (!first && prop->second != (e.id & 0xFF))
            faults.push_back(e.name + " (" + hex + ") is not of the family " + e.family);
    }
    return faults;
}

std::vector<LocalMessageId> FindLocalMessageIds(const std::string& strippedText)
{
    static const std::regex kDeclaration(
        R"(\bconstexpr\s+(?:int32_t|uint32_t|int|unsigned)\s+((?:\w+\s*=\s*[^,;]+,\s*)*\w+\s*=\s*[^,;]+);)");
    static const std::regex kItem(R"((\w+)\s*=\s*([^,;]+))");
    static const std::regex kNamedLikeId(R"(^(P?MSG_\w+|kMsg\w*)$)");
    static const std::regex kSent(R"(CMessageBlock\s*(?:\w+\s*)?[({]\s*(\w+))");
    // Sent names are gathered before the declarations are judged, because a constant is declared
    // ahead of its use. They come from this text alone.
    std::set<std::string> sent;
    for (auto s = std::sregex_iterator(strippedText.begin(), strippedText.end(), kSent); s != std::sregex_iterator(); ++s)
        sent.insert((*s)[1]);
    std::vector<LocalMessageId> found;
    for (auto d = std::sregex_iterator(strippedText.begin(), strippedText.end(), kDeclaration);
         d != std::sregex_iterator(); ++d) {
        const std::string items = (*d)[1];
        // Position of the whole declaration, so all constants in it report the line of its
        // constexpr.
        const int line = LineAt(strippedText, static_cast<size_t>(d->position(0)));
        for (auto it = std::sregex_iterator(items.begin(), items.end(), kItem); it != std::sregex_iterator(); ++it) {
            const std::string name = (*it)[1];
            // Player commands and network messages (0x10000000 and up) are ids of other spaces.
            const std::string value = (*it)[2];
            // Only values written with 0x are measured. The exemption covers sent names; one named
            // like an id is reported whatever its value.
            const bool otherSpace = value.rfind("0x", 0) == 0 && std::stoll(value, nullptr, 16) > 0xFFFF;
            if (std::regex_match(name, kNamedLikeId) || (sent.count(name) && !otherSpace))
                found.push_back({line, name});
        }
    }
    return found;
}
