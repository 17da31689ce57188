#pragma once
// One element of a parsed archive. Names and texts point into the reader's buffer and the
// children are chained through their next-sibling links, so an element owns nothing and lives
// as long as its tree.
#include <cstdint>
#include <cstring>
#include <string>

class CTextArchiveNode;

// A place in the child list of an element (the child there); null after the last child.
using ArchivePosition = const CTextArchiveNode*;

class CTextArchiveNode {
public:
    CTextArchiveNode() = default;
    CTextArchiveNode(const CTextArchiveNode&) = delete;
    CTextArchiveNode& operator=(const CTextArchiveNode&) = delete;

    // The hash that names are compared by before their bytes: a few loads and multiplies
    // whatever the length (a savegame hashes millions of names), reading only the name's own
    // bytes. Equal names hash equal; the bytes decide.
    static uint32_t HashName(const char* name, size_t length)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(name);
        uint64_t a, b;
        if (length >= 8) {
            std::memcpy(&a, bytes, 8);
            std::memcpy(&b, bytes + length - 8, 8);
        } else if (length >= 4) {
            uint32_t head, tail;
            std::memcpy(&head, bytes, 4);
            std::memcpy(&tail, bytes + length - 4, 4);
            a = head;
            b = tail;
        } else if (length > 0) {
            a = bytes[0] | uint64_t{bytes[length / 2]} << 8 | uint64_t{bytes[length - 1]} << 16;
            b = 0;
        } else {
            a = b = 0;
        }
        uint64_t h = a * 0x9E3779B97F4A7C15ull ^ b * 0xC2B2AE3D27D4EB4Full ^ length * 0x165667B19E3779F9ull;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        return static_cast<uint32_t>(h ^ h >> 32);
    }
    static uint32_t HashName(const char* name) { return HashName(name, std::strlen(name)); }

    std::string GetName() const { return m_Name ? std::string(m_Name) : std::string(); }
    std::string GetText() const { return m_Text ? std::string(m_Text) : std::string(); }
    const char* GetNameRaw() const { return m_Name; }
    const char* GetTextRaw() const { return m_Text; }
    uint32_t GetNameHash() const { return m_NameHash; }
    void SetName(const char* name)
    {
        m_Name = name;
        m_NameHash = name ? HashName(name) : 0;
    }
    // The same for a name whose length the parser knows.
    void SetName(const char* name, size_t length)
    {
        m_Name = name;
        m_NameHash = HashName(name, length);
    }
    void SetText(const char* text) { m_Text = text; }

    // Appends child after last, the current last child (null for the first), and makes this
    // element its parent. The parser keeps the last child, so no element needs to.
    void AppendChild(CTextArchiveNode* child, CTextArchiveNode* last)
    {
        if (last)
            last->m_Next = child;
        else
            m_FirstChild = child;
        child->m_Parent = this;
        ++m_ChildCount;
    }
    // The first child (in text order) whose name equals name byte for byte; hash is
    // HashName(name).
    CTextArchiveNode* FindChild(const char* name, uint32_t hash) const;
    // Whether this element's name is name (hash is HashName(name)).
    bool IsNamed(const char* name, uint32_t hash) const
    {
        return m_NameHash == hash && m_Name && std::strcmp(m_Name, name) == 0;
    }
    CTextArchiveNode* GetNextSibling() const { return m_Next; }
    ArchivePosition GetFirstChildPosition() const { return m_FirstChild; }
    // Child at position; position moves on to the next child.
    static CTextArchiveNode* GetNextChild(ArchivePosition& position);
    CTextArchiveNode* GetParent() const { return m_Parent; }
    int GetChildCount() const { return static_cast<int>(m_ChildCount); }
    // Whether a load entered the element (a member read, a section or an item begun).
    bool WasRead() const { return m_Read; }
    void MarkRead() { m_Read = 1; }

private:
    const char* m_Name = nullptr;
    const char* m_Text = nullptr;
    CTextArchiveNode* m_Parent = nullptr;
    CTextArchiveNode* m_FirstChild = nullptr;
    CTextArchiveNode* m_Next = nullptr;
    // A bit of the count's word: savegames hold millions of elements, and no element has 2^31
    // children (the load's element limit is far below).
    uint32_t m_ChildCount : 31 = 0;
    uint32_t m_Read : 1 = 0;
    uint32_t m_NameHash = 0;
};
