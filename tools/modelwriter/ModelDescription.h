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
//   SHAPE <name> <material> <shape>       a rigid sub-object of one shape (below)
//   BONE <name> <parent|-> <x> <y> <z>    a figure's bone turning about that joint; the first
//                                         one (parent "-") is the root, parents come first
//   PART <bone> <material> <shape>        a body part bound whole to the bone; all parts form
//                                         the model's one skinned mesh "Figur"
//     shapes: BOX <centre x y z> <size x y z>
//             ROOF <centre x y z> <size x y z>       a gable prism, ridge along x
//             TUBE <from x y z> <to x y z> <r from> <r to> <sides>
//             BALL <centre x y z> <radius x y z> <sides>
//             ROCK <centre x y z> <radius x y z> <sides> <seed>   a ball with bumps
//   CLIP <file> <guid> <frames> <LOOP|ONCE> <label> | <id>:<label> ...
//                                         an animation of the figure (named like ANIMATION's
//                                         file), time label 1 (or each label <id>) at the
//                                         fraction <label> of its length; then
//                                         its motion lines up to END:
//     TURN <bone> <x|y|z> <motion>        degrees about the axis (right-hand rule), in the
//                                         parent's frame; z first, then x, then y
//     MOVE <x|y|z> <motion>               the root's movement, in lengths
//     motions (t the clip's fraction 0..1):
//             WAVE <offset> <amplitude> <phase>     offset + amplitude sin(2 pi (t + phase))
//             PULSE <amplitude> <start> <end>       a half sine between the fractions
//             RAMP <from> <to> <start> <end>        smoothed, held before and after
//   LOD [smallest]                        also write "lod_<file>", the model with half the
//                                         sides on its round parts, same bones, materials and
//                                         dummies; a rigid model leaves out its pieces whose
//                                         largest size is below smallest
//   DEFINE <name> ... ENDDEFINE           keeps the lines between; USE <name> puts them here
//   CASTSHADOW <0|1>
//   UNIT <world units per unit>           scales every length on the lines after it (all
//                                         models that follow), so that models can be written
//                                         in metres for a game in centimetres
// Problems are reported on stderr; false when anything could not be read or written.
#include <istream>
#include <string>

bool WriteModelsFromDescription(std::istream& in, const std::string& folder);
