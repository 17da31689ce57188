#pragma once
// The castle templates of the three nations: per nation a folder of tile files, one file per
// piece kind, under the ids 6000 + 200 nation + 10 k. A building lot's planner gets the first
// nine of its owner's nation when the lot is set up; the last two are the corner's variants a
// player may switch to.
#include <cstdint>
#include <string>

class CCastlePlanner;
class CPatternEngine;

inline constexpr int32_t CASTLE_NATIONS = 3;
inline constexpr int32_t CASTLE_TEMPLATE_NAMES = 11;
inline constexpr int32_t CASTLE_SETUP_TEMPLATES = 9;

// A player's nation as the castle knows it: 0..2, any other value the first.
int32_t CastleNation(int32_t nationId);
// "data/Patterns/<folder>/<name>.ptn" of template k (0..10) of the nation (0..2).
std::string CastleTemplateFile(int32_t nation, int32_t k);
int32_t CastleTemplateId(int32_t nation, int32_t k);
// The planner's nation and its nine set-up templates; how many the planner took.
int32_t AddNationTemplates(CCastlePlanner& planner, CPatternEngine& engine, int32_t nation);
// The planner's corner switched to the variant of the id (its template within the nation is
// id mod 200, as 6610, 6690 and 6700 name the corner, the curve and the flattened corner): the
// first of the templates 9, 10 and 1 the planner holds under another id takes the variant's id
// and file. False when nothing was switched.
bool ReplaceCornerTemplate(CCastlePlanner& planner, CPatternEngine& engine, int32_t id);
