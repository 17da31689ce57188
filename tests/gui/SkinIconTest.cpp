// Skins (.bkg), icon sets, picture lists and font names: what a file sets up, which quads a
// skin draws, the pixel-exact hit test, cell geometry, shared cache entries, and bad files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "core/PathFunctions.h"
#include "gui/FontResource.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiDraw.h"
#include "gui/IconSet.h"
#include "gui/PictureList.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace {

struct DrawnQuad {
    GuiQuad quad;
    uint32_t colour;
    std::string stateBlock;
};

// Collects the quads drawn during its lifetime. The observer holds its address, so it must stay
// where it was made. Lifetimes must not overlap, since the destructor sets the observer to null
// and does not bring back an earlier one.
class QuadRecorder {
public:
    QuadRecorder()
    {
        SetGuiQuadObserver([this](const GuiQuad& q, uint32_t c, const std::string& s) { quads.push_back({q, c, s}); });
    }
    ~QuadRecorder() { SetGuiQuadObserver(nullptr); }
    std::vector<DrawnQuad> quads;
};

// The cells.tga picture cuts into four columns and four rows of 16 x 16. In each row the cells of
// columns 0 and 1 are opaque and those of columns 2 and 3 clear.
class Skins : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 64 x 64, 16 x 16 cells; the left half opaque, the right half clear.
        ASSERT_TRUE(guitest::WriteTga(folder.File("cells.tga"), 64, 64,
                                      [](int x, int) { return x < 32 ? 0xFF808080u : 0x00000000u; }));
    }
    // Writes a skin file and returns its full path. EXPECT is used since ASSERT needs a function
    // that returns void, so after a failed write the caller still gets a path and its LoadSkin
    // fails next.
    std::string Skin(const std::string& name, const std::string& text)
    {
        EXPECT_TRUE(folder.Write(name, text));
        return folder.File(name);
    }
    std::string Cells() const { return folder.File("cells.tga"); }

    // Declared before the folder and so destroyed after it; widgets made inside a test are gone
    // before both.
    guitest::DeviceScope scope;
    ScratchFolder folder{"gui_skins"};
};

TEST_F(Skins, KeywordsSetUpTheWidget)
{
    CGuiDesktop root(nullptr, 1280, 1024, true);
    auto* w = root.Add(std::make_unique<CWidget>(GuiRect{10, 20, 110, 60}, 1));
    // Mixes valid lines with ones that must do no harm: a tile before any FILE, a tile of the
    // unknown texture 7 and a DEFINE without a name.
    const std::string file = Skin("a.bkg", "TILE 0 1\n"
                                            "FILE " + Cells() + " 16 16\n"
                                            "TILE 0 1\nTILE 0 2\nNEWLINE\nTILE 0 3\nTILE 7 3\n"
                                            "CLIENTAREA 4 5 6 7\n"
                                            "DEFINE XSIZE 12\nDEFINE XSIZE 24\nDEFINE\n"
                                            "  TILE 0 0\n"
                                            "ALPHATEST\n");
    ASSERT_TRUE(w->LoadSkin(file));
    EXPECT_EQ(w->GetDefine("XSIZE"), 24);     // the later definition
    EXPECT_EQ(w->GetDefine("YSIZE"), 0);      // never defined
    // The four numbers are margins, and the result is relative to the widget. The widget is 100 x
    // 40, so the right edge is 100 - 6 = 94 and the bottom 40 - 7 = 33.
    EXPECT_EQ(w->GetClientArea(), (GuiRect{4, 5, 94, 33}));
    EXPECT_TRUE(w->GetCurrentSkin().alphaTest);
    EXPECT_EQ(w->GetCurrentSkin().textures.size(), 1u);
    // Five TILE lines and the NEWLINE make 6. The tile before FILE and the one with texture 7 are
    // stored too; they are only left out when the size is worked out.
    EXPECT_EQ(w->GetCurrentSkin().tiles.size(), 6u); // "  TILE" with leading blanks matches nothing
    // The fit size: the width of the last line, the height of all lines; a TILE before any FILE
    // and one with an invalid texture do not count.
    const std::string fit = Skin("fit.bkg", "FILE " + Cells() + " 16 16\nTILE 0 0\nTILE 0 1\nTILE 0 2\nNEWLINE\n"
                                            "TILE 0 3\nTILE 5 3\nFITSIZETOBACKGROUND\nSETTOPLEFTPOS 300 400\n");
    auto* f = root.Add(std::make_unique<CWidget>(GuiRect{0, 0, 1, 1}, 1));
    ASSERT_TRUE(f->LoadSkin(fit));
    // The first line is 48 wide, but the last one has a single valid tile, so the width is 16. Two
    // lines of 16 give the height 32. From 300, 400 this ends at 316, 432.
    EXPECT_EQ(f->GetRect(), (GuiRect{300, 400, 316, 432}));
    const std::string place = Skin("place.bkg", "SETSIZE 50 60\nSETBOTTOMRIGHTPOS 1280 1024\n");
    auto* p = root.Add(std::make_unique<CWidget>(GuiRect{5, 5, 6, 6}, 1));
    ASSERT_TRUE(p->LoadSkin(place));
    // The corner is placed using the new size: 1280 - 50 = 1230 and 1024 - 60 = 964.
    EXPECT_EQ(p->GetRect(), (GuiRect{1230, 964, 1280, 1024}));
}

