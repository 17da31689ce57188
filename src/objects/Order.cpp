/*
 * Saves and loads an order, passing its mandatory message through an optional so that a missing
 * one is noticed.
 */
#include "objects/Order.h"

#include "core/TextArchive.h"

bool COrder::Serialize(CTextArchive& archive)
{
    OptionalBlock msg;
    if (!archive.IsLoading())
        msg = m_Msg;
    SerializeMessage(archive, "Msg", msg, 0);
    SerializeMessage(archive, "SuccessMsg", m_SuccessMsg, 0);
    SerializeMessage(archive, "FaultMsg", m_FaultMsg, 0);
    archive.MemberInt("SuccessMsgTargetHID", m_SuccessMsgTargetHID, 0);
    archive.MemberInt("FaultMsgTargetHID", m_FaultMsgTargetHID, 0);
    if (!archive.IsLoading())
        return true;
    // By now the replies and their targets are already loaded, while m_Msg still has its old
    // value.
    if (!msg)
        return false;
    m_Msg = std::move(*msg);
    return true;
}
