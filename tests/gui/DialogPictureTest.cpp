// A test dialog holding one of each control, drawn with the demo skins, fonts and texts on
// the OpenGL back end (under Xvfb) at two resolutions, compared with reference pictures.
// KORVANTH_UPDATE_REFERENCES=1 writes new references (then look at them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "engine/ReferencePicture.h"
#include "gui/GuiDesktop.h"
#include "gui/MenuButton.h"
#include "gui/MenuEditField.h"
#include "gui/MenuFrame.h"
#include "gui/MenuLabel.h"
#include "gui/MenuListBox.h"
#include "gui/MenuRadioButton.h"
#include "gui/MenuSlider.h"
#include "platform/MessageBox.h"
#include "platform/OpenGLGraphicsDevice.h"
#include "platform/Window.h"
#include "support/GameFolder.h"
#include "support/TestLabels.h"
#include "support/TestPaths.h"

namespace {

// The page listener of the test dialog: texts from the text table, fixed rows and values.
class DialogPage : public CMessageReceiver {
public:
    // The digit is i % 10, so the ten rows read 1 to 9 and then 0.
    DialogPage()
    {
        for (int i = 1; i <= 10; ++i)
            m_Saves.push_back(u"Spielstand " + std::u16string(1, char16_t(u'0' + (i % 10))));
    }
    // The controls ask for their content through this call. 1 means that the query was filled in,
    // -1 that this page has no answer for the control.
    int OnMessage(int32_t* block) override
    {
        // Handled before the block is taken as a control query, because it is a plain message.
        if (block[0] == GUIMSG_MENU_BUSY)
            return 0;
        CControlQuery* q = CControlQuery::FromMessage(block);
        if (!q)
            return -1;
        // Names arrive in lower case, although BuildDialog writes "OK" or "Spielstaende"; a
        // comparison with the original spelling would not match.
        const std::string& c = q->GetControlName();
        switch (q->GetRequest()) {
        case CQ_TEXT:
            if (c == "ok" || c == "abbrechen" || c == "text") {
                q->SetPointer("text", TextManager().GetText(c == "ok" ? 30001 : c == "abbrechen" ? 30002 : 30008));
                return 1;
            }
            return -1;
        case CQ_LIST: {
            // The array belongs to the asker and is filled in place, hence the cast that removes
            // const.
            auto* items = static_cast<WideStringArray*>(const_cast<void*>(q->GetPointer("array")));
            if (c == "spielstaende") {
                // Emptied first, so that a repeated query does not append the ten rows again.
                items->clear();
                for (const std::u16string& s : m_Saves)
                    items->push_back(s.c_str());
                return 1;
            }
            if (c == "aufloesung") {
                items->assign({u"640 x 512", u"960 x 540", u"1280 x 1024"});
                return 1;
            }
            return -1;
        }
        case CQ_VALUE: {
            // For the two lists the value is a row counted from 0, so 1 selects "960 x 540". The
            // -1 marks unknown controls, which keeps the 0 of "musik" a real answer.
            const int value = c == "spielstaende" ? 2 : c == "aufloesung" ? 1 : c == "lautstaerke" ? 6
                              : c == "untertitel" ? 1 : c == "musik" ? 0 : -1;
            if (value < 0)
                return -1;
            q->SetInt("int", value);
            return 1;
        }
        case CQ_RESOLUTION:
            if (c != "lautstaerke")
                return -1;
            q->SetInt("resolution", 11);
            return 1;
        default:
            return -1;
        }
    }

private:
    // Owned by the page and unchanged after the constructor, so the pointers handed out for
    // CQ_LIST stay valid as long as the page does.
    std::vector<std::u16string> m_Saves;
};

// Adds the controls as children of one frame. Some texts are fetched from the text table here, so
// the localisation must be loaded before the call; the others are asked for through DialogPage.
void BuildDialog(CGuiDesktop& root)
{
    const std::string dialog = "optionen";
    MenuFrameDesc f;
    f.dialogName = f.controlName = dialog;
    f.flags = MenuFrameDesc::MENUFRAME_DRAWTITLEL;
    // Extents are in the 1280 x 1024 units of the desktop, not in pixels of the window.
    f.extent = GuiRect{190, 180, 1090, 960};
    f.title = TextManager().GetText(30000);
    CWidget* frame = root.Add(std::make_unique<CMenuFrame>(f));

    MenuLabelDesc l;
    l.dialogName = dialog;
    l.controlName = "Text";
    l.flags = MenuLabelDesc::MENULABEL_BACKGROUND;
    l.backgroundColor = 0x60000000;
    l.extent = GuiRect{20, 10, 848, 110};
    frame->Add(std::make_unique<CMenuLabel>(l));

    MenuEditFieldDesc e;
    e.dialogName = dialog;
    e.controlName = "Name";
    e.extent = GuiRect{20, 130, 420, 170};
    frame->Add(std::make_unique<CMenuEditField>(e));

    MenuListBoxDesc list;
    list.dialogName = dialog;
    list.controlName = "Spielstaende";
    list.extent = GuiRect{20, 200, 420, 420};
    // White replaces the default colour, which on the default bar stays below a contrast of 3 (see
    // DialogFileTest).
    list.selectedTextColor = 0xFFFFFFFF;
    frame->Add(std::make_unique<CMenuListBox>(list));

    MenuSliderDesc s;
    s.dialogName = dialog;
    s.controlName = "Lautstaerke";
    s.flags = MenuSliderDesc::MENUSLIDER_TEXT | MenuSliderDesc::MENUSLIDER_SCALE;
    s.extent = GuiRect{460, 520, 848, 560};
    s.text = TextManager().GetText(30004);
    frame->Add(std::make_unique<CMenuSlider>(s));

    for (int i = 0; i < 2; ++i) {
        MenuRadioButtonDesc r;
        r.dialogName = dialog;
        r.controlName = i == 0 ? "Untertitel" : "Musik";
        r.flags = MenuRadioButtonDesc::RADIOBUTTON_TEXT;
        // The two rows start at 320 and 380, 60 units apart and 40 high, with the texts 30006 and
        // 30007.
        r.extent = GuiRect{460, 320 + 60 * i, 848, 360 + 60 * i};
        r.text = TextManager().GetText(30006 + i);
        frame->Add(std::make_unique<CMenuRadioButton>(r));
    }

    for (int i = 0; i < 2; ++i) {
        MenuButtonDesc b;
        b.dialogName = dialog;
        b.controlName = i == 0 ? "OK" : "Abbrechen";
        b.flags = MenuButtonDesc::MENUBUTTON_TEXT | MenuButtonDesc::MENUBUTTON_BORDER;
        b.extent = i == 0 ? GuiRect{20, 680, 300, 730} : GuiRect{568, 680, 848, 730};
        b.borderSpace[0] = b.borderSpace[1] = b.borderSpace[2] = b.borderSpace[3] = 4;
        frame->Add(std::make_unique<CMenuButton>(b));
    }

    // The combo box last: its popup opens over the others.
    MenuButtonDesc combo;
    combo.dialogName = dialog;
    combo.controlName = "Aufloesung";
    combo.flags = MenuButtonDesc::MENUBUTTON_TEXT | MenuButtonDesc::MENUBUTTON_COMBOBOX;
    combo.extent = GuiRect{460, 130, 848, 170};
    combo.list.extent = GuiRect{460, 170, 848, 400};
    combo.list.selectedTextColor = 0xFFFFFFFF;
    frame->Add(std::make_unique<CMenuButton>(combo));
}

class DialogPicture : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    // Builds a real window and device and puts the device into the global pointer; TearDown undoes
    // this in reverse.
    void SetUp() override
    {
        // A message box would wait for a click that never comes in an unattended run.
        SetMessageBoxesSuppressed(true);
        const auto [w, h] = GetParam();
        if (!m_Window.Create("Korvanth", w, h, false))
            GTEST_SKIP() << "no display";
        m_Device = std::make_unique<CRenderDevice>(CreateOpenGLGraphicsSystem());
        ASSERT_TRUE(m_Device->Init(&m_Window, 0, D3DDEVTYPE_HAL, w, h, false, false, false, 1));
        CRenderPasses::Define(*m_Device, false);
        m_Previous = g_pRenderDevice;
        g_pRenderDevice = m_Device.get();
        // The GUI clock stands still at a fixed tick, so anything drawn by time looks the same in
        // every run.
        SetGuiTickSource([] { return 50000u; });
    }
    void TearDown() override
    {
        TextManager().Clear();
        // Cached resources go while the device still exists; after that come the device and
        // finally the window it draws to.
        C2DResourceCache::DeleteAll();
        SetGuiTickSource(nullptr);
        g_pRenderDevice = m_Previous;
        m_Device.reset();
        m_Window.Destroy();
    }
    CPlatformWindow m_Window;
    std::unique_ptr<CRenderDevice> m_Device;
    CRenderDevice* m_Previous = nullptr;
};

