/*
 * Moves the level path between a std::string and a fixed char array, and passes the whole record
 * through a text archive, where one call per member serves loading and saving alike.
 */
#include "app/LevelInfo.h"

#include "core/TextArchive.h"

#include <algorithm>
#include <cstring>

std::string LevelInfo::GetPath() const
{
    // strnlen bounds the search, so an array without a zero yields its full length.
    return std::string(LevelPath, strnlen(LevelPath, sizeof LevelPath));
}

void LevelInfo::SetPath(const std::string& path)
{
    std::memset(LevelPath, 0, sizeof LevelPath);
    // At most size - 1 bytes are copied, so the last zero of the memset stays; a longer path is
    // cut.
    std::memcpy(LevelPath, path.data(), std::min(path.size(), sizeof LevelPath - 1));
}

bool SerializeRecord(CTextArchive& archive, LevelInfo& info, int flags)
{
    archive.MemberWCharArray("LevelName", info.LevelName, LEVELINFO_NAME_LENGTH, flags);
    archive.MemberFixedArray("LevelPath", info.LevelPath, LEVELINFO_PATH_LENGTH, flags);
    archive.MemberInt("LevelType", info.LevelType, flags);
    archive.MemberInt("LevelCheckSum", info.LevelCheckSum, flags);
    archive.MemberInt("SpielerCount", info.SpielerCount, flags);
    archive.MemberInt("MapSize", info.MapSize, flags);
    archive.MemberInt("TerrainID", info.TerrainID, flags);
    archive.MemberInt("RandomTerrain", info.RandomTerrain, flags);
    archive.MemberInt("RandomLandscape", info.RandomLandscape, flags);
    archive.MemberInt("RandomDaytime", info.RandomDaytime, flags);
    if (archive.IsLoading()) {
        // Readers of the name and path stop at a zero; a file without one must not lead them on.
        info.LevelName[LEVELINFO_NAME_LENGTH - 1] = 0;
        info.LevelPath[LEVELINFO_PATH_LENGTH - 1] = 0;
    }
    return true;
}
