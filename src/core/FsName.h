#pragma once
// The one place where file names cross between the game and the file system.
// Inside the game (and inside archives) names are 8-bit Windows-1252 text, which is
// Latin-1 for every letter ("menü" is 6d 65 6e fc); on disk they are UTF-8.
// The conversion itself is core/CodePage's.
#include <filesystem>
#include <string>

#include "core/CodePage.h"

// Game name -> UTF-8 name for the file system.
std::string FsNameFromGame(const std::string& gameName);
// Path object for a game name (relative names stay relative).
std::filesystem::path FsPathFromGame(const std::string& gameName);
// UTF-8 name from the file system -> game name. False when the name is not valid UTF-8 or
// holds a character the game cannot write; such characters come out as '?'.
bool GameNameFromFs(const std::string& fsName, std::string& gameName);
// UTF-8 -> UTF-16 (invalid bytes become U+FFFD); for listings shown as 16-bit text.
std::u16string Utf16FromFsName(const std::string& fsName);
