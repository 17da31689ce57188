#pragma once
// A message block: {id, n, p1 .. pn}, exactly n + 2 32-bit words. It is a value: copying a
// block copies its words, so a stored or queued block never aliases the sender's. The word
// layout is fixed, since blocks are saved, recorded and sent between machines.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

class CTextArchive;

class CMessageBlock {
public:
    CMessageBlock() : m_Words{0, 0} {}
    CMessageBlock(int32_t id, std::initializer_list<int32_t> params);
    // id with count parameters, all 0.
    static CMessageBlock WithCount(int32_t id, int32_t count);
    // Copies n + 2 words of a raw block whose word 1 is n; a negative n copies two words with n 0.
    static CMessageBlock FromWords(const int32_t* words);

    int32_t Id() const { return m_Words[0]; }
    int32_t Count() const { return m_Words[1]; }
    int32_t PropertyIndex() const { return m_Words[0] & 0xFF; }
    int32_t MessageNumber() const { return m_Words[0] >> 8; }
    // Parameter i (0-based, word i + 2); 0 outside the block.
    int32_t Param(int32_t i) const;
    // Writes parameter i; nothing outside the block.
    void SetParam(int32_t i, int32_t value);
    void SetId(int32_t id) { m_Words[0] = id; }

    // The words, for handlers that read the block as a record and answer into it.
    int32_t* Words() { return m_Words.data(); }
    const int32_t* Words() const { return m_Words.data(); }
    size_t Size() const { return m_Words.size(); }

    bool operator==(const CMessageBlock& other) const { return m_Words == other.m_Words; }

private:
    std::vector<int32_t> m_Words;
};

using OptionalBlock = std::optional<CMessageBlock>;

// Savegame form inside the owning element: "MsgID", "MsgSize", "MsgParm%02d" per parameter.
// A missing block writes nothing; on load a block is made only when "MsgID" and "MsgSize" are
// there, so an empty element loads as no block.
bool SerializeRecord(CTextArchive& archive, CMessageBlock& block, int flags);
bool SerializeMessage(CTextArchive& archive, const char* name, OptionalBlock& block, int flags);
