/*
 * Carries a question from a menu control to its listeners and their answers back. The message
 * block holds only a key, which FromMessage turns back into the query, and the answers are cells
 * filled by name. The refresh helpers use this to ask for a timeout and then for the status bits.
 */
#include "gui/ControlQuery.h"

#include "core/PathFunctions.h"
#include "gui/GuiClock.h"
#include "gui/Widget.h"

CControlQuery::CControlQuery(const std::string& dialog, const std::string& control, int32_t request)
    : m_DialogName(ToLowerUmlaut(dialog)), m_ControlName(ToLowerUmlaut(control)), m_Request(request),
      m_Ref(this, GuiRefKind::ControlQuery)
{
    m_Block[0] = GUIMSG_CONTROL_QUERY;
    m_Block[1] = 1;
    m_Block[2] = m_Ref.Key();
}

CControlQuery::~CControlQuery() = default;

CControlQuery* CControlQuery::FromMessage(const int32_t* block)
{
    if (!block || block[0] != GUIMSG_CONTROL_QUERY || block[1] < 1)
        return nullptr;
    return CGuiRef::FindAs<CControlQuery>(block[2], GuiRefKind::ControlQuery);
}

void CControlQuery::SetInt(const std::string& key, int32_t value)
{
    // Replaces the whole cell, so a pointer stored under the same key is lost.
    m_Answers[key] = Cell{value, nullptr};
}

bool CControlQuery::GetInt(const std::string& key, int32_t& out) const
{
    auto it = m_Answers.find(key);
    if (it == m_Answers.end())
        return false;
    out = it->second.value;
    return true;
}

void CControlQuery::SetPointer(const std::string& key, const void* pointer)
{
    m_Answers[key] = Cell{0, pointer};
}

const void* CControlQuery::GetPointer(const std::string& key) const
{
    auto it = m_Answers.find(key);
    return it == m_Answers.end() ? nullptr : it->second.pointer;
}

bool RefreshDue(uint32_t& next)
{
    if (next == 0 || GuiTickCount() < next)
        return false;
    next = 0;
    return true;
}

void RefreshTimeoutAndStatus(CWidget& widget, const std::string& dialog, const std::string& control,
                             uint32_t& next, uint32_t& flags, void (*status)(CWidget&, CControlQuery&))
{
    {
        CControlQuery q(dialog, control, CQ_TIMEOUT);
        widget.NotifyListeners(q.GetMessageBlock());
        int32_t timeout = 0;
        if (q.GetInt("timeout", timeout)) {
            // An answer of 0 cancels the refresh, and no answer leaves the schedule alone. A
            // timeout of 250 at tick 1000 gives 1250.
            next = uint32_t(timeout);
            if (next != 0)
                next += GuiTickCount();
        }
    }
    CControlQuery q(dialog, control, CQ_STATUS);
    widget.NotifyListeners(q.GetMessageBlock());
    int32_t answer = 0;
    // Without an answer the old status bits stay, and the input switch is still set from them.
    if (q.GetInt("status", answer))
        flags = (flags & ~(CONTROL_HIDDEN | CONTROL_DISABLED)) | uint32_t(answer);
    widget.SetInputEnabled((flags & (CONTROL_HIDDEN | CONTROL_DISABLED)) == 0);
    if (status)
        status(widget, q);
}