TEST_F(Skins, LoadingSelectingAndFreeing)
{
    CWidget w(GuiRect{0, 0, 100, 100}, 1);
    const std::string one = Skin("1.bkg", "FILE " + Cells() + " 16 16\nTILE 0 1\n");
    const std::string two = Skin("2.bkg", "FILE " + Cells() + " 16 16\nTILE 0 2\n");
    const std::string three = Skin("3.bkg", "FILE " + Cells() + " 16 16\nTILE 0 3\n");
    for (const std::string& f : {one, two, three})
        ASSERT_TRUE(w.LoadSkin(f));
    EXPECT_EQ(w.GetSkinCount(), 3);
    // The upper 16 bits of a tile entry hold the second number of its TILE line, so the three
    // skins can be told apart by 1, 2 and 3.
    EXPECT_EQ(w.GetCurrentSkin().tiles[0] >> 16, 1u); // the first one stays selected
    w.SelectSkin(2);
    EXPECT_EQ(w.GetCurrentSkin().tiles[0] >> 16, 3u);
    // Three skins have the indexes 0 to 2. An index past the end changes nothing, so the third
    // skin stays selected.
    w.SelectSkin(3);
    EXPECT_EQ(w.GetCurrentSkin().tiles[0] >> 16, 3u);
    auto* icons = dynamic_cast<CIconSet*>(C2DResourceCache::Find(Cells()));
    ASSERT_NE(icons, nullptr);
    // Find adds no reference of its own, otherwise this would be 4.
    EXPECT_EQ(icons->GetRefCount(), 3); // one per skin, shared
    // Gives back one reference per skin. The last one takes the icon set out of the cache, so the
    // pointer in icons must not be used after this call.
    w.FreeSkins();
    EXPECT_EQ(w.GetSkinCount(), 0);
    EXPECT_FALSE(w.HasSkin());
    EXPECT_EQ(C2DResourceCache::Find(Cells()), nullptr);
    LogCapture log;
    // A file that cannot be read gives false and a log line, so a caller can go on without a skin.
    EXPECT_FALSE(w.LoadSkin(folder.File("fehlt.bkg")));
    EXPECT_TRUE(log.Contains("Konnte Background-Konfiguration nicht laden")) << log.All();
}

