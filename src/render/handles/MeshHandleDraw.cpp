// The passes of CMeshHandle::Draw and the per-frame update.
#include <algorithm>
#include <string>

#include "engine/device/RenderDevice.h"
#include "engine/object3d/3DObject.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "render/effects/WorldEffects.h"
#include "render/handles/MeshHandle.h"

namespace {

constexpr float kMovingCopyOpacity = 0.1f;
constexpr float kOccludedOpacity = 0.5f;
// The fire pass darkens the building by what is left of the progress above this.
constexpr float kFireDarkening = 0.4f;
constexpr uint32_t kHitboxEdgeColour = 0xFF00FF00u;
// The ring lies a little outside the object's footprint.
constexpr float kSelectionRingScale = 1.3f;

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// Twelve edges of a box given by eight corners (bit 0 max x, bit 1 max y, bit 2 max z).
void DrawBoxEdges(CRenderDevice& device, const Vector3 corners[8], uint32_t colour)
{
    // Each pair joins two corners whose indices differ in a single bit: 1 and 3 differ in bit 1,
    // so that edge runs along y. The last four pairs differ in bit 2 and join the two z faces.
    static const uint16_t kEdges[24] = {0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7, 7, 6, 6, 4, 0, 4, 1, 5, 2, 6, 3, 7};
    ColouredVertex v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = ColouredVertex{corners[i].x, corners[i].y, corners[i].z, colour, 0, 0, 0};
    device.DrawIndexedLineList(v, 8, kEdges, 24);
}

}  // namespace

// Without an owner the object counts as finished, so the construction passes render it at full
// progress instead of hiding it.
float CMeshHandle::BuildProgress() const
{
    return m_pOwner ? m_pOwner->GetBuildProgress() : 1.0f;
}

// An ownerless handle reports 0, so the status tests in the passes simply fail for it and need no
// null check of their own.
uint32_t CMeshHandle::OwnerStatus() const
{
    return m_pOwner ? m_pOwner->GetStatus() : 0;
}

bool CMeshHandle::OwnerIsTower() const
{
    return m_pOwner && m_pOwner->HasProperty(PROPERTY_TOWER, true);
}

// The world matrix goes to the device and the model before Update, and the shadow texture comes
// last, so that it is rendered from the pose this frame has just set.
void CMeshHandle::UpdateFrame()
{
    EnsureMeshLoaded(false);
    if (!m_Object.Get())
        return;
    if (CRenderDevice* device = m_pContext ? m_pContext->GetDevice() : nullptr)
        device->SetWorldTransform(m_World);
    m_Object->SetWorldMatrix(m_World);
    m_Object->Update(m_AnimationInterval, false);
    if (!m_NoShadow)
        UpdateShadowTexture();
}

// passBits is a mask, so one call can draw several passes, in the order of the blocks below. The
// shadow comes before the model check: a handle whose model did not load can still draw its ground
// shadow.
void CMeshHandle::Draw(uint32_t passBits)
{
    CRenderDevice* device = m_pContext ? m_pContext->GetDevice() : nullptr;
    if (!device || !m_pContext->m_DrawObjects)
        return;
    if ((passBits & (RENDERPASS_SHADOW | RENDERPASS_MAIN)) && !m_NoShadow)
        DrawShadow(passBits);
    EnsureMeshLoaded(false);
    if (!m_Object.Get())
        return;
    // Each object takes a change of the switch when it is next drawn (a new model starts with
    // its attachments shown).
    if (m_Object.Get() != m_AttachmentsAppliedTo || m_pContext->m_ShowAttachments != m_AttachmentsShown) {
        // With the switch off and a new model, the flag is first reset to true, then differs from
        // the context's false, so the hiding call is made once and false is remembered. Without
        // the reset a new model would keep its attachments visible.
        if (m_Object.Get() != m_AttachmentsAppliedTo)
            m_AttachmentsShown = true;
        m_AttachmentsAppliedTo = m_Object.Get();
        if (m_pContext->m_ShowAttachments != m_AttachmentsShown) {
            m_Object->SetAttachedSubObjectsVisible(m_pContext->m_ShowAttachments);
            m_AttachmentsShown = m_pContext->m_ShowAttachments;
        }
    }
    // A tower answers to the towers pass in place of the main pass, so a mask with only
    // RENDERPASS_MAIN does not draw its body.
    const uint32_t mainBit = OwnerIsTower() ? RENDERPASS_TOWERS : RENDERPASS_MAIN;
    if (passBits & mainBit)
        DrawMainPass(passBits);
    // Once an object: an occluded unit's silhouette and grey passes would write it twice.
    if ((passBits & RENDERPASS_MAIN) && !(passBits & RENDERPASS_OCCLUDED) && mainBit == RENDERPASS_MAIN &&
        m_pContext->m_ShowAttackDebug)
        AddAttackStateText();
    DrawConstruction(passBits);
    // The effects the object carries (show bit 8) are drawn with the world's effect list.
    if ((passBits & RENDERPASS_MOVING_COPY) && (OwnerStatus() & STATUS_MOVE)) {
        ApplyMaterialColour();
        device->SetWorldTransform(m_World);
        device->ApplyStateBlock("Objects");
        m_Object->Render(kMovingCopyOpacity, false);
    }
    // The status marker pass gives the selection mark just to owners on a wall; for others that
    // bit has no effect here.
    const bool onWall = (OwnerStatus() & STATUS_ONWALL) != 0;
    if ((passBits & RENDERPASS_SELECTION) || ((passBits & RENDERPASS_STATUS_MARKER) && onWall)) {
        // Returning here means that debug texts, debug boxes and the attachment are not drawn when
        // their bits come in the same mask as the selection.
        DrawSelectionRectangle();
        return;
    }
    if (passBits & RENDERPASS_DEBUG_AI)
        AddAISelectionText();
    if ((passBits & RENDERPASS_DEBUG_BOXES)) {
        // GetDummyBox gives corners in the model's own space, so the lines need the object's world
        // transform; the picking code moves the same corners by m_World itself.
        device->SetWorldTransform(m_World);
        device->ApplyStateBlock("alpharect2");
        m_Object->DrawDebugBoxes();
        Vector3 hitbox[8];
        if (m_Object->GetDummyBox("hitbox", hitbox))
            DrawBoxEdges(*device, hitbox, kHitboxEdgeColour);
    }
    // The attached model is placed at a named dummy point of the main model. If the model has no
    // dummy of that name, nothing is drawn for it.
    if ((passBits & RENDERPASS_ATTACHMENT) && m_Attachment && !m_AttachmentDummy.empty() && m_pOwner) {
        Vector3 dummy;
        if (m_Object->GetDummyPosition(m_AttachmentDummy, dummy)) {
            Matrix4 shift, world;
            Mat4Translation(shift, dummy.x, dummy.y, dummy.z);
            // The dummy shift first, then the object's placement.
            device->SetWorldTransform(Mat4Multiply(world, m_World, shift));
            device->ApplyStateBlock("Objects");
            m_Attachment->Render(1.0f, false);
        }
    }
}

