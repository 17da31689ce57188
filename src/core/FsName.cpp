/*
 * Hands each name to a core/CodePage conversion; FsPathFromGame builds its path from
 * FsNameFromGame's UTF-8 result, and GameNameFromFs passes the converter's success flag on.
 */
#include "core/FsName.h"

std::string FsNameFromGame(const std::string& gameName)
{
    return Cp1252ToUtf8(gameName);
}

std::filesystem::path FsPathFromGame(const std::string& gameName)
{
    return std::filesystem::path(FsNameFromGame(gameName));
}

bool GameNameFromFs(const std::string& fsName, std::string& gameName)
{
    return Utf8ToCp1252(fsName, gameName);
}

std::u16string Utf16FromFsName(const std::string& fsName)
{
    return Utf8ToUtf16(fsName);
}
