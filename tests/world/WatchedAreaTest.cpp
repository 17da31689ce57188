// Watched map areas: which cells a rectangle or a circle holds, how objects join and leave as
// they move or stop passing the rule, and that a saved game gives every area back its number,
// its rule and its list in the order the objects entered.
#include "WorldTestLevel.h"

#include "core/Common.h"
#include "objects/MatchRule.h"
#include "world/Area.h"
#include "support/ArchiveText.h"
#include "world/SectorGrid.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

using namespace world_test;

namespace {
// Checks areas at three levels: the bare cell test, an area updated by hand, and areas registered
// in a level's sector grid. A registered area fills itself from the objects already filed and then
// follows them as they are taken out and filed again. The saving tests write the grid to text and
// read it back into the same grid, so the object pointers can still be compared. After a load,
// areas need BindLoadedAreas, while list order needs the objects filed again and then
// RestoreLoadedOrder.
constexpr int32_t kAreaMapSize = 48;

TEST(WatchedArea, CellsInsideARectangleOrACircle)
{
    struct Case {
        const char* name;
        int32_t shape;
        // Left, top, right, bottom for a rectangle; centre column, centre row, radius and a 0 for
        // a circle.
        int32_t geometry[4];
        int32_t column, row;
        bool inside;
    };
    const Case cases[] = {
        {"rectangle: top-left corner", AREA_SHAPE_RECT, {2, 3, 5, 6}, 2, 3, true},
        {"rectangle: right edge outside", AREA_SHAPE_RECT, {2, 3, 5, 6}, 5, 3, false},
        {"rectangle: bottom edge outside", AREA_SHAPE_RECT, {2, 3, 5, 6}, 2, 6, false},
        {"rectangle: last cell inside", AREA_SHAPE_RECT, {2, 3, 5, 6}, 4, 5, true},
        {"rectangle: left of it", AREA_SHAPE_RECT, {2, 3, 5, 6}, 1, 4, false},
        {"circle: centre", AREA_SHAPE_CIRCLE, {10, 10, 3, 0}, 10, 10, true},
        {"circle: on the rim is outside", AREA_SHAPE_CIRCLE, {10, 10, 3, 0}, 13, 10, false},
        {"circle: 4 + 4 below 9", AREA_SHAPE_CIRCLE, {10, 10, 3, 0}, 12, 12, true},
        {"circle: 9 + 1 beyond", AREA_SHAPE_CIRCLE, {10, 10, 3, 0}, 7, 11, false},
        {"both bits: the rectangle counts", AREA_SHAPE_RECT | AREA_SHAPE_CIRCLE, {2, 3, 5, 6}, 4, 4, true},
        {"no shape holds nothing", 0, {0, 0, 100, 100}, 1, 1, false},
    };
    for (const Case& c : cases) {
        // The area is asked directly with a cell and no object, so its shape alone decides and the
        // default rule plays no part.
        const CArea area(c.shape, MatchRule(), c.geometry[0], c.geometry[1], c.geometry[2], c.geometry[3], 1);
        EXPECT_EQ(area.Contains(c.column, c.row), c.inside) << c.name;
    }
    const CArea circle(AREA_SHAPE_CIRCLE, MatchRule(), 10, 10, 3, 0, 1);
    // A circle's rect is no bounding box: radius 3 comes back as 3 * 3 = 9 in right, and in bottom
    // too although 0 was passed there. Its fields must not be used as map edges.
    EXPECT_EQ(circle.GetRect().right, 9) << "the radius is kept squared";
    EXPECT_EQ(circle.GetRect().bottom, 9);
}

// The test framework builds a new fixture for each test, so every test starts with its own level
// and grid, and area numbers do not carry over.
class WatchedAreas : public ::testing::Test {
protected:
    CSectorGrid& Grid() { return *level.hm().GetSectorGrid(); }
    // A span does not own its elements and has no comparison operator; the copy can be compared
    // with an expected vector and kept while the grid changes.
    static std::vector<CHandle*> Copy(std::span<CHandle* const> list) { return {list.begin(), list.end()}; }
    std::vector<CHandle*> FineList(int32_t cx, int32_t cz) { return Copy(Grid().GetFineList(cx, cz)); }
    // Takes the object out before its cell changes and files it again afterwards, which puts it
    // last in its lists; the order tests rely on that. Position and raster cell are stored
    // separately and have to agree: cell 7 gets the position 7.5, its middle.
    void Place(CHandle* h, int32_t cx, int32_t cz)
    {
        Grid().RemoveHandle(h);
        h->StorePos(CPoint3D(CPoint2D(IntToFixed(cx) + FIXED_ONE / 2, IntToFixed(cz) + FIXED_ONE / 2), 0));
        h->SetRasterPos({cx, cz});
        Grid().AddHandle(h);
    }
    // Looks at the type GUID and not at the owner, so a test can make an object fail or pass by
    // changing its type without moving it.
    static MatchRule Soldiers()
    {
        MatchRule rule;
        rule.m_Mode = MM_CHECKGUID | MM_ANDALL;
        rule.m_MatchGUID = GUID_SOLDIER;
        return rule;
    }
    WorldTestLevel level{kAreaMapSize, 50};
};

TEST_F(WatchedAreas, RegistrationFillsAndMovesKeepTheListUpToDate)
{
    CHandle* inside = level.CreateInCell(GUID_SOLDIER, 1, 4, 4);
    level.CreateInCell(GUID_SOLDIER, 1, 8, 4);  // on the right edge: outside
    level.CreateInCell(GUID_WORKER, 1, 5, 5);   // fails the rule
    // The soldier at (4, 4) was filed before the area existed, so the count of 1 has to come from
    // the registration's own search.
    const int32_t key = Grid().RegisterArea(std::make_unique<CArea>(CellRect{2, 2, 8, 8}, Soldiers(), 1));
    EXPECT_EQ(Grid().GetAreaCount(key), 1);

    CHandle* walker = level.CreateInCell(GUID_SOLDIER, 1, 20, 20);
    Place(walker, 7, 7);
    ASSERT_EQ(Grid().GetAreaCount(key), 2);
    EXPECT_EQ(Grid().GetAreaHandles(key)->back(), walker) << "listed in the order of entering";
    Place(walker, 7, 8);
    EXPECT_EQ(Grid().GetAreaCount(key), 1) << "left over the bottom edge";

    // One that stops passing the rule while inside stays listed until its next cell change
    // (a mover is refiled out and in) or until it leaves the grid.
    Place(walker, 6, 6);
    ASSERT_EQ(Grid().GetAreaCount(key), 2);
    walker->SetTypeGUID(GUID_WORKER);
    EXPECT_EQ(Grid().GetAreaCount(key), 2);
    Place(walker, 5, 6);
    EXPECT_EQ(Grid().GetAreaCount(key), 1) << "refiled: not taken in again";
    walker->SetTypeGUID(GUID_SOLDIER);
    Place(walker, 5, 5);
    ASSERT_EQ(Grid().GetAreaCount(key), 2);
    // The walker is a soldier again and inside, so neither the rule nor the cell can explain the
    // drop in the count.
    Grid().RemoveHandle(walker);
    EXPECT_EQ(Grid().GetAreaCount(key), 1) << "leaving the grid takes it out";
    Grid().RemoveHandle(walker);
    EXPECT_EQ(Grid().GetAreaCount(key), 1) << "removing one not listed changes nothing";
    EXPECT_EQ(Grid().GetAreaHandles(key)->front(), inside);
}

TEST_F(WatchedAreas, AnUpdateLooksOnlyAtObjectsThatPassTheRule)
{
    // Not registered in the grid, so the direct calls below are the only thing that changes its
    // list.
    CArea area(CellRect{2, 2, 8, 8}, Soldiers(), 1);
    CHandle* s = level.CreateInCell(GUID_SOLDIER, 1, 3, 3);
    area.UpdateHandle(s);
    ASSERT_EQ(area.GetCount(), 1);
    s->SetTypeGUID(GUID_WORKER);
    // Changes the cell without filing the object again. The object now both fails the rule and
    // stands outside, which shows that the rule is tested before the cell.
    s->SetRasterPos({30, 30});
    area.UpdateHandle(s);
    EXPECT_EQ(area.GetCount(), 1) << "fails the rule: stays listed";
    s->SetTypeGUID(GUID_SOLDIER);
    area.UpdateHandle(s);
    EXPECT_EQ(area.GetCount(), 0) << "passes again and is outside: leaves";
    area.RemoveHandle(s);
    EXPECT_EQ(area.GetCount(), 0);
}

TEST_F(WatchedAreas, ACircleFillsFromItsOwnCells)
{
    level.CreateInCell(GUID_SOLDIER, 1, 12, 12);  // 4 + 4 < 9
    level.CreateInCell(GUID_SOLDIER, 1, 13, 10);  // on the rim
    level.CreateInCell(GUID_SOLDIER, 1, 12, 13);  // 4 + 9
    // The three soldiers all stand in the square 7..13 around the circle, so filling by that
    // square would count 3.
    const int32_t key = Grid().RegisterArea(std::make_unique<CArea>(AREA_SHAPE_CIRCLE, Soldiers(), 10, 10, 3, 0, 1));
    EXPECT_EQ(Grid().GetAreaCount(key), 1);
}

TEST_F(WatchedAreas, TheRuleChainIsTheAreasOwn)
{
    level.CreateInCell(GUID_SOLDIER, 1, 3, 3);
    level.CreateInCell(GUID_SOLDIER, 2, 4, 4);
    int32_t key = 0;
    {
        // A two-node chain on the stack, gone once the area is registered.
        MatchRule second;
        second.m_Mode = MM_HL_MYLIST;
        MatchRule first = Soldiers();
        // The flag joins this node to the one m_Next points at: an object must be a soldier and
        // also be on the list of the area's player.
        first.m_Mode |= MM_ANDNEXTMATCH;
        first.m_Next = &second;
        // Both nodes end with this block, yet the area tests further objects afterwards. It
        // therefore needs its own copy of the whole chain; keeping m_Next as it is would leave a
        // pointer to dead stack memory.
        key = Grid().RegisterArea(std::make_unique<CArea>(CellRect{0, 0, 10, 10}, first, 1));
    }
    EXPECT_EQ(Grid().GetAreaCount(key), 1);
    CHandle* later = level.CreateInCell(GUID_SOLDIER, 2, 5, 5);
    CHandle* mine = level.CreateInCell(GUID_SOLDIER, 1, 6, 6);
    // Creating an object files it, so no Place is needed. Player 2's soldier passes the first node
    // and fails the second; player 1's passes both, giving 1 + 1 = 2.
    EXPECT_EQ(Grid().GetAreaCount(key), 2);
    EXPECT_EQ(Grid().GetAreaHandles(key)->back(), mine);
    (void)later;
}

TEST_F(WatchedAreas, ASavedGridGivesTheAreasBackWithNumbersRulesAndLists)
{
    CHandle* a = level.CreateInCell(GUID_SOLDIER, 1, 4, 4);
    CHandle* b = level.CreateInCell(GUID_SOLDIER, 1, 20, 20);
    const int32_t first = Grid().RegisterArea(std::make_unique<CArea>(CellRect{2, 2, 8, 8}, Soldiers(), 1));
    Grid().RegisterArea(std::make_unique<CArea>(CellRect{0, 0, 1, 1}, Soldiers(), 1));
    const int32_t circle = Grid().RegisterArea(std::make_unique<CArea>(AREA_SHAPE_CIRCLE, Soldiers(), 20, 20, 5, 0, 1));
    // Leaves a gap between the first area and the circle, so a load that numbered the areas afresh
    // would be noticed.
    Grid().UnregisterArea(first + 1);
    Place(b, 3, 3);  // enters the first area after a
    // b stops passing the rule: kept in the first area's list, which the load must not lose.
    b->SetTypeGUID(GUID_WORKER);

    const std::string text = SaveArchiveText([&](CTextArchive& ar) { ar.MemberObject("m_LocationGrid", Grid(), 0); });
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& ar) { ar.MemberObject("m_LocationGrid", Grid(), 0); }));
    // Has to run before the lists are read: it is handed the handle manager to tie the loaded
    // areas to the living objects.
    Grid().BindLoadedAreas(level.hm());

    ASSERT_NE(Grid().GetAreaHandles(first), nullptr);
    // b is a worker now, so a list refilled through the rule would hold a alone.
    EXPECT_EQ(*Grid().GetAreaHandles(first), (std::vector<CHandle*>{a, b}));
    EXPECT_EQ(Grid().GetAreaHandles(first + 1), nullptr) << "an unregistered number stays free";
    ASSERT_NE(Grid().GetArea(circle), nullptr);
    EXPECT_EQ(Grid().GetArea(circle)->GetShape(), AREA_SHAPE_CIRCLE);
    // 5 * 5 = 25, kept as it was saved; squaring it again on loading would give 625.
    EXPECT_EQ(Grid().GetArea(circle)->GetRect().right, 25);
    // b stood at the centre when the circle was registered and left before the save, so the list
    // comes back empty.
    EXPECT_EQ(Grid().GetAreaCount(circle), 0);
    EXPECT_EQ(Grid().GetArea(first)->GetMatchRule().m_MatchGUID, GUID_SOLDIER);
    // The freed number first + 1 is not handed out again, as the saved counter decides and not the
    // first gap.
    const int32_t next = Grid().RegisterArea(std::make_unique<CArea>(CellRect{0, 0, 1, 1}, Soldiers(), 1));
    EXPECT_EQ(next, circle + 1) << "numbering goes on where it stood";
    // A loaded area follows moves like any other.
    CHandle* c = level.CreateInCell(GUID_SOLDIER, 1, 30, 30);
    Place(c, 5, 5);
    // a, b and c: b still counts, since it has not been refiled since it stopped passing.
    EXPECT_EQ(Grid().GetAreaCount(first), 3);
}

