#pragma once
// The one converter between the game's 8-bit text and Unicode. Game text (names, dialog
// texts, log lines, window titles) is Windows-1252: Latin-1 for every letter, and 0x80..0x9F
// hold the euro sign, typographic quotes and a few letters ("\x80" is U+20AC, not a control).
// Everything handed to a library that speaks UTF-8 (file system, SDL, FreeType, the log file)
// or UTF-16 (savegame names) goes through here.
//
// The five bytes Windows-1252 leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the
// C1 control of the same value, so every byte survives a round trip. A character the code
// page cannot hold becomes '?' (never a look-alike, which could turn into a path separator).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Unicode code point of an 8-bit game character (bijective over all 256 bytes).
char16_t Cp1252ToUnicode(uint8_t byte);
// The 8-bit game character of a code point, or -1 when the code page has none.
int UnicodeToCp1252(char32_t codePoint);

// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);
// Decodes the code point at i and moves i past it. A malformed or overlong sequence, a
// surrogate or a value past U+10FFFF gives false and moves i by one byte.
bool DecodeUtf8(std::string_view text, size_t& i, char32_t& codePoint);

// Game text -> UTF-8 (every byte, embedded zeros included).
std::string Cp1252ToUtf8(std::string_view text);
// UTF-8 -> game text. False when the input is not valid UTF-8 or holds a character the code
// page lacks; each such character (or stray byte) comes out as '?'.
bool Utf8ToCp1252(std::string_view utf8, std::string& out);
// UTF-8 -> UTF-16; invalid bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

// Game text <-> UTF-16, for the 16-bit names of savegames and recordings. Both stop at an
// embedded zero, as a file name does; a surrogate pair becomes one '?'.
std::u16string MultiByteToWideNew(const std::string& text);
std::string WideToMultiByteNew(const std::u16string& text);
