/*
 * Clears one folder of the leftovers of interrupted file replacements: the sweep visits the
 * folder's direct entries, lets the name test pick the candidates and deletes those old enough. An
 * entry that cannot be examined or deleted is passed over without a message.
 */
#include "app/StaleTempFiles.h"

#include "core/FsName.h"
#include "core/Logger.h"

#include <cctype>
#include <filesystem>

bool IsReplacementTempName(const std::string& name)
{
    static constexpr char kSuffix[] = ".tmp~";
    constexpr size_t kSuffixLength = sizeof kSuffix - 1;
    constexpr size_t kHexDigits = 8;
    // The shortest match has 15 characters, such as "a.0123abcd.tmp~". Testing the length first
    // keeps the unsigned subtractions from wrapping.
    if (name.size() < 1 + 1 + kHexDigits + kSuffixLength || name.compare(name.size() - kSuffixLength, kSuffixLength, kSuffix) != 0)
        return false;
    // For that 15-character name this gives 15 - 5 - 8 = 2, so the dot must be at index 1.
    const size_t digits = name.size() - kSuffixLength - kHexDigits;
    if (name[digits - 1] != '.')
        return false;
    for (size_t i = digits; i < digits + kHexDigits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

int RemoveStaleTempFiles(const std::string& folder, std::chrono::seconds minAge)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path path = FsPathFromGame(folder);
    if (!fs::is_directory(path, error))
        return 0;
    const auto now = fs::file_time_type::clock::now();
    int removed = 0;
    // A failed step ends the walk; files removed until then still count.
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        std::error_code entryError;
        // Never through a link: only the game's own regular files.
        if (!it->is_regular_file(entryError) || it->is_symlink(entryError) ||
            !IsReplacementTempName(it->path().filename().string()))
            continue;
        const auto written = it->last_write_time(entryError);
        // A write time in the future gives a negative age, so such a file stays.
        if (entryError || now - written < minAge)
            continue;
        if (fs::remove(it->path(), entryError))
            ++removed;
    }
    if (removed > 0)
        Logger().Info("%d unvollst\xE4ndige Dateien in \"%s\" entfernt\n", removed, folder.c_str());
    return removed;
}
