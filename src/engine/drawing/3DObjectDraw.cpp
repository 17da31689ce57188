/*
 * Draws a 3D object together with its attached objects, first bringing the pose up to the
 * animation time where that is needed. The Render functions store the shadow flag and take the
 * world transform before anything is drawn, then go through DrawStep, which may evaluate the pose,
 * or straight to RenderSubObjects. RenderSubObjects gives the object to CObjectDrawer and calls
 * itself for the attachments. Effect colours and debug boxes are passed on to attachments as well.
 */
#include "engine/object3d/3DObject.h"

#include "engine/device/RenderDevice.h"
#include "engine/device/TextureEntry.h"
#include "engine/models/Model.h"
#include "engine/models/ModelGeometry.h"
#include "engine/models/ModelManager.h"
#include "engine/drawing/ObjectDrawer.h"
#include "engine/object3d/ObjectHelpers.h"

using namespace object3d;

// Grows by the face count of each batch CObjectDrawer sends, so attached objects and shadow draws
// are counted too.
int32_t g_nTriangleCount = 0;

// ---- Drawing ----------------------------------------------------------------------------------------

GfxMaterial C3DObject::MakeColorMaterial(float r, float g, float b)
{
    GfxMaterial m;
    m.Diffuse = GfxColorValue{r, g, b, 1.0f};
    m.Ambient = GfxColorValue{r, g, b, 1.0f};
    m.Specular = GfxColorValue{0.5f, 0.5f, 0.5f, 0.5f};
    m.Power = 1.0f;
    return m;
}

void C3DObject::DrawStep(int32_t mode, float r, float g, float b, float fraction, float opacity, bool evaluate,
                         bool checkTime)
{
    if (evaluate) {
        const uint32_t now = GetAnimationTime();
        // With checkTime a second draw at the same animation time reuses the pose. The clipped
        // draws pass false, because their result also depends on the fraction, which can change
        // while the time stands still.
        if (!checkTime || !m_bEvaluated || now != uint32_t(m_Clock.LastTime())) {
            if (checkTime)
                InvalidateBounds();
            AdvanceTime(now);
            // The mask removes DRAW_COLOR: a tint matters to drawing only, not to evaluation.
            Evaluate(mode & (DRAW_NORMAL | DRAW_CLIPPED), fraction, now);
        }
    }
    RenderSubObjects(mode, r, g, b, fraction, opacity);
}

void C3DObject::Render(float opacity, bool shadowCaster)
{
    // An object that is evaluated and not shared is drawn with the pose it has, with no look at
    // the time; the others take the evaluating path.
    if (!m_bEvaluated || m_bShared) {
        UpdateAndRender(opacity, shadowCaster);
        return;
    }
    m_bShadowCaster = shadowCaster;
    TakeWorldTransform();
    RenderSubObjects(DRAW_NORMAL, 0.0f, 0.0f, 0.0f, 0.0f, opacity);
}

void C3DObject::RenderTinted(float r, float g, float b, float opacity, bool shadowCaster)
{
    if (!m_bEvaluated || m_bShared) {
        UpdateAndRenderTinted(r, g, b, opacity, shadowCaster);
        return;
    }
    m_bShadowCaster = shadowCaster;
    TakeWorldTransform();
    RenderSubObjects(DRAW_NORMAL | DRAW_COLOR, r, g, b, 0.0f, opacity);
}

void C3DObject::UpdateAndRender(float opacity, bool shadowCaster)
{
    m_bShadowCaster = shadowCaster;
    TakeWorldTransform();
    DrawStep(DRAW_NORMAL, 0.0f, 0.0f, 0.0f, 0.0f, opacity, true, true);
}

void C3DObject::UpdateAndRenderTinted(float r, float g, float b, float opacity, bool shadowCaster)
{
    m_bShadowCaster = shadowCaster;
    TakeWorldTransform();
    DrawStep(DRAW_NORMAL | DRAW_COLOR, r, g, b, 0.0f, opacity, true, true);
}

