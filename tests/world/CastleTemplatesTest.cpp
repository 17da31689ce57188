// The castle templates a building lot's planner takes from its nation's tile files: one
// pattern per piece kind, a second file of a kind refused and its pattern gone again.
#include "support/GameFolder.h"
#include "support/LogCapture.h"
#include "world/CastlePlanner.h"
#include "world/CastleTemplates.h"
#include "world/PatternEngine.h"

#include <gtest/gtest.h>

TEST(CastleTemplates, ANationsFilesGiveOneTemplatePerKind)
{
    GameFolder game("castle-templates");
    ScopedWorkingFolder inside(game.Scratch().Absolute());
    EXPECT_EQ(CastleTemplateFile(1, 9), "data/Patterns/Engl\xE4nder/90\xB0 kurve.ptn");
    EXPECT_EQ(CastleTemplateFile(3, 1), "data/Patterns/Deutsche/90\xB0 ecke.ptn");
    EXPECT_EQ(CastleTemplateId(1, 9), 6290);
    EXPECT_EQ(CastleTemplateId(7, 8), 6080);

    CPatternEngine engine;
    CCastlePlanner planner(6, 30, 4, 5);
    LogCapture log;
    AddNationTemplates(planner, engine, 5);
    EXPECT_EQ(planner.GetNation(), 0);
    EXPECT_EQ(log.Count(LOG_WARNING | LOG_ERROR), 0) << log.All();
    struct Case {
        int32_t kind;
        int32_t id;
        const char* file;
    };
    const Case cases[] = {
        {1, 6000, "data/patterns/deutsche/gerade.ptn"},    {2, 6010, "data/patterns/deutsche/90\xB0 ecke.ptn"},
        {128, 6020, "data/patterns/deutsche/kreuzung.ptn"}, {64, 6060, "data/patterns/deutsche/t-stueck.ptn"},
        {32, 6070, "data/patterns/deutsche/tor.ptn"},       {256, 6080, "data/patterns/deutsche/torhaus.ptn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const PlannerPatternSlot* slot = planner.FindTemplate(engine, c.kind);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->GUID, c.id);
        const CPattern* pattern = planner.FindTemplatePattern(engine, c.kind);
        EXPECT_EQ(pattern->GetDef()->GetFileName(), c.file);
        EXPECT_EQ(pattern->m_row, -4);
        EXPECT_EQ(pattern->m_col, -4);
    }
    EXPECT_EQ(planner.FindTemplate(engine, 512), nullptr);
    // Another file of a kind already there, or of another nation, is not taken.
    const int32_t count = planner.GetTemplateCount();
    const size_t patterns = engine.GetPatternCount();
    EXPECT_FALSE(planner.AddTemplate(engine, 6001, 0, "data/Patterns/Deutsche/gerade.ptn"));
    EXPECT_FALSE(planner.AddTemplate(engine, 6201, 1, "data/Patterns/Deutsche/gerade.ptn"));
    EXPECT_EQ(planner.GetTemplateCount(), count);
    EXPECT_EQ(engine.GetPatternCount(), patterns);
    planner.ClearTemplates(engine);
    EXPECT_EQ(planner.GetTemplateCount(), 0);
    EXPECT_EQ(engine.GetPatternCount(), 0u);
    EXPECT_EQ(planner.FindTemplate(engine, 1), nullptr);
}
