// The shadow of a mesh render handle: which way it casts one, the blob and ground-plane
// shadows of the shadow pass, and the shadow textures rendered in the frame's update pass and
// projected in the shadow pass.
#include <cmath>

#include "core/Logger.h"

#include "engine/device/RenderDevice.h"
#include "engine/object3d/3DObject.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MessageBlock.h"
#include "objects/HandleStatus.h"
#include "objects/PropertyIds.h"
#include "render/handles/MeshHandle.h"
#include "render/shadows/RenderTexturePool.h"
#include "render/shadows/ShadowProjector.h"

namespace {

// Match codes of the owner that steer its shadow.
constexpr int32_t MATCH_INLINE_SHADOW = 0x0406;
constexpr int32_t MATCH_LARGE_SHADOW_TEXTURE = 0x20000;
constexpr int32_t MATCH_OWN_STATIC_SHADOW = 0x10000FF;
constexpr int32_t MATCH_OWN_DYNAMIC_SHADOW = 0x20000FF;
constexpr int32_t MATCH_SHADOW_ON_WATER = 0x2000;
constexpr int32_t MATCH_NOT_ON_WATER = 0x800;

constexpr int32_t kSmallShadowTexture = 64;
constexpr int32_t kLargeShadowTexture = 128;
constexpr uint32_t kShadowPassColour = 0x80808080u;
// Owners in these states cast no shadow except with a dynamic shadow texture.
constexpr uint32_t kNoShadowStatus = STATUS_SWIMMING | STATUS_DIED | STATUS_ISMOUNTED | STATUS_ISMOUNTEDONBOAT;
// The multi-head behaviour answers with its trailing part.
constexpr int32_t kMultiHeadGetLinked = 0x070B;
// Owners in these states neither render nor receive a dynamic shadow texture.
constexpr uint32_t kNoDynamicShadowStatus = STATUS_QUARTERED | STATUS_ISMOUNTED | STATUS_ISMOUNTEDONBOAT;

}  // namespace

// Chooses the shadow mode and builds the projectors for it. Everything is torn down first, so it
// can be called again when the settings change; without an owner or a context the mode stays
// SHADOWMODE_NONE.
void CMeshHandle::InitShadow(bool suppressTextures)
{
    // A held static texture belongs to the old mode.
    ReleaseShadowTexture();
    m_ShadowProjector.reset();
    m_GroundPlaneProjector.reset();
    m_HasGroundPlane = false;
    m_ShadowMode = SHADOWMODE_NONE;
    if (!m_pOwner || !m_pContext)
        return;
    CHandle& owner = *m_pOwner;
    // Decides the pass as well: DrawShadow draws an inline shadow in the main pass and any other
    // in the shadow pass.
    m_InlineShadow = owner.CheckMatchBits(MATCH_INLINE_SHADOW);
    const int32_t quality = m_pContext->m_ShadowQuality;
    // An inline shadow is a blob at any quality setting, and suppressTextures does not affect it.
    if (m_pEntry && m_InlineShadow) {
        m_ShadowProjector = m_pContext->CreateBlobShadow(m_pEntry->m_ShadowFile);
        m_ShadowMode = SHADOWMODE_BLOB;
    } else if (quality != 0 && !suppressTextures) {
        const bool building = owner.HasProperty(PROPERTY_BUILDING, true);
        // The size may change only after the release above, because a static slot is given back to
        // the pool with the size it was allocated with.
        m_ShadowTextureSize = (building || owner.HasProperty(PROPERTY_TREE, true) ||
                               owner.CheckMatchBits(MATCH_LARGE_SHADOW_TEXTURE))
                                  ? kLargeShadowTexture
                                  : kSmallShadowTexture;
        // These kinds, and everything at quality 1, get a blob. At quality 2 only buildings get a
        // texture, static if the owner matches and dynamic otherwise. At quality 3 the match codes
        // alone decide, the dynamic one first, with the blob as fallback. Other quality values
        // leave the mode at none.
        if (owner.HasProperty(PROPERTY_NATUR, true) || owner.HasProperty(PROPERTY_PATTERN, true) ||
            owner.HasProperty(PROPERTY_TOWER, true) || quality == 1)
            m_ShadowMode = SHADOWMODE_BLOB;
        else if (quality == 2)
            m_ShadowMode = !building ? SHADOWMODE_BLOB
                           : owner.CheckMatchBits(MATCH_OWN_STATIC_SHADOW) ? SHADOWMODE_STATIC_TEXTURE
                                                                            : SHADOWMODE_DYNAMIC_TEXTURE;
        else if (quality == 3)
            m_ShadowMode = owner.CheckMatchBits(MATCH_OWN_DYNAMIC_SHADOW)  ? SHADOWMODE_DYNAMIC_TEXTURE
                           : owner.CheckMatchBits(MATCH_OWN_STATIC_SHADOW) ? SHADOWMODE_STATIC_TEXTURE
                                                                            : SHADOWMODE_BLOB;
        if (m_pEntry && m_ShadowMode == SHADOWMODE_BLOB) {
            // With both files present the ground plane replaces the blob: it is built from the
            // shadow file, and m_ShadowProjector stays empty.
            if (!m_pEntry->m_GroundPlaneFile.empty() && !m_pEntry->m_ShadowFile.empty()) {
                m_GroundPlaneProjector = m_pContext->CreateGroundPlaneShadow(m_pEntry->m_ShadowFile);
                m_HasGroundPlane = true;
            } else {
                m_ShadowProjector = m_pContext->CreateBlobShadow(m_pEntry->m_ShadowFile);
            }
        } else if (m_pEntry && m_ShadowMode != SHADOWMODE_NONE) {
            // The texture is projected onto the terrain. Without one there is no projector, and
            // UpdateShadowTexture returns before rendering anything.
            if (m_pContext->GetTerrain())
                m_ShadowProjector = std::make_unique<CShadowProjector>(m_pContext->GetTerrain());
            // In the texture modes the ground plane is an addition, built from its own file, and
            // is drawn before the projected texture.
            if (!m_pEntry->m_GroundPlaneFile.empty()) {
                m_GroundPlaneProjector = m_pContext->CreateGroundPlaneShadow(m_pEntry->m_GroundPlaneFile);
                m_HasGroundPlane = true;
            }
        }
    }
    // The second match code overrules the first: an owner with both gets no shadow on water.
    m_ShadowOnWater = owner.CheckMatchBits(MATCH_SHADOW_ON_WATER) && !owner.CheckMatchBits(MATCH_NOT_ON_WATER) ? 1 : 0;
}

