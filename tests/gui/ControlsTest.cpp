// The menu controls against a page listener that answers their queries: what they ask, what
// they report, and how they react to clicks, drags, wheels and keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "gui/FontResource.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiSound.h"
#include "gui/MenuButton.h"
#include "gui/MenuEditField.h"
#include "gui/MenuListBox.h"
#include "gui/MenuPopup.h"
#include "gui/MenuRadioButton.h"
#include "gui/MenuSlider.h"
#include "gui/PopupLayer.h"
#include "gui/TextManager.h"

namespace {

using guitest::Listener;
constexpr int CTRL_LDOWN = CGuiEvent::GUIEVENT_LEFT_DOWN, CTRL_LUP = CGuiEvent::GUIEVENT_LEFT_UP,
              CTRL_MOVE = CGuiEvent::GUIEVENT_MOVE, CTRL_WHEEL_DOWN = CGuiEvent::GUIEVENT_WHEEL_DOWN;

// Keeps the desktop's and controls' sound calls as one ordered list of texts, so a test can
// compare the whole sequence at once. Stream ids count up from 7, which lets an expectation tell
// the first stream from the second and third.
class RecordingSound : public CGuiSound {
public:
    // The flags and the two numbers are dropped, so expectations depend on the sound's name alone.
    // The fixed result 1 does not use up a stream id.
    int PlayEventSound(const std::string& name, uint32_t, int, int) override
    {
        calls.push_back("event " + name);
        return 1;
    }
    int PlayMusicStream(const std::string& file, uint32_t flags, int, bool loop) override
    {
        calls.push_back("play " + file + " flags " + std::to_string(flags) + (loop ? " loop" : " once"));
        return nextId++;
    }
    void FadeIn(int id, int ms, int) override { calls.push_back("in " + std::to_string(id) + " " + std::to_string(ms)); }
    void FadeOut(int id, int ms, bool stop) override
    {
        calls.push_back("out " + std::to_string(id) + " " + std::to_string(ms) + (stop ? " stop" : ""));
    }
    // The length is derived from the id, so the answer shows which stream was asked: stream 8
    // gives 8000.
    int GetSoundLength(int id) override { return id * 1000; }
    int GetVolume(int) override { return 500; }
    std::vector<std::string> calls;
    int nextId = 7;
};

// A desktop at 1280 x 1024 with a font for the controls, a listener and a recording sound.
class Controls : public ::testing::Test {
protected:
    // The font has to be parsed before it is looked up by name two statements later, and before a
    // test builds a control. Sound and listener are in place before the first control too, because
    // controls send their queries while they are being added.
    void SetUp() override
    {
        for (const char* line : {"Font MenuButton", "FontSize 20", "FontName Arial"})
            TextManager().ParseLocalisationLine(line);
        // Measured from the loaded font rather than fixed, since the tests compute row positions
        // and list heights from it.
        lineHeight = TextManager().GetFont("MenuButton")->GetTextExtentW(u"X").y;
        // With a height of zero every row would lie at the same y, and the list tests would click
        // the wrong rows.
        ASSERT_GT(lineHeight, 0);
        SetGuiSound(&sound);
        root.AddListener(&listener);
    }
    // The sound set in SetUp is reached through a global pointer to a fixture member. It must be
    // cleared before that member is destroyed, or it would dangle into the next test.
    void TearDown() override { SetGuiSound(nullptr); }
    // Sends press and release at one point through the desktop, so the click passes its normal hit
    // test. No move event comes first; a test that needs the pointer over a control sends
    // CTRL_MOVE itself.
    void Click(int x, int y)
    {
        root.OnMouseEvent(CTRL_LDOWN, x, y);
        root.OnMouseEvent(CTRL_LUP, x, y);
    }