TEST_F(WatchedAreas, DamagedSavedAreasAreRefused)
{
    // The replacements below rely on there being exactly one area, with a rule of one node; with
    // more, their search texts would no longer fit.
    Grid().RegisterArea(std::make_unique<CArea>(CellRect{2, 2, 8, 8}, Soldiers(), 1));
    const std::string text = SaveArchiveText([&](CTextArchive& ar) { ar.MemberObject("m_LocationGrid", Grid(), 0); });
    struct Case {
        const char* name;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {"a number beyond the counter", "<m_Key>1", "<m_Key>7"},
        {"too many rule nodes", "<m_RuleCount>1", "<m_RuleCount>999"},
        {"an area missing", "<m_AreaCount>1", "<m_AreaCount>2"},
    };
    for (const Case& c : cases) {
        // Starts from the intact text in each case, so a refusal comes from that one change.
        const std::string damaged = ReplaceInText(text, c.from, c.to);
        EXPECT_FALSE(LoadArchiveText(damaged, [&](CTextArchive& ar) { ar.MemberObject("m_LocationGrid", Grid(), 0); }))
            << c.name;
    }
}

TEST_F(WatchedAreas, ASavedGridGivesEveryListBackItsFilingOrder)
{
    // Searches keep the first of equals in list order, so a load must not file the objects in
    // the order they are loaded in.
    CHandle* a = level.CreateInCell(GUID_SOLDIER, 1, 4, 4);
    CHandle* b = level.CreateInCell(GUID_SOLDIER, 1, 4, 4);
    CHandle* c = level.CreateInCell(GUID_SOLDIER, 1, 4, 4);
    Place(a, 20, 20);
    Place(a, 4, 4);  // now filed after b and c
    const std::vector<CHandle*> filed{b, c, a};
    // Cell 4 lies in sector 1, as a sector is four cells wide.
    ASSERT_EQ(Copy(Grid().GetGeneralList(1, 1)), filed);
    ASSERT_EQ(FineList(4, 4), filed);
    const std::vector<CHandle*> movers = Copy(Grid().GetMoverList(1, 1));

    const std::string text = SaveArchiveText([&](CTextArchive& ar) { ar.MemberObject("m_LocationGrid", Grid(), 0); });
    // As a load files them: one after the other in HID order.
    const auto load = [&](const std::string& saved) {
        ASSERT_TRUE(LoadArchiveText(saved, [&](CTextArchive& ar) { ar.MemberObject("m_LocationGrid", Grid(), 0); }));
        // The objects are still filed from before the load. Taking them out first lets the next
        // loop set up the order a, b, c, which differs from the saved b, c, a.
        for (CHandle* h : {a, b, c})
            Grid().RemoveHandle(h);
        for (CHandle* h : {a, b, c})
            Grid().AddHandle(h);
        // Has to follow the last AddHandle, since it rearranges entries that are already in the
        // lists.
        Grid().RestoreLoadedOrder();
    };
    load(text);
    EXPECT_EQ(Copy(Grid().GetGeneralList(1, 1)), filed);
    EXPECT_EQ(FineList(4, 4), filed);
    EXPECT_EQ(Copy(Grid().GetMoverList(1, 1)), movers);

    // A savegame from before the order was kept loads in filing order.
    load(ReplaceInText(ReplaceInText(text, "<m_GeneralOrder>", "<m_Unknown1>"), "<m_FineOrder>", "<m_Unknown2>"));
    // With both order tags renamed the load still succeeds, and the lists stay as AddHandle built
    // them.
    EXPECT_EQ(Copy(Grid().GetGeneralList(1, 1)), (std::vector<CHandle*>{a, b, c}));
    EXPECT_EQ(FineList(4, 4), (std::vector<CHandle*>{a, b, c}));
}

