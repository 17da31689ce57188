/*
 * Turns the visible sub-objects of one object into device draw calls, using a pose, clip runs and
 * generated vertices that must already be prepared. DrawPasses sets the transform or skinning
 * state for each sub-object, and RenderBatch decides whether a run belongs to the current pass,
 * sets its texture and material, and chooses the draw helper that matches where its vertices are.
 * Shader-skinned draws must lie between BeginShaderSkinning and EndShaderSkinning, which share the
 * saved fog mode. The helpers add to g_nTriangleCount only for batches they send.
 */
#include "engine/drawing/ObjectDrawer.h"

#include "engine/device/RenderDevice.h"
#include "engine/device/TextureEntry.h"
#include "engine/models/Model.h"
#include "engine/models/ModelGeometry.h"
#include "engine/models/ModelManager.h"
#include "engine/object3d/3DObject.h"

void CObjectDrawer::DrawPasses(int32_t mode, float r, float g, float b, float opacity)
{
    IGfxDevice* dev = m_Object.m_pDevice->GetD3DDevice();
    auto pass = [&](bool blended) {
        for (int32_t j = 0; j < m_Object.GetSubObjectCount(); ++j) {
            if (m_Object.m_pHidden[size_t(j)])
                continue;
            const SubObject& s = *m_Object.SubObjectAt(j);
            // Clipping replaces the model's runs with those made for this object; a sub-object
            // without clip runs counts 0 and draws nothing.
            const int32_t runs = (mode & DRAW_CLIPPED) ? (m_Object.GetClipRuns(j) ? int32_t(m_Object.GetClipRuns(j)->size()) : 0)
                                                       : int32_t(s.m_Runs.size());
            if (s.IsSkinned() && m_Object.m_Clock.IsAnimating()) {
                // Skinned vertices are placed by the object's world matrix alone; the sub-object
                // matrix of the branch below is not applied to them.
                if (m_Object.m_Vertices.IsCpuSkinning())
                    m_Object.m_pDevice->SetWorldTransform(m_Object.m_matWorld);
                else
                    BeginShaderSkinning();
                for (int32_t k = 0; k < runs; ++k)
                    RenderBatch(j, k, mode, r, g, b, opacity, blended);
                // Ended for each sub-object, so that a rigid one following it is drawn with the
                // usual fog and vertex processing.
                if (!m_Object.m_Vertices.IsCpuSkinning())
                    EndShaderSkinning();
            } else {
                Matrix4 world;
                // The outer transform is the first factor, as with view and world in
                // SetSkinningConstants.
                Mat4Multiply(world, m_Object.m_matWorld, m_Object.m_Pose.SubObjectMatrix(size_t(j)));
                m_Object.m_pDevice->SetWorldTransform(world);
                if (!s.IsDummy())
                    for (int32_t k = 0; k < runs; ++k)
                        RenderBatch(j, k, mode, r, g, b, opacity, blended);
            }
        }
    };
    pass(false);
    if (!m_Object.m_bShadowCaster) {
        // Both states are read first and put back after the pass, so the caller's settings
        // survive. With depth writes left on, a translucent run could hide another one drawn later
        // behind it.
        uint32_t zWrite = 0, alphaBlend = 0;
        dev->GetRenderState(D3DRS_ZWRITEENABLE, &zWrite);
        dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &alphaBlend);
        dev->SetRenderState(D3DRS_ZWRITEENABLE, 0);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        pass(true);
        dev->SetRenderState(D3DRS_ZWRITEENABLE, zWrite);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, alphaBlend);
    }
}

