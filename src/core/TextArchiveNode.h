#pragma once
// One element of a parsed archive. Names and texts point into the reader's buffer and the
// children are chained through their next-sibling links, so an element owns nothing and lives
// as long as its tree.
#include <cstdint>
#include <string>

class CTextArchiveNode;

// A place in the child list of an element (the child there); null after the last child.
using ArchivePosition = const CTextArchiveNode*;

class CTextArchiveNode {
public:
    CTextArchiveNode() = default;
    CTextArchiveNode(const CTextArchiveNode&) = delete;
    CTextArchiveNode& operator=(const CTextArchiveNode&) = delete;

    // The hash that names are compared by before their bytes.
    static uint32_t HashName(const char* name)
    {
        // FNV-1a.
        uint32_t hash = 2166136261u;
        for (; *name; ++name)
            hash = (hash ^ static_cast<uint8_t>(*name)) * 16777619u;
        return hash;
    }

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
    ArchivePosition GetFirstChildPosition() const { return m_FirstChild; }
    // Child at position; position moves on to the next child.
    static CTextArchiveNode* GetNextChild(ArchivePosition& position);
    CTextArchiveNode* GetParent() const { return m_Parent; }
    int GetChildCount() const { return static_cast<int>(m_ChildCount); }

private:
    const char* m_Name = nullptr;
    const char* m_Text = nullptr;
    CTextArchiveNode* m_Parent = nullptr;
    CTextArchiveNode* m_FirstChild = nullptr;
    CTextArchiveNode* m_Next = nullptr;
    uint32_t m_ChildCount = 0;
    uint32_t m_NameHash = 0;
};
