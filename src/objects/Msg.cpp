/*
 * Gives access to one message block through msg_, whether it points into m_Owned or at a borrowed
 * block. Init and Assign switch the wrapper to its own storage and set msg_ and ownMsg_ together,
 * so the two must change as a pair.
 */
#include "objects/Msg.h"

#include "core/TextArchive.h"

CMsg::CMsg(int32_t id, int32_t count)
{
    Init(id, count);
}

void CMsg::Init(int32_t id, int32_t count)
{
    m_Owned = CMessageBlock::WithCount(id, count);
    msg_ = &*m_Owned;
    ownMsg_ = true;
}

void CMsg::Assign(const CMessageBlock* block)
{
    if (!block) {
        m_Owned.reset();
        msg_ = nullptr;
        ownMsg_ = false;
        return;
    }
    CMessageBlock copy = *block; // block may be the one held now
    m_Owned = std::move(copy);
    msg_ = &*m_Owned;
    ownMsg_ = true;
}

void CMsg::SetParam(int32_t i, int32_t value)
{
    if (msg_)
        msg_->SetParam(i, value);
}

int32_t CMsg::GetParam(int32_t i) const
{
    return msg_ ? msg_->Param(i) : 0;
}

bool CMsg::Serialize(CTextArchive& archive)
{
    OptionalBlock block;
    if (!archive.IsLoading() && msg_)
        block = *msg_;
    SerializeMessage(archive, "msg_", block, 0);
    bool owned = ownMsg_;
    // The flag is read on loading to keep the archive's layout, but its value is not used: Assign
    // sets ownership by whether a block was there.
    archive.MemberBool("ownMsg_", owned, 0);
    if (archive.IsLoading())
        Assign(block ? &*block : nullptr);
    return true;
}
