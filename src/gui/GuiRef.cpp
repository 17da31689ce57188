/*
 * Maps positive integer keys to object addresses in one static table. A CGuiRef holds at most one
 * entry and erases it when reset or destroyed; the object itself is not owned and must outlive its
 * registration.
 */
#include "gui/GuiRef.h"

#include <map>

namespace {

struct GuiRefEntry {
    const void* object;
    GuiRefKind kind;
};

std::map<int32_t, GuiRefEntry>& GuiRefTable()
{
    static std::map<int32_t, GuiRefEntry> table;
    return table;
}

int32_t NextGuiRefKey()
{
    static int32_t next = 0;
    // Keys stay positive; 0 means none. Wrapping skips keys still in use.
    do {
        next = next >= 0x7FFFFFFF ? 1 : next + 1;
    } while (GuiRefTable().count(next));
    return next;
}

}  // namespace

CGuiRef::CGuiRef(const void* object, GuiRefKind kind)
{
    Reset(object, kind);
}

CGuiRef::~CGuiRef()
{
    Drop();
}

void CGuiRef::Reset(const void* object, GuiRefKind kind)
{
    Drop();
    // A fresh key is drawn on every reset, so a copy of the old key does not find the new object.
    m_Key = NextGuiRefKey();
    GuiRefTable()[m_Key] = GuiRefEntry{object, kind};
}

void CGuiRef::Drop()
{
    if (m_Key != 0)
        GuiRefTable().erase(m_Key);
    m_Key = 0;
}

const void* CGuiRef::Find(int32_t key, GuiRefKind kind)
{
    auto it = GuiRefTable().find(key);
    if (it == GuiRefTable().end() || it->second.kind != kind)
        return nullptr;
    return it->second.object;
}