void C3DObject::RenderClipped(float fraction, float opacity, bool shadowCaster)
{
    m_bShadowCaster = shadowCaster;
    TakeWorldTransform();
    // The fraction picks the path: 0 or less draws nothing, 0.4 draws clipped runs, and 1 or more
    // draws the normal runs with a fraction of 0. The shadow flag and world transform are updated
    // in all three cases.
    if (fraction <= 0.0f)
        return;
    if (fraction < 1.0f)
        DrawStep(DRAW_CLIPPED, 0.0f, 0.0f, 0.0f, fraction, opacity, true, false);
    else
        DrawStep(DRAW_NORMAL, 0.0f, 0.0f, 0.0f, 0.0f, opacity, true, false);
}

void C3DObject::RenderClippedTinted(float fraction, float r, float g, float b, float opacity, bool shadowCaster)
{
    m_bShadowCaster = shadowCaster;
    TakeWorldTransform();
    if (fraction <= 0.0f)
        return;
    if (fraction < 1.0f)
        DrawStep(DRAW_CLIPPED | DRAW_COLOR, r, g, b, fraction, opacity, true, false);
    else
        DrawStep(DRAW_NORMAL | DRAW_COLOR, r, g, b, 0.0f, opacity, true, false);
}

void C3DObject::RenderSubObjects(int32_t mode, float r, float g, float b, float fraction, float opacity)
{
    IGfxDevice* dev = m_pDevice ? m_pDevice->GetD3DDevice() : nullptr;
    // CObjectDrawer uses the device and the model without testing them, so this check has to come
    // first.
    if (!dev || !m_pModel || !m_pModel->GetGeometry())
        return;
    CObjectDrawer(*this).DrawPasses(mode, r, g, b, opacity);
    if (!m_bAttachmentsOn)
        return;
    if (std::vector<AttachmentNode>* list = CurrentList())
        for (AttachmentNode& node : *list)
            if (node.m_pObject && node.IsEnabled() && (m_Clock.Animation() != -1 || node.m_AnimationIndex != -1)) {
                // The attached object does not pass through its own Render here, so the flag must
                // be handed down. Its pose and world matrix are used as they stand.
                node.m_pObject->m_bShadowCaster = m_bShadowCaster;
                node.m_pObject->RenderSubObjects(mode, r, g, b, fraction, opacity);
            }
}

void C3DObject::SetEffectMaterialColor(float r, float g, float b)
{
    if (!m_pModel)
        return;
    m_pModel->SetEffectMaterialColor(r, g, b);
    if (!m_bAttachmentsOn)
        return;
    // A current animation selects its own attachment list; with none, the always list is used if
    // it has entries.
    int32_t list = -1;
    if (m_Clock.Animation() != -1)
        list = m_Clock.Animation();
    else if (GetAlwaysAttachmentCount() > 0)
        list = kAlwaysList;
    if (list == -1)
        return;
    for (const AttachmentRecord& record : m_pModel->GetAttachments(list))
        if (record.m_pModel && record.m_AnimationIndex != -1)
            record.m_pModel->SetEffectMaterialColor(r, g, b);
}

void C3DObject::DrawDebugBoxes()
{
    if (!m_pModel || !m_pModel->GetGeometry() || !m_pDevice)
        return;
    // Set before the boxes of this object, since each attached object sets its own matrix in the
    // recursion below. Skinned sub-objects get no box of their own, only the object's overall one.
    m_pDevice->SetWorldTransform(m_matWorld);
    m_pDevice->ApplyStateBlock("Lines");
    Vector3 corners[8];
    for (int32_t j = 0; j < GetSubObjectCount(); ++j) {
        const SubObject& s = *SubObjectAt(j);
        if (s.IsDummy()) {
            GetDummyBox(s.m_Name, corners);
            CObjectDrawer(*this).DrawBoxEdges(corners, 0x9696FF);
        } else if (!s.IsSkinned()) {
            GetSubObjectCorners(j, true, corners);
            CObjectDrawer(*this).DrawBoxEdges(corners, 0x0000FF);
        }
    }
    GetBoundingCorners(true, corners);
    CObjectDrawer(*this).DrawBoxEdges(corners, 0xFF0000);
    if (std::vector<AttachmentNode>* list = CurrentList())
        for (AttachmentNode& node : *list)
            if (node.m_pObject && node.IsEnabled())
                node.m_pObject->DrawDebugBoxes();
}
