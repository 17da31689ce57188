/*
 * Holds the shared base of the render handles, whose animation, sub-object, mesh name and
 * attachment calls do nothing until a handle kind overrides them.
 */
#include "render/handles/RenderHandle.h"

#include "objects/Handle.h"

CRenderHandle::CRenderHandle(CHandle* owner, CRenderContext* context) : m_pContext(context), m_pOwner(owner)
{
    // A handle that is never given a matrix is placed at the origin, unturned and unscaled.
    Mat4Identity(m_World);
}

void CRenderHandle::SetColor(float r, float g, float b, float alpha)
{
    m_renderR = r;
    m_renderG = g;
    m_renderB = b;
    // Alpha has no field in the base, so it goes through the virtual setter and reaches an
    // overriding handle.
    SetAlpha(alpha);
}

int32_t CRenderHandle::StartAnimation(int32_t animation, float speed, bool blend, int32_t startTime)
{
    (void)animation, (void)speed, (void)blend, (void)startTime;
    return 0;
}

bool CRenderHandle::ShowSubObject(const std::string& name, bool visible)
{
    (void)name, (void)visible;
    return false;
}

void CRenderHandle::SetMeshName(const std::string& name, bool carryState, bool log)
{
    (void)name, (void)carryState, (void)log;
}

void CRenderHandle::SetAttachment(const std::string& dummy, const std::string& subObject)
{
    (void)dummy, (void)subObject;
}

CRenderHandle* RenderHandleOf(const CHandle& handle)
{
    return dynamic_cast<CRenderHandle*>(handle.GetRenderHandle());
}
