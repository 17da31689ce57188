#pragma once
// One element of a parsed archive. Names and texts point into the reader's text buffers and
// children are pooled links, so an element owns nothing and lives as long as its tree.
#include <string>

class CTextArchiveNode;
class CTextArchiveTree;

struct CTextArchiveLink {
    CTextArchiveNode* m_Child = nullptr;
    CTextArchiveLink* m_Next = nullptr;
};

// A place in the child list of an element; null after the last child.
using ArchivePosition = const CTextArchiveLink*;

class CTextArchiveNode {
public:
    CTextArchiveNode() = default;
    CTextArchiveNode(const CTextArchiveNode&) = delete;
    CTextArchiveNode& operator=(const CTextArchiveNode&) = delete;

    std::string GetName() const { return m_Name ? std::string(m_Name) : std::string(); }
    std::string GetText() const { return m_Text ? std::string(m_Text) : std::string(); }
    const char* GetNameRaw() const { return m_Name; }
    const char* GetTextRaw() const { return m_Text; }
    void SetName(const char* name) { m_Name = name; }
    void SetText(const char* text) { m_Text = text; }

    // Appends child as the last child and makes this element its parent.
    void AddChild(CTextArchiveTree& tree, CTextArchiveNode* child);
    // The first child (in text order) whose name equals name byte for byte.
    bool FindChild(const char* name, CTextArchiveNode*& out) const;
    ArchivePosition GetFirstChildPosition() const { return m_FirstChild; }
    // Child at position; position moves on to the next child.
    static CTextArchiveNode* GetNextChild(ArchivePosition& position);
    CTextArchiveNode* GetParent() const { return m_Parent; }
    int GetChildCount() const { return m_ChildCount; }

private:
    const char* m_Name = nullptr;
    const char* m_Text = nullptr;
    CTextArchiveLink* m_FirstChild = nullptr;
    CTextArchiveLink* m_LastChild = nullptr;
    CTextArchiveNode* m_Parent = nullptr;
    int m_ChildCount = 0;
};
