/*
 * Drives the main control without a real window or display and checks what its messages do. Tests
 * either hand a block straight to ProcessMessage or put it in a queue and let DoFrame or
 * ProcessNextMessage fetch it; what the control queues in answer is drained into a list and
 * compared. A block is an id, a count of parameter words and then the parameters. The base fixture
 * has no render device, the derived one adds a device on the null back end for display modes,
 * videos and screenshots. Both share global pointers to settings and device, which have to be set
 * before the control is built and cleared after it is gone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "support/ScratchFolder.h"
#include "app/MainControl.h"
#include "app/MainFrame.h"
#include "app/Settings.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/TextureCache.h"
#include "engine/images/BmpImage.h"
#include "engine/images/JpegImage.h"
#include "engine/images/TgaImage.h"
#include "gui/GuiDesktop.h"
#include "gui/Widget.h"
#include "gui/MenuManager.h"
#include "gui/MousePointer.h"
#include "input/DIEngine.h"
#include "platform/NullGraphicsDevice.h"
#include "render/effects/EffectManager.h"

namespace {

// Two pages that open and close without a slide, so that no frame has to be drawn.
const char* const kTestDialogMap =
    "start data/men\xFC/start.dlg\nlogo data/men\xFC/logo.dlg\noptions data/men\xFC/options.dlg\n";

// A main control set up without a window, as far as the menus and queues go.
class MainControlTest : public ::testing::Test {
protected:
    // Order matters: the dialog files have to be on disk and g_pSettings set before the control
    // exists, since its constructor already reads a setting (see
    // TextureCompressionSwitchFollowsTheSetting).
    void SetUp() override
    {
        // The map text spells the folder with the single byte FC, while the files are written
        // under its UTF-8 form C3 BC. Both spellings have to lead to the same folder, or no page
        // opens by name.
        m_Folder.Write("data/men\xC3\xBC/dialogs.map", kTestDialogMap);
        m_Folder.Write("data/men\xC3\xBC/logo.dlg", "FRAME LOGO EXTENT 0 0 100 100 /FRAME\n");
        m_Folder.Write("data/men\xC3\xBC/start.dlg",
                       "FRAME START EXTENT 100 100 500 500 BUTTON QUIT EXTENT 0 0 10 10 /BUTTON /FRAME\n");
        m_Folder.Write("data/men\xC3\xBC/options.dlg", "FRAME OPTIONS EXTENT 100 100 500 500 /FRAME\n");
        g_pSettings = m_Settings.get();
        m_Control = std::make_unique<CMainControl>();
        m_Control->Init(nullptr);
    }
    // The control is ended and destroyed while g_pSettings still points to live settings; only
    // then is the pointer cleared.
    void TearDown() override
    {
        m_Control->EndMainControl();
        m_Control.reset();
        g_pSettings = nullptr;
    }
    void Handle(const MessageBlock& block) { m_Control->ProcessMessage(block.data()); }
    // Builds a message whose parameter is a text, the form in which the dialog messages carry a
    // page name. The text is stored as its length followed by the characters, packed into
    // parameter words.
    MessageBlock Dialog(int32_t id, const char* name)
    {
        MessageBlock b = MakeMessage(id);
        AppendTextParam(b, name);
        return b;
    }
    CMessageQueues& Queues() { return m_Control->GetQueues(); }

    ScratchFolder m_Folder{"maincontrol"};
    // Relative paths such as "savegame/broken.000" resolve inside the scratch folder while this
    // member lives. It is declared after m_Folder, so it is destroyed first and the working folder
    // is left before the scratch folder goes.
    ScopedWorkingFolder m_InFolder{m_Folder.Absolute()};
    std::unique_ptr<CSettings> m_Settings = std::make_unique<CSettings>();
    std::unique_ptr<CMainControl> m_Control;
};

// Init alone fills the main queue. The test compares the blocks in order, because the start page
// has to be queued after the logo sequence is reported done and before the last logo message and
// the screen fade.
TEST_F(MainControlTest, InitQueuesTheLogoSequence)
{
    EXPECT_TRUE(m_Control->IsInitialised());
    EXPECT_EQ(m_Control->GetStateFlags(), (uint32_t)(MCSTATE_RENDER | MCSTATE_MOUSE));
    EXPECT_EQ(Queues().GetMessageCount(), 8u);
    // The screen is black at once.
    EXPECT_EQ(m_Control->ScreenCover().GetFadeMode(), FADE_TO_BLACK);

    std::vector<MessageBlock> seen;
    // A block occupies b[1] + 2 words: id, count and the parameters. MCMSG_SHOW_LOGO with three
    // parameters is therefore copied as five words. The copy is needed because the test compares
    // the blocks after the queue has let go of them.
    CMessageQueues::Handler record = [&](const int32_t* b) { seen.emplace_back(b, b + b[1] + 2); };
    // The recorder only notes the messages and does not carry them out, so MCMSG_WAIT_SECONDS sets
    // no wait status here and the queue empties without a delay.
    while (Queues().GetMessageCount() > 0)
        Queues().ProcessMainQueue(record, nullptr, 0);
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[0], MakeMessage(MCMSG_SHOW_LOGO, {LOGO_PV, 0, 1500}));
    EXPECT_EQ(seen[1], MakeMessage(MCMSG_WAIT_SECONDS, {2}));
    EXPECT_EQ(seen[2], MakeMessage(MCMSG_SHOW_LOGO, {LOGO_PV, 1, 1500}));
    EXPECT_EQ(seen[3], MakeMessage(MCMSG_SHOW_LOGO, {LOGO_QM, 0, 1500}));
    EXPECT_EQ(seen[4], MakeMessage(MCMSG_LOGO_SEQUENCE_DONE));
    EXPECT_EQ(seen[5], Dialog(MCMSG_OPEN_DIALOG, "start"));
    EXPECT_EQ(seen[6], MakeMessage(MCMSG_SHOW_LOGO, {LOGO_QM, 1, 1000}));
    EXPECT_EQ(seen[7], MakeMessage(MCMSG_SCREEN_FADE, {1000, 0}));
}

// Three messages make the queue pause in different ways. The remaining cases are unknown ids,
// blocks with too few parameters and a logo that cannot be shown, and they must leave the status
// at MSGSTATUS_RUN rather than hold the queue for ever.
TEST_F(MainControlTest, MessagesSetTheQueueStatus)
{
    struct Case {
        const char* name;
        MessageBlock block;
        int32_t status;
    };
    const Case cases[] = {
        {"wait for dialogs", MakeMessage(MCMSG_WAIT_FOR_DIALOGS), MSGSTATUS_WAIT_DIALOGS},
        {"skip a frame", MakeMessage(MCMSG_SKIP_FRAME), MSGSTATUS_SKIP_FRAME},
        {"wait seconds", MakeMessage(MCMSG_WAIT_SECONDS, {3}), MSGSTATUS_WAIT_TIME},
        // Without a device no picture loads, and a picture that is not shown holds nothing.
        {"a logo that cannot load", MakeMessage(MCMSG_SHOW_LOGO, {LOGO_QM, 0, 1500}), MSGSTATUS_RUN},
        {"no such logo", MakeMessage(MCMSG_SHOW_LOGO, {2, 0, 1500}), MSGSTATUS_RUN},
        {"logo block too short", MakeMessage(MCMSG_SHOW_LOGO, {LOGO_QM}), MSGSTATUS_RUN},
        {"wait without seconds", MakeMessage(MCMSG_WAIT_SECONDS), MSGSTATUS_RUN},
        {"id 17 does nothing", MakeMessage(17), MSGSTATUS_RUN},
        {"above the table", MakeMessage(MCMSG_SCREEN_FADE + 1), MSGSTATUS_RUN},
        {"below the table", MakeMessage(MCMSG_CLOSE_DIALOG - 1), MSGSTATUS_RUN},
        {"negative id", MakeMessage(-5), MSGSTATUS_RUN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The status outlives a message, so without this reset the wait set by one case would
        // still be there in the next one, and the cases that expect MSGSTATUS_RUN would fail.
        Queues().SetStopProcessMsgStatus(MSGSTATUS_RUN);
        Handle(c.block);
        EXPECT_EQ(Queues().GetStopProcessMsgStatus(), c.status);
    }
}

// Pages are tracked by the names in dialogs.map, and the open list keeps the order of opening. A
// page can bring a companion: start opens logo ahead of itself and takes it along when it closes.
TEST_F(MainControlTest, DialogsOpenAndCloseByName)
{
    CMenuManager* menus = m_Control->GetMenuManager();
    ASSERT_NE(menus, nullptr);
    Handle(Dialog(MCMSG_OPEN_DIALOG, "start"));
    Handle(Dialog(MCMSG_OPEN_DIALOG_NOW, "options"));
    // The start page brings the logo page with it.
    EXPECT_EQ(menus->GetOpenDialogs(), (std::vector<std::string>{"logo", "start", "options"}));
    // Widgets are found by the frame name joined to their own: the button QUIT in the frame START
    // is "STARTQUIT".
    EXPECT_NE(menus->FindWidget("STARTQUIT"), nullptr);
    Handle(Dialog(MCMSG_CLOSE_DIALOG, "start"));
    EXPECT_EQ(menus->GetOpenDialogs(), (std::vector<std::string>{"options"}));
    // A name whose length runs past the block is not read.
    Handle(MessageBlock{MCMSG_CLOSE_DIALOG_NOW, 2, 40, 'o'});
    EXPECT_EQ(menus->GetOpenDialogs().size(), 1u);
    Handle(MakeMessage(MCMSG_CLOSE_ALL_DIALOGS));
    EXPECT_TRUE(menus->GetOpenDialogs().empty());
    // A page the map does not name opens nothing.
    Handle(Dialog(MCMSG_OPEN_DIALOG_NOW, "nosuchpage"));
    EXPECT_TRUE(menus->GetOpenDialogs().empty());
}

// The wait is kept as a status of the queue and is tested again once per frame.
// MCMSG_LOGO_SEQUENCE_DONE serves as the probe, because handling it sets a flag that the test can
// read.
TEST_F(MainControlTest, WaitingForDialogsHoldsTheQueueUntilTheyClose)
{
    // Removes the logo sequence queued by Init, whose messages would otherwise be handled before
    // the probe.
    Queues().ClearMessageQueue();
    Handle(Dialog(MCMSG_OPEN_DIALOG, "start"));
    Handle(MakeMessage(MCMSG_WAIT_FOR_DIALOGS));
    m_Control->QueueMessage(MakeMessage(MCMSG_LOGO_SEQUENCE_DONE));
    m_Control->DoFrame();
    EXPECT_FALSE(m_Control->IsLogoSequenceDone());
    // Handled directly and not through the queue: a close message queued behind the wait would
    // itself be held back by the open dialog.
    Handle(Dialog(MCMSG_CLOSE_DIALOG_NOW, "start"));
    m_Control->DoFrame();  // sees no dialog, clears the status
    EXPECT_FALSE(m_Control->IsLogoSequenceDone());
    m_Control->DoFrame();
    EXPECT_TRUE(m_Control->IsLogoSequenceDone());
}

// One lobby message unfolds into a group of dialog messages on the main queue. The three pages
// that open together are the same three that close together.
TEST_F(MainControlTest, TheLanLobbysDialogsOpenAndCloseTogether)
{
    struct Case {
        const char* name;
        MessageBlock block;
        std::vector<MessageBlock> queued;
    };
    const std::vector<MessageBlock> close = {Dialog(MCMSG_CLOSE_DIALOG, "lan2"), Dialog(MCMSG_CLOSE_DIALOG_NOW, "levelinfo"),
                                             Dialog(MCMSG_CLOSE_DIALOG_NOW, "chatframe")};
    // Going back to the start menu is the plain closing of the lobby plus two messages, in this
    // order: the session is left before the start page opens.
    std::vector<MessageBlock> backToStart = close;
    backToStart.push_back(MakeMessage(MCMSG_LEAVE_SESSION));
    backToStart.push_back(Dialog(MCMSG_OPEN_DIALOG, "start"));
    const Case cases[] = {
        {"the lobby opens",
         MakeMessage(MCMSG_LOBBY_OPENING),
         {Dialog(MCMSG_OPEN_DIALOG, "lan2"), Dialog(MCMSG_OPEN_DIALOG_NOW, "levelinfo"),
          Dialog(MCMSG_OPEN_DIALOG_NOW, "chatframe")}},
        {"the lobby closes", MakeMessage(MCMSG_CLOSE_LAN_DIALOGS), close},
        {"back to the start menu", MakeMessage(MCMSG_BACK_TO_START), backToStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case would otherwise also see the logo sequence that Init queued.
        Queues().ClearMessageQueue();
        Handle(c.block);
        std::vector<MessageBlock> seen;
        CMessageQueues::Handler record = [&](const int32_t* b) { seen.emplace_back(b, b + b[1] + 2); };
        while (Queues().GetMessageCount() > 0)
            Queues().ProcessMainQueue(record, nullptr, 0);
        EXPECT_EQ(seen, c.queued);
    }
}

// There is no game engine here, so a change of host cannot be taken over. The control leaves the
// session and opens a message box, and confirming the box queues the way back to the start menu.
TEST_F(MainControlTest, AHostChangeWithoutAGameLeavesTheSessionAndItsMessageBoxLeadsBackToTheStart)
{
    // Empties the main queue and returns what was in it, so the second call shows only what
    // ConfirmInfoFrame added.
    const auto drain = [&] {
        std::vector<MessageBlock> seen;
        CMessageQueues::Handler record = [&](const int32_t* b) { seen.emplace_back(b, b + b[1] + 2); };
        while (Queues().GetMessageCount() > 0)
            Queues().ProcessMainQueue(record, nullptr, 0);
        return seen;
    };
    Queues().ClearMessageQueue();
    Handle(MakeMessage(MCMSG_HOST_MIGRATED, {7}));
    EXPECT_EQ(drain(), (std::vector<MessageBlock>{MakeMessage(MCMSG_LEAVE_SESSION), Dialog(MCMSG_OPEN_DIALOG, "msgbox")}));
    // What the OK button does depends on why the box was opened. Here it queues
    // MCMSG_BACK_TO_START, while after a failed savegame load the same call opens the start page
    // directly.
    m_Control->Menus().ConfirmInfoFrame();
    EXPECT_EQ(drain(), (std::vector<MessageBlock>{MakeMessage(MCMSG_BACK_TO_START)}));
}

// The rising alpha is 255 * elapsed / duration cut to a whole number: 1000 of 2000 ms gives 127.5,
// so 127. Fading out is 255 minus that, hence 128 and not 127. Time beyond the duration stays at
// the end value, and a duration of 0 gives the full picture at once instead of dividing by zero.
TEST(PictureOverlay, AlphaRisesOrFallsOverTheDuration)
{
    struct Case {
        uint32_t elapsed;
        int duration;
        bool fadeOut;
        int alpha;
    };
    const Case cases[] = {
        {0, 2000, false, 0},    {1000, 2000, false, 127}, {2000, 2000, false, 255}, {5000, 2000, false, 255},
        {0, 2000, true, 255},   {1000, 2000, true, 128},  {2000, 2000, true, 0},    {0, 0, false, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.elapsed << " of " << c.duration << (c.fadeOut ? " out" : " in"));
        EXPECT_EQ(PictureAlpha(c.elapsed, c.duration, c.fadeOut), c.alpha);
    }
}

// Two messages are waiting, yet one call of ProcessNextMessage handles only the older one. The
// flag of the second message must still be unset in between.
TEST_F(MainControlTest, InputQueueIsHandledOncePerPass)
{
    m_Control->QueueInputMessage(MakeMessage(MCMSG_LOGO_SEQUENCE_DONE));
    m_Control->QueueInputMessage(MakeMessage(MCMSG_RELAUNCH_LOBBY));
    m_Control->ProcessNextMessage();
    EXPECT_TRUE(m_Control->IsLogoSequenceDone());
    EXPECT_FALSE(m_Control->IsLobbyRelaunchRequested());
    m_Control->ProcessNextMessage();
    EXPECT_TRUE(m_Control->IsLobbyRelaunchRequested());
}

// The argument of StepScreenFade is the time since the last step, and the steps add up: 0, 500 and
// then 1100 of 1000 ms. The result is the alpha of the black cover. At the end it stays at 255
// step after step until ResetScreenFade; -1 then means that there is no cover to draw.
TEST_F(MainControlTest, FadeToBlackStaysBlack)
{
    m_Control->ScreenCover().StartScreenFade(1000, true);
    EXPECT_EQ(m_Control->ScreenCover().StepScreenFade(0), 0);
    // Half of 255 is 127.5, so a small range is accepted instead of one exact value.
    int half = m_Control->ScreenCover().StepScreenFade(500);
    EXPECT_GE(half, 126);
    EXPECT_LE(half, 128);
    EXPECT_EQ(m_Control->ScreenCover().StepScreenFade(600), 255);
    EXPECT_EQ(m_Control->ScreenCover().GetFadeMode(), FADE_TO_BLACK);
    EXPECT_EQ(m_Control->ScreenCover().StepScreenFade(16), 255);
    m_Control->ScreenCover().ResetScreenFade();
    EXPECT_EQ(m_Control->ScreenCover().StepScreenFade(16), -1);
}

// The opposite direction ends by itself. The step that passes the duration still returns 0, a
// fully clear cover, although the mode is already FADE_NONE; from the next step on the result is
// -1.
TEST_F(MainControlTest, FadeFromBlackEndsWithOneClearCover)
{
    m_Control->ScreenCover().StartScreenFade(1000, false);
    EXPECT_EQ(m_Control->ScreenCover().StepScreenFade(0), 255);
    int half = m_Control->ScreenCover().StepScreenFade(500);
    EXPECT_GE(half, 127);
    EXPECT_LE(half, 128);
    EXPECT_EQ(m_Control->ScreenCover().StepScreenFade(600), 0);
    EXPECT_EQ(m_Control->ScreenCover().GetFadeMode(), FADE_NONE);
    EXPECT_EQ(m_Control->ScreenCover().StepScreenFade(16), -1);
}

// The same control with a render device on the null back end.
class MainControlDeviceTest : public MainControlTest {
protected:
    // The device has to be in g_pRenderDevice before the base SetUp creates and initialises the
    // control, so that the control finds it from the start.
    void SetUp() override
    {
        m_Device = std::make_unique<CRenderDevice>(std::make_unique<CNullGfxSystem>(NullGfxConfig{}));
        ASSERT_TRUE(m_Device->Init(nullptr, 0, D3DDEVTYPE_HAL, 1024, 768, false, false, true, 2));
        g_pRenderDevice = m_Device.get();
        MainControlTest::SetUp();
    }
    // The reverse order of SetUp: the control is ended while the device is still usable, then the
    // global pointer is cleared, and only then is the device shut down and destroyed.
    void TearDown() override
    {
        MainControlTest::TearDown();
        g_pRenderDevice = nullptr;
        m_Device->Shutdown();
        m_Device.reset();
    }
    // Where the device, the desktop and the input engine think the screen is.
    void ExpectScreen(int width, int height)
    {
        EXPECT_EQ(m_Device->GetWidth(), width);
        EXPECT_EQ(m_Device->GetHeight(), height);
        EXPECT_EQ(m_Control->GetDesktop()->GetScreenWidth(), width);
        EXPECT_EQ(m_Control->GetDesktop()->GetScreenHeight(), height);
        EXPECT_EQ(DIEngine().GetScreenWidth(), width);
        EXPECT_EQ(DIEngine().GetScreenHeight(), height);
    }

    // As a member of the derived class this would be destroyed before the control in the base
    // class, which is why TearDown resets both by hand, the control first.
    std::unique_ptr<CRenderDevice> m_Device;
};

// A mode with another colour depth is refused as a whole, so neither the device nor the desktop
// nor the input engine may take over its size.
TEST_F(MainControlDeviceTest, DisplayModeChangesOnlyForSixteenOrThirtyTwoBits)
{
    struct Case {
        const char* name;
        int width, height, depth;
        bool changes;
    };
    const Case cases[] = {
        {"32 bits", 800, 600, 32, true},
        {"16 bits", 640, 480, 16, true},
        {"24 bits", 1280, 1024, 24, false},
        {"8 bits", 320, 200, 8, false},
        {"back to 32 bits", 1024, 768, 32, true},
    };
    // These hold the last mode that was accepted. After 640 by 480 at 16 bits, the refused 24-bit
    // and 8-bit cases are both still expected to show 640 by 480.
    int width = 1024, height = 768;
    m_Control->ChangeDisplayMode(width, height, 32);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Control->ChangeDisplayMode(c.width, c.height, c.depth);
        if (c.changes) {
            width = c.width;
            height = c.height;
        }
        ExpectScreen(width, height);
    }
}

// A mode change resets the device, which drops every state block: the effects draw with theirs
// again afterwards, as the passes do.
TEST_F(MainControlDeviceTest, StateBlocksOfTheEffectsOutliveADeviceReset)
{
    CEffectManager effects;
    effects.CreateStateBlocks(m_Device.get(), nullptr);
    // The effects are registered globally before the mode change, because ChangeDisplayMode is
    // given no reference to them and has to reach them by that way to restore their blocks.
    SetEffectManager(&effects);
    m_Control->ChangeDisplayMode(800, 600, 32);
    for (const char* block : {EFFECT_STATE_ADDITIVE, EFFECT_STATE_ALPHA, EFFECT_STATE_OBJECTS}) {
        SCOPED_TRACE(block);
        m_Device->ForgetStateBlock();
        EXPECT_TRUE(m_Device->ApplyStateBlock(block));
    }
    // The effect manager is a local object, so the global pointer has to be cleared before it goes
    // out of scope; TearDown still runs afterwards.
    SetEffectManager(nullptr);
}

TEST_F(MainControlDeviceTest, VideoSwitchesToItsModeAndBackWithThePointerReset)
{
    // The settings name the mode to which the end of the video returns. They are filled in here
    // because the test expects exactly 1024 by 768 again.
    m_Settings->ScreenXSize = 1024;
    m_Settings->ScreenYSize = 768;
    m_Settings->ScreenDepth = 32;
    // Pointer 3 and colour 2 differ from the 7 and 0 expected after the video, so the later checks
    // prove a real reset. The position is not part of that reset and has to come back as 100, 200.
    MousePointer().SetPointer(3, 0);
    MousePointer().SetColor(2);
    MousePointer().SetPosition(PointerPos{100, 200}, false);
    const uint32_t flags = m_Control->GetStateFlags();

    MessageBlock video = MakeMessage(MCMSG_PLAY_VIDEO);
    AppendTextParam(video, "intro.bik");
    Handle(video);
    ExpectScreen(VIDEO_SCREEN_WIDTH, VIDEO_SCREEN_HEIGHT);
    EXPECT_FALSE(MousePointer().IsShown());
    // Nothing else happens: the name is not used, queue and state flags stay.
    EXPECT_EQ(Queues().GetStopProcessMsgStatus(), MSGSTATUS_RUN);
    EXPECT_EQ(m_Control->GetStateFlags(), flags);

    Handle(MakeMessage(MCMSG_VIDEO_ENDED));
    ExpectScreen(1024, 768);
    EXPECT_TRUE(MousePointer().IsShown());
    EXPECT_EQ(MousePointer().GetPointer(), 7);
    EXPECT_EQ(MousePointer().GetColor(), 0);
    EXPECT_EQ(MousePointer().GetPosition().x, 100);
    EXPECT_EQ(MousePointer().GetPosition().y, 200);
    EXPECT_EQ(m_Control->GetStateFlags(), flags);
}

// Entering video mode replaces the mouse flag by the video flag. The end of the video takes away
// only MCSTATE_VIDEO, so the mouse flag that was set after Init does not come back by itself.
TEST_F(MainControlDeviceTest, VideoEndClearsVideoMode)
{
    Handle(MakeMessage(MCMSG_ENTER_VIDEO_MODE));
    EXPECT_EQ(m_Control->GetStateFlags(), (uint32_t)(MCSTATE_VIDEO | MCSTATE_RENDER));
    Handle(MakeMessage(MCMSG_VIDEO_ENDED));
    EXPECT_EQ(m_Control->GetStateFlags(), (uint32_t)MCSTATE_RENDER);
}

// The player's screenshots: the format the setting names, the next free number of that format,
// the frame cut to multiples of 4 pixels, and an old screenshot never overwritten.
TEST_F(MainControlDeviceTest, ScreenshotsTakeTheNextFreeNameInTheSetFormat)
{
    // Neither side is a multiple of 4, so the cut can be seen: 1022 becomes 255 * 4 = 1020 and 767
    // becomes 191 * 4 = 764.
    m_Control->ChangeDisplayMode(1022, 767, 32);
    ASSERT_EQ(m_Device->GetWidth(), 1022);
    struct Case {
        const char* name;
        int setting;
        const char* file;
    };
    // The numbers run on from case to case, so the order of the rows matters. The targa starts at
    // 0000 although two bitmaps exist, and the last row gets 0001 because settings 0 and 7 both
    // write jpg files.
    const Case cases[] = {
        {"bmp", 1, "screenshot0000.bmp"},
        {"the next bmp", 1, "screenshot0001.bmp"},
        {"targa counts on its own", 2, "screenshot0000.tga"},
        {"jpeg by default", 0, "screenshot0000.jpg"},
        {"jpeg for any other value", 7, "screenshot0001.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Settings->ScreenshotFormat = c.setting;
        ASSERT_TRUE(m_Control->TakeScreenshot());
        const std::string bytes = m_Folder.Read(std::string("ScreenShots/") + c.file);
        ASSERT_FALSE(bytes.empty());
        // The file is decoded by the reader that belongs to the setting, so a picture written in
        // another format under the right name would fail to load.
        std::unique_ptr<CImageFile> image;
        if (c.setting == 1)
            image = std::make_unique<CBmpImage>();
        else if (c.setting == 2)
            image = std::make_unique<CTgaImage>();
        else
            image = std::make_unique<CJpegImage>();
        ASSERT_TRUE(image->LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), c.file));
        int width = 0, height = 0;
        if (auto* bmp = dynamic_cast<CBmpImage*>(image.get()))
            width = bmp->GetWidth(), height = bmp->GetHeight();
        else if (auto* tga = dynamic_cast<CTgaImage*>(image.get()))
            width = tga->GetWidth(), height = tga->GetHeight();
        else if (auto* jpg = dynamic_cast<CJpegImage*>(image.get()))
            width = jpg->GetWidth(), height = jpg->GetHeight();
        EXPECT_EQ(width, 1020);
        EXPECT_EQ(height, 764);
    }
}

TEST_F(MainControlDeviceTest, AScreenshotWithNoFreeNameOrNoFolderWritesNothing)
{
    m_Settings->ScreenshotFormat = 1;
    // Takes all the numbers from 0000 to 0999. The search ends there even though four digits would
    // leave room for more, so TakeScreenshot has to fail and screenshot1000.bmp must not appear.
    for (int number = 0; number <= 999; ++number) {
        char name[40];
        std::snprintf(name, sizeof(name), "ScreenShots/screenshot%04d.bmp", number);
        ASSERT_TRUE(m_Folder.Write(name, "old"));
    }
    EXPECT_FALSE(m_Control->TakeScreenshot());
    EXPECT_EQ(m_Folder.Read("ScreenShots/screenshot0000.bmp"), "old");
    EXPECT_EQ(m_Folder.Read("ScreenShots/screenshot0999.bmp"), "old");
    EXPECT_FALSE(std::filesystem::exists(m_Folder.Absolute() / "ScreenShots" / "screenshot1000.bmp"));

    // A file where the folder should be.
    std::filesystem::remove_all(m_Folder.Absolute() / "ScreenShots");
    // The folder has to be removed first, as a plain file cannot take its name while it exists.
    // TakeScreenshot then can neither create nor use the folder, and must leave the file as it
    // was.
    ASSERT_TRUE(m_Folder.Write("ScreenShots", "a file"));
    EXPECT_FALSE(m_Control->TakeScreenshot());
    EXPECT_EQ(m_Folder.Read("ScreenShots"), "a file");
}

// Catches what the network engine delivers back to the main control.
class RecordingMainControl : public CMainControl {
public:
    // Copies the whole block, header words included, so that it can still be compared after the
    // call has returned.
    void HandleGameMessage(const int32_t* block) override { delivered.emplace_back(block, block + block[1] + 2); }
    std::vector<MessageBlock> delivered;
};

// The message from the menu side is turned into a game command with another id, while count and
// parameters stay the same: {3, 1} arrives as count 2, then 3 and 1.
TEST_F(MainControlTest, GameEndStatusBecomesThePlayerCommandForEveryMachine)
{
    RecordingMainControl control;
    control.Init(nullptr);
    control.ProcessMessage(MakeMessage(MCMSG_GAME_END_STATUS, {3, 1}).data());
    // Without a game too, the command goes out with the parameters unchanged.
    ASSERT_EQ(control.delivered.size(), 1u);
    EXPECT_EQ(control.delivered[0], MessageBlock({MC_GAME_END_STATUS_COMMAND, 2, 3, 1}));
    // Pins the id as a number as well, since the check above would still pass if the constant
    // itself were changed.
    EXPECT_EQ(control.delivered[0][0], 0x50000056);
    // A block with an impossible count is not passed on.
    control.ProcessMessage(MessageBlock{MCMSG_GAME_END_STATUS, -1}.data());
    EXPECT_EQ(control.delivered.size(), 1u);
    // This control is separate from the one in the fixture, so TearDown does not end it.
    control.EndMainControl();
}

TEST_F(MainControlTest, TextureCompressionSwitchFollowsTheSetting)
{
    for (bool compressed : {true, false, true}) {
        SCOPED_TRACE(compressed ? "on" : "off");
        m_Settings->CompressedTextures = compressed;
        // Set to the opposite first, so the check passes only if the constructor writes the
        // switch. No Init is called: building the control is enough.
        TextureCompressionSwitch = !compressed;
        CMainControl control;
        EXPECT_EQ(TextureCompressionSwitch.load(), compressed);
    }
}

// Takes a message out of the input queue without handling it, so a test can look at the block
// itself.
MessageBlock TakeInput(CMainControl& control)
{
    MessageBlock out;
    control.GetQueues().TakeInputMessage(out);
    return out;
}

// Shows the pause rule as the parameter of MCMSG_ACTIVATE. In a window only being minimised pauses
// and the activation state is ignored; in full screen any listed state other than WA_ACTIVE
// pauses.
TEST_F(MainControlTest, ActivationBecomesPauseOrResume)
{
    struct Case {
        int screenFormat;  // 0 full screen
        uint32_t state;
        bool minimised;
        int32_t paused;
    };
    const Case cases[] = {
        {1, WA_ACTIVE, false, 0},
        {1, WA_INACTIVE, false, 0},  // windowed: only minimising pauses
        {1, WA_ACTIVE, true, 1},
        {0, WA_ACTIVE, false, 0},
        {0, WA_INACTIVE, false, 1},
        {0, 2, false, 1},            // activated by a click: paused in full screen
    };
    CMainFrame frame;
    frame.SetMainControl(m_Control.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.screenFormat << " state " << c.state << " minimised "
                                        << c.minimised);
        g_pSettings->ScreenFormat = c.screenFormat;
        // An activation still waiting in the queue would cause the next one to be dropped, so a
        // case has to begin with an empty queue.
        m_Control->ClearInputQueue();
        frame.OnActivate(c.state, c.minimised);
        EXPECT_EQ(TakeInput(*m_Control), MakeMessage(MCMSG_ACTIVATE, {c.paused}));
    }
}

// OnActivate only queues a message; the pause state of the frame changes when ProcessNextMessage
// handles it. Of two activations in a row the first is kept, so the frame ends up paused although
// the later event made it active.
TEST_F(MainControlTest, SecondActivationInARowIsDroppedAndPauseFollowsTheFirst)
{
    CMainFrame frame;
    frame.SetMainControl(m_Control.get());
    // Links the control back to the frame, so that handling the message can change its pause
    // state.
    m_Control->SetWindow(&frame);
    g_pSettings->ScreenFormat = 0;
    frame.OnActivate(WA_INACTIVE, false);
    frame.OnActivate(WA_ACTIVE, false);
    EXPECT_EQ(m_Control->GetQueues().GetInputCount(), 1u);
    EXPECT_FALSE(frame.IsPaused());
    m_Control->ProcessNextMessage();
    EXPECT_TRUE(frame.IsPaused());
    // Resuming without a render device changes nothing.
    frame.OnActivate(WA_ACTIVE, false);
    m_Control->ProcessNextMessage();
    EXPECT_TRUE(frame.IsPaused());
    // The frame is a local object and is gone before TearDown ends the control, so the control
    // must not keep a pointer to it.
    m_Control->SetWindow(nullptr);
}

// Checks two independent mappings of the same input type: which event the widgets get, and whether
// the type belongs to the in-game group. That group is 17 and the range 27 to 33, both ends
// included, and the listed members of it give the widgets no event.
TEST(MainControlInput, MouseEventsBecomeGuiEvents)
{
    struct Case {
        const char* name;
        int32_t input;
        int gui;
        bool ingame;
    };
    const Case cases[] = {
        {"move", CDIEngine::MOUSE_MOVE, CGuiEvent::GUIEVENT_MOVE, false},
        {"left up", CDIEngine::MOUSE_LEFT_UP, CGuiEvent::GUIEVENT_LEFT_UP, false},
        {"left down", CDIEngine::MOUSE_LEFT_DOWN, CGuiEvent::GUIEVENT_LEFT_DOWN, false},
        {"right up", CDIEngine::MOUSE_RIGHT_UP, CGuiEvent::GUIEVENT_RIGHT_UP, false},
        {"right down", CDIEngine::MOUSE_RIGHT_DOWN, CGuiEvent::GUIEVENT_RIGHT_DOWN, false},
        {"right double click", CDIEngine::MOUSE_RIGHT_DBLCLK, CGuiEvent::GUIEVENT_RIGHT_DBLCLK, false},
        {"left double click", CDIEngine::MOUSE_LEFT_DBLCLK, CGuiEvent::GUIEVENT_LEFT_DBLCLK, false},
        {"wheel up", CDIEngine::MOUSE_WHEEL_UP, CGuiEvent::GUIEVENT_WHEEL_UP, false},
        {"wheel down", CDIEngine::MOUSE_WHEEL_DOWN, CGuiEvent::GUIEVENT_WHEEL_DOWN, false},
        {"flush only", CDIEngine::MOUSE_FLUSH, CGuiEvent::GUIEVENT_NONE, false},
        {"a type no one maps", 7, CGuiEvent::GUIEVENT_NONE, false},
        {"toolbar hide flag", 17, CGuiEvent::GUIEVENT_NONE, true},
        {"first of the in-game range", 27, CGuiEvent::GUIEVENT_NONE, true},
        {"last of the in-game range", 33, CGuiEvent::GUIEVENT_NONE, true},
        {"after the in-game range", 34, CGuiEvent::GUIEVENT_NONE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GuiEventType(c.input), c.gui);
        EXPECT_EQ(IsIngameGuiEvent(c.input), c.ingame);
    }
    // The wire values stay those of the input engine and the widgets.
    EXPECT_EQ(GuiEventType(1), 3);
    EXPECT_EQ(GuiEventType(46), 14);
}

}  // namespace

namespace {

// Follows a damaged file through the list, the selection and the load. It stays visible and can be
// selected; the refusal comes at the load, which creates no game engine and opens a message box.
TEST_F(MainControlTest, ADamagedSavegameIsListedAsSuchAndNotLoaded)
{
    // The length is given explicitly: 24 bytes, the two leading bytes and the 22 characters of
    // text after them.
    m_Folder.Write("savegame/broken.000", std::string("\x78\x9c not a savegame at all", 24));
    m_Control->Savegames().SetSavegameFolder(1);
    std::vector<std::string> texts;
    ASSERT_TRUE(m_Control->Savegames().FillSavegameList(texts));
    ASSERT_EQ(texts.size(), 1u);
    // The list shows the damage (the text table's word for it, its number without a table).
    EXPECT_NE(texts[0].find("broken"), std::string::npos);
    EXPECT_NE(texts[0].find("15966"), std::string::npos) << texts[0];
    EXPECT_FALSE(CMainControlSavegames::IsReadableSavegame("savegame/broken.000"));
    ASSERT_TRUE(m_Control->Savegames().SelectSavegame(0));
    // Clears the logo sequence of Init, so the drain below returns only what the failed load
    // queued.
    Queues().ClearMessageQueue();
    Handle(MakeMessage(MCMSG_LOAD_SAVEGAME));
    EXPECT_EQ(m_Control->GetGameEngine(), nullptr);
    // The player is told in a message box (the text's number without a table), whose OK leads
    // back to the start page.
    const auto drain = [&] {
        std::vector<MessageBlock> seen;
        CMessageQueues::Handler record = [&](const int32_t* b) { seen.emplace_back(b, b + b[1] + 2); };
        while (Queues().GetMessageCount() > 0)
            Queues().ProcessMainQueue(record, nullptr, 0);
        return seen;
    };
    EXPECT_EQ(drain(), (std::vector<MessageBlock>{Dialog(MCMSG_OPEN_DIALOG, "msgbox")}));
    EXPECT_EQ(std::u16string(m_Control->Menus().GetRequestText()), u"15995");
    m_Control->Menus().ConfirmInfoFrame();
    // The way back opens the start page alone, without leaving a session or closing the lobby
    // pages as MCMSG_BACK_TO_START does.
    EXPECT_EQ(drain(), (std::vector<MessageBlock>{Dialog(MCMSG_OPEN_DIALOG, "start")}));
}

} // namespace
