#include <gtest/gtest.h>

#include "TestFolder.h"
#include "app/MainControl.h"
#include "app/MainFrame.h"
#include "app/Settings.h"
#include "gui/MenuManager.h"

namespace {

// A main control set up without a window, as far as the menus and queues go.
class MainControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_pSettings = new CSettings();
        m_Control = std::make_unique<CMainControl>();
        m_Control->Init(nullptr);
    }
    void TearDown() override
    {
        m_Control->EndMainControl();
        m_Control.reset();
        delete g_pSettings;
        g_pSettings = nullptr;
    }
    void Handle(const MessageBlock& block) { m_Control->ProcessMessage(block.data()); }
    MessageBlock Dialog(int32_t id, const char* name)
    {
        MessageBlock b = MakeMessage(id);
        AppendTextParam(b, name);
        return b;
    }
    CMessageQueues& Queues() { return m_Control->GetQueues(); }

    ScratchFolder m_Folder;
    std::unique_ptr<CMainControl> m_Control;
};

}  // namespace

TEST_F(MainControlTest, InitQueuesTheLogoSequence)
{
    EXPECT_TRUE(m_Control->IsInitialised());
    EXPECT_EQ(m_Control->GetStateFlags(), (uint32_t)(MCSTATE_RENDER | MCSTATE_MOUSE));
    EXPECT_EQ(Queues().GetMessageCount(), 8u);
    // The screen is black at once.
    EXPECT_EQ(m_Control->GetFadeMode(), 1);

    std::vector<MessageBlock> seen;
    CMessageQueues::Handler record = [&](const int32_t* b) { seen.emplace_back(b, b + b[1] + 2); };
    while (Queues().GetMessageCount() > 0)
        Queues().ProcessMainQueue(record, nullptr, 0);
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[0], MakeMessage(56, {1, 0, 1500}));
    EXPECT_EQ(seen[1], MakeMessage(48, {2}));
    EXPECT_EQ(seen[2], MakeMessage(56, {1, 1, 1500}));
    EXPECT_EQ(seen[3], MakeMessage(56, {0, 0, 1500}));
    EXPECT_EQ(seen[4], MakeMessage(57));
    EXPECT_EQ(seen[5], Dialog(5, "start"));
    EXPECT_EQ(seen[6], MakeMessage(56, {0, 1, 1000}));
    EXPECT_EQ(seen[7], MakeMessage(58, {1000, 0}));
}

TEST_F(MainControlTest, MessagesSetTheQueueStatus)
{
    struct Case {
        MessageBlock block;
        int32_t status;
    };
    const Case cases[] = {
        {MakeMessage(21), MSGSTATUS_WAIT_DIALOGS},
        {MakeMessage(26), MSGSTATUS_SKIP_FRAME},
        {MakeMessage(48, {3}), MSGSTATUS_WAIT_TIME},
        {MakeMessage(56, {0, 0, 1500}), MSGSTATUS_HOLD},
        {MakeMessage(56, {2, 0, 1500}), MSGSTATUS_RUN},  // no such logo
        {MakeMessage(56, {0}), MSGSTATUS_RUN},           // too short: ignored
        {MakeMessage(48), MSGSTATUS_RUN},
        {MakeMessage(17), MSGSTATUS_RUN},
        {MakeMessage(59), MSGSTATUS_RUN},
        {MakeMessage(2), MSGSTATUS_RUN},
        {MakeMessage(-5), MSGSTATUS_RUN},
    };
    for (const Case& c : cases) {
        Queues().SetStopProcessMsgStatus(MSGSTATUS_RUN);
        Handle(c.block);
        EXPECT_EQ(Queues().GetStopProcessMsgStatus(), c.status) << "id " << c.block[0];
    }
}