void CObjectDrawer::RenderBatch(int32_t j, int32_t k, int32_t mode, float r, float g, float b, float opacity, bool blended)
{
    const SubObject& s = *m_Object.SubObjectAt(j);
    const MaterialRun* run = nullptr;
    if (mode & DRAW_CLIPPED) {
        const std::vector<MaterialRun>* runs = m_Object.GetClipRuns(j);
        if (runs && size_t(k) < runs->size())
            run = &(*runs)[size_t(k)];
    } else if (size_t(k) < s.m_Runs.size()) {
        run = &s.m_Runs[size_t(k)];
    }
    if (!run || run->m_FaceCount <= 0)
        return;
    // A material index outside the model's list gives null: such a run is drawn in the opaque pass
    // without a texture, whatever the opacity.
    const MaterialEntry* m = run->m_Material >= 0 && size_t(run->m_Material) < m_Object.m_pModel->m_Materials.size()
                                 ? &m_Object.m_pModel->m_Materials[size_t(run->m_Material)] : nullptr;
    // The two tests are exact opposites, so a run is accepted by one pass only. A material with
    // transparency 0 drawn at opacity 0.5 goes to the blended pass. A shadow caster has no blended
    // pass, so its translucent runs are not drawn.
    if (blended) {
        if (!m || (m->m_Transparency == 0.0f && opacity == 1.0f))
            return;
    } else if (m && (m->m_Transparency != 0.0f || opacity != 1.0f)) {
        return;
    }
    IGfxTexture* texture = nullptr;
    GfxMaterial material = (mode & DRAW_COLOR) ? C3DObject::MakeColorMaterial(r, g, b) : CRenderDevice::MakeDefaultMaterial();
    if (m) {
        if (m->m_pTexture) {
            const TextureVariant* variant = m_Object.m_pModel->FindTextureVariant(m_Object.m_nTextureVariant);
            // A missing variant, or one without a texture, falls back to the material's own. A
            // material with no texture of its own stays untextured even when a variant is set.
            texture = variant && variant->m_pTexture ? variant->m_pTexture->texture : m->m_pTexture->texture;
        }
        const bool effect = m->m_Name == "EF-MATERIAL";
        // The effect material keeps its own colours under a tint. When casting a shadow it stays
        // with the colour chosen above, and ordinary materials of an untinted draw use the default
        // material.
        if ((mode & DRAW_COLOR) && !effect)
            material = C3DObject::MakeColorMaterial(r, g, b);
        else if (effect && !m_Object.m_bShadowCaster)
            material = CRenderDevice::MakeMaterial(*m);
        if (blended) {
            if (opacity == 1.0f) {
                material.Diffuse.a = m->m_Diffuse[3];
                material.Ambient.a = m->m_Ambient[3];
                material.Specular.a = m->m_Specular[3];
            } else {
                // The object's opacity replaces the material's alpha and is not multiplied with
                // it: alpha 0.5 at opacity 0.8 gives 0.8.
                material.Diffuse.a = material.Ambient.a = material.Specular.a = opacity;
            }
        }
    }
    IGfxDevice* dev = m_Object.m_pDevice->GetD3DDevice();
    dev->SetTexture(0, texture);
    dev->SetMaterial(material);

    // Clipped draws are tested first, even for skinned or morphed sub-objects, because clip runs
    // count their faces in the generated list.
    if (mode & DRAW_CLIPPED) {
        DrawGeneratedBatch(m_Object.GetGeneratedVertices(j), *run);
    } else if (m_Object.m_Clock.IsAnimating() && s.IsSkinned()) {
        if (m_Object.m_Vertices.IsCpuSkinning()) {
            DrawBufferBatch(m_Object.m_Vertices.GetSkinBuffer(), *run, true);
        } else {
            // One run may hold faces in several groups, each with its own vertex buffer, vertex
            // size and shader.
            for (int32_t group = 0; group < SKIN_MAX_WEIGHTS; ++group)
                if (run->m_Groups[group].m_FaceCount > 0)
                    DrawSkinnedGroup(group, *run, material);
        }
    } else if (m_Object.m_Clock.IsAnimating() && !s.IsDummy() && m_Object.ValidAnimationIndex(m_Object.m_Clock.Animation()) && s.m_MorphTracks[size_t(m_Object.m_Clock.Animation())]) {
        // Morphed vertices also come from the generated list. The animation index is validated
        // before it is used to look up the morph track.
        DrawGeneratedBatch(m_Object.GetGeneratedVertices(j), *run);
    } else {
        DrawBufferBatch(m_Object.m_pModel->m_pStaticBuffer, *run, false);
    }
}

// Draws from a buffer of 32-byte vertices. The static buffer needs the run's vertex offset, while
// the processor-skinning buffer is counted from its start: with first vertex 300 and first face
// 10, drawing begins at vertex 330 or at vertex 30.
void CObjectDrawer::DrawBufferBatch(IGfxVertexBuffer* buffer, const MaterialRun& run, bool fromStart)
{
    if (!buffer)
        return;
    IGfxDevice* dev = m_Object.m_pDevice->GetD3DDevice();
    g_nTriangleCount += run.m_FaceCount;
    dev->SetVertexShader(FVF_LIT);
    dev->SetStreamSource(0, buffer, 32);
    dev->DrawPrimitive(D3DPT_TRIANGLELIST, uint32_t((fromStart ? 0 : run.m_FirstVertex) + 3 * run.m_FirstFace),
                       uint32_t(run.m_FaceCount));
}

