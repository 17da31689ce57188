#pragma once
// String helpers for resource names. Case conversion knows the German umlauts of the
// 8-bit code page (Ä Ö Ü <-> ä ö ü); ß and every other byte stay as they are.
// The separator search prefers "/" and falls back to a backslash only when the path has
// no "/" at all.
#include <string>

void MakeLowerUmlaut(std::string& text);
void MakeUpperUmlaut(std::string& text);
// A lower-cased copy, umlauts included.
std::string ToLowerUmlaut(std::string text);
// The lower-case mapping on a zero-terminated buffer.
void LowerCaseUmlautInPlace(char* buffer);
// A name typed by a player or read from another machine that must stay inside its folder: no
// separator, drive colon, control character, "." or "..".
bool IsBareFileName(const std::string& name);
// Index of the last occurrence, -1 when absent.
int FindLastChar(const char* text, char character);

// Lower-cased path up to and including its last separator; "" without one.
void ExtractDirectory(const std::string& path, std::string& out);
// Lower-cased part after the last separator; a bare name is copied unchanged.
void ExtractFileName(const std::string& path, std::string& out);
// The file name without its last extension.
void ExtractTitle(const std::string& path, std::string& out);

std::string GetDirectoryPart(const std::string& path);
std::string GetFileNamePart(const std::string& path);
std::string GetTitlePart(const std::string& path);

// The form of a resource name in the archives: trimmed, "/" separators, lower case with
// umlauts, one leading "." and then one leading "/" dropped.
std::string NormaliseResourceName(const std::string& path, bool trim);
