// The menu pages' dialog flow: the messages that open and close pages, the pages over a running
// game, and the LAN lobby's three pages that open and close together.
#include "app/MainControlMenus.h"

#include "app/MainControl.h"
#include "core/MessageBlock.h"
#include "game/GameEngine.h"
#include "gui/MenuManager.h"

void CMainControlMenus::QueueDialogMessage(int32_t id, const char* dialog)
{
    MessageBlock block = MakeMessage(id);
    // The page name goes in as text parameter 0, the place the open and close handlers below read
    // it from.
    AppendTextParam(block, dialog);
    m_Main.QueueMessage(block);
}

// Queues three messages and returns; the pages change only when the queue is worked off. The page
// lan2 takes the plain message and the other two the NOW kind, alike for opening and closing.
void CMainControlMenus::ShowLanDialogs(bool show)
{
    QueueDialogMessage(show ? MCMSG_OPEN_DIALOG : MCMSG_CLOSE_DIALOG, "lan2");
    QueueDialogMessage(show ? MCMSG_OPEN_DIALOG_NOW : MCMSG_CLOSE_DIALOG_NOW, "levelinfo");
    QueueDialogMessage(show ? MCMSG_OPEN_DIALOG_NOW : MCMSG_CLOSE_DIALOG_NOW, "chatframe");
}

// Does nothing without a menu manager or when the block holds no readable name. The true passed on
// is the only difference from OnCloseDialogNow.
void CMainControlMenus::OnCloseDialog(const int32_t* block)
{
    std::string name;
    if (m_Main.GetMenuManager() && ReadTextParam(block, 0, name))
        m_Main.GetMenuManager()->CloseDialog(name, true);
}

void CMainControlMenus::OnCloseDialogNow(const int32_t* block)
{
    std::string name;
    if (m_Main.GetMenuManager() && ReadTextParam(block, 0, name))
        m_Main.GetMenuManager()->CloseDialog(name, false);
}

void CMainControlMenus::OnOpenDialog(const int32_t* block)
{
    std::string name;
    if (m_Main.GetMenuManager() && ReadTextParam(block, 0, name))
        m_Main.GetMenuManager()->OpenDialog(name, true);
}

void CMainControlMenus::OnOpenDialogNow(const int32_t* block)
{
    std::string name;
    if (m_Main.GetMenuManager() && ReadTextParam(block, 0, name))
        m_Main.GetMenuManager()->OpenDialog(name, false);
}

void CMainControlMenus::OnHideIngameOptions(const int32_t*)
{
    // The two steps do not depend on each other: the menu state is reset even without a menu
    // manager, and the page is closed even without a game.
    if (Game())
        Game()->SetMenuState(MENUSTATE_NONE);
    if (m_Main.GetMenuManager())
        m_Main.GetMenuManager()->CloseDialog("ingameoptions", false);
}

void CMainControlMenus::OnHideQuestMenu(const int32_t*)
{
    if (m_Main.GetMenuManager())
        m_Main.GetMenuManager()->CloseDialog("questmenu", false);
    // Resets only the state of a page over the game; any other menu state is kept.
    if (Game() && Game()->GetMenuState() == kMenuStatePageOverGame)
        Game()->SetMenuState(MENUSTATE_NONE);
}

void CMainControlMenus::OnCloseOptionsPage2(const int32_t*)
{
    if (!Game() && m_Main.GetMenuManager())
        m_Main.GetMenuManager()->CloseDialog("ingameoptions2", false);
}

void CMainControlMenus::OnWaitForDialogs(const int32_t*)
{
    m_Main.m_Queues.SetStopProcessMsgStatus(MSGSTATUS_WAIT_DIALOGS);
}

void CMainControlMenus::OnLobbyOpening(const int32_t*)
{
    // The chat is emptied at once while the pages are only queued, so they open after the old
    // lines are gone.
    m_Main.m_Network.ClearLobbyChat();
    ShowLanDialogs(true);
}

void CMainControlMenus::OnCloseLanDialogs(const int32_t*)
{
    ShowLanDialogs(false);
}

void CMainControlMenus::OnCloseAllDialogs(const int32_t*)
{
    if (m_Main.GetMenuManager())
        m_Main.GetMenuManager()->CloseAllDialogs();
}
