#pragma once
// Files that replace others are written beside them as "<name>.xxxxxxxx.tmp~" (core/File.h) and
// renamed when complete; a run that was killed while writing leaves the temporary file behind.
// The start-up removes those of the folders the game writes, once they are old enough that no
// other run can still be writing them.
#include <chrono>
#include <string>

// The game's temporary-file form: a name, a dot, eight hexadecimal digits and ".tmp~".
bool IsReplacementTempName(const std::string& name);
// Removes the temporary files in folder (not below it) last written longer than minAge ago;
// the number removed.
int RemoveStaleTempFiles(const std::string& folder, std::chrono::seconds minAge);
