// The castle templates a building lot's planner takes from its nation's tile files: one
// pattern per piece kind, a second file of a kind refused and its pattern gone again.
#include "support/GameFolder.h"
#include "support/LogCapture.h"
#include "world/CastlePlanner.h"
#include "world/CastleTemplates.h"
#include "world/PatternEngine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

// Fills a planner with castle templates from the tile files and checks both sides of the
// bookkeeping: the planner's slots, found by piece kind, and the patterns the engine holds for
// them. The two must change together, so pattern counts are compared around refused, replaced and
// cleared templates. Template ids carry both a nation and a file variant, and the corner's
// replacement is chosen by the variant part alone. Tile paths are relative, so each test first
// enters its scratch folder.
TEST(CastleTemplates, ANationsFilesGiveOneTemplatePerKind)
{
    GameFolder game("castle-templates");
    // Declared after the game folder and therefore destroyed before it, so the working folder's
    // guard ends while the scratch folder's object still exists.
    ScopedWorkingFolder inside(game.Scratch().Absolute());
    // The file names use single Latin-1 bytes for the umlaut and the degree sign. A hex escape
    // runs on through following hex digits, so the character after it matters: here an n and a
    // space end it.
    EXPECT_EQ(CastleTemplateFile(1, 9), "data/Patterns/Engl\xE4nder/90\xB0 kurve.ptn");
    EXPECT_EQ(CastleTemplateFile(3, 1), "data/Patterns/Deutsche/90\xB0 ecke.ptn");
    // The ids fit 6000 + 200 * nation + 10 * variant: nation 1 with variant 9 gives 6000 + 200 +
    // 90. Nation 7 has no range of its own and gets nation 0's ids, hence 6080 for variant 8.
    EXPECT_EQ(CastleTemplateId(1, 9), 6290);
    EXPECT_EQ(CastleTemplateId(7, 8), 6080);

    CPatternEngine engine;
    CCastlePlanner planner(6, 30, 4, 5);
    LogCapture log;
    AddNationTemplates(planner, engine, 5);
    // Nation 5 falls back to the German files as well, and the planner then records nation 0, not
    // the number it was asked for.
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
        // The engine reports the path in lower case, although the template's path was given with
        // capitals.
        EXPECT_EQ(pattern->GetDef()->GetFileName(), c.file);
        EXPECT_EQ(pattern->m_row, -4);
        EXPECT_EQ(pattern->m_col, -4);
    }
    EXPECT_EQ(planner.FindTemplate(engine, 512), nullptr);
    // Another file of a kind already there, or of another nation, is not taken.
    const int32_t count = planner.GetTemplateCount();
    // Reading a file's kind takes a loaded pattern, so a refusal after loading has to remove that
    // pattern again. An unchanged count shows that none is left behind.
    const size_t patterns = engine.GetPatternCount();
    EXPECT_FALSE(planner.AddTemplate(engine, 6001, 0, "data/Patterns/Deutsche/gerade.ptn"));
    EXPECT_FALSE(planner.AddTemplate(engine, 6201, 1, "data/Patterns/Deutsche/gerade.ptn"));
    EXPECT_EQ(planner.GetTemplateCount(), count);
    EXPECT_EQ(engine.GetPatternCount(), patterns);
    // The planner's templates own entries in the engine, which is why clearing needs it: both
    // counts must reach zero.
    planner.ClearTemplates(engine);
    EXPECT_EQ(planner.GetTemplateCount(), 0);
    EXPECT_EQ(engine.GetPatternCount(), 0u);
    EXPECT_EQ(planner.FindTemplate(engine, 1), nullptr);
}