TEST_F(Skins, MissingPicturesDrawNothingAndShiftNothingElse)
{
    // With immediate loading the missing picture is noticed while the skin is read. The switch is
    // static and so holds for other icon sets too, which is why it is set back below.
    CIconSet::SetLoadImmediately(true);
    CGuiDesktop root(nullptr, 1280, 1024, true);
    auto* w = root.Add(std::make_unique<CWidget>(GuiRect{0, 0, 100, 40}, 1));
    LogCapture log;
    const std::string file = Skin("missing.bkg", "FILE " + folder.File("fehlt.tga") + " 16 16\n"
                                                 "FILE " + Cells() + " 16 16\nTOPLEFT 0 0\nTILE 1 0\n");
    ASSERT_TRUE(w->LoadSkin(file));
    CIconSet::SetLoadImmediately(false);
    // The first texture failed: the second one has index 0.
    ASSERT_EQ(w->GetCurrentSkin().textures.size(), 1u);
    EXPECT_EQ(w->GetCurrentSkin().textures[0], C2DResourceCache::Find(Cells()));
    // The skin still loads, so the log is the only sign of the missing picture.
    EXPECT_GT(log.Count(LOG_WARNING | LOG_ERROR), 0u);
    QuadRecorder rec;
    // The skin's one texture has index 0, so TOPLEFT 0 0 draws from cells.tga, while TILE 1 0
    // points past the end and is skipped.
    root.Render(GuiRect{0, 0, 1280, 1024}); // texture index 1 does not exist: no tile drawn
    EXPECT_EQ(rec.quads.size(), 1u);        // the one frame piece the file names
    // A skin whose only picture is missing draws nothing at all.
    CIconSet::SetLoadImmediately(false);
    auto* lazy = root.Add(std::make_unique<CWidget>(GuiRect{0, 0, 100, 40}, 1));
    // With lazy loading the skin is accepted although its picture does not exist; the failure only
    // shows when it is drawn.
    ASSERT_TRUE(lazy->LoadSkin(Skin("lazy.bkg", "FILE " + folder.File("fehlt2.tga") + " 16 16\nTILE 0 0\nTOPLEFT 0 0\n")));
    rec.quads.clear();
    // Renders this widget alone, as rendering the root would also draw the frame piece of the
    // first widget.
    lazy->Render(GuiRect{0, 0, 1280, 1024});
    EXPECT_TRUE(rec.quads.empty());
}

TEST_F(Skins, NinePartFrameTiles)
{
    const std::string frame = Skin("frame.bkg", "FILE " + Cells() + " 16 16\nTOPLEFT 0 0\nTOPMID 0 1\n"
                                                "TOPRIGHT 0 2\nLEFTMID 0 3\nFILLTILE 0 4\nRIGHTMID 0 5\n"
                                                "BOTTOMLEFT 0 6\nBOTTOMMID 0 7\nBOTTOMRIGHT 0 8\n");
    CGuiDesktop root(nullptr, 1280, 1024, true);
    // 100 x 40: corners, the fill (16,16)-(84,24) in five tiles (the last one cut), one row of
    // side edges, five columns of top and bottom edges.
    auto* w = root.Add(std::make_unique<CWidget>(GuiRect{0, 0, 100, 40}, 1));
    ASSERT_TRUE(w->LoadSkin(frame));
    QuadRecorder rec;
    w->Render(GuiRect{0, 0, 1280, 1024});
    // 4 corners, 5 fill tiles, 2 side edges (one row left and right) and 10 top and bottom edges
    // (five columns each) make 21.
    ASSERT_EQ(rec.quads.size(), 21u);
    // The index relies on the drawing order. The centre starts at 16, so the fifth tile starts at
    // 16 + 4 * 16 = 80 and has only 4 pixels left before 84.
    const GuiQuad& fill = rec.quads[8].quad; // 4 corners, then the fill row: its fifth tile
    EXPECT_EQ(fill.left, 80.0f);
    EXPECT_EQ(fill.right, 84.0f);       // cut at the centre's right edge
    EXPECT_EQ(fill.top, 16.0f);
    EXPECT_EQ(fill.bottom, 24.0f);      // and at its bottom
    const GuiQuad& bottomLeft = rec.quads[0].quad;
    // The bottom-left corner is drawn first, and its top is 40 - 16 = 24.
    EXPECT_EQ(bottomLeft.top, 24.0f);
    // 100 x 20: no fill and no side edges; the bottom corners start where the top ones end.
    auto* low = root.Add(std::make_unique<CWidget>(GuiRect{0, 0, 100, 20}, 1));
    ASSERT_TRUE(low->LoadSkin(frame));
    rec.quads.clear();
    low->Render(GuiRect{0, 0, 1280, 1024});
    // Without the fill and the side edges, 4 corners and 10 top and bottom edges remain.
    ASSERT_EQ(rec.quads.size(), 14u);
    // Placed from the bottom, the corner would start at 20 - 16 = 4 and cover the top one, which
    // ends at 16. It is therefore cut to the 4 pixels from 16 to 20.
    EXPECT_EQ(rec.quads[0].quad.top, 16.0f);
    EXPECT_EQ(rec.quads[0].quad.bottom, 20.0f);
}

