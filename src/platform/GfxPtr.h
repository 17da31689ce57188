#pragma once
// Holds the one reference its owner has to a device object (texture, surface, buffer, device)
// and gives it back with Release() when the holder is reset or destroyed. Taking a pointer
// adopts the reference the creator handed out; nothing is AddRef'd. Converts to the raw
// pointer so that it can be passed to the device calls, like the holders of the interfaces
// it stands in for.
#include <utility>

template <class T>
class CGfxPtr {
public:
    CGfxPtr() = default;
    explicit CGfxPtr(T* object) : m_pObject(object) {}
    ~CGfxPtr() { reset(); }
    CGfxPtr(const CGfxPtr&) = delete;
    CGfxPtr& operator=(const CGfxPtr&) = delete;
    CGfxPtr(CGfxPtr&& other) noexcept : m_pObject(other.release()) {}
    CGfxPtr& operator=(CGfxPtr&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    T* get() const { return m_pObject; }
    T* operator->() const { return m_pObject; }
    operator T*() const { return m_pObject; }

    // Releases the held reference and adopts `object`.
    void reset(T* object = nullptr)
    {
        T* old = std::exchange(m_pObject, object);
        if (old)
            old->Release();
    }
    // Gives up the reference without releasing it.
    T* release() { return std::exchange(m_pObject, nullptr); }

private:
    T* m_pObject = nullptr;
};