TEST(CastleTemplates, TheCornerSwitchesBetweenItsVariantsAndABadVariantKeepsTheCorner)
{
    GameFolder game("castle-corner-variants");
    ScopedWorkingFolder inside(game.Scratch().Absolute());
    struct Step {
        int32_t id;
        bool switched;
        int32_t cornerId; // the corner kind's template afterwards
        const char* file;
    };
    struct Case {
        const char* name;
        int32_t nation;
        std::vector<Step> steps;
    };
    // The variant is what remains of the id within a range of 200: 6690 - 6000 = 690, which leaves
    // 90 and so variant 9, stored under the planner's own nation as 6090. In the same way 6700
    // leads to 6100 and 6610 to 6010. Asking for the variant already in place returns false and
    // changes nothing. 6110 would be variant 11, one past the last name.
    const Case cases[] = {
        {"curve, flattened corner and back",
         0,
         {{6690, true, 6090, "data/patterns/deutsche/90\xB0 kurve.ptn"},
          {6700, true, 6100, "data/patterns/deutsche/90\xB0 abgeflachte ecke.ptn"},
          {6700, false, 6100, "data/patterns/deutsche/90\xB0 abgeflachte ecke.ptn"},
          {6610, true, 6010, "data/patterns/deutsche/90\xB0 ecke.ptn"},
          {6610, false, 6010, "data/patterns/deutsche/90\xB0 ecke.ptn"}}},
        {"the id names the variant within any nation's range",
         0,
         {{6290, true, 6090, "data/patterns/deutsche/90\xB0 kurve.ptn"}}},
        {"ids beyond the names and below zero switch nothing",
         0,
         {{6110, false, 6010, "data/patterns/deutsche/90\xB0 ecke.ptn"},
          {-10, false, 6010, "data/patterns/deutsche/90\xB0 ecke.ptn"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Engine and planner are new for each case but shared by its steps, since every step
        // starts from the corner the previous one left.
        CPatternEngine engine;
        CCastlePlanner planner(6, 30, 4, 5);
        AddNationTemplates(planner, engine, c.nation);
        // Taken once the nation's templates are loaded. A switch adds one pattern and removes one,
        // so the number must hold after every step, switched or not.
        const size_t patterns = engine.GetPatternCount();
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.id);
            EXPECT_EQ(ReplaceCornerTemplate(planner, engine, s.id), s.switched);
            const PlannerPatternSlot* corner = planner.FindTemplate(engine, 2);
            ASSERT_NE(corner, nullptr);
            EXPECT_EQ(corner->GUID, s.cornerId);
            EXPECT_EQ(planner.FindTemplatePattern(engine, 2)->GetDef()->GetFileName(), s.file);
            EXPECT_EQ(engine.GetPatternCount(), patterns) << "the old template's pattern went";
            EXPECT_EQ(planner.GetTemplateCount(), 9);
        }
    }
    // A nation without the variant's file keeps its corner.
    {
        CPatternEngine engine;
        CCastlePlanner planner(6, 30, 4, 5);
        // The nation has to be set before the template is added, because a template of another
        // nation is refused. The German corner file then stands under nation 2's id, 6000 + 2 *
        // 200 + 10.
        planner.SetNation(2);
        ASSERT_TRUE(planner.AddTemplate(engine, 6410, 2, "data/Patterns/Deutsche/90\xB0 ecke.ptn"));
        LogCapture log;
        EXPECT_FALSE(ReplaceCornerTemplate(planner, engine, 6690));
        EXPECT_EQ(planner.FindTemplate(engine, 2)->GUID, 6410);
        EXPECT_EQ(engine.GetPatternCount(), 1u);
        EXPECT_TRUE(log.Contains("nicht getauscht")) << log.All();
    }
    // A file of another kind does not take the corner's place (the scratch folder's own file,
    // beside the linked data folder).
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the planner reads it. Its kind is 1, while the corner's is 2.
        std::ofstream("straight.ptn") << "TYPE 1\nSIZE 3 3\nPASSABLE 1 1 1 0 0 0 1 1 1\n"
                                         "SUBTILE \"data/patterns/deutsche/objekte/mauer.pto\"\nPOSITION 0 0 0\nROTATION 0 0 0\n";
        CPatternEngine engine;
        CCastlePlanner planner(6, 30, 4, 5);
        AddNationTemplates(planner, engine, 0);
        const size_t patterns = engine.GetPatternCount();
        LogCapture log;
        EXPECT_FALSE(planner.ReplaceTemplate(engine, 6010, 6090, "straight.ptn"));
        EXPECT_EQ(planner.FindTemplate(engine, 2)->GUID, 6010);
        EXPECT_EQ(engine.GetPatternCount(), patterns);
        EXPECT_TRUE(log.Contains("nicht getauscht")) << log.All();
        // The file is a proper corner this time, but the refused replacement above left the corner
        // at 6010, so there is no 6090 to replace.
        EXPECT_FALSE(planner.ReplaceTemplate(engine, 6090, 6100, "data/Patterns/Deutsche/90\xB0 kurve.ptn"))
            << "no template has the id";
    }
}
