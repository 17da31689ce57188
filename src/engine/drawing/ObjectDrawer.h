#pragma once
// Draws the sub-objects of one 3D object for one call: the opaque pass, then (unless the
// object draws as a shadow caster) the translucent pass with depth writes off. Material runs
// go to the device from the model's static buffer, the object's processor lists, its
// processor-skinning buffer, or the model's skin buffers through the skinning shaders.
#include <cstdint>
#include <vector>

#include "engine/maths/Vector3.h"
#include "engine/models/MaterialRun.h"
#include "engine/object3d/ObjectVertices.h"
#include "platform/GraphicsDevice.h"

class C3DObject;

class CObjectDrawer {
public:
    // The object's device, model and pose must be there (C3DObject::RenderSubObjects checks).
    explicit CObjectDrawer(C3DObject& object) : m_Object(object) {}

    void DrawPasses(int32_t mode, float r, float g, float b, float opacity);
    void DrawBoxEdges(const Vector3 corners[8], uint32_t colour);

private:
    void RenderBatch(int32_t j, int32_t k, int32_t mode, float r, float g, float b, float opacity, bool blended);
    void DrawBufferBatch(IGfxVertexBuffer* buffer, const MaterialRun& run, bool fromStart);
    void DrawGeneratedBatch(const std::vector<GeneratedVertex>* list, const MaterialRun& run);
    void DrawSkinnedGroup(int32_t g, const MaterialRun& run, const GfxMaterial& material);
    void BeginShaderSkinning();
    void EndShaderSkinning();
    void SetSkinningConstants();

    C3DObject& m_Object;
    uint32_t m_nSavedFogVertexMode = 0;
};
