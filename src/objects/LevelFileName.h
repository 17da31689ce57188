#pragma once
// File names that level data names (project file, models, textures, patterns): levels are
// shared between players, so such a name may only reach a file of the game's own data: a bare
// name, or a relative path below "data/". Everything else is refused by the reader that met it.
#include <string>

// Bare name or "data/..." (either separator, any case); refused: empty names, "." and ".."
// anywhere as a path part, absolute paths, drive letters and other ':' names, control bytes.
bool IsSafeLevelFileName(const std::string& name);
