// The in-game chat window: one input line, sent to all ("chatwindow"), to friends
// ("chatwindow2") or to the chat mask ("chatwindow3") by the main control.
#include "gui/MenuHost.h"
#include "gui/MenuListener.h"

int CMenuListener::OnChatWindow(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const std::string& page = q.GetDialogName();
    const int32_t request = q.GetRequest();
    if (c == "chattext") {
        char16_t* input = m_Host->GetChatInputBuffer();
        if (request != CQ_TEXT || !input)
            return -1;
        q.SetPointer("text", input);
        q.SetInt("size", IMenuHost::CHAT_INPUT_SIZE);
        q.SetInt("inputbuffer", 1);
        return 1;
    }
    if (request != CQ_ACTIVATED)
        return -1;
    if (c == "send") {
        const int kind = page == "chatwindow2" ? 2 : page == "chatwindow3" ? 3 : 1;
        m_Host->SendGameChat(kind);
        ClosePage(q);
        return 1;
    }
    if (c == "cancel") {
        ClosePage(q);
        return 1;
    }
    return -1;
}