    // The order of these members matters. They are destroyed in reverse, so the desktop and its
    // controls go first, while the listener, the sound and the device scope still exist.
    guitest::DeviceScope scope;
    RecordingSound sound;
    Listener listener;
    CGuiDesktop root{nullptr, 1280, 1024, true};
    int lineHeight = 0;
};

// A button covering (100, 100) to (300, 140), so the tests' click at (150, 120) lands on it. The
// names are given in mixed case on purpose: the queries are expected to carry them in lower case.
MenuButtonDesc Button(const char* name, uint32_t flags = MenuButtonDesc::MENUBUTTON_TEXT)
{
    MenuButtonDesc d;
    d.dialogName = "Optionen";
    d.controlName = name;
    d.flags = flags;
    d.extent = GuiRect{100, 100, 300, 140};
    return d;
}

// A click asks the listener whether the menu is busy, and the answer 0 lets it through. The answer
// 1, or nobody to answer, stops both the activation and the click sound.
TEST_F(Controls, ButtonClickAsksWhetherTheMenuIsBusy)
{
    struct Case {
        const char* name;
        bool withListener;
        int busy;
        bool activated;
    };
    const Case cases[] = {
        {"not busy", true, 0, true},
        {"a page transition runs", true, 1, false},
        {"no listener at all", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sound.calls.clear();
        listener.log.clear();
        listener.busy = c.busy;
        if (!c.withListener)
            root.RemoveListener(&listener);
        // The listener has to be removed before this line, because a button takes over the
        // listeners when it is added.
        auto* button = root.Add(std::make_unique<CMenuButton>(Button("OK")));
        Click(150, 120);
        // The listener hears of it through the button's own list (it was handed over on AddChild).
        EXPECT_EQ(listener.Requests(CQ_ACTIVATED).size(), c.activated ? 1u : 0u);
        // The sound belongs to the activation: a refused click leaves the list empty.
        EXPECT_EQ(sound.calls, c.activated ? std::vector<std::string>{"event SFX_KLICK"} : std::vector<std::string>{});
        if (c.activated) {
            EXPECT_EQ(listener.Requests(CQ_ACTIVATED)[0].control, "ok"); // lower-cased
        }
        // The buttons of all cases share one extent, so the old one must go before the next is
        // added and clicked. The listener is put back afterwards for the next case.
        root.DeleteChild(button);
        if (!c.withListener)
            root.AddListener(&listener);
    }
}

// The return value decides whether a text is taken. The listener sets the pointer both times; with
// 0 the button keeps its own description, with 1 it shows the answer.
TEST_F(Controls, ButtonRefreshTakesTextOnlyFromAHandledAnswerAndStatusBits)
{
    // Static, so the text stays valid after the query that carries its pointer has ended.
    static const char16_t answered[] = u"Antwort";
    // Captured by reference: changing it later changes the listener's next answer without
    // installing a new handler.
    int textAnswer = 0;
    listener.onQuery = [&](CControlQuery& q) {
        if (q.GetRequest() == CQ_TEXT) {
            q.SetPointer("text", answered);
            return textAnswer;
        }
        if (q.GetRequest() == CQ_STATUS) {
            q.SetInt("status", int32_t(CONTROL_DISABLED));
            return 1;
        }
        return -1;
    };
    MenuButtonDesc d = Button("Ok");
    d.text = u"Beschreibung";
    auto* button = root.Add(std::make_unique<CMenuButton>(d));
    EXPECT_EQ(std::u16string(button->CurrentText()), u"Beschreibung"); // answer 0: not taken
    EXPECT_FALSE(button->IsInputEnabled());
    EXPECT_EQ(button->CurrentTextColour(), 0xFFB0B0B0u);
    textAnswer = 1;
    // A status query sent to the button as a message makes it ask its listener again, for the text
    // as well as for the status.
    CControlQuery refresh("optionen", "ok", CQ_STATUS);
    EXPECT_TRUE(button->OnMessage(refresh.GetMessageBlock()));
    EXPECT_EQ(std::u16string(button->CurrentText()), u"Antwort");
    // A disabled button takes no click.
    listener.log.clear();
    Click(150, 120);
    EXPECT_TRUE(listener.Requests(CQ_ACTIVATED).empty());
}

// Both buttons lie on the same extent, which does not matter here: the keys find their button by
// its CHECKESCAPE or CHECKENTER flag, not by position.
TEST_F(Controls, EscapeAndReturnActivateTheButtonsThatAskForThem)
{
    root.Add(std::make_unique<CMenuButton>(Button("Abbrechen", MenuButtonDesc::MENUBUTTON_CHECKESCAPE)));
    root.Add(std::make_unique<CMenuButton>(Button("Weiter", MenuButtonDesc::MENUBUTTON_CHECKENTER)));
    listener.log.clear();
    EXPECT_TRUE(root.OnKeyDown(CKeyChord("ESCAPE"), 0));
    EXPECT_TRUE(root.OnKeyDown(CKeyChord("RETURN"), 0));
    std::vector<Listener::Seen> activated = listener.Requests(CQ_ACTIVATED);
    ASSERT_EQ(activated.size(), 2u);
    EXPECT_EQ(activated[0].control, "abbrechen");
    EXPECT_EQ(activated[1].control, "weiter");
    EXPECT_TRUE(sound.calls.empty()); // keys play no click
}

// The variable value plays the page's setting. The listener hands it out on CQ_VALUE and
// overwrites it on CQ_SELECTION_CHANGED, so the test can follow a pick from the list to the
// setting and back to the combo box.
TEST_F(Controls, ComboBoxOpensItsListAndTakesThePickedRow)
{
    static const char16_t* rows[] = {u"800 x 600", u"1024 x 768", u"1280 x 1024"};
    int value = 1024;
    listener.onQuery = [&](CControlQuery& q) {
        if (q.GetRequest() == CQ_LIST) {
            // The query carries pointers to the control's own arrays, which the listener fills in
            // place. GetPointer returns them as const, hence the casts.
            auto* items = static_cast<WideStringArray*>(const_cast<void*>(q.GetPointer("array")));
            auto* values = static_cast<std::vector<int32_t>*>(const_cast<void*>(q.GetPointer("indexarray")));
            items->clear();
            for (int i = 0; i < 3; ++i) {
                items->push_back(rows[i]);
                // The index array pairs each row with a value. The setting 1024 therefore selects
                // row 1, and picking row 2 reports 1280 rather than 2.
                values->push_back(i == 0 ? 800 : i == 1 ? 1024 : 1280);
            }
            return 1;
        }
        if (q.GetRequest() == CQ_VALUE) {
            q.SetInt("int", value);
            return 1;
        }
        if (q.GetRequest() == CQ_SELECTION_CHANGED) {
            q.GetInt("int", value);
            return 1;
        }
        return -1;
    };
    // The dialog starts at (200, 200), so the combo box at (10, 10) to (310, 50) covers (210, 210)
    // to (510, 250) on the desktop, and the clicks at (250, 230) hit it.
    auto* dialog = root.Add(std::make_unique<CWidget>(GuiRect{200, 200, 800, 700}, 1));
    MenuButtonDesc d = Button("Aufloesung", MenuButtonDesc::MENUBUTTON_TEXT | MenuButtonDesc::MENUBUTTON_COMBOBOX);
    d.extent = GuiRect{10, 10, 310, 50};
    d.list.extent = GuiRect{10, 50, 310, 200};
    auto* combo = dialog->Add(std::make_unique<CMenuButton>(d));
    EXPECT_EQ(combo->GetSelectedRow(), 1);
    EXPECT_EQ(std::u16string(combo->CurrentText()), u"1024 x 768");

    // A click outside the open list closes it and changes nothing.
    root.OnMouseEvent(CTRL_MOVE, 250, 230);
    Click(250, 230);
    ASSERT_TRUE(combo->IsPopupOpen());
    CMenuListBox* list = combo->GetPopup()->GetListBox();
    // The list's extent is relative to the dialog as well: 200 + 50 = 250.
    EXPECT_EQ(list->GetAbsoluteRect().top, 250); // below the combo box, moved into the dialog
    // The height follows the three rows plus 4 units, not the 150 units of the description.
    EXPECT_EQ(list->GetAbsoluteRect().Height(), 3 * TextManager().GetFont("MenuButton")->GetTextExtentW(u"Dy'").y + 4);
    // This point lies outside the dialog as well as the list.
    Click(1200, 1000);
    EXPECT_FALSE(combo->IsPopupOpen());
    EXPECT_EQ(root.GetChildCount(), 1); // the layer went with the popup
    EXPECT_EQ(value, 1024);

    // A click on the third row picks it, re-reads the value and closes the list.
    root.OnMouseEvent(CTRL_MOVE, 250, 230);
    Click(250, 230);
    ASSERT_TRUE(combo->IsPopupOpen());
    // Fetched again because the first popup went away when it closed; the earlier pointer must not
    // be used any more.
    list = combo->GetPopup()->GetListBox();
    const GuiRect client = list->GetScreenClientRect();
    // Two whole rows and a half down is the middle of the third row: with a line height of 20 the
    // click lands 50 below the client area's top.
    Click(client.left + 20, client.top + 2 * lineHeight + lineHeight / 2);
    EXPECT_FALSE(combo->IsPopupOpen());
    EXPECT_EQ(value, 1280);
    EXPECT_EQ(combo->GetSelectedRow(), 2);
    EXPECT_EQ(root.GetChildCount(), 1);
}

// Describes a list tall enough for the given number of rows and half a line more. The half line is
// too little for another row, so asking for 4 gives exactly 4 visible rows.
MenuListBoxDesc ListDesc(int rows, int lineHeight)
{
    MenuListBoxDesc d;
    d.dialogName = "laden";
    d.controlName = "Spielstaende";
    d.extent = GuiRect{100, 100, 600, 100 + rows * lineHeight + lineHeight / 2};
    return d;
}

// Ten rows with four visible leave 10 - 4 + 1 = 7 scroll positions. The preselected row 6 is
// brought into view as the last visible one, so the first row is 6 - 4 + 1 = 3.
TEST_F(Controls, ListBoxScrollsToThePreselectedRowAndPicksRows)
{
    static const char16_t* names[10] = {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"};
    listener.onQuery = [&](CControlQuery& q) {
        // Queries under another control name get -1, the answer for not handled.
        if (q.GetControlName() != "spielstaende")
            return -1;
        if (q.GetRequest() == CQ_LIST) {
            auto* items = static_cast<WideStringArray*>(const_cast<void*>(q.GetPointer("array")));
            items->assign(names, names + 10);
            return 1;
        }
        if (q.GetRequest() == CQ_VALUE) {
            q.SetInt("int", 6);
            return 1;
        }
        return -1;
    };
    auto* list = root.Add(std::make_unique<CMenuListBox>(ListDesc(4, lineHeight)));
    ASSERT_EQ(list->GetVisibleRows(), 4);
    ASSERT_EQ(list->GetChildCount(), 1);
    // The list creates its scroll bar itself, as its one child, which is why the cast is valid
    // here.
    auto* bar = static_cast<CMenuSlider*>(list->GetChild(0));
    EXPECT_EQ(bar->GetResolution(), 7);
    EXPECT_EQ(bar->GetValue(), 3);
    EXPECT_EQ(list->GetFirstRow(), 3); // rows 3 to 6 show
    EXPECT_EQ(list->GetSelection(), 6);
    EXPECT_TRUE(list->HasScrollBar());
    EXPECT_TRUE(bar->IsVisible());

    // The wheel moves the scroll bar, which scrolls the list.
    root.OnMouseEvent(CTRL_WHEEL_DOWN, 150, 110);
    EXPECT_EQ(list->GetFirstRow(), 4);

    // Row 1 on the screen is index 5; a click reports it.
    listener.log.clear();
    const GuiRect client = list->GetScreenClientRect();
    // One line height and 2 units down is the second visible row. With the first row at 4 after
    // the wheel, that is index 4 + 1 = 5.
    Click(client.left + 10, client.top + lineHeight + 2);
    ASSERT_EQ(listener.Requests(CQ_SELECTION_CHANGED).size(), 1u);
    EXPECT_EQ(listener.Requests(CQ_SELECTION_CHANGED)[0].params, std::vector<int32_t>{5});
    EXPECT_EQ(list->GetSelection(), 5);
    // The hovered row mixes the text colour with the mouse-over colour.
    root.OnMouseEvent(CTRL_MOVE, client.left + 10, client.top + 2 * lineHeight + 2);
    EXPECT_EQ(list->GetHoveredRow(), 6);
    // Each channel is the truncated mean of 0xB0 and 0xFF: (176 + 255) / 2 = 215 = 0xD7. Row 5
    // shows the selection's colour, row 7 the plain text colour.
    EXPECT_EQ(list->RowColour(6), 0xFFD7D7D7u);
    EXPECT_EQ(list->RowColour(5), 0xFF00FF00u);
    EXPECT_EQ(list->RowColour(7), 0xFFB0B0B0u);
    list->SetInputEnabled(false);
    // Disabling the list overrides even the selected row's green with grey.
    EXPECT_EQ(list->RowColour(5), 0xFFA0A0A0u);
}

// Two rows in a list with room for four. The scroll bar still exists as child 0 but stays hidden,
// so code that reaches for the child need not expect null.
TEST_F(Controls, ListBoxWhoseRowsFitHasNoVisibleScrollBar)
{
    static const char16_t* names[2] = {u"a", u"b"};
    listener.onQuery = [&](CControlQuery& q) {
        if (q.GetRequest() == CQ_LIST) {
            static_cast<WideStringArray*>(const_cast<void*>(q.GetPointer("array")))->assign(names, names + 2);
            return 1;
        }
        return -1;
    };
    auto* list = root.Add(std::make_unique<CMenuListBox>(ListDesc(4, lineHeight)));
    EXPECT_FALSE(list->HasScrollBar());
    EXPECT_EQ(list->GetChild(0)->IsVisible(), 0);
    // A click below the last row keeps the old selection (-1: nothing is reported).
    listener.log.clear();
    const GuiRect client = list->GetScreenClientRect();
    // The click falls on the fourth visible row, index 3, while the last row with content is index
    // 1.
    Click(client.left + 5, client.top + 3 * lineHeight + 2);
    EXPECT_TRUE(listener.Requests(CQ_SELECTION_CHANGED).empty());
}

// A horizontal slider 400 units wide and 30 high. It has a control name, so it asks the listener
// for its resolution; the value given here holds unless the listener answers.
MenuSliderDesc SliderDesc(int resolution)
{
    MenuSliderDesc d;
    d.dialogName = "sound";
    d.controlName = "Lautstaerke";
    d.flags = 0;
    d.resolution = resolution;
    d.extent = GuiRect{100, 100, 500, 130};
    return d;
}

// The drag goes on while the pointer is outside the slider. Position 1000 computes to 225 and is
// limited to 100, position 10 computes to -22 and is limited to 0; the release adds no report.
TEST_F(Controls, SliderDraggedBeyondItsEndsReportsTheEndValuesTwicePerMove)
{
    listener.onQuery = [&](CControlQuery& q) {
        if (q.GetRequest() == CQ_RESOLUTION) {
            q.SetInt("resolution", 101);
            return 1;
        }
        return -1;
    };
    auto* slider = root.Add(std::make_unique<CMenuSlider>(SliderDesc(10)));
    // The listener's 101 replaces the 10 of the description, giving the values 0 to 100.
    EXPECT_EQ(slider->GetResolution(), 101);
    listener.log.clear();
    root.OnMouseEvent(CTRL_LDOWN, 300, 120); // the middle: no end area
    root.OnMouseEvent(CTRL_MOVE, 1000, 120);
    root.OnMouseEvent(CTRL_MOVE, 10, 120);
    root.OnMouseEvent(CTRL_LUP, 10, 120);
    std::vector<int32_t> reported;
    // The press and both moves put two equal reports into the log, which makes six for three
    // events.
    for (const Listener::Seen& s : listener.Requests(CQ_VALUE_CHANGED))
        reported.push_back(s.params.at(0));
    // Without a skin XSIZE is 0: v = (x - 100) * 100 / 400.
    EXPECT_EQ(reported, (std::vector<int32_t>{50, 50, 100, 100, 0, 0}));
    EXPECT_FALSE(slider->IsDragging());
}

// Traces the value through both ways of stepping: the wheel takes it from 0 to 1, the left end
// back to 0, and two clicks on the right end to 2.
TEST_F(Controls, SliderWheelAndEndAreas)
{
    auto* slider = root.Add(std::make_unique<CMenuSlider>(SliderDesc(10)));
    listener.log.clear();
    // The wheel over a named slider moves the thumb without telling the listener.
    root.OnMouseEvent(CTRL_WHEEL_DOWN, 300, 120);
    EXPECT_EQ(slider->GetValue(), 1);
    EXPECT_TRUE(listener.log.empty());
    // The end areas step by one and start no drag: (100..115) and (485..500) at height 30.
    Click(105, 120);
    EXPECT_EQ(slider->GetValue(), 0);
    Click(495, 120);
    Click(495, 120);
    EXPECT_EQ(slider->GetValue(), 2);
    EXPECT_FALSE(slider->IsDragging());
    std::vector<int32_t> steps;
    for (const Listener::Seen& s : listener.Blocks(GUIMSG_SLIDER_STEP))
        steps.push_back(s.params.at(0));
    // Three steps for three clicks, with their direction as the sign. The wheel's step is missing
    // from this list, as it told the listener nothing.
    EXPECT_EQ(steps, (std::vector<int32_t>{-1, 1, 1}));
}

// An empty control name and the SCROLLBAR flag make this slider a scroll bar. With one position
// there is nothing to scroll, so it starts hidden and appears once a range message gives it more.
TEST_F(Controls, ScrollBarReportsToItsParentAndHidesBelowTwoPositions)
{
    MenuSliderDesc d = SliderDesc(1);
    d.controlName.clear();
    d.flags = MenuSliderDesc::MENUSLIDER_VERTICAL | MenuSliderDesc::MENUSLIDER_SCROLLBAR;
    auto* bar = root.Add(std::make_unique<CMenuSlider>(d));
    EXPECT_EQ(bar->IsVisible(), 0);
    // A message block holds the message, the number of parameters, then the parameters. Here
    // position 12 is asked for among 5 positions, so the value ends at the last one, 4.
    int32_t range[4] = {GUIMSG_SCROLL_RANGE, 2, 12, 5};
    EXPECT_TRUE(bar->HandleMessage(range));
    EXPECT_EQ(bar->IsVisible(), 1);
    EXPECT_EQ(bar->GetValue(), 4); // limited to the range
}

MenuEditFieldDesc FieldDesc(uint32_t flags = 0)
{
    MenuEditFieldDesc d;
    d.dialogName = "Profil";
    d.controlName = "Name";
    d.flags = flags;
    d.extent = GuiRect{100, 100, 900, 140};
    d.text = u"Ab";
    return d;
}

TEST_F(Controls, EditFieldTypesUmlautsAndEdits)
{
    std::vector<std::u16string> reported;
    listener.onQuery = [&](CControlQuery& q) {
        if (q.GetRequest() == CQ_TEXT_CHANGED)
            reported.emplace_back(static_cast<const char16_t*>(q.GetPointer("text")));
        return -1;
    };
    auto* field = root.Add(std::make_unique<CMenuEditField>(FieldDesc()));
    EXPECT_TRUE(field->HasFocus()); // the field attached last holds the focus
    EXPECT_EQ(field->GetText(), u"Ab");
    for (char16_t c : std::u16string(u"c M\u00FCller"))
        root.OnCharacter(c);
    EXPECT_EQ(field->GetText(), u"Abc M\u00FCller");
    root.OnKeyDown(CKeyChord("BACK"), 0);
    root.OnKeyDown(CKeyChord("left"), 0);
    root.OnKeyDown(CKeyChord("left"), 0);
    root.OnKeyDown(CKeyChord("DELETE"), 0);
    root.OnCharacter(u'\u00E4');
    EXPECT_EQ(field->GetText(), u"Abc M\u00FCl\u00E4e");
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), u"Abc M\u00FCl\u00E4e");
    // Eight characters, BACK, DELETE and the umlaut make 11 reports; moving the cursor adds none.
    EXPECT_EQ(reported.size(), 11u); // every edit is reported
    // BACK at the start deletes nothing.
    for (int i = 0; i < 20; ++i)
        root.OnKeyDown(CKeyChord("left"), 0);
    // Twenty steps left are more than the nine characters, so the cursor has stopped at 0 before
    // this key.
    root.OnKeyDown(CKeyChord("BACK"), 0);
    EXPECT_EQ(field->GetCursor(), 0);
    EXPECT_EQ(field->GetText(), u"Abc M\u00FCl\u00E4e");
}

// The listener's size counts one more than the characters allowed, so 30 admits 29. A larger size
// cannot raise the field's own limit of 199, and a veto keeps every character out.
TEST_F(Controls, EditFieldVetoAndCapacity)
{
    struct Case {
        const char* name;
        int size;     // the listener's "size" answer, 0 for none
        int veto;     // answer to request 11
        size_t expectedLength;
    };
    const Case cases[] = {
        {"no size: 199 characters at most", 0, -1, 199},
        {"size 30: 29 characters", 30, -1, 29},
        {"size 300: still 199", 300, -1, 199},
        {"every character vetoed", 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int textChanges = 0;
        listener.onQuery = [&](CControlQuery& q) {
            // The size is set although the handler then returns -1, so the field takes it from an
            // answer marked as not handled. A button's text, by contrast, needs a handled answer.
            if (q.GetRequest() == CQ_TEXT && c.size)
                q.SetInt("size", c.size);
            // The answer 1 makes the field drop the typed character; -1 lets it through.
            if (q.GetRequest() == CQ_KEY)
                return c.veto;
            if (q.GetRequest() == CQ_TEXT_CHANGED)
                ++textChanges;
            return -1;
        };
        MenuEditFieldDesc d = FieldDesc();
        d.text = nullptr;
        d.extent = GuiRect{0, 0, 1280, 40};
        auto* field = root.Add(std::make_unique<CMenuEditField>(d));
        for (int i = 0; i < 250; ++i)
            root.OnCharacter(u'i');
        EXPECT_EQ(field->GetText().size(), c.expectedLength);
        EXPECT_EQ(textChanges, 250); // reported even when nothing changed
        // The field must go while c and textChanges still exist, since the handler refers to both.
        // It also leaves the next case with a single field to receive the characters.
        root.DeleteChild(field);
    }
    // The handler's references died with the loop, so it is removed before the fixture is torn
    // down.
    listener.onQuery = nullptr;
}

// In this mode a key press replaces the text by the name of the whole combination. The listener
// receives it under "keydef" and can answer with a text colour.
TEST_F(Controls, EditFieldKeyDefinitionMode)
{
    listener.onQuery = [&](CControlQuery& q) {
        if (q.GetRequest() == CQ_KEY && q.GetPointer("keydef")) {
            q.SetInt("color", int32_t(0xFFFF0000));
            return 1;
        }
        return -1;
    };
    auto* field = root.Add(std::make_unique<CMenuEditField>(FieldDesc(MenuEditFieldDesc::KEYNAME)));
    listener.log.clear();
    root.OnKeyDown(CKeyChord("SHIFT"), 0); // a modifier alone is no definition
    EXPECT_TRUE(listener.Requests(CQ_KEY).empty());
    // The field shows the keys' names of the text table; a key without one shows its text id.
    const std::vector<uint8_t> keys = guitest::Utf16Bytes(u"50016=Umschalt\r\n");
    ASSERT_TRUE(TextManager().ParseTextTable(keys.data(), keys.size(), "keys.txt"));
    // The combination arrives together with its character u'A', yet the listener is asked once,
    // not once for the key and once for the character.
    root.OnKeyDown(CKeyChord("SHIFT A"), u'A');
    EXPECT_EQ(listener.Requests(CQ_KEY).size(), 1u);
    EXPECT_EQ(field->GetText(), u"Umschalt 50065");
    EXPECT_EQ(field->GetTextColour(), 0xFFFF0000u);
}

// Both keys reach the listener as a CQ_KEY query with their character code, 27 for escape and 13
// for return.
TEST_F(Controls, EditFieldEscapeIsAskedAsAKeyAndReturnToo)
{
    root.Add(std::make_unique<CMenuEditField>(FieldDesc()));
    listener.onQuery = [&](CControlQuery& q) { return q.GetRequest() == CQ_KEY ? 1 : -1; };
    listener.log.clear();
    EXPECT_TRUE(root.OnKeyDown(CKeyChord("ESCAPE"), 0));
    root.OnKeyDown(CKeyChord("RETURN"), 0);
    std::vector<Listener::Seen> keys = listener.Requests(CQ_KEY);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].params, std::vector<int32_t>{27});
    EXPECT_EQ(keys[1].params, std::vector<int32_t>{13});
}

