#pragma once
// CModelRef: a 3D object as its holder (a render handle, a shadow projector, a saved record, a
// loader) keeps it, knowing whether it owns it. An instance of its own, as the model manager's
// CreateObject makes one, goes with the ref; a model's shared instance belongs to the model
// manager and is only pointed at. No holder has to remember to let go of a shared instance.
//
// Threads: that of the holder.
#include <memory>

class C3DObject;

class CModelRef {
public:
    CModelRef() = default;
    ~CModelRef() { Reset(); }
    CModelRef(const CModelRef&) = delete;
    CModelRef& operator=(const CModelRef&) = delete;
    CModelRef(CModelRef&& other) noexcept;
    CModelRef& operator=(CModelRef&& other) noexcept;

    // An instance of its own, deleted with the ref. A shared instance here is a programmer's
    // error: it would be deleted under the model manager.
    static CModelRef Owned(std::unique_ptr<C3DObject> object);
    static CModelRef Owned(C3DObject* object);
    // An instance someone else keeps (a model's shared one, a caller's): never deleted here.
    static CModelRef Borrowed(C3DObject* object);
    // What the model manager handed out: owned unless it is a shared instance.
    static CModelRef Adopt(C3DObject* object);

    C3DObject* Get() const { return m_Object; }
    C3DObject* operator->() const { return m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }
    bool OwnsObject() const { return m_Owned; }

    // Deletes an owned object; either way the ref is empty afterwards.
    void Reset();
    // Keeps pointing at the object but leaves it to someone else from now on.
    void Disown() { m_Owned = false; }
    // Takes the object it points at over again, unless the model manager shares it.
    void Claim();

private:
    CModelRef(C3DObject* object, bool owned) : m_Object(object), m_Owned(object && owned) {}

    C3DObject* m_Object = nullptr;
    bool m_Owned = false;
};