TEST_F(MainControlTest, DialogsOpenAndCloseByName)
{
    CMenuManager* menus = m_Control->GetMenuManager();
    ASSERT_NE(menus, nullptr);
    Handle(Dialog(5, "start"));
    Handle(Dialog(6, "options"));
    EXPECT_EQ(menus->GetOpenDialogCount(), 2);
    Handle(Dialog(3, "start"));
    EXPECT_EQ(menus->GetOpenDialogCount(), 1);
    // A name whose length runs past the block is not read.
    Handle(MessageBlock{4, 2, 40, 'o'});
    EXPECT_EQ(menus->GetOpenDialogCount(), 1);
    Handle(MakeMessage(52));
    EXPECT_EQ(menus->GetOpenDialogCount(), 0);
}

TEST_F(MainControlTest, WaitingForDialogsHoldsTheQueueUntilTheyClose)
{
    Queues().ClearMessageQueue();
    Handle(Dialog(5, "start"));
    Handle(MakeMessage(21));
    m_Control->QueueMessage(MakeMessage(57));
    m_Control->DoFrame();
    EXPECT_FALSE(m_Control->IsLogoSequenceDone());
    Handle(Dialog(4, "start"));
    m_Control->DoFrame();  // sees no dialog, clears the status
    EXPECT_FALSE(m_Control->IsLogoSequenceDone());
    m_Control->DoFrame();
    EXPECT_TRUE(m_Control->IsLogoSequenceDone());
}

TEST_F(MainControlTest, InputQueueIsHandledOncePerPass)
{
    m_Control->QueueInputMessage(MakeMessage(57));
    m_Control->QueueInputMessage(MakeMessage(54));
    m_Control->ProcessNextMessage();
    EXPECT_TRUE(m_Control->IsLogoSequenceDone());
    EXPECT_FALSE(m_Control->IsLobbyRelaunchRequested());
    m_Control->ProcessNextMessage();
    EXPECT_TRUE(m_Control->IsLobbyRelaunchRequested());
}

TEST_F(MainControlTest, FadeToBlackStaysBlack)
{
    m_Control->StartScreenFade(1000, true);
    EXPECT_EQ(m_Control->StepScreenFade(0), 0);
    int half = m_Control->StepScreenFade(500);
    EXPECT_GE(half, 126);
    EXPECT_LE(half, 128);
    EXPECT_EQ(m_Control->StepScreenFade(600), 255);
    EXPECT_EQ(m_Control->GetFadeMode(), 1);
    EXPECT_EQ(m_Control->StepScreenFade(16), 255);
    m_Control->ResetScreenFade();
    EXPECT_EQ(m_Control->StepScreenFade(16), -1);
}

TEST_F(MainControlTest, FadeFromBlackEndsWithOneClearCover)
{
    m_Control->StartScreenFade(1000, false);
    EXPECT_EQ(m_Control->StepScreenFade(0), 255);
    int half = m_Control->StepScreenFade(500);
    EXPECT_GE(half, 127);
    EXPECT_LE(half, 128);
    EXPECT_EQ(m_Control->StepScreenFade(600), 0);
    EXPECT_EQ(m_Control->GetFadeMode(), 0);
    EXPECT_EQ(m_Control->StepScreenFade(16), -1);
}

TEST_F(MainControlTest, DisplayModeOfOtherDepthIsIgnored)
{
    m_Control->ChangeDisplayMode(800, 600, 24);
    EXPECT_EQ(g_pSettings->ScreenXSize, 1024);
}

namespace {

MessageBlock TakeInput(CMainControl& control)
{
    MessageBlock out;
    control.GetQueues().TakeInputMessage(out);
    return out;
}

}  // namespace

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
        g_pSettings->ScreenFormat = c.screenFormat;
        m_Control->ClearInputQueue();
        frame.OnActivate(c.state, c.minimised);
        EXPECT_EQ(TakeInput(*m_Control), MakeMessage(51, {c.paused}))
            << "format " << c.screenFormat << " state " << c.state << " minimised " << c.minimised;
    }
}

TEST_F(MainControlTest, SecondActivationInARowIsDroppedAndPauseFollowsTheFirst)
{
    CMainFrame frame;
    frame.SetMainControl(m_Control.get());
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
    m_Control->SetWindow(nullptr);
}