// The owner is asked by message and its integer reply is queued as text on the context. Without an
// owner or a manager there is neither a reply nor a tile size, so no text is added.
void CMeshHandle::AddAttackStateText()
{
    CHandleManager* manager = m_pOwner ? m_pOwner->GetHandleManager() : nullptr;
    if (!manager)
        return;
    // The state is written at the object's map cell, not at its exact position.
    const RasterPos& cell = m_pOwner->GetRasterPos();
    // The cell index times the tile size gives the world position: cell 12 with a tile size of 100
    // lies at 1200. The height still comes from the object's matrix.
    const Vector3 at(float(cell.x * manager->GetTileSize(0)), m_World.m[3][1], float(cell.y * manager->GetTileSize(2)));
    const int32_t state = m_pOwner->SendMessage(CMessageBlock(PMSG_ATTACK_ISINSEARCHQUEUE, {}));
    m_pContext->m_DebugTexts.push_back({at, std::to_string(state)});
}

void CMeshHandle::AddAISelectionText()
{
    if (!m_pOwner)
        return;
    // One character for each of the eight players, player 0 leftmost: flags set for players 0 and
    // 3 read "10010000".
    std::string flags(8, '0');
    for (int32_t player = 0; player < 8; ++player)
        if (m_pOwner->HasKISelectionFlag(player))
            flags[size_t(player)] = '1';
    m_pContext->m_DebugTexts.push_back({Vector3(m_World.m[3][0], m_World.m[3][1], m_World.m[3][2]), flags});
}

void CMeshHandle::DrawMainPass(uint32_t passBits)
{
    CRenderDevice& device = *m_pContext->GetDevice();
    ApplyMaterialColour();
    device.SetWorldTransform(m_World);
    if (passBits & RENDERPASS_OCCLUDED) {
        // Only what lies behind the depth already drawn shows: a see-through silhouette.
        uint32_t depthCompare = D3DCMP_LESSEQUAL;
        // The compare function is read before the state block is applied, so that what is put back
        // is the one in force on entry. Without a D3D device the default of less-or-equal is used.
        if (IGfxDevice* d = device.GetD3DDevice())
            d->GetRenderState(D3DRS_ZFUNC, &depthCompare);
        device.ApplyStateBlock("OccludedObjects");
        // Set after the state block so that the block cannot override it. It has to be restored
        // below, or later objects would also show only where they are hidden.
        device.SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
        m_Object->RenderTinted(m_fColorR, m_fColorG, m_fColorB, kOccludedOpacity, false);
        device.SetRenderState(D3DRS_ZFUNC, depthCompare);
        return;
    }
    device.ApplyStateBlock("Objects");
    float tint[4];
    // The fourth value is the opacity; the first three tint the model for this pass.
    GetPassTint(passBits, tint);
    m_Object->RenderTinted(tint[0], tint[1], tint[2], tint[3], false);
}

