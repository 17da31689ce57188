#pragma once
// CMsg: a message block of a known layout, read and written by parameter index. It owns its
// block or borrows one (a borrowed block stays alive when the wrapper goes). Derived classes
// lay out the commonly used orders.
#include "core/Serializable.h"
#include "objects/MessageBlock.h"

#include <cstdint>
#include <optional>

class CMsg : public CSerializable {
public:
    CMsg() = default;
    // An owned block {id, count, count zero parameters}.
    CMsg(int32_t id, int32_t count);
    // Wraps a block without owning it; the block must outlive the wrapper.
    explicit CMsg(CMessageBlock* foreign) : msg_(foreign) {}
    ~CMsg() override = default;
    CMsg(const CMsg&) = delete;
    CMsg& operator=(const CMsg&) = delete;

    // "msg_" (the block), "ownMsg_"; a loaded block is owned.
    bool Serialize(CTextArchive& archive) override;
    virtual CMessageBlock* GetBlock() { return msg_; }

    // Replaces the block by a new owned {id, count} with zero parameters.
    void Init(int32_t id, int32_t count);
    // Null empties the wrapper; else the wrapper owns its own copy of the block.
    void Assign(const CMessageBlock* block);
    // Parameter i (block word i + 2); reads 0 and writes nothing outside the block.
    void SetParam(int32_t i, int32_t value);
    int32_t GetParam(int32_t i) const;
    int32_t GetCount() const { return msg_ ? msg_->Count() : 0; }
    bool IsOwned() const { return ownMsg_; }

protected:
    CMessageBlock* msg_ = nullptr;
    bool ownMsg_ = false;

private:
    std::optional<CMessageBlock> m_Owned;
};
