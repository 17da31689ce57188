#pragma once
// Reads a model description and writes its models, animations and configurations.
//
// Description lines (blank lines and lines starting with '#' are skipped):
//   MODEL <file.qmo>                      starts a model; the previous one is written
//   MATERIAL <name> <r> <g> <b> [texture]
//   BOX <name> <material> <cx> <cy> <cz> <sx> <sy> <sz>
//   CYLINDER <name> <material> <x> <y> <z> <radius> <height> <sides>
//   DUMMY <name> <x> <y> <z>
//   ARM <name> <material> <length> <radius> <sides> <rings>
//   ANIMATION <file> <guid> <upper angle> <lower angle> <frames> [<label id>:<percent> ...]
//                                         the arm's bending animation, named in the .cfg as
//                                         <file>, which the game looks up from its data root
//                                         (give the full game path, "data/q3d/x/y.anm"); the
//                                         file is written into the output folder under the
//                                         last part of that name; each label mark puts time
//                                         label <id> at that share of the length (label 1,
//                                         the end mark, is at 50 unless given)
//   SKYBOX <name> <material> <half size>  a box seen from inside: sides mapped from the top
//                                         of the texture (v 0) down to the horizon (v 1)
//   CASTSHADOW <0|1>
//   UNIT <world units per unit>           scales every length on the lines after it (all
//                                         models that follow), so that models can be written
//                                         in metres for a game in centimetres
// Problems are reported on stderr; false when anything could not be read or written.
#include <istream>
#include <string>

bool WriteModelsFromDescription(std::istream& in, const std::string& folder);