void CObjectDrawer::DrawGeneratedBatch(const std::vector<GeneratedVertex>* list, const MaterialRun& run)
{
    // A negative first face must be refused before the conversion to size_t, which would turn it
    // into a huge number.
    if (!list || run.m_FirstFace < 0 || run.m_FaceCount <= 0)
        return;
    const size_t first = 3 * size_t(run.m_FirstFace), count = 3 * size_t(run.m_FaceCount);
    // A run that does not fit is left out whole: faces 8 to 10 need 33 vertices, so a list of 30
    // draws nothing.
    if (first + count > list->size())
        return;
    g_nTriangleCount += run.m_FaceCount;
    m_Object.m_pDevice->DrawLitTriangleList(list->data() + first, uint32_t(count));
}

void CObjectDrawer::BeginShaderSkinning()
{
    if (m_Object.m_pManager && m_Object.m_pManager->m_bSoftwareSkinning == 1)
        m_Object.m_pDevice->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, 1);
    SetSkinningConstants();
    // The previous fog mode is kept in the one member that EndShaderSkinning restores from, so the
    // pair cannot be nested.
    m_Object.m_pDevice->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE, &m_nSavedFogVertexMode);
}

void CObjectDrawer::EndShaderSkinning()
{
    if (m_Object.m_pManager && m_Object.m_pManager->m_bSoftwareSkinning == 1)
        m_Object.m_pDevice->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, 0);
    m_Object.m_pDevice->SetRenderState(D3DRS_FOGVERTEXMODE, m_nSavedFogVertexMode);
}

// Fills the vertex shader constants shared by the whole sub-object: 0 for depth, 1 for the light
// direction, and 4 to 15 for three transposed matrices of four constants each. Constants 2 and 3
// and those from 16 up belong to DrawSkinnedGroup. The shaders depend on these positions, so
// neither side can be renumbered alone.
void CObjectDrawer::SetSkinningConstants()
{
    IGfxDevice* dev = m_Object.m_pDevice->GetD3DDevice();
    const Matrix4 view = m_Object.m_pDevice->GetViewTransform();
    const Matrix4 projection = m_Object.m_pDevice->GetProjectionTransform();
    const float nearValue = m_Object.m_pManager ? m_Object.m_pManager->m_fDepthNear : 0.0f;
    const float farValue = m_Object.m_pManager ? m_Object.m_pManager->m_fDepthFar : 0.0f;
    // An unset depth range gives 0 rather than an infinite scale.
    const float depth[4] = {farValue != nearValue ? 1.0f / (farValue - nearValue) : 0.0f, 1.0f, farValue, 1020.01f};
    dev->SetVertexShaderConstant(0, depth, 1);
    float direction[4] = {0, 0, 0, 0};
    GfxLight light;
    // A shadow caster, or a device that reports no light 0, leaves the direction at zero. The
    // length test keeps a zero vector from being normalized.
    if (!m_Object.m_bShadowCaster && GfxSucceeded(dev->GetLight(0, &light))) {
        Vector3 d(light.Direction[0], light.Direction[1], light.Direction[2]);
        if (Vec3Length(d) > 0.0f)
            Vec3Normalize(d, d);
        direction[0] = d.x, direction[1] = d.y, direction[2] = d.z;
    }
    dev->SetVertexShaderConstant(1, direction, 1);
    Matrix4 worldView, t;
    Mat4Multiply(worldView, view, m_Object.m_matWorld);
    dev->SetVertexShaderConstant(4, Mat4Transpose(t, worldView).Data(), 4);
    dev->SetVertexShaderConstant(8, Mat4Transpose(t, projection).Data(), 4);
    dev->SetVertexShaderConstant(12, Mat4Transpose(t, m_Object.m_matWorld).Data(), 4);
}

