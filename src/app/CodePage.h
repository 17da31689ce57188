#pragma once
// Conversions between the game's 8-bit text (Windows-1252, Latin-1 for every letter) and
// the 16-bit text that the main control keeps file names in (savegames, recordings).
// A character the 8-bit code page cannot hold becomes '?' (never a look-alike, which could
// turn into a separator on its way to a file name). Both stop at an embedded zero, as a
// file name does.
#include <string>

std::u16string MultiByteToWideNew(const std::string& text);
std::string WideToMultiByteNew(const std::u16string& text);