// Decides whether and in which pass the shadow is drawn; DrawShadowAt decides how. In dynamic mode
// kNoShadowStatus is not applied here, since DrawShadowAt has its own narrower test: a swimming
// owner can still show a dynamic texture but no blob.
void CMeshHandle::DrawShadow(uint32_t passBits)
{
    if (!m_pOwner)
        return;
    const uint32_t status = OwnerStatus();
    if ((passBits & RENDERPASS_SHADOW) && !(status & STATUS_ONWALL) && !(passBits & RENDERPASS_GREY) &&
        !m_InlineShadow && (m_ShadowMode == SHADOWMODE_DYNAMIC_TEXTURE || !(status & kNoShadowStatus)))
        DrawShadowAt(m_pOwner->GetPosition(), m_pOwner->GetYRot(), status, kShadowPassColour);
    if ((passBits & RENDERPASS_MAIN) && m_InlineShadow) {
        // The fog factor becomes an opaque grey: 0.5 gives 127, or 0x7F, and the multiplication
        // copies it into all three channels as 0xFF7F7F7F.
        const uint32_t g = uint32_t(int32_t(m_FogColor * 255.0f)) & 0xFFu;
        DrawShadowAt(m_pOwner->GetPosition(), m_pOwner->GetYRot(), status, 0xFF000000u | g * 0x010101u);
    }
}