// Draws the stages of a building under construction, each from the same progress value. The three
// bits are tested independently, so a mask may hold more than one of them.
void CMeshHandle::DrawConstruction(uint32_t passBits)
{
    if (!(passBits & (RENDERPASS_CONSTRUCTION | RENDERPASS_SCAFFOLD | RENDERPASS_FIRE)))
        return;
    CRenderDevice& device = *m_pContext->GetDevice();
    const float p = BuildProgress();
    // Run again for each pass, because the renders of the pass before may have left other device
    // states behind.
    auto begin = [&]() {
        ApplyMaterialColour();
        device.SetWorldTransform(m_World);
        device.ApplyStateBlock("Objects");
    };
    if (passBits & RENDERPASS_CONSTRUCTION) {
        begin();
        // The scaffold shows in the first half of the construction, the building in the second.
        const float building = m_Scaffold ? Clamp01(2.0f * p - 1.0f) : Clamp01(p);
        // With a scaffold, a progress of 0.25 gives the scaffold an opacity of 0.5 and skips the
        // building; at 0.75 the scaffold is at 1 and the building at 0.5. Without one the building
        // fades in with the progress itself.
        if (building > 0.0f)
            m_Object->Render(building, false);
        if (m_Scaffold)
            m_Scaffold->Render(std::min(2.0f * p, 1.0f), false);
    }
    if (passBits & RENDERPASS_SCAFFOLD) {
        begin();
        if (m_Scaffold)
            m_Scaffold->Render(1.0f, false);
        m_Object->Render(p, false);
    }
    if (passBits & RENDERPASS_FIRE) {
        begin();
        if (m_Fire)
            m_Fire->Render(1.0f, false);
        // At a progress of 0.9 the grey is 0.5, and from 0.4 downwards the building is black. Its
        // opacity follows the full progress, so it darkens and fades together.
        const float grey = Clamp01(p - kFireDarkening);
        m_Object->RenderTinted(grey, grey, grey, Clamp01(p), false);
    }
}

void CMeshHandle::DrawSelectionRectangle()
{
    CRenderDevice& device = *m_pContext->GetDevice();
    // The ring on the ground where the world has its texture; the bounding rectangle otherwise.
    if (CWorldEffects* effects = GetWorldEffects(); effects && effects->HasSelectionDecal() && m_pOwner) {
        Vector3 half;
        GetBoundingHalfExtents(half, false);
        // A positive radius in the entry wins. Otherwise half extents of 100 and 40 give 100 * 1.3
        // = 130, the larger side deciding.
        const float radius = m_pEntry && m_pEntry->m_SelectionRadius > 0.0f ? m_pEntry->m_SelectionRadius
                                                                           : std::max(half.x, half.z) * kSelectionRingScale;
        const Vector3 centre(m_World.m[3][0], m_World.m[3][1], m_World.m[3][2]);
        // The ring is given full alpha whatever the top byte of m_Color holds; the rectangle
        // further down uses m_Color unchanged.
        const uint32_t colour = m_Color | 0xFF000000u;
        // The footprint is tested first, so an entry that asks for it gets it on a wall as well.
        if (m_pEntry && m_pEntry->m_SelectionUseBBox != 0)
            effects->DrawSelectionFootprint(m_Object.Get(), m_pOwner->GetPosition(), m_pOwner->GetYRot(), colour);
        else if (m_pOwner->HasStatus(STATUS_ONWALL))
            // No terrain to follow up on a wall.
            effects->DrawSelectionFlat(m_pOwner->GetPosition(), m_pOwner->GetYRot(), radius, colour);
        else
            effects->DrawSelectionDecal(centre, 0.0f, radius, colour,
                                        (m_pEntry && m_pEntry->m_OnWater != 0) || m_pOwner->HasStatus(STATUS_SWIMMING));
        return;
    }
    device.SetWorldTransform(m_World);
    // No texture left over from an earlier draw may colour the lines; they take their colour from
    // the vertices.
    if (IGfxDevice* d = device.GetD3DDevice())
        d->SetTexture(0, nullptr);
    device.ApplyStateBlock("alpharect2");
    Vector3 centre, half;
    GetBoundingCenter(centre, false);
    GetBoundingHalfExtents(half, false);
    const float x0 = centre.x - half.x, x1 = centre.x + half.x;
    const float z0 = centre.z - half.z, z1 = centre.z + half.z;
    // One unit above the bottom of the bounding box, so that the lines do not coincide with ground
    // at that height.
    const float y = centre.y - half.y + 1.0f;
    const ColouredVertex v[4] = {{x0, y, z0, m_Color, 0, 0, 0},
                                 {x1, y, z0, m_Color, 0, 0, 0},
                                 {x1, y, z1, m_Color, 0, 0, 0},
                                 {x0, y, z1, m_Color, 0, 0, 0}};
    static const uint16_t kIndices[8] = {0, 1, 1, 2, 2, 3, 3, 0};
    device.DrawIndexedLineList(v, 4, kIndices, 8);
}
