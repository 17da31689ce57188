// The castle's tile files (".ptn") and object files as the pattern engine reads them: what each
// keyword fills in, the writer's quirks kept, and files that break the limits refused whole with
// a log line. Then the engine's ids and sharing of definitions.
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "world/PatternEngine.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// The order of the members matters: inside is built from folder.Absolute(), so folder has to come
// first. Members are destroyed in reverse, so the engine goes before the working folder is given
// back, and the scratch folder goes last.
struct Tiles {
    Tiles() : folder("pattern-tiles"), inside(folder.Absolute()) {}
    ScratchFolder folder;
    ScopedWorkingFolder inside;
    CPatternEngine engine;
};

// Parses the text under the fixed name walls/test.ptn without a file on disk, and passes
// ParseText's result back through ok. The definition is returned after a refusal too, so that a
// test can look at what is left in it.
const CPatternDef& Read(CPatternEngine& engine, const std::string& text, bool& ok)
{
    // Static, so that the returned reference stays valid after the call. Holding pointers instead
    // of the definitions themselves means a growing vector moves no definition that an earlier
    // call handed out.
    static std::vector<std::unique_ptr<CPatternDef>> defs;
    defs.push_back(std::make_unique<CPatternDef>(&engine));
    ok = defs.back()->ParseText("walls/test.ptn", text);
    return *defs.back();
}
} // namespace

