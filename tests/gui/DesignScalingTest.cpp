// The 1280 x 1024 design space on real screens: drawing rounds, event positions truncate, and
// hit tests agree with what is drawn at 800 x 600, 1280 x 1024 and 1920 x 1080. Also the HUD
// element tree's layer order and its truncating scale functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "gui/GuiDesktop.h"
#include "hud/HudElement.h"

namespace {

// Counts the presses that reach it and returns true to take them, so a test can tell a hit from a
// miss by the change in the count.
class Target : public CWidget {
public:
    explicit Target(const GuiRect& r) : CWidget(r, 1) {}
    bool OnLButtonDown(const GuiPoint&) override
    {
        ++downs;
        return true;
    }
    int downs = 0;
};

// The hit lists hold the first and last pixel that must reach the target, the miss lists their
// direct neighbours outside.
struct ScreenCase {
    int width, height;
    GuiRect screenRect;           // the target (640, 512)-(740, 612) drawn on this screen
    std::vector<int> hitX, missX; // pixel columns on the target's middle row
    std::vector<int> hitY, missY; // pixel rows on its middle column
};

// Edges are rounded for drawing, while a pixel is converted back by truncation. At 800 x 600 the
// right edge 740 becomes 462.5, drawn at 463; pixel 462 maps to 739 and hits, 463 maps to 740 and
// misses.
TEST(DesignScaling, DrawnRectangleAndHitTestAtThreeResolutions)
{
    // At 1920 x 1080 row 645 hits although the drawn bottom edge is 645: 645 * 1024 / 1080 is
    // 611.5, truncated to 611, still above the design edge 612. Row 646 gives 612 and misses.
    const ScreenCase cases[] = {
        {800, 600, {400, 300, 463, 359}, {400, 462}, {399, 463}, {300, 358}, {299, 359}},
        {1280, 1024, {640, 512, 740, 612}, {640, 739}, {639, 740}, {512, 611}, {511, 612}},
        {1920, 1080, {960, 540, 1110, 645}, {960, 1109}, {959, 1110}, {540, 645}, {539, 646}},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        CGuiDesktop root(nullptr, 1280, 1024, true);
        auto* target = root.Add(std::make_unique<Target>(GuiRect{640, 512, 740, 612}));
        root.SetScreenSize(c.width, c.height);
        EXPECT_EQ(target->GetScreenRect(), c.screenRect);
        const int midX = (c.screenRect.left + c.screenRect.right) / 2;
        const int midY = (c.screenRect.top + c.screenRect.bottom) / 2;
        // Compares the count before and after, so earlier hits do not matter. The release ends the
        // press before the next pixel is tried.
        auto press = [&](int x, int y) {
            const int before = target->downs;
            root.OnMouseEvent(CGuiEvent::GUIEVENT_LEFT_DOWN, x, y);
            root.OnMouseEvent(CGuiEvent::GUIEVENT_LEFT_UP, x, y);
            return target->downs > before;
        };
        for (int x : c.hitX)
            EXPECT_TRUE(press(x, midY)) << "x " << x;
        for (int x : c.missX)
            EXPECT_FALSE(press(x, midY)) << "x " << x;
        for (int y : c.hitY)
            EXPECT_TRUE(press(midX, y)) << "y " << y;
        for (int y : c.missY)
            EXPECT_FALSE(press(midX, y)) << "y " << y;
    }
}

// The point functions round: 1279 becomes 1023.2 and so 1023, and back 1278.75 and so 1279. The
// same pixel in a mouse event is truncated to 1278, so the two ways differ by one unit.
TEST(DesignScaling, ConversionsRoundOneWayAndTruncateTheOther)
{
    CWidget w(GuiRect{0, 0, 1280, 1024}, 1);
    w.SetScreenSize(1024, 768);
    EXPECT_EQ(w.DesignToScreenPoint(1279, 1023), (GuiPoint{1023, 767}));
    EXPECT_EQ(w.ScreenToDesignPoint(1023, 767), (GuiPoint{1279, 1023}));
    // Event positions truncate: pixel 1023 of 1024 is design x 1278 at 1024 x 768.
    struct Probe : CWidget {
        Probe() : CWidget(GuiRect{0, 0, 1280, 1024}, 1) {}
        bool OnMouseMove(const GuiPoint& p) override
        {
            seen = p;
            return true;
        }
        GuiPoint seen{-1, -1};
    };
    Probe probe;
    probe.SetScreenSize(1024, 768);
    CGuiEvent move(CGuiEvent::GUIEVENT_MOVE, 1023, 767);
    // Dispatched to the widget directly, without a desktop, so the position seen comes from the
    // widget's own conversion.
    probe.DispatchEvent(&move);
    EXPECT_EQ(probe.seen, (GuiPoint{1278, 1022}));
}

// Each level adds its origin: the frame's 100, the client area's 20 and the child's 10 give 130
// across, and 50 + 30 + 10 = 90 down.
TEST(DesignScaling, ChildrenAreRelativeToTheParentsClientArea)
{
    CGuiDesktop root(nullptr, 1280, 1024, true);
    auto* frame = root.Add(std::make_unique<CWidget>(GuiRect{100, 50, 500, 450}, 1));
    frame->SetClientArea(GuiRect{20, 30, 380, 390});
    auto* child = frame->Add(std::make_unique<CWidget>(GuiRect{10, 10, 60, 40}, 1));
    EXPECT_EQ(child->GetAbsoluteRect(), (GuiRect{130, 90, 180, 120}));
    EXPECT_EQ(frame->GetAbsoluteClientRect(), (GuiRect{120, 80, 480, 440}));
    // A client area beyond the widget is cut to it.
    frame->SetClientArea(GuiRect{-10, -10, 900, 900});
    EXPECT_EQ(frame->GetClientArea(), (GuiRect{0, 0, 400, 400}));
    root.SetScreenSize(640, 512);
    // Changing the client area moves children already added: its origin is now (0, 0), so the
    // child lies at (110, 60) to (160, 90), and half the design size halves that.
    EXPECT_EQ(child->GetScreenRect(), (GuiRect{55, 30, 80, 45}));
}

// Writes down each visit and returns false from both message handlers, so no element stops a
// message and the log shows the complete path. The using declaration is needed because overriding
// Render() would otherwise hide the base class's Render with a layer argument.
class LoggingElement : public CHudElement {
public:
    LoggingElement(CHudElement* parent, int layer, const char* name, std::vector<std::string>& log)
        : CHudElement(parent, nullptr, layer), m_Name(name), m_Log(log)
    {
    }
    using CHudElement::Render;
    void Render() override { m_Log.push_back(std::string("draw ") + m_Name); }
    bool HandleMessage(int32_t*) override
    {
        m_Log.push_back(std::string("msg ") + m_Name);
        return false;
    }
    bool PreHandleMessage(int32_t*) override
    {
        m_Log.push_back(std::string("pre ") + m_Name);
        return false;
    }

private:
    const char* m_Name;
    // A reference, so the test's log must outlive every element that writes to it.
    std::vector<std::string>& m_Log;
};

// Drawing visits a parent, then its children from the highest layer down, so layer 0 ends on top.
// Messages visit the children from layer 0 up, asking each parent beforehand with PreHandleMessage
// and afterwards with HandleMessage.
TEST(HudElementTree, LayersDrawBackToFrontAndHearFrontToBack)
{
    std::vector<std::string> log;
    const GuiRect full{0, 0, 800, 600};
    LoggingElement root(nullptr, 4, "root", log);
    root.SetRect(full);
    // The constructor hands the new element to its parent, which owns it from then on; that is why
    // the test does not delete the others. The root's rectangle is set first because children take
    // it over on creation.
    auto* l0 = new LoggingElement(&root, 0, "l0", log);
    new LoggingElement(&root, 2, "l2", log);
    auto* l4 = new LoggingElement(&root, 4, "l4", log);
    auto* nested = new LoggingElement(l4, 0, "nested", log);
    EXPECT_EQ(l0->GetRect(), full); // inherited from the parent
    root.Render(4);
    EXPECT_EQ(log, (std::vector<std::string>{"draw root", "draw l4", "draw nested", "draw l2", "draw l0"}));
    log.clear();
    int32_t block[2] = {1, 0};
    // Sent from the innermost element, the message still starts at the root and passes through the
    // whole tree.
    EXPECT_FALSE(nested->SendToRoot(block));
    EXPECT_EQ(log, (std::vector<std::string>{"pre root", "pre l0", "msg l0", "pre l2", "msg l2", "pre l4", "pre nested",
                                             "msg nested", "msg l4", "msg root"}));
    // An inactive element is not drawn and skips its children, but is still asked itself.
    log.clear();
    l4->SetActive(false);
    root.Render(4);
    EXPECT_EQ(log, (std::vector<std::string>{"draw root", "draw l2", "draw l0"}));
    log.clear();
    root.DispatchMessage(4, block);
    EXPECT_EQ(log, (std::vector<std::string>{"pre root", "pre l0", "msg l0", "pre l2", "msg l2", "pre l4", "msg l4",
                                             "msg root"}));
    // RemoveChild gives the element back to its owner.
    EXPECT_TRUE(root.RemoveChild(l0));
    // The second call finds no such child and returns false. Ownership has passed to the test by
    // now, hence the delete that follows.
    EXPECT_FALSE(root.RemoveChild(l0));
    delete l0;
}

// Unlike the widgets' drawing, these functions cut the fraction off: at 1920 wide, 641 becomes
// 961.5 and is returned as 961.
TEST(HudScaling, ScaleFunctionsTruncate)
{
    struct Case {
        int w, h, x, y;
        GuiPoint expected;
    };
    const Case cases[] = {
        {1024, 768, 1279, 1023, {1023, 767}}, {1024, 768, 640, 512, {512, 384}},
        {800, 600, 1279, 1023, {799, 599}},   {1920, 1080, 641, 513, {961, 541}},
        {1280, 1024, 77, 99, {77, 99}},
    };
    for (const Case& c : cases) {
        // Sets the screen size that the scale functions read, for this case alone; it ends with
        // the loop's turn.
        guitest::DeviceScope scope(c.w, c.h);
        EXPECT_EQ(ScalePoint(c.x, c.y), c.expected) << c.w << " x " << c.h;
        // Both corners are the same point, so the rectangle must scale each of them exactly as
        // ScalePoint does.
        EXPECT_EQ(ScaleRect(c.x, c.y, c.x, c.y), (GuiRect{c.expected.x, c.expected.y, c.expected.x, c.expected.y}));
    }
}

}  // namespace
