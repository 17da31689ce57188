// How the widget tree routes input: hover, capture, clicks, drags, overlapping siblings, the
// focus chain, invisible and mouse-disabled widgets, messages and deferred deletion.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "gui/GuiDesktop.h"
#include "gui/Widget.h"

namespace {

using Log = std::vector<std::string>;

// Logs every operation as "name:Op"; operations named in `refuse` answer false.
class LoggingWidget : public CWidget {
public:
    LoggingWidget(const std::string& name, const GuiRect& rect, Log& log) : CWidget(rect, 1), m_Log(log)
    {
        SetName(name);
    }
    // Entries must match the text given to Note exactly, such as "WheelUp". While the set is
    // empty, each logged operation answers true and so ends the search for a taker.
    std::set<std::string> refuse;
    bool deleteSelfOnClick = false;

    bool OnLButtonDown(const GuiPoint&) override { return Note("LDown"); }
    bool OnLButtonUp(const GuiPoint&) override { return Note("LUp"); }
    // DeleteLater only queues the widget, so it is still alive when Note uses its name and log
    // afterwards. The parent is checked first because a widget without one has no queue to go to.
    bool OnLClick(const GuiPoint&) override
    {
        // Queued twice, deleted once.
        for (int i = 0; deleteSelfOnClick && GetParent() && i < 2; ++i)
            GetParent()->DeleteLater(this);
        return Note("LClick");
    }
    bool OnRButtonDown(const GuiPoint&) override { return Note("RDown"); }
    bool OnRButtonUp(const GuiPoint&) override { return Note("RUp"); }
    bool OnRClick(const GuiPoint&) override { return Note("RClick"); }
    bool OnMouseEnter() override { return Note("Enter"); }
    bool OnMouseLeave() override { return Note("Leave"); }
    bool OnMouseMove(const GuiPoint&) override { return Note("Move"); }
    bool OnWheelUp(const GuiPoint&) override { return Note("WheelUp"); }
    // The chord is null when only a character arrives, which logs "Key +char"; a chord with a
    // character gives "Key A+char", and a chord alone "Key ESCAPE".
    bool OnKey(const CKeyChord* chord, char16_t character) override
    {
        return Note("Key " + (chord ? chord->GetText() : std::string()) + (character ? "+char" : ""));
    }
    // Only message 900 is answered and logged. The others get false and leave no trace in the log,
    // so the search for a receiver goes on.
    bool OnMessage(int32_t* block) override { return block[0] == 900 ? Note("Msg900") : false; }
    ~LoggingWidget() override { m_Log.push_back(GetName() + ":Deleted"); }

private:
    // The operation is logged before the answer is looked up, so a refused one still shows up in
    // the expected sequence.
    bool Note(const std::string& op)
    {
        m_Log.push_back(GetName() + ":" + op);
        return refuse.count(op) == 0;
    }
    // A reference, used even in the destructor: the log has to be declared before the desktop that
    // owns the widgets.
    Log& m_Log;
};

struct Input {
    int type, x, y;
};

constexpr int MOVE = CGuiEvent::GUIEVENT_MOVE, LDOWN = CGuiEvent::GUIEVENT_LEFT_DOWN,
              LUP = CGuiEvent::GUIEVENT_LEFT_UP, RDOWN = CGuiEvent::GUIEVENT_RIGHT_DOWN,
              RUP = CGuiEvent::GUIEVENT_RIGHT_UP, WHEEL = CGuiEvent::GUIEVENT_WHEEL_UP;

// A root of 1280 x 1024 at screen size 1280 x 1024 with A (100..300, 100..200) and B
// (250..400, 150..250) over it, B added last.
class Tree {
public:
    Tree()
    {
        a = root.Add(std::make_unique<LoggingWidget>("A", GuiRect{100, 100, 300, 200}, log));
        b = root.Add(std::make_unique<LoggingWidget>("B", GuiRect{250, 150, 400, 250}, log));
        // Anything logged while the tree is built is dropped, so that expected logs start with the
        // first input.
        log.clear();
    }
    void Run(const std::vector<Input>& inputs)
    {
        for (const Input& in : inputs)
            root.OnMouseEvent(in.type, in.x, in.y);
    }
    Log log; // outlives the widgets, which log their deletion
    CGuiDesktop root{nullptr, 1280, 1024, true};
    // The desktop owns both widgets; these are plain pointers for the tests. Once a widget has
    // been deleted through DeleteLater, its pointer here must not be used.
    LoggingWidget* a;
    LoggingWidget* b;
};

struct DispatchCase {
    const char* name;
    std::vector<Input> inputs;
    Log expected;
    std::set<std::string> bRefuses;
};

TEST(WidgetDispatch, MouseEventsFollowHoverAndCapture)
{
    // The hover is brought up to date before the event itself is delivered, which is why a press
    // without an earlier move starts with Enter. On release the click comes before the button-up,
    // and only if the pointer is over the widget again. (260, 160) lies in both A and B, (350,
    // 220) only in B, and (600, 600) in neither.
    const DispatchCase cases[] = {
        {"click inside",
         {{MOVE, 150, 150}, {LDOWN, 150, 150}, {LUP, 150, 150}},
         {"A:Enter", "A:Move", "A:LDown", "A:LClick", "A:LUp"}, {}},
        {"press, drag outside, release: leave at once, no click, button-up still arrives",
         {{LDOWN, 150, 150}, {MOVE, 600, 600}, {MOVE, 700, 700}, {LUP, 700, 700}},
         {"A:Enter", "A:LDown", "A:Leave", "A:Move", "A:Move", "A:LUp"}, {}},
        {"drag out and back in before releasing: enter again and click",
         {{LDOWN, 150, 150}, {MOVE, 600, 600}, {MOVE, 160, 160}, {LUP, 160, 160}},
         {"A:Enter", "A:LDown", "A:Leave", "A:Move", "A:Enter", "A:Move", "A:LClick", "A:LUp"}, {}},
        {"overlap: the later sibling is hit first",
         {{LDOWN, 260, 160}, {LUP, 260, 160}},
         {"B:Enter", "B:LDown", "B:LClick", "B:LUp"}, {}},
        {"overlap: a sibling that answers false passes the event to the one below",
         {{WHEEL, 260, 160}},
         {"B:Enter", "B:WheelUp", "B:Leave", "A:Enter", "A:WheelUp"}, {"WheelUp"}},
        {"moving from A to B hands the hover over",
         {{MOVE, 150, 150}, {MOVE, 350, 220}},
         {"A:Enter", "A:Move", "A:Leave", "B:Enter", "B:Move"}, {}},
        {"the right button does not capture: released outside it gives no click",
         {{RDOWN, 150, 150}, {RUP, 700, 700}},
         {"A:Enter", "A:RDown", "A:Leave"}, {}},
        {"right click inside",
         {{RDOWN, 150, 150}, {RUP, 150, 150}},
         {"A:Enter", "A:RDown", "A:RClick", "A:RUp"}, {}},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Hover and capture live in the widgets, so each case needs a fresh tree; otherwise its
        // log would depend on where the previous case left the pointer.
        Tree tree;
        tree.b->refuse = c.bRefuses;
        tree.Run(c.inputs);
        EXPECT_EQ(tree.log, c.expected);
    }
}

TEST(WidgetDispatch, CaptureIsSetOnTheChainAndReleasedOnButtonUp)
{
    Tree tree;
    tree.Run({{LDOWN, 150, 150}});
    EXPECT_TRUE(tree.a->IsCaptured());
    // The desktop is captured together with A: the capture marks the whole path from the root
    // down, so later events are led along it to A.
    EXPECT_TRUE(tree.root.IsCaptured());
    EXPECT_FALSE(tree.b->IsCaptured());
    // While A holds the capture, B never sees the pointer although it is over B.
    tree.Run({{MOVE, 350, 220}});
    // Only the last entry is compared, because the pointer going outside A also logs a Leave
    // before it.
    EXPECT_EQ(tree.log.back(), "A:Move");
    tree.Run({{LUP, 350, 220}});
    EXPECT_FALSE(tree.a->IsCaptured());
    EXPECT_FALSE(tree.root.IsCaptured());
}

TEST(WidgetDispatch, InvisibleAndInputDisabledWidgetsSwallowNothing)
{
    // Both ways of switching B off must give the same result: it gets no event and does not shield
    // what lies under it.
    for (bool hide : {true, false}) {
        SCOPED_TRACE(hide ? "invisible" : "input disabled");
        Tree tree;
        if (hide)
            tree.b->SetVisible(0);
        else
            tree.b->SetInputEnabled(false);
        // The point is in the overlap, where an active B would be asked first. The log has no
        // entry of B, not even Enter.
        tree.Run({{LDOWN, 260, 160}, {LUP, 260, 160}});
        EXPECT_EQ(tree.log, (Log{"A:Enter", "A:LDown", "A:LClick", "A:LUp"}));
    }
}

TEST(WidgetDispatch, HidingTheHoveredWidgetCallsLeaveOnce)
{
    Tree tree;
    tree.Run({{MOVE, 150, 150}});
    tree.log.clear();
    tree.a->SetVisible(0);
    // No mouse event follows the hiding, so the Leave comes from SetVisible itself and does not
    // wait for the next move.
    EXPECT_EQ(tree.log, (Log{"A:Leave"}));
}

TEST(WidgetDispatch, MouseDisabledContainerPassesEventsToItsChildrenOnly)
{
    Log log;
    CGuiDesktop root(nullptr, 1280, 1024, true);
    auto* below = root.Add(std::make_unique<LoggingWidget>("Below", GuiRect{0, 0, 600, 600}, log));
    auto* panel = root.Add(std::make_unique<LoggingWidget>("Panel", GuiRect{100, 100, 500, 500}, log));
    panel->SetMouseEnabled(false);
    // A child's rectangle is relative to its parent: 10..60 inside a panel at 100 gives 110..160
    // on the desktop.
    panel->Add(std::make_unique<LoggingWidget>("Child", GuiRect{10, 10, 60, 60}, log));
    (void)below;
    root.OnMouseEvent(LDOWN, 120, 120); // on the child (110..160 absolute)
    root.OnMouseEvent(LUP, 120, 120);
    root.OnMouseEvent(LDOWN, 400, 400); // on the panel's empty area
    root.OnMouseEvent(LUP, 400, 400);
    // Panel never appears, neither under its child nor on its empty area, where the press falls
    // through to Below. The child's Leave comes with the second press, since no move was sent in
    // between.
    EXPECT_EQ(log, (Log{"Child:Enter", "Child:LDown", "Child:LClick", "Child:LUp", "Child:Leave", "Below:Enter",
                        "Below:LDown", "Below:LClick", "Below:LUp"}));
}

TEST(WidgetDispatch, ChildOutsideTheParentsClientAreaIsNotHitThere)
{
    Log log;
    CGuiDesktop root(nullptr, 1280, 1024, true);
    auto* parent = root.Add(std::make_unique<LoggingWidget>("P", GuiRect{100, 100, 200, 200}, log));
    parent->Add(std::make_unique<LoggingWidget>("C", GuiRect{50, 50, 150, 150}, log));
    root.OnMouseEvent(MOVE, 260, 260); // inside C's rectangle, outside P
    root.OnMouseEvent(MOVE, 160, 160); // inside both
    // At (160, 160) the child is asked before its parent and answers, so P logs nothing, not even
    // Enter.
    EXPECT_EQ(log, (Log{"C:Enter", "C:Move"}));
}

TEST(WidgetDispatch, KeysFollowTheFocusChainOnly)
{
    Tree tree;
    tree.a->SetKeyboardFocus();
    // Setting the focus on A marks its ancestors too, which is the path a key follows from the
    // root.
    EXPECT_TRUE(tree.root.HasFocus());
    EXPECT_FALSE(tree.b->HasFocus());
    tree.root.OnKeyDown(CKeyChord("A"), u'a');
    tree.b->SetKeyboardFocus();
    EXPECT_FALSE(tree.a->HasFocus());
    // A character without a key has no chord, so B logs an empty chord text followed by "+char".
    tree.root.OnCharacter(u'\u00E4');
    EXPECT_EQ(tree.log, (Log{"A:Key A+char", "B:Key +char"}));
}

TEST(WidgetDispatch, EscapeGoesAsMessageFirstAndAsKeyOnlyWhenNobodyAnswers)
{
    Tree tree;
    tree.a->SetKeyboardFocus();
    // Nobody answers 382: the key goes on as a key event.
    EXPECT_TRUE(tree.root.OnKeyDown(CKeyChord("ESCAPE"), 0));
    // The attempt as a message leaves no entry, because these widgets log only message 900. The
    // true above comes from A's OnKey.
    EXPECT_EQ(tree.log, (Log{"A:Key ESCAPE"}));
}

TEST(WidgetDispatch, MessagesReachChildrenDepthFirstBeforeTheParent)
{
    Log log;
    CGuiDesktop root(nullptr, 1280, 1024, true);
    auto* p = root.Add(std::make_unique<LoggingWidget>("P", GuiRect{0, 0, 100, 100}, log));
    auto* c = p->Add(std::make_unique<LoggingWidget>("C", GuiRect{0, 0, 10, 10}, log));
    int32_t m900[2] = {900, 0};
    EXPECT_TRUE(root.HandleMessage(m900));
    // C answers, so P is not asked any more; a false from C would have let the message go on to P.
    EXPECT_EQ(log, (Log{"C:Msg900"}));
    // Message 20 is answered by the first leaf, not by the widget it was sent to.
    c->SetVisible(0);
    // The 7 is only there to be overwritten by the answer. The 0 expected is C's state, since P is
    // still visible and would give 1.
    int32_t query[3] = {GUIMSG_QUERY_VISIBLE, 1, 7};
    EXPECT_TRUE(p->HandleMessage(query));
    EXPECT_EQ(query[2], 0);
    int32_t show[3] = {GUIMSG_SET_VISIBLE, 1, 1};
    EXPECT_TRUE(p->HandleMessage(show));
    // P was visible all along, so only the change of C from 0 to 1 shows who took the message.
    EXPECT_EQ(c->IsVisible(), 1);
}

TEST(WidgetDispatch, DeleteLaterFromAClickHandlerDeletesOnceAfterTheEvent)
{
    Tree tree;
    tree.a->deleteSelfOnClick = true;
    tree.Run({{LDOWN, 150, 150}, {LUP, 150, 150}});
    // LUp after LClick shows that the deletion waits until the whole release has been handled,
    // even though it was queued during the click.
    EXPECT_EQ(tree.log, (Log{"A:Enter", "A:LDown", "A:LClick", "A:LUp", "A:Deleted"}));
    // Only B is left.
    EXPECT_EQ(tree.root.GetChildCount(), 1);
}

TEST(WidgetDispatch, AddChildOrderAndListenerHandOver)
{
    Log log;
    CGuiDesktop root(nullptr, 1280, 1024, true);
    root.SetName("Root");
    CMessageReceiver listener;
    root.AddListener(&listener);
    // Without a second argument a child goes to the end of the list. The empty name is replaced by
    // one made from the parent's name, and this first child takes over the listener put on the
    // root before.
    auto* first = root.Add(std::make_unique<LoggingWidget>("", GuiRect{0, 0, 1, 1}, log));
    // Passing the parent itself puts the child at index 0, and passing a sibling puts it right
    // behind that one. The list grows from first to front, first and then to front, after, first.
    auto* front = root.Add(std::make_unique<LoggingWidget>("Front", GuiRect{0, 0, 1, 1}, log), &root);
    auto* after = root.Add(std::make_unique<LoggingWidget>("After", GuiRect{0, 0, 1, 1}, log), front);
    EXPECT_EQ(root.GetChild(0), front);
    EXPECT_EQ(root.GetChild(1), after);
    EXPECT_EQ(root.GetChild(2), first);
    EXPECT_EQ(first->GetName(), "Root's Child");
    int32_t block[2] = {1, 0};
    EXPECT_EQ(first->NotifyListeners(block), -1); // the handed-over listener answers -1
    // The last index is the top of the stack, where input is tried first. This widget is already
    // there, so nothing moves.
    first->BringToFront();
    EXPECT_EQ(root.GetChild(2), first);
    // Despite its name this widget was at index 0, the bottom; now it goes from 0 to 2 and the
    // others move down by one.
    front->BringToFront();
    EXPECT_EQ(root.GetChild(2), front);
}

TEST(WidgetDispatch, RenderUpdatesHiddenWidgetsButDrawsNothingBelowThem)
{
    // The counters belong to the test and are held by reference, so they can be read without going
    // through the widgets.
    struct Counting : CWidget {
        Counting(const GuiRect& r, int& updates, int& draws) : CWidget(r, 1), u(updates), d(draws) {}
        void Update() override { ++u; }
        void DrawContent(const GuiRect&) override { ++d; }
        int& u;
        int& d;
    };
    int pu = 0, pd = 0, cu = 0, cd = 0;
    CGuiDesktop root(nullptr, 1280, 1024, true);
    auto* parent = root.Add(std::make_unique<Counting>(GuiRect{0, 0, 100, 100}, pu, pd));
    parent->Add(std::make_unique<Counting>(GuiRect{0, 0, 10, 10}, cu, cd));
    root.Render(GuiRect{0, 0, 1280, 1024});
    parent->SetVisible(0);
    root.Render(GuiRect{0, 0, 1280, 1024});
    // The first pass updates and draws both widgets. In the second the hidden parent is still
    // updated, giving 2, but not drawn, and its child is not visited at all, so the other three
    // counters stay at 1.
    EXPECT_EQ(pu, 2);
    EXPECT_EQ(pd, 1);
    EXPECT_EQ(cu, 1);
    EXPECT_EQ(cd, 1);
}

}  // namespace
