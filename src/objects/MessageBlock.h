#pragma once
// A message block: {id, n, p1 .. pn}, exactly n + 2 32-bit words. It is a value: copying a
// block copies its words, so a stored or queued block never aliases the sender's. The word
// layout is fixed, since blocks are saved, recorded and sent between machines.
//
// Nearly every block has a handful of parameters and lives for one call: the words sit inside
// the block up to kInlineWords and go to the heap only beyond, so sending a message allocates
// nothing.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>

class CTextArchive;

class CMessageBlock {
public:
    // Room for the id, the count and six parameters.
    static constexpr size_t kInlineWords = 8;

    CMessageBlock() : m_Size(2), m_Inline{0, 0} {}
    CMessageBlock(int32_t id, std::initializer_list<int32_t> params);
    CMessageBlock(const CMessageBlock& other);
    CMessageBlock(CMessageBlock&& other) noexcept;
    CMessageBlock& operator=(const CMessageBlock& other);
    CMessageBlock& operator=(CMessageBlock&& other) noexcept;
    ~CMessageBlock() = default;
    // id with count parameters, all 0.
    static CMessageBlock WithCount(int32_t id, int32_t count);
    // Copies n + 2 words of a raw block whose word 1 is n; a negative n copies two words with n 0.
    static CMessageBlock FromWords(const int32_t* words);

    int32_t Id() const { return Words()[0]; }
    int32_t Count() const { return Words()[1]; }
    int32_t PropertyIndex() const { return Words()[0] & 0xFF; }
    int32_t MessageNumber() const { return Words()[0] >> 8; }
    // Parameter i (0-based, word i + 2); 0 outside the block.
    int32_t Param(int32_t i) const;
    // Writes parameter i; nothing outside the block.
    void SetParam(int32_t i, int32_t value);
    void SetId(int32_t id) { Words()[0] = id; }

    // The words, for handlers that read the block as a record and answer into it.
    int32_t* Words() { return m_Heap ? m_Heap.get() : m_Inline; }
    const int32_t* Words() const { return m_Heap ? m_Heap.get() : m_Inline; }
    size_t Size() const { return m_Size; }
    // True while the words sit inside the block (for tests).
    bool IsInline() const { return !m_Heap; }

    bool operator==(const CMessageBlock& other) const;

private:
    // size words, uninitialised; inside the block when they fit.
    int32_t* Allocate(size_t size);
    void MakeEmpty();

    size_t m_Size;
    int32_t m_Inline[kInlineWords];
    std::unique_ptr<int32_t[]> m_Heap;
};

using OptionalBlock = std::optional<CMessageBlock>;

// Savegame form inside the owning element: "MsgID", "MsgSize", "MsgParm%02d" per parameter.
// A missing block writes nothing; on load a block is made only when "MsgID" and "MsgSize" are
// there, so an empty element loads as no block.
bool SerializeRecord(CTextArchive& archive, CMessageBlock& block, int flags);
bool SerializeMessage(CTextArchive& archive, const char* name, OptionalBlock& block, int flags);
