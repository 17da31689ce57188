/*
 * Turns a nation and a piece kind k into a template id and a pattern file path, and adds or swaps
 * those templates in a castle planner. A nation out of range becomes 0 before it reaches an array
 * index or an id. Set-up and corner swap build ids by the same formula, so the swap can find what
 * set-up added.
 */
#include "world/CastleTemplates.h"

#include "core/Logger.h"
#include "world/CastlePlanner.h"

#include <cstdio>

namespace {
const char* const kNationFolders[CASTLE_NATIONS] = {"Deutsche", "Engl\xE4nder", "Franzosen"};
// The space after \xB0 matters: a hex digit there, such as the e of "ecke", would be read as part
// of the escape.
const char* const kTemplateNames[CASTLE_TEMPLATE_NAMES] = {
    "gerade",   "90\xB0 ecke", "kreuzung", "gerade_schraege", "schraege_gerade",        "schraege",
    "t-stueck", "tor",         "torhaus",  "90\xB0 kurve",    "90\xB0 abgeflachte ecke"};
} // namespace

int32_t CastleNation(int32_t nationId)
{
    return nationId >= 0 && nationId < CASTLE_NATIONS ? nationId : 0;
}

std::string CastleTemplateFile(int32_t nation, int32_t k)
{
    if (k < 0 || k >= CASTLE_TEMPLATE_NAMES)
        return {};
    char file[128];
    std::snprintf(file, sizeof file, "data/Patterns/%s/%s.ptn", kNationFolders[CastleNation(nation)], kTemplateNames[k]);
    return file;
}

int32_t CastleTemplateId(int32_t nation, int32_t k)
{
    return 6000 + 200 * CastleNation(nation) + 10 * k;
}

int32_t AddNationTemplates(CCastlePlanner& planner, CPatternEngine& engine, int32_t nation)
{
    nation = CastleNation(nation);
    planner.SetNation(nation);
    int32_t added = 0;
    for (int32_t k = 0; k < CASTLE_SETUP_TEMPLATES; ++k)
        added += planner.AddTemplate(engine, CastleTemplateId(nation, k), nation, CastleTemplateFile(nation, k)) ? 1 : 0;
    Logger().Info("Burgplaner Volk %d: %d Vorlagen\n", nation, added);
    return added;
}

bool ReplaceCornerTemplate(CCastlePlanner& planner, CPatternEngine& engine, int32_t id)
{
    const int32_t nation = CastleNation(planner.GetNation());
    // The id's own nation is dropped in favour of the planner's: 6690 % 200 is 90, so k is 9, and
    // for nation 1 the new id is 6290.
    const int32_t m = id >= 0 ? id % 200 : -1;
    const int32_t k = m / 10;
    if (m < 0 || k >= CASTLE_TEMPLATE_NAMES)
        return false;
    const int32_t newId = 6000 + 200 * nation + m;
    for (int32_t old : {9, 10, 1}) {
        const int32_t oldId = CastleTemplateId(nation, old);
        if (oldId == newId || !planner.FindTemplateOfGuid(oldId))
            continue;
        if (!planner.ReplaceTemplate(engine, oldId, newId, CastleTemplateFile(nation, k)))
            return false;
        Logger().Info("Burgplaner Volk %d: Ecke %d statt %d\n", nation, newId, oldId);
        return true;
    }
    return false;
}
