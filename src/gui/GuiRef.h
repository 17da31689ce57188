#pragma once
// Keys that stand for objects inside GUI message blocks. Blocks are arrays of 32-bit ints, so
// an address never travels in one: the sender registers the object for the time the block is
// in use and puts the key in its place; the receiver looks the key up by kind. A key that is
// no longer registered, or of another kind, finds nothing.
//
// Main thread only, as the widget tree.
#include <cstdint>

enum class GuiRefKind : int32_t {
    ControlQuery = 1,
    MenuFrame = 2,
    Text = 3, // a std::string (8-bit)
};

class CGuiRef {
public:
    CGuiRef() = default;
    CGuiRef(const void* object, GuiRefKind kind);
    ~CGuiRef();
    CGuiRef(const CGuiRef&) = delete;
    CGuiRef& operator=(const CGuiRef&) = delete;

    int32_t Key() const { return m_Key; }
    // Registers `object` in place of what was registered before.
    void Reset(const void* object, GuiRefKind kind);

    static const void* Find(int32_t key, GuiRefKind kind);
    template <class T>
    static T* FindAs(int32_t key, GuiRefKind kind)
    {
        return static_cast<T*>(const_cast<void*>(Find(key, kind)));
    }

private:
    void Drop();
    int32_t m_Key = 0;
};
