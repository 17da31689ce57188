#pragma once
// Base of every resource the 2D resource cache shares: a name (the cache key) and a count
// of the references handed out.
#include <string>

class C2DResource {
public:
    virtual ~C2DResource() = default;
    // After the render device was reset successfully.
    virtual void OnDeviceRestored() {}
    // Before a device reset or a display-mode change.
    virtual void OnDeviceLost() {}

    void AddRef() { ++m_RefCount; }
    // True when no reference is left.
    bool DropRef() { return --m_RefCount <= 0; }
    int GetRefCount() const { return m_RefCount; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }

private:
    std::string m_Name;
    int m_RefCount = 0;
};
