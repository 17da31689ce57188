// The dialog files of the menu pages: the word grammar (case, VAR, ADD, LOOP, control names),
// the FRAME and control blocks, the dialog map, and the manager's page requests on top.
#include "GuiTestSupport.h"

#include <filesystem>
#include <cmath>
#include <fstream>
#include <iterator>

#include "gui/MenuButton.h"
#include "gui/MenuFrame.h"
#include "gui/MenuListBox.h"
#include "gui/MenuListener.h"
#include "gui/MenuManager.h"
#include "gui/PopupLayer.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

namespace {

// The captured lines are joined without a separator, so one find() searches the whole log at once;
// the tests look for phrases that lie inside a single line.
std::string Joined(const LogCapture& log)
{
    std::string all;
    for (const std::string& line : log.Texts())
        all += line;
    return all;
}

// Feeds dialog text straight to a manager, with no dialog files involved. Members are built in the
// order they are declared, so the device scope exists before the manager and outlives it.
class DialogFile : public ::testing::Test {
protected:
    guitest::DeviceScope m_Scope;
    CMenuManager m_Menus{nullptr, nullptr, "no such map"};

    // The name given here is what the parser prints in its error lines; ErrorsNameTheirCause
    // expects to find "test.dlg" there.
    bool Parse(const std::string& text) { return m_Menus.LoadDialogText(text, "test.dlg"); }
    CWidget* Widget(const std::string& key) const { return m_Menus.FindWidget(key); }
};

// Each row parses one text into an emptied manager, then looks up keys that must and must not
// exist. The key lists are checked for failing rows too, which pins down how much a broken text
// leaves behind.
TEST_F(DialogFile, StatementsBuildTheRegisteredWidgets)
{
    struct Case {
        const char* name;
        const char* text;
        // The expected result of the parse; the two key lists below apply whether it is true or
        // false.
        bool ok;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    // A key is the frame name, the control name and one index per enclosing loop, in upper case:
    // LOOP 2 around LOOP 3 with label L in frame P runs from PL00 to PL12. The failing rows show
    // when a widget appears: a wrong closing word still leaves PB, while a text that ends inside
    // the button leaves only P, and a bad flag in the frame's own FLAGS block leaves not even P.
    const Case cases[] = {
        {"keywords and names in lower case", "frame page button ok extent 0 0 10 10 /button /frame", true,
         {"PAGE", "PAGEOK"}, {}},
        {"a loop names its controls by pass", "FRAME P LOOP 3\nBUTTON B /BUTTON\n/LOOP\n/FRAME", true,
         {"PB0", "PB1", "PB2"}, {"PB3", "PB"}},
        {"nested loops: the outer index first", "FRAME P LOOP 2\nLOOP 3\nLABEL L /LABEL\n/LOOP\n/LOOP\n/FRAME", true,
         {"PL00", "PL02", "PL10", "PL12"}, {"PL20", "PL03"}},
        {"a loop of 0 still reads its body once", "FRAME P LOOP 0\nBUTTON B /BUTTON\n/LOOP\n/FRAME", true,
         {"PB0"}, {"PB1"}},
        {"every control kind", "FRAME P BUTTON A /BUTTON COMBOBOX C /COMBOBOX LISTBOX L /LISTBOX SLIDER S /SLIDER "
                               "EDITFIELD E /EDITFIELD LABEL T /LABEL RADIOBUTTON R /RADIOBUTTON /FRAME",
         true, {"PA", "PC", "PL", "PS", "PE", "PT", "PR"}, {}},
        {"two frames in one file", "FRAME ONE /FRAME FRAME TWO BUTTON X /BUTTON /FRAME", true,
         {"ONE", "TWO", "TWOX"}, {"ONEX"}},
        {"a /LOOP without LOOP", "FRAME P /LOOP /FRAME", false, {"P"}, {}},
        {"ADD of an undefined variable", "FRAME P ADD X 4 /FRAME", false, {"P"}, {}},
        {"a control without a name at the end", "FRAME P BUTTON", false, {"P"}, {}},
        {"a word that is no statement", "FRAME P WINDOW W /WINDOW /FRAME", false, {"P"}, {"PW"}},
        {"a property word in flag mode", "FRAME P BUTTON B FLAGS EXTENT 0 0 1 1 /FLAGS /BUTTON /FRAME", false,
         {"P"}, {}},
        {"a flag of another kind", "FRAME P BUTTON B FLAGS LISTBOX_AUTOYSIZE /FLAGS /BUTTON /FRAME", false, {"P"},
         {}},
        {"a frame flag that is none", "FRAME P FLAGS MENUBUTTON_TEXT /FLAGS /FRAME", false, {}, {"P"}},
        {"the closing word of another block", "FRAME P BUTTON B /LABEL /FRAME", false, {"P", "PB"}, {}},
        {"the end of the file inside a block", "FRAME P BUTTON B EXTENT 0 0 1 1", false, {"P"}, {"PB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Widgets of the previous row must go first, or the absent keys would be found: the row
        // with LOOP 0 expects no PB1, which the row with LOOP 3 has made.
        m_Menus.Reset();
        LogCapture log;
        EXPECT_EQ(Parse(c.text), c.ok);
        for (const char* key : c.present)
            EXPECT_NE(Widget(key), nullptr) << key;
        for (const char* key : c.absent)
            EXPECT_EQ(Widget(key), nullptr) << key;
        // Only failing rows are held to the log; a row that parses may log whatever it likes.
        if (!c.ok) {
            EXPECT_NE(Joined(log).find("Fehler so um Zeile"), std::string::npos);
        }
    }
}

// The contrast of two ARGB colours as screen readability guides measure it: (L1 + 0.05) /
// (L2 + 0.05) of their relative luminances, 1 for equal colours, 21 for white on black.
double Contrast(uint32_t a, uint32_t b)
{
    // The top byte, alpha, is not read, so two colours that differ only in alpha have the same
    // luminance.
    auto luminance = [](uint32_t c) {
        // The mask keeps the lowest byte, so callers only shift their channel down. The branch
        // undoes the sRGB curve: 0xA0 is 0.627 on screen but about 0.352 in linear light.
        auto channel = [](uint32_t v) {
            const double s = double(v & 0xFF) / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c >> 16) + 0.7152 * channel(c >> 8) + 0.0722 * channel(c);
    };
    const double la = luminance(a), lb = luminance(b);
    // Taking the larger value over the smaller makes the order of the arguments irrelevant, and
    // the 0.05 keeps the divisor above zero for black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every list of the demo's menu pages, and the list of every combo box, shows its selected row
// in a colour that reads on its selection bar.
TEST_F(DialogFile, TheDemoMenusSelectedRowsAreReadable)
{
    // Full green has luminance 0.7152 and 0xA0 green about 0.251, so the ratio is 0.765 / 0.301,
    // about 2.5. A page that keeps this pair therefore fails the 4.5 demanded below.
    EXPECT_LT(Contrast(0xFF00FF00, 0xFF00A000), 3.0) << "green on green, the lists' defaults";
    int lists = 0;
    // The folder name ends in the two UTF-8 bytes of a u umlaut, written as escapes so that the
    // encoding of this source file does not matter.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(KORVANTH_SOURCE_DIR) / "data" /
                                                                   "men\xC3\xBC")) {
        if (entry.path().extension() != ".dlg")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A new manager for each file keeps pages with the same keys from meeting in one widget
        // map.
        CMenuManager menus{nullptr, nullptr, "no such map"};
        menus.LoadDialogText(text, entry.path().filename().string());
        for (const auto& [key, widget] : menus.GetWidgets()) {
            SCOPED_TRACE(entry.path().filename().string() + " " + key);
            // List boxes are widgets of their own in the map, while the list of a combo box is
            // read from the description of its button, hence the two branches.
            if (const auto* list = dynamic_cast<const CMenuListBox*>(widget)) {
                ++lists;
                EXPECT_GE(Contrast(list->GetDesc().selectedTextColor, list->GetDesc().selectionBarColor), 4.5);
            } else if (const auto* combo = dynamic_cast<const CMenuButton*>(widget); combo &&
                                                                             combo->GetDesc().list.extent.right > combo->GetDesc().list.extent.left) {
                // Reached only for buttons whose list rectangle has a positive width, so a plain
                // button without a list is neither counted nor measured.
                ++lists;
                EXPECT_GE(Contrast(combo->GetDesc().list.selectedTextColor, combo->GetDesc().list.selectionBarColor), 4.5);
            }
        }
    }
    // Without this floor the test would also pass if no list had been looked at, for instance with
    // an empty folder.
    EXPECT_GE(lists, 15);
}

// Checks the wording of the log, not just the failure. An ADD needs a variable that exists,
// whereas an unknown name inside an expression simply counts as 0.
TEST_F(DialogFile, ErrorsNameTheirCause)
{
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"FRAME P /LOOP", "error no loop exist on stack"},
        {"FRAME P ADD WIDTH 3", "Variable WIDTH doesnot exist"},
        {"FRAME P SLIDER", "error missing controlid!"},
        {"FRAME P\nBUTTON B\n\nNOSUCHWORD\n", "Fehler so um Zeile 4 von test.dlg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        m_Menus.Reset();
        LogCapture log;
        EXPECT_FALSE(Parse(c.text));
        EXPECT_NE(Joined(log).find(c.line), std::string::npos) << Joined(log);
    }
}

// Broken nesting has to end in a logged error and a false result, whatever the length of the text.
TEST_F(DialogFile, HostileNestingIsRefusedWithoutGrowingTheStack)
{
    // None of the 60000 buttons is closed, so each would lie inside the one before. The parser has
    // to stop at its limit of 64 blocks instead of going one level deeper per word.
    std::string deepControls = "FRAME P\n";
    for (int i = 0; i < 60000; ++i)
        deepControls += "BUTTON B\n";
    // Each of the 400 repeats opens a frame and two loops but closes only the inner loop; the last
    // word is not /LOOP, so the outer loop and the frame stay without their closing words.
    std::string loopsAcrossFrames;
    for (int i = 0; i < 400; ++i)
        loopsAcrossFrames += "FRAME P\nLOOP 2\nLOOP 3\nBUTTON B\n/BUTTON\n/LOOP\n/LO (E\n";
    // Q opens the loop, and frame P begins inside button A while that loop is still open. The
    // /BUTTON and /LOOP that follow are thus read within a frame that opened neither of them.
    std::string outerLoopInsideFrame = "FRAME Q LOOP 2\nBUTTON A\nFRAME P\n/BUTTON\n/LOOP\n/FRAME\n";
    struct Case {
        const char* name;
        std::string text;
        const char* line;
    };
    const Case cases[] = {
        {"controls nested without end", deepControls, "error blocks nested deeper than 64"},
        {"loops closed inside frames they enclose", loopsAcrossFrames, "Fehler so um Zeile"},
        {"an outer /LOOP read in a nested frame", outerLoopInsideFrame, "Fehler so um Zeile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Menus.Reset();
        LogCapture log;
        EXPECT_FALSE(Parse(c.text));
        EXPECT_NE(Joined(log).find(c.line), std::string::npos);
    }
    // Nesting as deep as real pages stays readable.
    m_Menus.Reset();
    EXPECT_TRUE(Parse("FRAME P BUTTON A LABEL B LABEL C /LABEL /LABEL /BUTTON /FRAME"));
    // The key takes the frame's name and the control's own name only: label C lies in B, which
    // lies in A, yet it is PC and not PABC.
    EXPECT_NE(Widget("PC"), nullptr);
}

// Words are evaluated once through an EXTENT and once directly. The variables are still readable
// after /FRAME, so EvalValue can use X and NEG once the parse is over.
TEST_F(DialogFile, ExpressionsAddVariablesAndNumbers)
{
    // With X = 30 and NEG = -7 the four words give 30, 35, 130 and -7 + 30 + 100 = 123. This is an
    // ASSERT because PB is dereferenced further down.
    ASSERT_TRUE(Parse("FRAME P VAR X 30 VAR NEG -7 BUTTON B EXTENT X X+5 X+100 NEG+X+100 /BUTTON /FRAME"));
    struct Case {
        const char* word;
        int32_t value;
    };
    // Only "+" separates terms. "X-5" is therefore one undefined name and gives 0, while "-3+4" is
    // the number -3 plus 4; a missing term before or after a "+" adds nothing.
    const Case cases[] = {
        {"10+5", 15}, {"X+5", 35}, {"X", 30}, {"UNDEFINED", 0}, {"X+UNDEFINED+1", 31},
        {"+5", 5}, {"X-5", 0}, {"-3+4", 1}, {"NEG+X", 23}, {"", 0}, {"7+", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_Menus.EvalValue(c.word), c.value) << c.word;
    const GuiRect r = Widget("PB")->GetRect();
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 35);
    EXPECT_EQ(r.right, 130);
    EXPECT_EQ(r.bottom, 123);
}

TEST_F(DialogFile, ALoopWithAddPlacesEachPassFurther)
{
    // The body is evaluated anew on each pass, and ADD stands after the button, so the first
    // button still gets 100 and the next two 140 and 180.
    ASSERT_TRUE(Parse("FRAME P VAR Y 100\nLOOP 3\nBUTTON B EXTENT 0 Y 50 Y+20 /BUTTON\nADD Y 40\n/LOOP\n/FRAME"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Widget("PB" + std::to_string(i))->GetRect().top, 100 + 40 * i);
}

TEST_F(DialogFile, VariablesBeforeAFrameAreForgotten)
{
    // FRAME starts with no variables, so X is unknown inside it and reads as 0 instead of 50; the
    // parse succeeds all the same.
    ASSERT_TRUE(Parse("VAR X 50 FRAME P BUTTON B EXTENT X 0 10 10 /BUTTON /FRAME"));
    EXPECT_EQ(Widget("PB")->GetRect().left, 0);
}

TEST_F(DialogFile, ControlBlocksSetTheirDescriptions)
{
    // Colours are hexadecimal with or without a leading 0x, and extents are given as left, top,
    // right, bottom.
    ASSERT_TRUE(Parse("FRAME P EXTENT 10 20 500 600 ZIELPOSITION 30 40 DURATION 77\n"
                      "  FLAGS MENUFRAME_MOVE HIDE /FLAGS\n"
                      "  COMBOBOX C TEXTCOLOR FF112233 DISABLEDTEXTCOLOR 0xFF445566 MOUSEOVERCOLOR FF778899\n"
                      "    BUTTONEXTENT 1 2 3 4 LISTBOXEXTENT 5 6 7 8 CURSELECTION 2 /COMBOBOX\n"
                      "  BUTTON B TEXTCOLOR FF000001 LABEL INNER /LABEL TEXTCOLOR FF000002 /BUTTON\n"
                      "/FRAME"));
    auto* frame = dynamic_cast<CMenuFrame*>(Widget("P"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetDesc().targetIn.x, 30);
    EXPECT_EQ(frame->GetDesc().targetOut.y, 20); // ZIELPOSITION: out where the extent began
    EXPECT_EQ(frame->GetDesc().duration, 77);
    // Both bits must be set, and the mask leaves the frame's other flags open.
    EXPECT_EQ(frame->GetDesc().flags & 0x10001000u, 0x10001000u);
    EXPECT_EQ(frame->GetName(), "WndMenuFrameP");

    auto* combo = dynamic_cast<CMenuButton*>(Widget("PC"));
    ASSERT_NE(combo, nullptr);
    const MenuButtonDesc& c = combo->GetDesc();
    // The text has no FLAGS block for C, so this bit must come from the word COMBOBOX itself.
    EXPECT_EQ(c.flags & 0x10u, 0x10u);
    EXPECT_EQ(c.textColor, 0xFF112233u);
    EXPECT_EQ(c.list.textColor, 0xFF112233u); // TEXTCOLOR reaches both parts
    EXPECT_EQ(c.disabledTextColor, 0xFF445566u);
    EXPECT_NE(c.list.disabledTextColor, 0xFF445566u); // DISABLEDTEXTCOLOR only the button
    EXPECT_EQ(c.mouseOverTextColor, 0xFF778899u);
    EXPECT_EQ(c.list.mouseOverColor, 0xFF778899u);
    EXPECT_EQ(c.list.extent.right, 7);
    // Keys are upper case, but the names kept in a description are lower case, and the combo box
    // passes its own pair on to its list.
    EXPECT_EQ(c.list.dialogName, "p");
    EXPECT_EQ(c.list.controlName, "c");

    // The button exists before its nested label; colours after the label no longer reach it.
    auto* button = dynamic_cast<CMenuButton*>(Widget("PB"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetDesc().textColor, 0xFF000001u);
    // The nested label becomes a child of the button, though its key is still built from the
    // frame's name.
    EXPECT_EQ(Widget("PINNER")->GetParent(), button);
}

TEST_F(DialogFile, AModalFrameLiesAboveTheWholeMenu)
{
    ASSERT_TRUE(Parse("FRAME Q FLAGS MENUFRAME_MODAL /FLAGS BUTTON OK /BUTTON /FRAME"));
    auto* frame = dynamic_cast<CMenuFrame*>(Widget("Q"));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->GetModalLayer(), nullptr);
    EXPECT_EQ(frame->GetParent(), static_cast<CWidget*>(frame->GetModalLayer()));
    // The layer hangs beside the menu panel under the same parent and not inside it, so it is not
    // one page among the others.
    EXPECT_EQ(frame->GetModalLayer()->GetParent(), m_Menus.GetMenuPanel()->GetParent());
}

// The dialog map and the manager's requests, over a folder of test files.
class DialogMap : public ::testing::Test {
protected:
    void Write(const std::string& name, const std::string& text) { m_Folder.Write(name, text); }
    guitest::DeviceScope m_Scope;
    ScratchFolder m_Folder{"dialogmap"};
    // Declared after the folder whose path it needs, and therefore destroyed before that folder
    // is.
    ScopedWorkingFolder m_In{m_Folder.Absolute()};
};

TEST_F(DialogMap, PairsMayBeSpreadOverLinesAndTheLaterNameWins)
{
    // Words pair up across line ends: start with a.dlg, Credits with b.dlg, start again with
    // c.dlg. The single word "odd" has no partner and makes no entry, which leaves two.
    Write("map.txt", "start\n  a.dlg Credits b.dlg\nstart c.dlg\n\nodd");
    CMenuManager menus(nullptr, nullptr, "map.txt");
    const auto& map = menus.GetDialogMap();
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at("START"), "C.DLG");
    EXPECT_EQ(map.at("CREDITS"), "B.DLG");
}

// One long sequence on one manager: each step starts from the pages and the queue left by the
// steps before, so the order of the blocks matters.
TEST_F(DialogMap, PagesOpenCloseAndQueueLikeTheirRequests)
{
    // File names come out of the map in upper case while the files below are written in lower
    // case, so opening a page has to find its file regardless of case.
    Write("map.txt", "start s.dlg logo l.dlg moving m.dlg other o.dlg empty e.dlg start2 t.dlg");
    Write("s.dlg", "FRAME START BUTTON OK /BUTTON /FRAME");
    Write("l.dlg", "FRAME LOGO /FRAME");
    Write("t.dlg", "FRAME START2 /FRAME");
    Write("m.dlg", "FRAME MOVING FLAGS MENUFRAME_MOVE /FLAGS EXTENT 0 -100 100 0 ZIELPOSITION 0 0 DURATION 100 /FRAME");
    Write("o.dlg", "FRAME OTHER FLAGS MENUFRAME_MOVE /FLAGS EXTENT 0 -100 100 0 ZIELPOSITION 0 0 /FRAME");
    // The file defines NOTEMPTY while the map promises "empty"; this is the case of a file that
    // loads without bringing its page.
    Write("e.dlg", "FRAME NOTEMPTY /FRAME");
    CMenuManager menus(nullptr, nullptr, "map.txt");

    // "start" as written brings the logo; "START" does not.
    EXPECT_TRUE(menus.OpenDialog("START", false));
    EXPECT_EQ(menus.GetOpenDialogs(), (std::vector<std::string>{"START"}));
    EXPECT_EQ(menus.FindWidget("LOGO"), nullptr);
    EXPECT_TRUE(menus.CloseDialog("START", false));
    EXPECT_TRUE(menus.OpenDialog("start", false));
    EXPECT_NE(menus.FindWidget("LOGO"), nullptr);
    EXPECT_TRUE(menus.IsMenuActive());

    // Missing pages: not in the map, or a file that does not define the page.
    {
        LogCapture log;
        EXPECT_FALSE(menus.OpenDialog("nosuchpage", false));
        EXPECT_FALSE(menus.OpenDialog("empty", false));
        EXPECT_NE(Joined(log).find("sorry no Dialog loaded"), std::string::npos);
    }
    // The two refused requests left no entry, and names are kept as the caller wrote them.
    EXPECT_EQ(menus.GetOpenDialogs(), (std::vector<std::string>{"logo", "start"}));
    // A query for a control that is not there reaches nobody.
    CControlQuery missing("start", "nosuchcontrol", CQ_STATUS);
    EXPECT_EQ(menus.SendQuery(missing), 0);

    // Closing "start" also forgets a loaded "start2" (its key begins with the other's).
    EXPECT_TRUE(menus.OpenDialog("start2", false));
    EXPECT_TRUE(menus.CloseDialog("start", false));
    EXPECT_EQ(menus.FindWidget("START2"), nullptr);
    // "start2" brought the logo a second time; one closing takes one entry.
    EXPECT_EQ(menus.GetOpenDialogs(), (std::vector<std::string>{"logo", "start2"}));
    menus.GetMenuPanel()->FlushDeletes();

    // A sliding page: a waiting request queues behind it, a request without waiting does not
    // while nothing is queued, and once one is queued every later one queues too.
    EXPECT_TRUE(menus.OpenDialog("moving", false));
    EXPECT_FALSE(menus.IsIdle());
    // True only means that the request was accepted; the next check shows that the page is not
    // loaded yet.
    EXPECT_TRUE(menus.OpenDialog("other", true));
    EXPECT_EQ(menus.FindWidget("OTHER"), nullptr);
    EXPECT_TRUE(menus.OpenDialog("logo", false));
    auto* moving = dynamic_cast<CMenuFrame*>(menus.FindWidget("MOVING"));
    ASSERT_NE(moving, nullptr);
    // The step covers the page's whole DURATION of 100, which ends the slide and lets the queue go
    // on to "other".
    moving->AnimateMove(100);
    EXPECT_NE(menus.FindWidget("OTHER"), nullptr);
    auto* other = dynamic_cast<CMenuFrame*>(menus.FindWidget("OTHER"));
    // This page names no DURATION, so a long step is used to finish its slide; the queued logo
    // does not move, and the manager becomes idle.
    other->AnimateMove(1000);
    EXPECT_TRUE(menus.IsIdle());

    // Reset drops every page but keeps the names; closing them all then closes nothing.
    menus.Reset();
    EXPECT_FALSE(menus.IsMenuActive());
    EXPECT_FALSE(menus.GetOpenDialogs().empty());
    menus.CloseAllDialogs();
    EXPECT_TRUE(menus.GetOpenDialogs().empty());
    EXPECT_EQ(menus.GetInnerMenuChildCount(), 0);
}

TEST(MenuListenerBlocks, PageRequestsCarryTheNameAsWords)
{
    // The words are message id, number of parameters, length of the name, then one word per
    // character. "start" has 5 letters, so 1 + 5 = 6 parameters; an empty name leaves only the
    // length 0.
    EXPECT_EQ(CMenuListener::MakePageRequestBlock(MCMSG_OPEN_DIALOG, "start"),
              (std::vector<int32_t>{5, 6, 5, 's', 't', 'a', 'r', 't'}));
    EXPECT_EQ(CMenuListener::MakePageRequestBlock(MCMSG_CLOSE_DIALOG_NOW, ""), (std::vector<int32_t>{4, 1, 0}));
    // Latin-1 letters travel sign-extended.
    EXPECT_EQ(CMenuListener::MakePageRequestBlock(MCMSG_OPEN_DIALOG, "\xFC")[3], -4);
}

TEST(MenuListenerBlocks, DisplayModesKeepTheFirstOfEachSizeAndDepth)
{
    struct Mode {
        int width, height;
        uint32_t format;
        int rate;
    };
    // In the expected list formats 21 and 22 count as 32 bits and 23 to 25 as 16. The 85 Hz mode
    // repeats the size and depth of the one before and is dropped, while format 23 at the same
    // size is kept as another depth.
    const Mode modes[] = {
        {640, 480, 22, 60},    {1024, 768, 22, 60}, {1024, 768, 22, 85}, {1024, 768, 23, 60},
        {1152, 864, 22, 60},   {1280, 960, 21, 60}, {1280, 1024, 24, 75}, {800, 600, 20, 60},
        {1600, 1200, 25, 60},
    };
    std::vector<DisplayModeEntry> list;
    for (size_t i = 0; i < std::size(modes); ++i)
        CMenuListener::AddDisplayMode(list, modes[i].width, modes[i].height, modes[i].format, modes[i].rate, int(i));
    ASSERT_EQ(list.size(), 5u);
    // Columns are width, height, bits, refresh rate and the index in the table above. That index
    // is not the position in the list: the second entry carries 3 because modes 0 and 2 were left
    // out.
    const int expected[][5] = {
        {1024, 768, 32, 60, 1}, {1024, 768, 16, 60, 3}, {1280, 960, 32, 60, 5}, {1280, 1024, 16, 75, 6},
        {1600, 1200, 16, 60, 8},
    };
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].Width, expected[i][0]);
        EXPECT_EQ(list[i].Height, expected[i][1]);
        EXPECT_EQ(list[i].Bits, expected[i][2]);
        EXPECT_EQ(list[i].RefreshRate, expected[i][3]);
        EXPECT_EQ(list[i].ModeIndex, expected[i][4]);
    }
}

} // namespace