TEST(PatternTileFile, KeywordsFillTheDefinitionAsTheWriterMeantThem)
{
    Tiles t;
    struct Case {
        const char* name;
        std::string text;
        // Each case brings its own check, because the keywords fill different parts of the
        // definition and no single expected value would fit them.
        std::function<bool(const CPatternDef&)> holds;
    };
    const Case cases[] = {
        {"type after a blank", "TYPE 16\n", [](const CPatternDef& d) { return d.GetType() == 16; }},
        {"type without blank skips a digit", "TYPE16\n", [](const CPatternDef& d) { return d.GetType() == 6; }},
        {"keywords in lower case are ignored", "type 16\n", [](const CPatternDef& d) { return d.GetType() == -1; }},
        {"passable rows, non-zero is one", "PASSABLE 1 1 1 0 0 0 5 1 1\n",
         [](const CPatternDef& d) {
             // The rows are read one after the other, three cells each: 1 1 1, then 0 0 0, then 5
             // 1 1. Cell 6 has a 5 in the text and must come out as plain true.
             const bool want[9] = {true, true, true, false, false, false, true, true, true};
             for (int i = 0; i < 9; ++i)
                 if (d.IsPassable(i) != want[i])
                     return false;
             return true;
         }},
        {"a smaller footprint", "SIZE 3 1\nPASSABLE 0 1 0 1\n",
         [](const CPatternDef& d) { return d.GetColumns() == 3 && d.GetRows() == 1 && d.IsPassable(1) && !d.IsPassable(3); }},
        {"a later walk path replaces the earlier",
         "WALK_PATH2/3\nP0:  0 1 2 3\nP1:  1 4 5 6\nP2:  2 7 8 9\nWALK_PATH2/1\nP0:  0 -1 -2 -3\n",
         [](const CPatternDef& d) { return d.GetWalkPath(2).size() == 1 && d.GetWalkPath(2)[0].z == -3.0f; }},
        {"walk path points", "WALK_PATH1/2\nP0:  0 1.5 2 3\nP1:  1 4 5 6\n",
         [](const CPatternDef& d) { return d.GetWalkPath(1).size() == 2 && d.GetWalkPath(1)[0].x == 1.5f; }},
        {"a missing number keeps its value", "TOWER0/0 x \"t.pto\"\nPOSITION 1 2\nROTATION 0 0 0\nREFPT: 4 5 6\n",
         [](const CPatternDef& d) {
             // The three lines after TOWER0/0 give position, rotation and reference point.
             // POSITION 1 2 sets x and y, and z stays at 0; the short line must not shift the
             // lines after it, which the reference point's z of 6 shows.
             const PatternTowerSlot* s = d.FindTowerSlot(0, 0);
             return s && s->m_Pos.y == 2.0f && s->m_Pos.z == 0.0f && s->m_Ref.z == 6.0f;
         }},
        {"an entrance joins the tower before it, whatever its type",
         "TOWER1/0 a \"t.pto\"\n\n\n\nTOWER0/0 b \"u.pto\"\n\n\n\nENTRANCE \"Treppe.pto\"\nPOSITION 7 8 9\n\n",
         [](const CPatternDef& d) {
             // Two towers are read, 1/0 and then 0/0. The entrance belongs to 0/0 because that one
             // was read last, and 1/0 must stay without one. The object name comes back in lower
             // case.
             return d.FindTowerSlot(1, 0)->m_Entrances.empty() && d.FindTowerSlot(0, 0)->m_Entrances.size() == 1 &&
                    d.FindTowerSlot(0, 0)->m_Entrances[0].m_ObjectName == "treppe.pto" &&
                    d.FindTowerSlot(0, 0)->m_Entrances[0].m_Pos.x == 7.0f;
         }},
        {"pieces with their placement", "SUBTILE \"Mauer.pto\"\nPOSITION 10 0 -64\nROTATION 0 1.5 0\n",
         [](const CPatternDef& d) {
             // No object file is written in this test, yet the piece has a definition that carries
             // the lower-cased name, and the log check in the loop below expects no warning about
             // it.
             return d.GetPieceCount() == 1 && d.GetPiece(0)->GetDef()->GetName() == "mauer.pto" &&
                    d.GetPiece(0)->GetPosition().z == -64.0f && d.GetPiece(0)->GetRotation().y == 1.5f;
         }},
        {"object positions by name", "OBJECTPOSITION \"fackel_1\"\n\"feuer\"\nPOSITION 1 2 3\nDIRECT:  0 0 1\n"
                                     "OBJECTPOSITION \"bogen\"\n\"\"\n\n\n",
         [](const CPatternDef& d) {
             // The search for "fackel" must find "fackel_1", so part of a name is enough, while
             // "bogen" is left out. Both positions are stored all the same, and the index counts
             // from 0, which gives the second one 1.
             std::vector<const PatternObjectPosition*> found;
             d.FindObjectPositions("fackel", found);
             return d.GetObjectPositionCount() == 2 && found.size() == 1 && found[0]->m_Name2 == "feuer" &&
                    found[0]->m_Dir.z == 1.0f && d.GetObjectPosition(1)->m_Index == 1;
         }},
        {"ground texture and static flag", "GROUNDTEXTURE \"Boden/Stein.tga\"\nLOADSTATIC 0\n",
         [](const CPatternDef& d) { return d.GetGroundTextureName() == "boden/stein.tga" && d.GetStatic() == 0; }},
        {"an empty file", "", [](const CPatternDef& d) { return d.GetType() == -1 && d.GetPieceCount() == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so that the count at the end of the round holds this case's
        // messages alone.
        LogCapture log;
        bool ok = false;
        const CPatternDef& def = Read(t.engine, c.text, ok);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(c.holds(def));
        // The odd spellings above are accepted silently: a skipped digit, an ignored keyword or a
        // short line must leave neither a warning nor an error.
        EXPECT_EQ(log.Count(LOG_WARNING | LOG_ERROR), 0) << log.All();
    }
}

TEST(PatternTileFile, FilesBeyondTheLimitsAreRefusedWholeWithALogLine)
{
    Tiles t;
    // Valid text put in front of every bad case. It would set type 4 and one piece, so the checks
    // below can tell a file refused whole from one that was read up to the bad line.
    const std::string good = "TYPE 4\nSUBTILE \"mauer.pto\"\n\n\n";
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"a tower type beyond the two", "TOWER2/0 x \"t.pto\"\n"},
        {"a negative tower type", "TOWER-1/0 x \"t.pto\"\n"},
        {"a walk path beyond the four", "WALK_PATH4/1\n\n"},
        {"a walk path with too many points", "WALK_PATH0/5000\n"},
        {"a footprint beyond nine cells", "SIZE 4 3\n"},
        {"a negative footprint", "SIZE -3 -3\n"},
        {"a piece without object", "SUBTILE \"\"\n\n\n"},
        {"a piece without quotes", "SUBTILE mauer.pto\n\n\n"},
        {"an entrance before any tower", "ENTRANCE \"t.pto\"\n\n\n"},
        {"a name that leaves the game folder", "SUBTILE \"../../etc/passwd\"\n\n\n"},
        {"an absolute name", "TOWER0/0 x \"/etc/passwd\"\n"},
        {"a name too long", "SUBTILE \"" + std::string(300, 'a') + "\"\n\n\n"},
        {"a number beyond its type", "TYPE 99999999999\n"},
        {"a position that is no number", "SUBTILE \"m.pto\"\nPOSITION nan 0 0\n\n"},
        {"too many pieces", [] {
             // The loop runs to PATTERN_PIECES_MAX inclusive and so writes one piece more than the
             // limit; the piece in the valid text in front adds another. The lambda is called on
             // the spot, since the case needs the finished text.
             std::string text;
             for (int i = 0; i <= PATTERN_PIECES_MAX; ++i)
                 text += "SUBTILE \"m.pto\"\n\n\n";
             return text;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Starts as the opposite of what is expected, so the check cannot pass on the starting
        // value.
        bool ok = true;
        const CPatternDef& def = Read(t.engine, good + c.text, ok);
        EXPECT_FALSE(ok);
        // Back at the default of -1, although the line TYPE 4 was read before the bad one. The
        // piece count of 0 shows the same for the SUBTILE line.
        EXPECT_EQ(def.GetType(), -1);
        EXPECT_EQ(def.GetPieceCount(), 0);
        EXPECT_EQ(def.GetTowerSlotCount(0) + def.GetTowerSlotCount(1), 0);
        // The file name survives the refusal, unlike the contents.
        EXPECT_EQ(def.GetFileName(), "walls/test.ptn");
        // Exactly one warning per refused file: a second message about the same file fails the
        // test as well as silence does.
        EXPECT_EQ(log.Count(LOG_WARNING), 1) << log.All();
    }
}

TEST(PatternTileFile, ObjectFilesNameTheirModelVariantsAndPoints)
{
    Tiles t;
    // One file with every part the checks below need: an upgrade, a demolition stage whose file
    // does not exist before one that does, two hit zones that differ in height alone, and an
    // entrance with a full direction next to one with a short position and no direction.
    t.folder.Write("mauer.pto", "OBJECT \"Modelle/Mauer.qmo\"\nUPGRADE \"mauer2.pto\"\nDEMOLITION \"fehlt.pto\"\n"
                                "DEMOLITION \"kaputt.pto\"\nHITZONE \"oben\"\nPOSITION X:1 Y:200 Z:3\n"
                                "HITZONE \"unten\"\nPOSITION X:1 Y:0 Z:3\n"
                                "ENTRANCEPOSITION \"tuer\"\nPOSITION X:5 Y:0 Z:0\nDIRECTION X:0 Y:0 Z:1\nSIZE 40\n"
                                "ENTRANCEPOSITION \"alt\"\nPOSITION X:5\nSIZE 2\n\n");
    t.folder.Write("mauer2.pto", "OBJECT \"modelle/mauer2.qmo\"\n");
    t.folder.Write("kaputt.pto", "OBJECT \"modelle/kaputt.qmo\"\n");
    // Asked for with a capital letter, while the file on disk is written in lower case: the name
    // is folded before the file is opened.
    const std::unique_ptr<CPatternObject> object = t.engine.GetObject("Mauer.pto", true);
    ASSERT_NE(object, nullptr);
    const CPatternObjectDef& def = *object->GetDef();
    EXPECT_EQ(def.GetModelFile(), "modelle/mauer.qmo");
    EXPECT_EQ(def.GetUpgradeCount(), 1);
    // The missing demolition file adds no stage.
    ASSERT_EQ(def.GetDemolitionCount(), 1);
    // Stage 0 is kaputt.pto, the second one named. The stages close up over the missing file, so
    // an index counts loaded stages and not DEMOLITION lines.
    EXPECT_EQ(def.GetDemolition(0)->GetModelFile(), "modelle/kaputt.qmo");
    int32_t index = -1;
    Vector3 position;
    float distance = 0.0f;
    // From height 10 the upper zone at 200 is 190 away and the lower one at 0 is 10 away, with x
    // and z equal. The nearest is therefore index 1 at distance 10.
    ASSERT_TRUE(def.FindNearestHitZone({1, 10, 3}, index, position, distance));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(distance, 10.0f);
    ASSERT_EQ(def.GetEntrancePositionCount(), 2);
    EXPECT_EQ(def.GetEntrancePosition(0)->m_Dir.z, 1.0f);
    EXPECT_EQ(def.GetEntrancePosition(0)->m_Size, 40.0f);
    // A line that does not match leaves the direction at its default.
    EXPECT_EQ(def.GetEntrancePosition(1)->m_Dir.x, 1.0f);
    // The shared object is found again; an unshared one gets a copy sharing the variants.
    EXPECT_EQ(t.engine.GetObject("mauer.pto", true)->GetDef(), &def);
    const std::unique_ptr<CPatternObject> own = t.engine.GetObject("mauer.pto", false);
    // Its own definition, so a change to this object's definition does not reach the shared one.
    // The demolition stage below is the same pointer in both, so a change to a variant does reach
    // both.
    EXPECT_NE(own->GetDef(), &def);
    EXPECT_EQ(own->GetDef()->GetDemolition(0), def.GetDemolition(0));

    // A file that names itself as its variant is refused, not read forever.
    t.folder.Write("kreis.pto", "OBJECT \"k.qmo\"\nUPGRADE \"kreis.pto\"\n");
    // Starts here, so that messages from loading the files above, one of which names a missing
    // file, do not count.
    LogCapture log;
    EXPECT_EQ(t.engine.LoadObjectDef("kreis.pto", 1), nullptr);
    EXPECT_GE(log.Count(LOG_WARNING), 1);
    // The object can still be had through GetObject after the refusal, but its definition has no
    // upgrade, so following the variants comes to an end.
    EXPECT_EQ(t.engine.GetObject("kreis.pto", true)->GetDef()->GetUpgradeCount(), 0);
}

TEST(PatternEngine, IdsSharingAndDeletion)
{
    Tiles t;
    t.folder.Write("walls/fest.ptn", "TYPE 1\nSUBTILE \"m.pto\"\n\n\n");
    t.folder.Write("walls/lose.ptn", "TYPE 2\nLOADSTATIC 0\nSUBTILE \"m.pto\"\n\n\n");
    CPatternEngine& e = t.engine;
    // An empty name loads nothing and gives 0, the id that FindPattern and DeletePattern below
    // treat as no pattern.
    EXPECT_EQ(e.LoadPattern("", false), 0);
    const int32_t first = e.LoadPattern("Walls/Fest.ptn", false);
    // The same file in another spelling: it gets a new pattern id, but the definition is shared,
    // as the comparison below shows.
    const int32_t second = e.LoadPattern("walls/fest.ptn", false);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    // A static file is read once and shared.
    EXPECT_EQ(e.FindPattern(first)->GetDef(), e.FindPattern(second)->GetDef());
    EXPECT_EQ(e.FindPattern(first)->m_NumSubTiles, 1);
    // With true as second argument the ids are negative and count downwards, here from -3 to -4.
    const int32_t temporary = e.LoadPattern("walls/lose.ptn", true);
    EXPECT_EQ(temporary, -3);
    EXPECT_EQ(e.LoadPattern("walls/lose.ptn", true), -4);
    // A non-static one is copied per pattern, pieces and all.
    EXPECT_NE(e.FindPattern(-3)->GetDef(), e.FindPattern(-4)->GetDef());
    // Copying the definition alone would not be enough: with shared piece objects, a change to one
    // pattern's piece would show in the other.
    EXPECT_NE(e.FindPattern(-3)->GetPieceObject(0), e.FindPattern(-4)->GetPieceObject(0));
    EXPECT_EQ(e.FindPattern(-4)->GetDef()->GetType(), 2);
    // A file that is not there still gives a pattern, on an empty definition.
    const int32_t missing = e.LoadPattern("walls/fehlt.ptn", false);
    // An assertion, because the next check goes through the pointer.
    ASSERT_NE(e.FindPattern(missing), nullptr);
    EXPECT_EQ(e.FindPattern(missing)->GetDef()->GetType(), -1);
    EXPECT_EQ(e.FindPattern(0), nullptr);
    // The pattern comes back as an object instead of an id, and its m_PID stays 0.
    EXPECT_EQ(e.LoadUnregisteredPattern("walls/fest.ptn")->m_PID, 0);

    // Towers: a new TID, one given beyond the counter moves it on, and a pattern takes its
    // tower with it.
    EXPECT_EQ(e.AddTower(std::make_unique<CPatternEntrance>()), 1);
    EXPECT_EQ(e.AddTower(std::make_unique<CPatternEntrance>(), 10), 10);
    // The next id after the given 10 is 12, not 11: a given id leaves a gap of one behind it, and
    // code that expects ids without gaps would be wrong here.
    EXPECT_EQ(e.AddTower(std::make_unique<CPatternEntrance>()), 12);
    EXPECT_EQ(e.AddTower(nullptr), 0);
    // Ties tower 10 to the pattern. Deleting the pattern then deletes the tower too, so FindTower
    // no longer finds it.
    e.FindPattern(first)->m_TID = 10;
    EXPECT_TRUE(e.DeletePattern(first));
    EXPECT_EQ(e.FindTower(10), nullptr);
    // Deleting the same id twice is harmless and reports false the second time, as does id 0.
    EXPECT_FALSE(e.DeletePattern(first));
    EXPECT_FALSE(e.DeletePattern(0));
    EXPECT_TRUE(e.DeletePattern(-3));
    EXPECT_EQ(e.FindPattern(-3), nullptr);
    EXPECT_FALSE(e.DeleteTower(0));

    // Neighbours are linked both ways.
    e.FindPattern(second)->SetNeighbour(PATTERN_RIGHT, missing);
    EXPECT_EQ(e.FindPattern(missing)->GetNeighbourPID(PATTERN_LEFT), second);

    // After Clear the file is read again, and ids go on.
    const size_t defs = e.GetPatternDefCount();
    e.Clear();
    EXPECT_EQ(e.GetPatternDefCount(), 0u);
    EXPECT_GT(defs, 0u);
    // Ids 1 and 2 went to the wall and the pattern for the missing file took the next, so 4
    // follows. The temporary patterns and the unregistered one used up none of these ids.
    EXPECT_EQ(e.LoadPattern("walls/fest.ptn", false), 4);
    EXPECT_EQ(e.GetPatternDefCount(), 1u);
}

TEST(Pattern, TurnsSnapToQuarterTurnsAndTurnTheFootprint)
{
    Tiles t;
    // A wall with its passage on the right: row 1 blocked but for its last cell.
    t.folder.Write("walls/halb.ptn", "TYPE 1\nPASSABLE 1 1 1 0 0 1 1 1 1\n");
    // The engine keeps the pattern, so the reference holds as long as t does and the pattern is
    // not deleted.
    CPattern& p = *t.engine.FindPattern(t.engine.LoadPattern("walls/halb.ptn", false));
    constexpr float kQuarter = 1.57079632679f;
    struct Case {
        const char* name;
        float from;
        float by;
        float want;
    };
    // An eighth of a turn is about 0.785, so 0.8 snaps up to a quarter and 0.7 falls back to none.
    // Turns keep their sign: three quarters back is not rewritten as one forward, but a full turn
    // becomes 0.
    const Case cases[] = {
        {"a little past an eighth turns a quarter", 0.0f, 0.8f, kQuarter},
        {"and back the other way", 0.0f, -0.8f, -kQuarter},
        {"less than an eighth stays", 0.0f, 0.7f, 0.0f},
        {"four quarters are none, not a whole turn", 3 * kQuarter, kQuarter, 0.0f},
        {"three back stay three back", -2 * kQuarter, -kQuarter, -3 * kQuarter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.SetTransform({}, {0.0f, c.from, 0.0f});
        p.Rotate({0.0f, c.by, 0.0f});
        EXPECT_NEAR(p.m_Rot.y, c.want, 1e-5f);
    }
    // Cells are 128 apart with the middle one at the origin, so three of them span -192 to 192.
    // Row 0 lies at positive z and column 2 at positive x.
    const Vector3 centre = p.GetCellCentre(0, 2);
    EXPECT_EQ(centre.x, 128.0f);
    EXPECT_EQ(centre.z, 128.0f);
    int32_t row = -1, column = -1;
    // The point lies exactly on the outer corner and still counts as inside. Negative z means the
    // last row, 2, and negative x the first column, 0; 200 is past the edge at 192 and finds no
    // cell.
    ASSERT_TRUE(p.FindDefCell({-192.0f, 0.0f, -192.0f}, row, column));
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 0);
    EXPECT_FALSE(p.FindDefCell({200.0f, 0.0f, 0.0f}, row, column));
    // Unturned the passage is the right cell of the middle row; a half turn brings it left.
    p.SetTransform({}, {});
    EXPECT_TRUE(p.IsCellPassable(1, 2));
    EXPECT_FALSE(p.IsCellPassable(1, 0));
    p.Rotate({0.0f, 2 * kQuarter, 0.0f});
    EXPECT_TRUE(p.IsCellPassable(1, 0));
    EXPECT_FALSE(p.IsCellPassable(1, 2));
    // A quarter turn puts the wall across the columns: the middle column is the wall's.
    p.SetTransform({}, {});
    p.Rotate({0.0f, kQuarter, 0.0f});
    // The blocked middle row now runs along column 1. Cells 0 and 2 of row 1 come from the outer
    // rows, which are open throughout, so both are passable whichever way the quarter goes.
    EXPECT_TRUE(p.IsCellPassable(1, 0) && p.IsCellPassable(1, 2));
    EXPECT_FALSE(p.IsCellPassable(1, 1));
}