// The icon offset also moves the button down by 60 units a step, so buttons with different offsets
// do not overlap. Offset 2 covers y 220 to 271, where the test clicks at 230.
MenuRadioButtonDesc RadioDesc(const char* name, int iconOffset = 0)
{
    MenuRadioButtonDesc d;
    d.dialogName = "optionen";
    d.controlName = name;
    d.flags = MenuRadioButtonDesc::RADIOBUTTON_TEXT;
    d.extent = GuiRect{100, 100 + 60 * iconOffset, 400, 151 + 60 * iconOffset};
    d.iconOffset = iconOffset;
    d.text = u"Musik";
    return d;
}

// A lone button toggles itself and reports the new state. In a group the listener decides: each
// button asks under its own name and shows the answer it gets.
TEST_F(Controls, RadioButtonsToggleAndFollowTheListener)
{
    auto* alone = root.Add(std::make_unique<CMenuRadioButton>(RadioDesc("alleine", 2)));
    EXPECT_EQ(alone->CurrentIcon(), 2);
    Click(150, 230);
    EXPECT_TRUE(alone->IsChecked());
    // The checked icon follows directly after the unchecked one: 2 becomes 3.
    EXPECT_EQ(alone->CurrentIcon(), 3);
    ASSERT_EQ(listener.Requests(CQ_VALUE_CHANGED).size(), 1u);
    EXPECT_EQ(listener.Requests(CQ_VALUE_CHANGED)[0].params, std::vector<int32_t>{1});
    // A group: the page answers one checked member; a refresh shows exactly that one.
    std::string checked = "b";
    listener.onQuery = [&](CControlQuery& q) {
        if (q.GetRequest() == CQ_VALUE) {
            // The handler reads checked by reference, so assigning another name switches the group
            // at the next refresh.
            q.SetInt("int", q.GetControlName() == checked ? 1 : 0);
            return 1;
        }
        return -1;
    };
    auto* a = root.Add(std::make_unique<CMenuRadioButton>(RadioDesc("a", 0)));
    auto* b = root.Add(std::make_unique<CMenuRadioButton>(RadioDesc("b", 1)));
    EXPECT_FALSE(a->IsChecked());
    EXPECT_TRUE(b->IsChecked());
    checked = "a";
    for (CMenuRadioButton* r : {a, b}) {
        // An empty control name addresses the dialog's controls in general, so the same query
        // refreshes both buttons.
        CControlQuery q("optionen", "", CQ_STATUS);
        r->OnMessage(q.GetMessageBlock());
    }
    EXPECT_TRUE(a->IsChecked());
    EXPECT_FALSE(b->IsChecked());
    // Disabled: no toggling.
    a->SetInputEnabled(false);
    Click(150, 120);
    EXPECT_TRUE(a->IsChecked());
}