TEST_F(Skins, TransparentPixelsLetClicksThrough)
{
    // Counts clicks in a variable of the test, as the desktop owns the widget. The variable has to
    // outlive the desktop, so both counters are declared before root.
    struct Clickable : CWidget {
        Clickable(const GuiRect& r, int& c) : CWidget(r, 1), clicks(c) {}
        bool OnLClick(const GuiPoint&) override
        {
            ++clicks;
            // Returning true reports the click as handled.
            return true;
        }
        int& clicks;
    };
    int below = 0, top = 0;
    CGuiDesktop root(nullptr, 1280, 1024, true);
    root.Add(std::make_unique<Clickable>(GuiRect{0, 0, 300, 300}, below));
    // Added last, so it lies over the first widget and is asked first. It is 100 wide but its only
    // tile covers 64, which leaves a strip with no tile at the right.
    auto* button = root.Add(std::make_unique<Clickable>(GuiRect{100, 100, 200, 164}, top));
    // One 64 x 64 tile: texels 0..31 of each row opaque, 32..63 clear.
    ASSERT_TRUE(button->LoadSkin(Skin("alpha.bkg", "FILE " + Cells() + " 64 64\nTILE 0 0\nALPHATEST\n")));
    // Both parameters are x positions, for pressing and releasing; y is fixed at 110, which is row
    // 10 of the button.
    auto click = [&](int downX, int upX) {
        root.OnMouseEvent(CGuiEvent::GUIEVENT_LEFT_DOWN, downX, 110);
        root.OnMouseEvent(CGuiEvent::GUIEVENT_LEFT_UP, upX, 110);
    };
    // 110 - 100 = 10, an opaque texel, so the button takes the click and the widget below hears
    // nothing.
    click(110, 110);
    EXPECT_EQ(top, 1);
    EXPECT_EQ(below, 0);
    click(140, 140); // texel 40: clear, the click falls through to the widget below
    EXPECT_EQ(top, 1);
    EXPECT_EQ(below, 1);
    // 180 - 100 = 80 is past the 64 pixels of the tile, though still inside the button's
    // rectangle.
    click(180, 180); // beyond the tile: no tile holds the point
    EXPECT_EQ(below, 2);
    // Pressed on an opaque pixel and released over a clear one: the captured button still gets it.
    click(110, 140);
    EXPECT_EQ(top, 2);
    EXPECT_EQ(below, 2);
}

TEST(IconSets, CellGeometry)
{
    guitest::DeviceScope scope;
    ScratchFolder folder("gui_icons");
    ASSERT_TRUE(guitest::WriteTga(folder.File("wide.tga"), 256, 128, [](int, int) { return 0xFFFFFFFFu; }));
    ASSERT_TRUE(guitest::WriteTga(folder.File("odd.tga"), 100, 64, [](int, int) { return 0xFFFFFFFFu; }));
    CIconSet* wide = C2DResourceCache::GetIconSet(folder.File("wide.tga"), 64, 64, true);
    ASSERT_NE(wide, nullptr);
    ASSERT_TRUE(wide->Load());
    // 256 / 64 = 4 columns and 128 / 64 = 2 rows.
    EXPECT_EQ(wide->GetCellCount(), 8);
    float u = 0, v = 0;
    // Cells are counted along the rows from 0. With four columns, cell 5 is column 1 in row 1, so
    // u = 64 / 256 and v = 64 / 128.
    wide->GetCellOrigin(5, u, v);
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, 0.5f);
    // The span is one texel shorter than the cell, 63 and not 64, so that sampling does not reach
    // into the neighbouring cell.
    EXPECT_FLOAT_EQ(wide->GetSpanU(), 63.0f / 256.0f);
    EXPECT_FLOAT_EQ(wide->GetHalfTexel(), 0.5f / 256.0f);
    CIconSet* odd = C2DResourceCache::GetIconSet(folder.File("odd.tga"), 64, 64, true);
    ASSERT_TRUE(odd && odd->Load());
    // 100 / 64 gives one whole column; the 36 texels left over make no cell.
    EXPECT_EQ(odd->GetCellCount(), 1);
    // The same file again with other cells: the same set, one more reference.
    EXPECT_EQ(C2DResourceCache::GetIconSet(folder.File("wide.tga"), 32, 32, true), wide);
    // The 32 x 32 of the second request is ignored, so whoever asks first for a file decides its
    // cell size.
    EXPECT_EQ(wide->GetIconSize(), (GuiPoint{64, 64}));
    EXPECT_EQ(wide->GetRefCount(), 2);
    // A font asked for under an icon set's name gets nothing: names of all kinds share one key.
    EXPECT_EQ(C2DResourceCache::GetFont(folder.File("wide.tga"), FontDesc{}), nullptr);
    // Two successful GetIconSet calls need two releases. The refused font request took no
    // reference, so the set is gone after the second.
    C2DResourceCache::Release(wide);
    C2DResourceCache::Release(wide);
    EXPECT_EQ(C2DResourceCache::Find(folder.File("wide.tga")), nullptr);
    // Cell sizes that cannot cut anything are refused.
    EXPECT_EQ(C2DResourceCache::GetIconSet(folder.File("odd.tga") + "x", 0, 16, false), nullptr);
}