TEST_F(WatchedAreas, ACrowdedCellAndSectorGetTheirFilingOrderBackToo)
{
    // More objects in one cell and sector than their lists keep in place: the load reorders
    // the overflow's entries.
    std::vector<CHandle*> soldiers;
    for (int32_t i = 0; i < 9; ++i)
        soldiers.push_back(level.CreateInCell(GUID_SOLDIER, 1, 4, 4));
    // Soldiers 0 and 2 leave and return in turn, so the order 0..8 becomes 1, 3, 4, 5, 6, 7, 8, 0,
    // 2.
    for (const size_t moved : {size_t{0}, size_t{2}}) {
        Place(soldiers[moved], 20, 20);
        Place(soldiers[moved], 4, 4);
    }
    std::vector<CHandle*> filed(soldiers.begin() + 1, soldiers.end());
    // The copy starts at soldier 1, so its second entry is soldier 2.
    filed.erase(filed.begin() + 1);
    filed.push_back(soldiers[0]);
    filed.push_back(soldiers[2]);
    ASSERT_EQ(FineList(4, 4), filed);
    ASSERT_EQ(Copy(Grid().GetGeneralList(1, 1)), filed);
    ASSERT_EQ(Copy(Grid().GetMoverList(1, 1)), filed);

    const std::string text = SaveArchiveText([&](CTextArchive& ar) { ar.MemberObject("m_LocationGrid", Grid(), 0); });
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& ar) { ar.MemberObject("m_LocationGrid", Grid(), 0); }));
    for (CHandle* h : soldiers)
        Grid().RemoveHandle(h);
    // With the lists empty here, the order checked after the next loop can come from AddHandle
    // alone.
    EXPECT_TRUE(FineList(4, 4).empty());
    EXPECT_TRUE(Grid().GetGeneralList(1, 1).empty());
    for (CHandle* h : soldiers)
        Grid().AddHandle(h);
    ASSERT_EQ(FineList(4, 4), soldiers) << "filed in loading order";
    Grid().RestoreLoadedOrder();
    EXPECT_EQ(FineList(4, 4), filed);
    EXPECT_EQ(Copy(Grid().GetGeneralList(1, 1)), filed);
    EXPECT_EQ(Copy(Grid().GetMoverList(1, 1)), filed);
}

} // namespace