// Follows three streams through the desktop: the menu music gets id 7, the other file 8 and the
// restart 9. A change fades the old stream out before the new one is played and faded in.
TEST_F(Controls, DesktopMenuMusic)
{
    std::string file = "data/music/menu.ogg", other = "data/music/credits.ogg";
    // Message blocks hold 32-bit numbers, so a string travels as the key of a CGuiRef. The refs
    // must live as long as the blocks that name them are in use.
    CGuiRef fileRef(&file, GuiRefKind::Text), otherRef(&other, GuiRefKind::Text);
    // The desktop writes its answer over the last entry. Starting from -5 shows that the 0 was
    // really written.
    int32_t length[3] = {GUIMSG_MENU_MUSIC_LENGTH, 1, -5};
    EXPECT_TRUE(root.HandleMessage(length));
    EXPECT_EQ(length[2], 0); // nothing plays
    int32_t play[4] = {GUIMSG_PLAY_MENU_MUSIC, 2, fileRef.Key(), 1};
    EXPECT_TRUE(root.HandleMessage(play));
    EXPECT_TRUE(root.HandleMessage(play)); // the same file again: not restarted
    int32_t playOther[4] = {GUIMSG_PLAY_MENU_MUSIC, 2, otherRef.Key(), 0};
    root.HandleMessage(playOther);
    EXPECT_TRUE(root.HandleMessage(length));
    // Stream 8 is playing now, and the recorder answers its id times 1000.
    EXPECT_EQ(length[2], 8000);
    int32_t restart[2] = {GUIMSG_RESTART_MENU_MUSIC, 0};
    // A restart fades out stream 8 and plays the same file again as stream 9, still without
    // looping.
    root.HandleMessage(restart);
    root.EndMenu();
    // Two calls for the first start, three for the change, three for the restart and one for the
    // end make nine. The repeated play message left none.
    EXPECT_EQ(sound.calls, (std::vector<std::string>{
                               "play data/music/menu.ogg flags 6 loop", "in 7 1000",
                               "out 7 1000 stop", "play data/music/credits.ogg flags 6 once", "in 8 1000",
                               "out 8 1000 stop", "play data/music/credits.ogg flags 6 once", "in 9 1000",
                               "out 9 1000 stop"}));
    // Background announcements are answered and change nothing; unknown keys are ignored.
    int32_t fade[4] = {GUIMSG_BACKGROUND_IN, 2, 500, 0};
    EXPECT_TRUE(root.HandleMessage(fade));
    // No CGuiRef stands behind this number. The message still counts as handled, but no sound call
    // follows.
    int32_t stale[4] = {GUIMSG_PLAY_MENU_MUSIC, 2, 123456, 1};
    EXPECT_TRUE(root.HandleMessage(stale));
    EXPECT_EQ(sound.calls.size(), 9u);
}

TEST_F(Controls, ControlQueryNamesAreLowerCasedUmlautsIncluded)
{
    // The literal is split because a hex escape takes in all hex digits that follow: written in
    // one piece, the two f would become part of the number.
    CControlQuery q("\xD6" "ffnen", "OK", CQ_ACTIVATED);
    EXPECT_EQ(q.GetDialogName(), "\xF6" "ffnen");
    EXPECT_EQ(q.GetControlName(), "ok");
    EXPECT_EQ(CControlQuery::FromMessage(q.GetMessageBlock()), &q);
    int32_t key = q.GetMessageBlock()[2];
    int32_t block[3] = {GUIMSG_CONTROL_QUERY, 1, key};
    {
        CControlQuery gone("a", "b", CQ_STATUS);
        // Copies the key of a query that is destroyed at the closing brace. The lookup must then
        // return null instead of a pointer to the dead object.
        block[2] = gone.GetMessageBlock()[2];
    }
    EXPECT_EQ(CControlQuery::FromMessage(block), nullptr); // a query that is gone is not found
}

}  // namespace
