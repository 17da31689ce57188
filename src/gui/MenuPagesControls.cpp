// The controls page: the list of bindable key functions, the one being edited with its keys,
// the key field that takes a new combination, and the reset to the default bindings.
#include "gui/MenuHost.h"
#include "gui/MenuListener.h"
#include "gui/TextManager.h"
#include "gui/KeyChord.h"

#include <string>

namespace {
constexpr int32_t kTextResetKeys = 15096;

// Arrows, escape and the digits stay with the game's own uses of them.
bool IsReservedKey(const std::string& keys)
{
    for (const char* reserved : {"UP", "DOWN", "LEFT", "RIGHT", "ESCAPE"})
        if (keys == reserved)
            return true;
    return keys >= "0" && keys <= "9";
}
} // namespace

int CMenuListener::OnControlOptions(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const int32_t request = q.GetRequest();
    if (c == "keylist" && request == CQ_LIST) {
        std::vector<std::u16string> names;
        m_Host->GetKeyFunctionNames(names);
        return AnswerList(q, names) ? 1 : 0;
    }
    if (c == "keylist" && request == CQ_SELECTION_CHANGED) {
        int32_t index = 0;
        if (!q.GetInt("int", index))
            return 0;
        m_Host->SelectKeyFunction(index);
        Refresh(q, "keyname");
        Refresh(q, "key");
        return 1;
    }
    if (c == "keyname" && request == CQ_TEXT) {
        char16_t* name = m_Host->GetKeyNameBuffer();
        if (!name)
            return -1;
        q.SetPointer("text", name);
        return 1;
    }
    if (c == "key" && request == CQ_TEXT) {
        char16_t* keys = m_Host->GetKeyBuffer();
        if (!keys)
            return -1;
        q.SetPointer("text", keys);
        q.SetInt("size", IMenuHost::KEY_TEXT_SIZE);
        q.SetInt("inputbuffer", 1);
        return 1;
    }
    if (c == "key" && request == CQ_KEY) {
        const auto* chord = static_cast<const CKeyChord*>(q.GetPointer("keydef"));
        if (!chord || IsReservedKey(chord->GetText()))
            return -1;
        // The field shows the pressed keys whether or not they were free.
        m_Host->AssignKey(*chord);
        return 1;
    }
    if (c == "reset" && request == CQ_ACTIVATED) {
        const int32_t ok[2] = {MCMSG_RESET_KEYS, 0};
        m_Host->OpenInfoFrame(TextManager().GetText(kTextResetKeys), ok, nullptr, nullptr, nullptr);
        return 1;
    }
    return -1;
}
