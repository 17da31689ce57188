#pragma once
// Writes model geometry (.qmo) and animation files from the engine's own in-memory forms,
// so whatever the engine reads can be produced and read back.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/models/AnimationResource.h"
#include "engine/models/ModelGeometry.h"

// Counts come from the tables' sizes; run counts as stored in each sub-object (-1 = let
// the reader count them). Bone links and influences are written from their index forms.
std::vector<uint8_t> EncodeModelGeometry(const ModelGeometry& geometry);
std::vector<uint8_t> EncodeAnimation(const AnimationResource& animation);

// Writes to a temporary file and renames it over path when complete.
bool WriteBinaryFile(const std::string& path, const std::vector<uint8_t>& data);
bool WriteModelGeometryFile(const ModelGeometry& geometry, const std::string& path);
bool WriteAnimationFile(const AnimationResource& animation, const std::string& path);