// Draws up to two layers: first the ground plane or the blob, then the rendered texture if there
// is one to receive. A ground plane takes the place of the blob.
void CMeshHandle::DrawShadowAt(const Vector3& position, float yaw, uint32_t status, uint32_t colour)
{
    const bool dynamicReceiver = m_ShadowMode == SHADOWMODE_DYNAMIC_TEXTURE && !(status & kNoDynamicShadowStatus) &&
                                 !(m_pOwner && m_pOwner->HasProperty(PROPERTY_MULTI_PART, true));
    // The texture pointer is part of the test, so a dynamic shadow that UpdateShadowTexture did
    // not render this frame is not drawn either.
    const bool receiver = m_ShadowProjector && m_ShadowTexture &&
                          (m_ShadowMode == SHADOWMODE_STATIC_TEXTURE || dynamicReceiver);
    if (!m_HasGroundPlane && m_ShadowMode != SHADOWMODE_BLOB && !receiver)
        return;
    CRenderDevice& device = *m_pContext->GetDevice();
    Matrix4 identity;
    Mat4Identity(identity);
    // The "Shadow" pass carries a depth bias: the shadow lies on the ground it was cut from.
    if (m_HasGroundPlane) {
        if (m_GroundPlaneProjector) {
            // The projector gets position and yaw as arguments, so the world transform must not
            // add the object's placement a second time.
            device.SetWorldTransform(identity);
            device.ApplyStateBlock("Shadow");
            m_GroundPlaneProjector->DrawGroundPlane(device, position, yaw);
        }
    } else if (m_ShadowMode == SHADOWMODE_BLOB) {
        device.ApplyStateBlock("Shadow");
        Vector3 offset;
        if (m_Object.Get() && m_Object->GetSubObjectCount() > 0) {
            const Matrix4& sub = m_Object->GetSubObjectMatrix(0);
            const float c = std::cos(yaw), s = std::sin(yaw);
            // The offset of the first sub-object is turned by the yaw, so the blob stays under it
            // as the object turns. An offset of 10 along x at a yaw of 90 degrees becomes 10 along
            // z.
            offset = Vector3(sub.m[3][0] * c - sub.m[3][2] * s, 0.0f, sub.m[3][0] * s + sub.m[3][2] * c);
        }
        if (m_ShadowProjector) {
            // DrawShadow keeps owners on a wall out of the shadow pass, so from there this branch
            // is reached only by an inline shadow.
            if (status & STATUS_ONWALL) {
                m_ShadowProjector->DrawFlat(device, position, yaw);
            } else {
                device.SetWorldTransform(identity);
                m_ShadowProjector->DrawBlob(device, Vector3(position.x + offset.x, position.y, position.z + offset.z), yaw,
                                             colour);
            }
        }
    }
    if (receiver) {
        // The view is kept and set again after the receiver is drawn, so that later draws use the
        // camera view they expect.
        const Matrix4 view = device.GetViewTransform();
        // The shadow fades with the fog factor: an intensity of 128 at a factor of 0.5 gives 64,
        // which goes into the top byte as 0x40000000.
        const uint32_t alpha = uint32_t(int32_t(float(m_pContext->m_ShadowIntensity) * m_FogColor)) & 0xFFu;
        m_ShadowProjector->RenderReceiver(device, m_ShadowTexture, alpha << 24, m_ShadowOnWater != 0);
        device.SetViewTransform(view);
    }
    // Unbinds the shadow's texture so that it does not carry over into the next draw.
    if (IGfxDevice* d = device.GetD3DDevice())
        d->SetTexture(0, nullptr);
}

// Takes a static texture from the pool when the object comes into view and gives it back when it
// leaves. The enabled flag makes repeated calls with the same value do nothing.
void CMeshHandle::EnableShadowTexture(bool inView)
{
    // Headless games draw nothing and hold no render targets.
    if (m_ShadowMode != SHADOWMODE_STATIC_TEXTURE || !m_pContext || !m_pContext->GetDevice())
        return;
    if (inView && !m_ShadowTextureEnabled) {
        CRenderTexturePool* pool = m_pContext->GetRenderTextures();
        m_StaticTextureSlot = pool ? pool->AllocStaticTexture(m_ShadowTexture, m_ShadowTextureSize) : -1;
        // With no slot left the object goes without a shadow. The mode stays at none, and later
        // calls return at the top, until InitShadow chooses a mode again.
        if (m_StaticTextureSlot < 0) {
            Logger().Error("konnte keine RenderTexture allocieren\n");
            m_ShadowTexture = nullptr;
            m_ShadowMode = SHADOWMODE_NONE;
        }
        m_ShadowTextureEnabled = true;
        // The new slot does not yet hold this object's shadow, so the next update has to render
        // it.
        m_ShadowTextureDirty = true;
    } else if (!inView && m_ShadowTextureEnabled) {
        ReleaseShadowTexture();
    }
}

// A slot of -1 means none is held, so a second call frees nothing. The size passed must still be
// the one used for the allocation.
void CMeshHandle::ReleaseShadowTexture()
{
    if (m_StaticTextureSlot >= 0 && m_pContext)
        if (CRenderTexturePool* pool = m_pContext->GetRenderTextures())
            pool->FreeStaticTexture(m_StaticTextureSlot, m_ShadowTextureSize);
    m_StaticTextureSlot = -1;
    m_ShadowTexture = nullptr;
    m_ShadowTextureEnabled = false;
}