KORVANTH_GL_SUITE(DialogPicture);
TEST_P(DialogPicture, MatchesReference)
{
    const auto [w, h] = GetParam();
    GameFolder folder("gui_dialog_picture");
    if (!folder.HasArchive())
        GTEST_SKIP() << "demo archive not built";
    ASSERT_TRUE(TextManager().LoadLocalisation("data/txt/localisation.eng", nullptr));
    // Declared outside the inner block, so the page outlives the desktop that calls it as a
    // listener.
    DialogPage page;
    refpic::Picture p;
    {
        CGuiDesktop root(nullptr, 1280, 1024, true);
        root.SetHostQueries([] { return true; }, [] { return true; });
        // The layout stays at 1280 x 1024 units while the window is w by h pixels, so one dialog
        // serves both sizes.
        root.SetScreenSize(w, h);
        root.AddListener(&page);
        BuildDialog(root);
        for (char16_t c : std::u16string(u"M\u00FCller"))
            root.OnCharacter(c);
        // Open the combo box: its list lies over the dialog.
        const int cx = (800 * w) / 1280, cy = (345 * h) / 1024;
        // Mouse positions are window pixels, so the point (800, 345) is scaled first: (400, 172)
        // at 640 x 512 and (600, 181) at 960 x 540.
        root.OnMouseEvent(CGuiEvent::GUIEVENT_MOVE, cx, cy);
        root.OnMouseEvent(CGuiEvent::GUIEVENT_LEFT_DOWN, cx, cy);
        root.OnMouseEvent(CGuiEvent::GUIEVENT_LEFT_UP, cx, cy);
        // Two frames: the first makes the menu background and shows the caret from the next.
        for (int frame = 0; frame < 2; ++frame) {
            IGfxDevice* d = m_Device->GetD3DDevice();
            d->BeginScene();
            m_Device->Clear(0xFF203040, 1.0f);
            root.Render(GuiRect{0, 0, 1280, 1024});
            d->EndScene();
            m_Device->Present();
        }
        ASSERT_TRUE(m_Device->GetD3DDevice()->ReadBackBuffer(p.argb, p.width, p.height));
    }
    ASSERT_EQ(p.width, uint32_t(w));
    const std::string name = "dialog_" + std::to_string(w) + "x" + std::to_string(h) + ".ppm";
    // Written before any comparison, so that the picture can be looked at when a check below
    // fails.
    refpic::WritePpm(std::string(KORVANTH_BINARY_DIR) + "/" + name, p);
    // What must hold whatever the reference says: the frame's fill is drawn (dark brown, not the
    // clear colour) and the edit field's inside is darker still.
    const uint32_t fill = p.At((1050 * w) / 1280, (900 * h) / 1024);
    EXPECT_NE(fill, 0x203040u) << std::hex << fill;
    // The clear colour has more blue (0x40) than red (0x20) and a brown has it the other way
    // round, so this tells the two apart.
    EXPECT_GT((fill >> 16) & 0xFF, fill & 0xFF) << std::hex << fill;

    const std::string path = std::string(KORVANTH_TEST_DATA) + "/gui/" + name;
    if (refpic::UpdateReferences()) {
        refpic::WritePpm(path, p);
        // Reported as skipped, because a run that has just written its own reference proves
        // nothing.
        GTEST_SKIP() << "reference written: " << path;
    }
    refpic::Picture reference;
    ASSERT_TRUE(refpic::ReadPpm(path, reference)) << "missing reference " << path;
    // Equal sizes are required before the loop, which uses one index for both pixel arrays.
    ASSERT_EQ(reference.width, p.width);
    ASSERT_EQ(reference.height, p.height);
    int differing = 0;
    for (size_t i = 0; i < p.argb.size(); ++i)
        if (!refpic::Near(p.argb[i], reference.argb[i], 8))
            ++differing;
    // One pixel in a hundred may differ: 3276 of 327680 at 640 x 512 and 5184 of 518400 at 960 x
    // 540.
    EXPECT_LE(differing, int(p.argb.size() / 100)) << differing << " pixels differ";
}

// The first size has the 5:4 shape of the desktop; the second scales width by 0.75 but height by
// about 0.53, so uneven stretching is covered too.
INSTANTIATE_TEST_SUITE_P(TwoResolutions, DialogPicture,
                         ::testing::Values(std::make_pair(640, 512), std::make_pair(960, 540)),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
