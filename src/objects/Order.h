#pragma once
// An order: a message for a behaviour plus the replies the behaviour sends when it completes
// the order (success) or gives it up (fault), each with its receiver (-1: the object itself).
// The object never replies itself; the behaviour that accepts the order keeps copies.
#include "core/Serializable.h"
#include "objects/HID.h"
#include "objects/MessageBlock.h"

struct COrder : public CSerializable {
    COrder() = default;
    explicit COrder(CMessageBlock msg) : m_Msg(std::move(msg)) {}
    COrder(CMessageBlock msg, OptionalBlock success, HID successTarget, OptionalBlock fault, HID faultTarget)
        : m_Msg(std::move(msg)), m_FaultMsg(std::move(fault)), m_SuccessMsg(std::move(success)),
          m_SuccessMsgTargetHID(successTarget), m_FaultMsgTargetHID(faultTarget)
    {
    }

    // "Msg", "SuccessMsg", "FaultMsg", "SuccessMsgTargetHID", "FaultMsgTargetHID". Loading
    // returns false when the order's message is missing.
    bool Serialize(CTextArchive& archive) override;

    CMessageBlock m_Msg;
    OptionalBlock m_FaultMsg;
    OptionalBlock m_SuccessMsg;
    HID m_SuccessMsgTargetHID = HID_INVALID;
    HID m_FaultMsgTargetHID = HID_INVALID;
};
