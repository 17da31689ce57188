#pragma once
// A model instance as its holder (a render handle, a shadow projector, a saved record, a loader)
// keeps it, knowing whether it owns it. An instance of its own, as the models' CreateObject makes
// one, goes with the ref; a model's shared instance belongs to the models and is only pointed at.
// No holder has to remember to let go of a shared instance.
//
// The simulation holds CModelInstanceRef (the device-free interface); the presentation holds
// CModelRef (the drawable 3D object). A drawable ref moves into an instance ref; the way back
// is the presentation's (C3DObject::Of). Either deletes through the interface, so a holder
// need not see the drawable's class to let go of it.
//
// Threads: that of the holder.
#include <memory>
#include <type_traits>
#include <utility>

#include "core/Assert.h"
#include "engine/object3d/ModelInstance.h"

template <class T>
class TModelRef {
public:
    TModelRef() = default;
    ~TModelRef() { Reset(); }
    TModelRef(const TModelRef&) = delete;
    TModelRef& operator=(const TModelRef&) = delete;
    TModelRef(TModelRef&& other) noexcept
        : m_Typed(std::exchange(other.m_Typed, nullptr)), m_Object(std::exchange(other.m_Object, nullptr)),
          m_Owned(std::exchange(other.m_Owned, false))
    {
    }
    TModelRef& operator=(TModelRef&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_Typed = std::exchange(other.m_Typed, nullptr);
            m_Object = std::exchange(other.m_Object, nullptr);
            m_Owned = std::exchange(other.m_Owned, false);
        }
        return *this;
    }
    // A drawable's ref handed to whoever holds instances, ownership and all.
    template <class U>
    TModelRef(TModelRef<U>&& other) noexcept
        : m_Typed(other.m_Object), m_Object(std::exchange(other.m_Object, nullptr)),
          m_Owned(std::exchange(other.m_Owned, false))
    {
        static_assert(std::is_same_v<T, IModelInstance>, "only the way to the interface is implicit");
        other.m_Typed = nullptr;
    }

    // An instance of its own, deleted with the ref. A shared instance here is a programmer's
    // error: it would be deleted under the models.
    static TModelRef Owned(std::unique_ptr<T> object) { return Owned(object.release()); }
    static TModelRef Owned(T* object)
    {
        KORVANTH_ASSERT(!object || !object->IsShared());
        return TModelRef(object, true);
    }
    // An instance someone else keeps (a model's shared one, a caller's): never deleted here.
    static TModelRef Borrowed(T* object) { return TModelRef(object, false); }
    // What the models handed out: owned unless it is a shared instance.
    static TModelRef Adopt(T* object) { return TModelRef(object, object && !object->IsShared()); }

    T* Get() const { return m_Typed; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return m_Object != nullptr; }
    bool OwnsObject() const { return m_Owned; }

    // Deletes an owned object; either way the ref is empty afterwards.
    void Reset()
    {
        m_Typed = nullptr;
        IModelInstance* object = std::exchange(m_Object, nullptr);
        if (std::exchange(m_Owned, false)) {
            KORVANTH_ASSERT(!object->IsShared());
            delete object;
        }
    }
    // Keeps pointing at the object but leaves it to someone else from now on.
    void Disown() { m_Owned = false; }
    // Takes the object it points at over again, unless the models share it.
    void Claim() { m_Owned = m_Object && !m_Object->IsShared(); }

private:
    template <class U>
    friend class TModelRef;

    TModelRef(T* object, bool owned) : m_Typed(object), m_Object(object), m_Owned(object && owned) {}

    // The same object twice: as the holder sees it, and as the interface it is deleted through
    // (so that neither needs the other's class complete).
    T* m_Typed = nullptr;
    IModelInstance* m_Object = nullptr;
    bool m_Owned = false;
};

class C3DObject;
// The presentation's drawable instance.
using CModelRef = TModelRef<C3DObject>;
// The simulation's instance.
using CModelInstanceRef = TModelRef<IModelInstance>;
