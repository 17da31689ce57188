#pragma once
// Vertices one 3D object makes on the processor: face lists of morphed sub-objects, lists
// cut below a height for objects under construction (with their material runs), deformed
// copies of morphed meshes, and the vertex buffer of processor skinning.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"
#include "engine/models/MaterialRun.h"
#include "platform/GfxPtr.h"
#include "platform/GraphicsDevice.h"

class CModel;
class IModelDevice;
struct BoundsBlock;
struct SubObject;

// Vertex of the lists made on the processor: position, normal, u, v (32 bytes).
struct GeneratedVertex {
    float x, y, z, nx, ny, nz, u, v;
};
static_assert(sizeof(GeneratedVertex) == 32);

class CObjectVertices {
public:
    CObjectVertices();
    ~CObjectVertices();
    CObjectVertices(const CObjectVertices&) = delete;
    CObjectVertices& operator=(const CObjectVertices&) = delete;

    // Three vertices per face, corners in drawing order; positions and normals replace the
    // stored ones when given.
    static std::vector<GeneratedVertex> BuildFaceVertices(const SubObject& sub, const CVector3* positions,
                                                          const CVector3* normals);
    static std::unique_ptr<SubObject> CopyDeformedMesh(const SubObject& sub, const CVector3* positions,
                                                       const CVector3* normals);
    // Skinned positions and normals of the model's first skinned mesh under `bones`.
    static bool SkinVertices(const CModel* model, const std::vector<Matrix4>& bones, std::vector<CVector3>& positions,
                             std::vector<CVector3>& normals);

    // The faces of sub-object `index` below `fraction` of the box's height; its runs are kept.
    std::vector<GeneratedVertex> ClipBelowHeight(const CModel& model, int32_t index, const SubObject& s, float fraction,
                                                 const BoundsBlock& box, bool toModelSpace);
    // Lists of every visible sub-object cut at `fraction`; kept while the fraction stays.
    // `morphAnimation` is the playing slot when its vertex animations count, else -1.
    void BuildClipBuffers(const CModel& model, const std::vector<uint8_t>& hidden, int32_t morphAnimation,
                          float fraction, bool rebuild);
    void FreeClipBuffers();
    void FreeDeformedMeshes();
    // Fresh slots for an evaluation of `subObjects`; the lists survive a clipped one.
    void PrepareEvaluation(size_t subObjects, bool clipped);
    void SetGeneratedVertices(size_t index, std::vector<GeneratedVertex> vertices);
    void SetDeformedMesh(size_t index, std::unique_ptr<SubObject> mesh);

    const std::vector<GeneratedVertex>* GetGeneratedVertices(int32_t index) const;
    const std::vector<MaterialRun>* GetClipRuns(int32_t index) const;
    float GetClipFraction() const { return m_fClipFraction; }

    // Processor skinning: a buffer for the model's skinned faces; false without one.
    bool CreateSkinBuffer(const CModel* model, IModelDevice* device);
    void ReleaseSkinBuffer(const CModel* model);
    void SkinOnCpu(const CModel* model, const std::vector<Matrix4>& bones);
    IGfxVertexBuffer* GetSkinBuffer() const { return m_pSkinBuffer; }
    bool IsCpuSkinning() const { return m_bCpuSkinning; }
    void SetCpuSkinning(bool on) { m_bCpuSkinning = on; }
    // Updates since the last evaluation of an object updated at an interval.
    int32_t CountUpdate() { return ++m_nUpdateCounter; }
    void ResetUpdateCount() { m_nUpdateCounter = 0; }

private:
    std::vector<std::unique_ptr<std::vector<GeneratedVertex>>> m_GeneratedVertices;
    std::vector<std::unique_ptr<std::vector<MaterialRun>>> m_ClipBatches;
    std::vector<std::unique_ptr<SubObject>> m_DeformedMeshes;
    float m_fClipFraction = -1.0f;
    CGfxPtr<IGfxVertexBuffer> m_pSkinBuffer;
    bool m_bCpuSkinning = false;
    int32_t m_nUpdateCounter = 0;
};
