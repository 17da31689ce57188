#pragma once
// What a real-program run left behind, read as text: one object of a savegame, the values of
// one element name, and a count of the log's lines.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "objects/HandleStatus.h"

// The savegame's "<name>value</>" entries of one element's text, in order.
inline std::vector<std::string> SavedValues(const std::string& text, const std::string& name)
{
    std::vector<std::string> values;
    const std::string open = "<" + name + ">";
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        const size_t from = at + open.size();
        values.push_back(text.substr(from, text.find("</>", from) - from));
    }
    return values;
}

// The saved object of the type and player colour: from its GUID to the next object's; empty
// when there is none.
inline std::string SavedObjectOf(const std::string& text, int guid, int colour)
{
    const std::string key = "<m_GUID>" + std::to_string(guid) + "</>";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const size_t next = text.find("<m_GUID>", at + key.size());
        std::string object = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (object.find("<m_ColorID>" + std::to_string(colour) + "</>") != std::string::npos)
            return object;
    }
    return {};
}

// False for a saved object that has died: the fallen lie on for a while before they fade. The
// object's own status word follows its list of enabled behaviours.
inline bool SavedAlive(const std::string& object)
{
    const size_t list = object.find("<m_EnabledProperties>");
    const size_t at = list == std::string::npos ? list : object.find("<m_Status>", list);
    return at != std::string::npos && (uint32_t(std::atoi(object.c_str() + at + 10)) & STATUS_DIED) == 0;
}

// A whole-number member of a saved object; -1 when it has none.
inline int32_t SavedInt(const std::string& object, const std::string& member)
{
    const std::string key = "<" + member + ">";
    const size_t at = object.find(key);
    return at == std::string::npos ? -1 : std::atoi(object.c_str() + at + key.size());
}

// The object's own status word: it follows its list of enabled behaviours.
inline uint32_t SavedStatus(const std::string& object)
{
    const size_t list = object.find("<m_EnabledProperties>");
    return list == std::string::npos ? 0 : uint32_t(SavedInt(object.substr(list), "m_Status"));
}

// One axis ("m_x", "m_y", "m_z") of the object's saved position in cells; -1 when it has none.
// m_Pos holds Fixed cells: "<m_Pos><m_x>...</><m_y>...</><m_z>...</></>".
inline double SavedCell(const std::string& object, const char* axis)
{
    const size_t pos = object.find("<m_Pos>");
    if (pos == std::string::npos)
        return -1;
    const std::string key = std::string("<") + axis + ">";
    const size_t at = object.find(key, pos);
    return at == std::string::npos ? -1 : std::atof(object.c_str() + at + key.size()) / 4096.0;
}

// How often the text occurs in the log.
inline size_t LogLinesWith(const std::string& log, const std::string& text)
{
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++n;
    return n;
}
