#pragma once
// CKIStack: the value stack of a running module. A pop from an empty stack gives 0; the top is
// the end of the list ("m_Stack").
#include "core/Serializable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CKIStack : public CSerializable {
public:
    void Push(int32_t value) { m_Stack.push_back(value); }
    int32_t Pop()
    {
        if (m_Stack.empty())
            return 0;
        const int32_t top = m_Stack.back();
        m_Stack.pop_back();
        return top;
    }
    // Appends the other stack bottom first: its top becomes the new top.
    void AppendAll(const CKIStack& other) { m_Stack.insert(m_Stack.end(), other.m_Stack.begin(), other.m_Stack.end()); }
    void Clear() { m_Stack.clear(); }
    int32_t Size() const { return static_cast<int32_t>(m_Stack.size()); }
    const std::vector<int32_t>& Values() const { return m_Stack; }
    bool Serialize(CTextArchive& archive) override;

private:
    std::vector<int32_t> m_Stack;
};

// CKICodeBuffer: the code words of a module and the index of the next one. Only the code
// pointer is saved; the words come from the module's template.
class CKICodeBuffer : public CSerializable {
public:
    static constexpr uint32_t kEnd = 0xFFFFFFFFu;
    void Assign(std::vector<uint32_t> words)
    {
        m_Words = std::move(words);
        m_iCodePt = 0;
    }
    bool AtEnd() const { return m_iCodePt < 0 || m_iCodePt >= static_cast<int32_t>(m_Words.size()); }
    uint32_t Fetch() { return AtEnd() ? kEnd : m_Words[static_cast<size_t>(m_iCodePt++)]; }
    // Jumps take any target; a target outside the code ends the module at its next run.
    void SetCodePt(int32_t position) { m_iCodePt = position; }
    int32_t GetCodePt() const { return m_iCodePt; }
    const std::vector<uint32_t>& Words() const { return m_Words; }
    bool Serialize(CTextArchive& archive) override;

private:
    int32_t m_iCodePt = 0;
    std::vector<uint32_t> m_Words;
};
