/*
 * Accepts a level file name that is either a bare name or a relative path whose first folder is
 * "data", with either separator and in any letter case.
 */
#include "objects/LevelFileName.h"

#include <cctype>

namespace {
constexpr const char* kDataFolder = "data";
}

bool IsSafeLevelFileName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == ':')
            return false;
    // Split into parts at either separator; a part "." or ".." could leave the data folder.
    size_t start = 0;
    int parts = 0;
    std::string first;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        // An empty part before a further separator is refused, as in "data//a.lvl".
        if (part == "." || part == ".." || (part.empty() && end != name.size()))
            return false;
        if (parts++ == 0)
            first = part;
        start = end + 1;
    }
    // A name without separators has one part and needs no folder; "data/a.lvl" has two.
    if (parts == 1)
        return true;
    // The length check keeps the index below inside kDataFolder.
    if (first.size() != 4)
        return false;
    for (size_t i = 0; i < first.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(first[i])) != kDataFolder[i])
            return false;
    return true;
}
