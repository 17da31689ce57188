#pragma once
// The blocks of a level description (".wld") and of the castle-template file, each read from
// the line after its header up to its closing line (a file that ends first ends the block).
// They only parse: what an area, an object or a pattern does to the running game is the
// game engine's (GameEngineWld.cpp). Values that do not parse, are not finite or are out of
// range leave the field as it was, with one log line.
#include "game/LevelRecords.h"
#include "objects/HID.h"
#include "render/terrain/TerrainRecords.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class CWldFile;

// The text before the first "/" or ";".
std::string CutWldComment(const std::string& line);
std::string TrimWldLine(const std::string& line);

// [AREA] ... "}": hands every AREA_RECT with the area name current at that line (lower-cased)
// to onArea.
void ReadWldAreaBlock(CWldFile& file, const std::function<void(const std::string& name, const SArea& rect)>& onArea);
// [CAMERA] ... "}": each CAMERA_ROLL stores the record read so far under the current name.
void ReadWldCameraBlock(CWldFile& file, std::map<std::string, SCameraRecord>& cameras);
// [LIGHT] ... "}".
void ReadWldLightBlock(CWldFile& file, STerrainLight& light);
// [SHADOW] ... "}": the position is normalised (a zero vector is kept as it is).
void ReadWldShadowBlock(CWldFile& file, STerrainLight& shadowLight);
// [FOG] ... "}".
void ReadWldFogBlock(CWldFile& file, SFogSettings& fog);
// [CONFIG] "{" ... "}": GUID -> value of the enabled entries; false when the file ends first.
bool ReadWldConfigBlock(CWldFile& file, std::map<GUID, int32_t>& configMap);

// [OBJECT] ... a line holding "}" (the header line itself may hold it). playerColor gives the
// colour index of a player; configMap takes the object's [CONFIG] block.
void ReadWldObjectBlock(CWldFile& file, const std::string& header, SLevelObjectRecord& record, std::string& name,
                        const std::function<int32_t(int32_t)>& playerColor, std::map<GUID, int32_t>& configMap);
// [PATTERN] ... a line holding "}".
void ReadWldPatternBlock(CWldFile& file, const std::string& header, SLevelPatternRecord& record);