void CObjectDrawer::DrawSkinnedGroup(int32_t g, const MaterialRun& run, const GfxMaterial& material)
{
    CModel& model = *m_Object.m_pModel;
    IGfxVertexBuffer* buffer = model.m_pSkinBuffers[g];
    // Shared corners are bent once, not once for every face around them.
    IGfxVertexBuffer* indexed = model.m_pIndexedSkinBuffers[g];
    IGfxIndexBuffer* indices = model.m_pSkinIndexBuffers[g];
    // Shaders that read a face normal need the unshared vertices, as one shared corner cannot
    // carry a different normal for each face around it.
    const bool byIndex =
        indexed && indices && !(m_Object.m_pManager && m_Object.m_pManager->m_bSkinShadersReadFaceNormal);
    // The shadow shaders follow from slot 9, so group 2 uses slot 2 normally and slot 11 for a
    // shadow.
    const int32_t index = m_Object.m_bShadowCaster ? 9 + g : g;
    const uint32_t shader = m_Object.m_pManager ? m_Object.m_pManager->m_hShaders[index] : 0;
    // Without its shader the group cannot be bent; nothing is drawn rather than a wrong format.
    if (!buffer || !shader)
        return;
    IGfxDevice* dev = m_Object.m_pDevice->GetD3DDevice();
    GfxLight light;
    // Without a light the factors are 1 and the material colours pass unchanged; with one they are
    // multiplied, so 0.5 under a light of 0.4 gives 0.2.
    const bool lit = !m_Object.m_bShadowCaster && GfxSucceeded(dev->GetLight(0, &light));
    const float ambient[4] = {material.Ambient.r * (lit ? light.Ambient.r : 1.0f), material.Ambient.g * (lit ? light.Ambient.g : 1.0f),
                              material.Ambient.b * (lit ? light.Ambient.b : 1.0f), material.Ambient.a * (lit ? light.Ambient.a : 1.0f)};
    const float diffuse[4] = {material.Diffuse.r * (lit ? light.Diffuse.r : 1.0f), material.Diffuse.g * (lit ? light.Diffuse.g : 1.0f),
                              material.Diffuse.b * (lit ? light.Diffuse.b : 1.0f), material.Diffuse.a * (lit ? light.Diffuse.a : 1.0f)};
    dev->SetVertexShaderConstant(2, ambient, 1);
    dev->SetVertexShaderConstant(3, diffuse, 1);
    dev->SetVertexShader(shader);
    // Remembers the buffer last set, so that neighbouring batches from the same one do not bind it
    // again. Null forces a bind for the first batch drawn.
    IGfxVertexBuffer* bound = nullptr;
    for (const SkinBatch& batch : run.m_Groups[g].m_Batches) {
        if (batch.m_FaceCount <= 0)
            continue;
        for (int32_t m = 0; m < batch.m_BoneCount && m < SKIN_BATCH_MAX_BONES; ++m) {
            // m is the bone's place within the batch and bone its index in the pose. If place 2
            // holds bone 17, that bone's matrix goes to constants 24 to 27.
            const int32_t bone = batch.m_Bones[m];
            if (bone < 0 || size_t(bone) >= m_Object.m_Pose.BoneMatrices().size())
                continue;
            Matrix4 t;
            dev->SetVertexShaderConstant(uint32_t(16 + 4 * m), Mat4Transpose(t, m_Object.m_Pose.BoneMatrices()[size_t(bone)]).Data(), 4);
        }
        g_nTriangleCount += batch.m_FaceCount;
        // A batch with no indexed vertices falls back to the plain buffer, so one group can mix
        // both kinds of draw.
        IGfxVertexBuffer* wanted = byIndex && batch.m_IndexedVertexCount > 0 ? indexed : buffer;
        if (wanted != bound)
            dev->SetStreamSource(0, wanted, SKIN_VERTEX_SIZES[g]), bound = wanted;
        if (wanted == indexed) {
            // The base vertex is set for each batch because its indices count from the batch's own
            // first vertex.
            dev->SetIndices(indices, uint32_t(batch.m_IndexedFirstVertex));
            dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, uint32_t(batch.m_IndexedVertexCount),
                                      uint32_t(batch.m_FirstIndex), uint32_t(batch.m_FaceCount));
        } else {
            dev->DrawPrimitive(D3DPT_TRIANGLELIST, uint32_t(batch.m_FirstVertex), uint32_t(batch.m_FaceCount));
        }
    }
    // Later draws of the frame set their own indices: none stays bound to a model's buffer.
    if (byIndex)
        dev->SetIndices(nullptr, 0);
}

void CObjectDrawer::DrawBoxEdges(const Vector3 corners[8], uint32_t colour)
{
    ColouredVertex vertices[8];
    for (int k = 0; k < 8; ++k)
        vertices[k] = ColouredVertex{corners[k].x, corners[k].y, corners[k].z, colour, 0, 0.0f, 0.0f};
    // Corners that differ in one bit share an edge.
    static const uint16_t edges[24] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 2, 1, 3, 4, 6, 5, 7, 0, 4, 1, 5, 2, 6, 3, 7};
    // The table holds 12 edges of two indices each. It relies on corners numbered by bits: corner
    // 0 joins 1, 2 and 4, so another corner order would draw diagonals. The lines use the world
    // matrix that is current on the device.
    m_Object.m_pDevice->DrawIndexedLineList(vertices, 8, edges, 24);
}