// Renders the object's shadow into its texture; DrawShadowAt projects it later in the frame. A
// static texture is kept from frame to frame, while a dynamic one is fetched anew from the pool
// each time.
void CMeshHandle::UpdateShadowTexture()
{
    CRenderDevice* device = m_pContext ? m_pContext->GetDevice() : nullptr;
    if (!device || !m_Object.Get() || !m_ShadowProjector)
        return;
    const Vector3& light = m_pContext->m_ShadowLight;
    if (m_ShadowMode == SHADOWMODE_STATIC_TEXTURE) {
        if (!m_ShadowTextureEnabled)
            return;
        if (!m_ShadowTexture) {
            m_ShadowMode = SHADOWMODE_NONE;
            return;
        }
        m_ShadowProjector->RenderOccluder(*device, m_Object.Get(), m_ShadowTexture, m_World, light, m_ShadowTextureDirty);
        // Cleared once rendered; EnableShadowTexture sets it again with the next slot.
        m_ShadowTextureDirty = false;
    } else if (m_ShadowMode == SHADOWMODE_DYNAMIC_TEXTURE) {
        // Last frame's pool texture is someone else's now.
        m_ShadowTexture = nullptr;
        const bool severalParts = CollectShadowCasters();
        // Returning here leaves the texture null, so DrawShadowAt finds no receiver. An owner with
        // several parts is rendered in spite of these states, because its texture also holds the
        // partner.
        if (!severalParts &&
            ((OwnerStatus() & kNoDynamicShadowStatus) || (m_pOwner && m_pOwner->HasProperty(PROPERTY_MULTI_PART, true))))
            return;
        CRenderTexturePool* pool = m_pContext->GetRenderTextures();
        if (!pool || !pool->GetFrameRenderTexture(m_ShadowTexture, m_ShadowTextureSize)) {
            m_ShadowMode = SHADOWMODE_NONE;
            return;
        }
        // The pool texture is new in every frame: always rendered.
        if (severalParts)
            m_ShadowProjector->RenderOccluders(*device, m_ShadowCasters, m_ShadowTexture, light, true);
        else
            m_ShadowProjector->RenderOccluder(*device, m_Object.Get(), m_ShadowTexture, m_World, light, true);
    }
}

// Gathers the owner and its partner so that both go into one shadow texture. True means the owner
// is of the kind that has several parts, not that two casters were found: the list may hold one or
// none.
bool CMeshHandle::CollectShadowCasters()
{
    if (!m_pOwner)
        return false;
    CHandle* partner = nullptr;
    if (m_pOwner->HasStatus(STATUS_CARRIING)) {
        partner = m_pOwner->GetLinkedHandle();
    } else if (m_pOwner->HasProperty(PROPERTY_MULTI_HEAD, true)) {
        CMessageBlock query(kMultiHeadGetLinked, {});
        const int32_t part = m_pOwner->SendMessage(query);
        // The replies 0 and -1 mean that there is no trailing part; any other value is taken as a
        // handle id and looked up.
        if (CHandleManager* manager = m_pOwner->GetHandleManager(); manager && part != 0 && part != -1)
            partner = manager->GetHandle(static_cast<HID>(part), false);
    } else {
        return false;
    }
    // Room for the most there can be, cut to the real count at the end. If the owner's own model
    // is missing, the partner moves into slot 0, so the list has no gap.
    m_ShadowCasters.resize(2);
    size_t count = GetShadowCasterInfo(m_ShadowCasters[0]) ? 1 : 0;
    // A partner that is the owner itself is left out, or it would be in the list twice.
    CRenderHandle* other = partner && partner != m_pOwner ? RenderHandleOf(*partner) : nullptr;
    if (other && other->GetShadowCasterInfo(m_ShadowCasters[count])) {
        // The partner's own frame update may come later: its pose follows its matrix now.
        const SShadowCaster& c = m_ShadowCasters[count];
        // The device is used without a check here because UpdateShadowTexture has already made
        // sure of it; another caller would have to do the same.
        m_pContext->GetDevice()->SetWorldTransform(c.m_World);
        c.m_pObject->SetWorldMatrix(c.m_World);
        c.m_pObject->Update(m_AnimationInterval, false);
        ++count;
    }
    m_ShadowCasters.resize(count);
    return true;
}

// Fills in the placement, corners and model of this handle, also when another handle asks for it
// as a partner. It loads the mesh if needed, and on failure leaves the output untouched.
bool CMeshHandle::GetShadowCasterInfo(SShadowCaster& out)
{
    EnsureMeshLoaded(false);
    if (!m_Object.Get())
        return false;
    out.m_World = m_World;
    m_Object->GetBoundingCorners(true, out.m_Corners);
    out.m_pObject = m_Object.Get();
    return true;
}

bool CMeshHandle::UpdateShadowVisibility()
{
    CRenderDevice* device = m_pContext ? m_pContext->GetDevice() : nullptr;
    // The comparison relies on the order of the mode constants: those below
    // SHADOWMODE_STATIC_TEXTURE have no rendered texture.
    if (m_ShadowMode < SHADOWMODE_STATIC_TEXTURE || !m_ShadowProjector || !m_Object.Get() || !device)
        return false;
    return m_ShadowProjector->UpdateVisibility(*device, m_Object.Get(), m_World, m_pContext->m_ShadowLight);
}
