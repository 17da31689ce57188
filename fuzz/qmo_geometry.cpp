// Model geometry files from data archives: any bytes must be refused or loaded into a
// geometry whose every index stays inside its tables.
#include <cstddef>
#include <cstdint>

#include "engine/models/ModelGeometry.h"

// Loads the bytes as a model and, if they are accepted, follows each face to its vertices, bones
// and material, then the skin batches and bone links. Lookups through at() throw on a bad index,
// and nothing here catches that, so the run ends there.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ModelGeometry g;
    if (!g.LoadFromMemory(data, size, "fuzz/model.qmo"))
        return 0;
    // Walk everything the drawing code will index.
    float sum = 0.0f;
    for (const SubObject& s : g.m_SubObjects) {
        for (const MaterialRun& run : s.m_Runs) {
            // A run is a range of the sub-object's faces: first 4 with count 3 visits faces 4, 5
            // and 6.
            for (int32_t f = run.m_FirstFace; f < run.m_FirstFace + run.m_FaceCount; ++f) {
                const Face& face = s.m_Faces.at(size_t(f));
                for (int c = 0; c < 3; ++c) {
                    sum += s.m_Vertices.at(size_t(face.m_Vertices[c])).x;
                    sum += s.m_VertexNormals.at(size_t(face.m_Vertices[c])).y;
                    const VertexBinding& b = s.m_Bindings.at(size_t(face.m_Vertices[c]));
                    // A binding names its bones twice, by pointer and by index, and both ways are
                    // followed.
                    for (int k = 0; k < b.m_Count; ++k)
                        sum += b.m_Bones[k]->m_RestPosition.z + b.m_Weights[k] +
                               g.m_Bones.at(b.m_BoneIndices[k]).m_RestPosition.x;
                    // Texture faces are optional, but if present they are numbered like the faces.
                    if (!s.m_TexFaces.empty())
                        sum += s.m_TexCoords.at(size_t(s.m_TexFaces.at(size_t(f)).m_Coords[c])).x;
                }
                sum += s.m_FaceNormals.at(size_t(f)).z;
                sum += g.m_Materials.at(size_t(face.m_Material)).m_Transparency;
            }
            for (const SkinGroup& group : run.m_Groups)
                for (const SkinBatch& batch : group.m_Batches) {
                    // Checked before the count is used to index the batch's bones.
                    if (batch.m_BoneCount > SKIN_BATCH_MAX_BONES)
                        __builtin_trap();
                    for (int32_t i = 0; i < batch.m_BoneCount; ++i)
                        sum += g.m_Bones.at(size_t(batch.m_Bones[i])).m_RestPosition.y;
                }
        }
    }
    for (const Bone& b : g.m_Bones)
        for (const Bone* link : b.m_Links)
            if (link)
                sum += link->m_RestPosition.x;
    // The volatile store keeps the compiler from dropping the sum and the reads behind it.
    volatile float sink = sum;
    (void)sink;
    return 0;
}
