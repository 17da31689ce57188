#pragma once
// Material runs of a sub-object's face list and, for skinned meshes, their split into
// draw batches: one shader variant (1..4 bone weights) and at most 20 bone matrices per
// draw. The first-vertex fields are filled in later by whoever builds the vertex buffers.
#include <cstdint>
#include <vector>

struct SubObject;

constexpr int32_t SKIN_BATCH_MAX_BONES = 20;
constexpr int32_t SKIN_MAX_WEIGHTS = 4;

struct SkinBatch {
    int32_t m_FirstFace = 0;
    int32_t m_FaceCount = 0;
    int32_t m_FirstVertex = 0;
    // In the model's indexed copy of the skin vertices: the batch's first index, its first
    // corner (the indices count from there) and its distinct corners (0: drawn unindexed).
    int32_t m_FirstIndex = 0;
    int32_t m_IndexedFirstVertex = 0;
    int32_t m_IndexedVertexCount = 0;
    int32_t m_BoneCount = 0;
    int32_t m_Bones[SKIN_BATCH_MAX_BONES] = {};  // bone table indices, the draw's palette
};

struct SkinGroup {
    int32_t m_FirstFace = 0;
    int32_t m_FaceCount = 0;
    int32_t m_FirstVertex = 0;
    int32_t m_BatchCount = 0;
    std::vector<SkinBatch> m_Batches;
};

struct MaterialRun {
    int32_t m_FirstFace = 0;
    int32_t m_FaceCount = 0;
    int32_t m_Material = 0;
    int32_t m_FirstVertex = 0;
    SkinGroup m_Groups[SKIN_MAX_WEIGHTS];  // weight counts 1..4; skinned meshes only
};

// Number of maximal stretches of equal material index.
int32_t CountMaterialRuns(const SubObject& sub);
// Fills sub.m_Runs from its faces (faces are not reordered).
void BuildMaterialRuns(SubObject& sub);
// The largest binding count among the face's three vertices.
int32_t FaceWeightCount(const SubObject& sub, int32_t face);
// Skinned meshes: sorts each run's faces by weight count, forms the groups, orders each
// group so that faces sharing bones meet, and cuts the groups into batches. Needs the
// vertex bindings; every face's weight count must be 1..4.
void BuildSkinBatches(SubObject& sub);
