/*
 * Keeps a drawable model instance together with a flag that says whether the ref deletes it; moves
 * hand over both and leave the source empty.
 */
#include "engine/object3d/ModelRef.h"

#include "core/Assert.h"
#include "engine/object3d/3DObject.h"

#include <utility>

CModelRef::CModelRef(CModelRef&& other) noexcept
    : m_Object(std::exchange(other.m_Object, nullptr)), m_Owned(std::exchange(other.m_Owned, false))
{
}

CModelRef& CModelRef::operator=(CModelRef&& other) noexcept
{
    // Without this test a self-move would delete the very object it is meant to keep.
    if (this != &other) {
        Reset();
        m_Object = std::exchange(other.m_Object, nullptr);
        m_Owned = std::exchange(other.m_Owned, false);
    }
    return *this;
}

CModelRef CModelRef::Owned(std::unique_ptr<C3DObject> object)
{
    return Owned(object.release());
}

CModelRef CModelRef::Owned(C3DObject* object)
{
    KORVANTH_ASSERT(!object || !object->IsShared());
    return CModelRef(object, true);
}

CModelRef CModelRef::Borrowed(C3DObject* object)
{
    return CModelRef(object, false);
}

CModelRef CModelRef::Adopt(C3DObject* object)
{
    return CModelRef(object, object && !object->IsShared());
}

void CModelRef::Reset()
{
    // Both members are cleared before the delete, so the ref is already empty while the object's
    // destructor runs.
    C3DObject* object = std::exchange(m_Object, nullptr);
    if (std::exchange(m_Owned, false)) {
        KORVANTH_ASSERT(!object->IsShared());
        delete object;
    }
}

void CModelRef::Claim()
{
    m_Owned = m_Object && !m_Object->IsShared();
}