TEST(IconSets, DrawIconPartFractionsAndClipping)
{
    guitest::DeviceScope scope;
    ScratchFolder folder("gui_icons_draw");
    ASSERT_TRUE(guitest::WriteTga(folder.File("sheet.tga"), 128, 128, [](int, int) { return 0xFFFFFFFFu; }));
    CIconSet* icons = C2DResourceCache::GetIconSet(folder.File("sheet.tga"), 64, 64, true);
    ASSERT_TRUE(icons && icons->Load());
    // The sheet has 2 x 2 cells, and cell 1 starts at u = 0.5, v = 0. The drawn part is pulled in
    // by half a texel on all sides, so u runs from 0.5 + half to 0.5 + span - half.
    const float half = 0.5f / 128.0f, span = 63.0f / 128.0f;
    struct Case {
        const char* name;
        // A positive value keeps the lower part of the icon and a negative one the upper part; 1
        // and -1 both mean the whole.
        float fraction;
        GuiRect clip;
        GuiQuad expected;
        // A real fraction switches to the cubic block, while a clipped whole icon keeps the point
        // block.
        const char* stateBlock;
    };
    const GuiRect all{0, 0, 1280, 1024};
    // For the lower half the top moves to 32 and v0 is 0.5 * span + half = 0.25. For the clip at
    // 32, u1 is 0.5 + 0.5 * span - half = 0.7421875. The half texel is taken off after the cut, so
    // a cut edge is pulled in as well.
    const Case cases[] = {
        {"whole", 1.0f, all, {0, 0, 64, 64, 0.5f + half, half, 0.5f + span - half, span - half}, "3dicons-point"},
        {"lower half", 0.5f, all, {0, 32, 64, 64, 0.5f + half, 0.5f * span + half, 0.5f + span - half, span - half},
         "3dicons-cubic"},
        {"upper half", -0.5f, all, {0, 0, 64, 32, 0.5f + half, half, 0.5f + span - half, 0.5f * span - half},
         "3dicons-cubic"},
        {"-1 is whole", -1.0f, all, {0, 0, 64, 64, 0.5f + half, half, 0.5f + span - half, span - half},
         "3dicons-point"},
        {"right half clipped", 1.0f, GuiRect{0, 0, 32, 1024},
         {0, 0, 32, 64, 0.5f + half, half, 0.5f + 0.5f * span - half, span - half}, "3dicons-point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew in each pass, so its destructor has removed the observer before the next
        // recorder sets its own.
        QuadRecorder rec;
        icons->DrawIconPart(GuiRect{0, 0, 64, 64}, &c.clip, 1, 0xFFFFFFFF, c.fraction);
        ASSERT_EQ(rec.quads.size(), 1u);
        const GuiQuad& q = rec.quads[0].quad;
        EXPECT_FLOAT_EQ(q.left, c.expected.left);
        EXPECT_FLOAT_EQ(q.top, c.expected.top);
        EXPECT_FLOAT_EQ(q.right, c.expected.right);
        EXPECT_FLOAT_EQ(q.bottom, c.expected.bottom);
        EXPECT_FLOAT_EQ(q.u0, c.expected.u0);
        EXPECT_FLOAT_EQ(q.v0, c.expected.v0);
        EXPECT_FLOAT_EQ(q.u1, c.expected.u1);
        EXPECT_FLOAT_EQ(q.v1, c.expected.v1);
        EXPECT_EQ(rec.quads[0].stateBlock, c.stateBlock);
    }
    QuadRecorder rec;
    // The four cells are numbered 0 to 3, so 4 and -1 lie just outside on either side.
    icons->DrawIconPart(GuiRect{0, 0, 64, 64}, nullptr, 4, 0xFFFFFFFF, 1.0f); // no such cell
    icons->DrawIconPart(GuiRect{0, 0, 64, 64}, nullptr, -1, 0xFFFFFFFF, 1.0f);
    EXPECT_TRUE(rec.quads.empty());
}

TEST(IconSets, AlphaOfSixteenAndThirtyTwoBitTexels)
{
    guitest::DeviceScope scope;
    ScratchFolder folder("gui_icons_alpha");
    ASSERT_TRUE(guitest::WriteTga(folder.File("a.tga"), 16, 16, [](int, int) { return 0x88FFFFFFu; }));
    ASSERT_TRUE(guitest::WriteTga(folder.File("b.tga"), 16, 16, [](int, int) { return 0x80FFFFFFu; }));
    CIconSet* sixteen = C2DResourceCache::GetIconSet(folder.File("a.tga"), 16, 16, false);
    CIconSet* thirtyTwo = C2DResourceCache::GetIconSet(folder.File("b.tga"), 16, 16, true);
    ASSERT_TRUE(sixteen && thirtyTwo);
    // A 16-bit texel keeps four bits of alpha, so 0x88 comes back as 8, on a scale of 0 to 15. The
    // 32-bit set below gives the full byte, 0x80 = 128. Code that compares alpha must know which
    // kind it has.
    EXPECT_EQ(sixteen->GetAlpha(3, 3), 8);
    EXPECT_EQ(thirtyTwo->GetAlpha(3, 3), 128);
    // The columns run from 0 to 15. A point outside counts as clear and is not an error.
    EXPECT_EQ(thirtyTwo->GetAlpha(16, 0), 0); // outside the texture
}

TEST(IconSets, AMissingPictureIsLookedForOnceNotAtEveryDraw)
{
    guitest::DeviceScope scope;
    ScratchFolder folder("gui_icons_missing");
    CIconSet* icons = C2DResourceCache::GetIconSet(folder.File("fehlt.tga"), 16, 16, false);
    // The set exists even though its file does not, so a pointer that is not null says nothing
    // about the picture.
    ASSERT_NE(icons, nullptr);
    LogCapture log;
    QuadRecorder rec;
    for (int frame = 0; frame < 5; ++frame)
        icons->DrawIconPart(GuiRect{0, 0, 16, 16}, nullptr, 0, 0xFFFFFFFF, 1.0f);
    EXPECT_TRUE(rec.quads.empty());
    // Taken after five draws, as the first of them has to try the file and warn. The sixth draw
    // must leave this count unchanged.
    const size_t firstTry = log.Count(LOG_WARNING);
    EXPECT_GE(firstTry, 1u);
    icons->DrawIconPart(GuiRect{0, 0, 16, 16}, nullptr, 0, 0xFFFFFFFF, 1.0f);
    EXPECT_EQ(log.Count(LOG_WARNING), firstTry) << log.All();
    // Once the picture is there, a set made anew for it draws.
    ASSERT_TRUE(guitest::WriteTga(folder.File("fehlt.tga"), 16, 16, [](int, int) { return 0xFFFFFFFFu; }));
    // Init on the same object also forgets the failed attempt. Without it the set would not look
    // for the file again, although it exists by now. The next draw then loads the picture by
    // itself.
    ASSERT_TRUE(icons->Init(folder.File("fehlt.tga"), 16, 16, false));
    icons->DrawIconPart(GuiRect{0, 0, 16, 16}, nullptr, 0, 0xFFFFFFFF, 1.0f);
    EXPECT_EQ(rec.quads.size(), 1u);
}

TEST(PictureLists, LinesOfNumberTextFile)
{
    CPictureList list;
    // A line needs a number and two equals signs. The second 12 loses to the first, 13 has only
    // one equals sign and abc is no number, so two entries remain. For 14 the text may be empty,
    // and the file is all that follows the second equals sign, without the carriage return.
    list.Parse("12=portrait=data/x.tga\n12=anderes=data/z.tga\n13=data/y.tga\nabc=x=y.tga\n14==data/a=b.tga\r\n");
    EXPECT_EQ(list.GetCount(), 2u);
    ASSERT_NE(list.GetFile(12), nullptr);
    EXPECT_EQ(*list.GetFile(12), "data/x.tga");
    EXPECT_EQ(list.GetFile(13), nullptr);
    EXPECT_EQ(*list.GetFile(14), "data/a=b.tga");
    // An unknown number gives null before a texture is needed, so this works without a device.
    EXPECT_EQ(list.GetTexture(99), nullptr);
}

TEST(Fonts, TextureFontsAreWrittenOnceAndReadBack)
{
    struct Case {
        int32_t flags, height, weight;
        int screenWidth;
        const char* expected;
    };
    // The expected name holds face, height, weight and the flags 2, 4 and 8. With bit 0x01 the
    // height 16 becomes 12 on a screen 1024 wide; without it 20 stays 20 even at 800. The weight
    // 700 is used only together with 0x10, so the last row has 0 in its place.
    const Case cases[] = {
        {0x21, 16, 0, 1024, "data/fonts/Arial_12_0_0_0_0.fnt"},
        {0x20, 16, 0, 1280, "data/fonts/Arial_16_0_0_0_0.fnt"},
        {0x20 | 0x10 | 0x02 | 0x04, 20, 700, 800, "data/fonts/Arial_20_700_2_4_0.fnt"},
        {0x20 | 0x08, 20, 700, 800, "data/fonts/Arial_20_0_0_0_8.fnt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Each case needs an empty folder, or the first Create would find a font file and read it.
        // The working folder is set next because the font's file name is relative.
        ScratchFolder folder("gui_fonts");
        ScopedWorkingFolder inside(folder.Absolute());
        guitest::DeviceScope scope(c.screenWidth, c.screenWidth * 3 / 4);
        FontDesc d;
        d.flags = c.flags;
        d.height = c.height;
        d.weight = c.weight;
        // Cuts the name to the size of the array and ends it with a zero.
        std::snprintf(d.face, sizeof(d.face), "Arial");
        LogCapture log;
        CFontResource made;
        // No file exists yet, so this call builds the font and writes it.
        ASSERT_TRUE(made.Create(d));
        EXPECT_EQ(made.FontFileName(), c.expected);
        // The file on disk carries the lower-case form of the name that FontFileName returns.
        EXPECT_TRUE(std::filesystem::exists(ToLowerUmlaut(c.expected))) << log.All();
        EXPECT_GT(made.GetTextExtent("Burg").x, 0);
        // Must stand before the second Create, which writes "geladen" to the same log.
        EXPECT_FALSE(log.Contains("geladen"));
        CFontResource read;
        // The same description now finds the file and reads it. Equal text extents show that the
        // letter widths survived writing and reading.
        ASSERT_TRUE(read.Create(d));
        EXPECT_TRUE(log.Contains("Font Arial geladen.")) << log.All();
        EXPECT_EQ(read.GetTextExtent("Burg"), made.GetTextExtent("Burg"));
        // A lost device drops the texture font; a restored one reads it again.
        read.OnDeviceLost();
        // Between loss and restore the font still answers, with a size of zero, so a caller that
        // divides by the width must expect it.
        EXPECT_EQ(read.GetTextExtent("Burg"), (GuiPoint{0, 0}));
        EXPECT_TRUE(log.Contains("ReleaseTextureFont"));
        read.OnDeviceRestored();
        EXPECT_EQ(read.GetTextExtent("Burg"), made.GetTextExtent("Burg"));
    }
}

}  // namespace
