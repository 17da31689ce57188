#pragma once
// The content of a model geometry file (.qmo): sub-objects (meshes, skinned meshes,
// dummies), bones with their vertex influences, and materials, prepared for drawing
// (vertex bindings, material runs, skin batches, face normals). CPU-side only: the
// simulation and headless servers load models for their bounds and dummies without any
// graphics device. Vertex buffers are built from this by the model resource.
//
// The object holds pointers into its own tables, so it is neither copied nor moved.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/maths/KeyTrack.h"
#include "engine/models/MaterialRun.h"
#include "engine/maths/Quaternion.h"
#include "engine/maths/Vector3.h"

class AnimationResource;
struct Bone;

// A face's corners in the order they are drawn: second, third, first.
inline constexpr int kDrawnCornerOrder[3] = {1, 2, 0};

constexpr int32_t SUBOBJECT_SKINNED = 3001;
constexpr int32_t SUBOBJECT_RIGID = 3002;
constexpr int32_t SUBOBJECT_DUMMY = 3005;
constexpr int32_t GEOMETRY_FORMAT_TAG = 6000;
constexpr int32_t MODEL_MAX_ANIMATIONS = 500;
// Bindings keep the bone's table index in a byte.
constexpr int32_t MODEL_MAX_SKIN_BONES = 256;

// Record sizes of the file.
constexpr size_t QMO_HEADER_SIZE = 912;
constexpr size_t QMO_SUBOBJECT_SIZE = 460;
constexpr size_t QMO_BOUNDS_SIZE = 124;
constexpr size_t QMO_BONE_SIZE = 280;
constexpr size_t QMO_INFLUENCE_SIZE = 24;
constexpr size_t QMO_MATERIAL_SIZE = 572;
constexpr size_t QMO_FACE_SIZE = 16;
constexpr size_t QMO_TEXFACE_SIZE = 16;

// Bounds of the model or of a sub-object; the engine uses the corners and the radius.
struct BoundsBlock {
    CVector3 m_Point;
    Vector3 m_Corners[8];  // corner 0 the minimum, corner 7 the maximum
    float m_Radius = 0.0f;
    CVector3 m_Vector;
};

struct Face {
    int32_t m_Vertices[3] = {0, 0, 0};
    int32_t m_Material = 0;
};

struct TextureFace {
    int32_t m_Coords[3] = {0, 0, 0};
    int32_t m_Unused = 0;
};

struct VertexBinding {
    int32_t m_Count = 0;
    Bone* m_Bones[4] = {nullptr, nullptr, nullptr, nullptr};
    uint8_t m_BoneIndices[4] = {0, 0, 0, 0};
    float m_Weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct SubObject {
    int32_t m_Type = SUBOBJECT_RIGID;
    std::string m_Name;
    CVector3 m_Vector;
    CVector3 m_Position;
    Quaternion m_Rotation;
    CVector3 m_Scale{1.0f, 1.0f, 1.0f};
    int32_t m_VertexCount = 0;
    int32_t m_FaceCount = 0;
    int32_t m_TexCoordCount = 0;
    int32_t m_TexFaceCount = 0;
    BoundsBlock m_Bounds;
    int32_t m_Carried = -1;
    int32_t m_RunCount = -1;  // -1: count the runs

    std::vector<CVector3> m_Vertices;
    std::vector<Face> m_Faces;
    std::vector<Vector2> m_TexCoords;
    std::vector<TextureFace> m_TexFaces;
    std::vector<CVector3> m_FaceNormals;
    std::vector<CVector3> m_VertexNormals;
    std::vector<VertexBinding> m_Bindings;
    std::vector<MaterialRun> m_Runs;

    // Per animation slot, bound by the model resource; empty after reading.
    std::vector<const ObjectTrack*> m_ObjectTracks = std::vector<const ObjectTrack*>(MODEL_MAX_ANIMATIONS);
    std::vector<const MorphTrack*> m_MorphTracks = std::vector<const MorphTrack*>(MODEL_MAX_ANIMATIONS);

    bool IsSkinned() const { return m_Type == SUBOBJECT_SKINNED; }
    bool IsDummy() const { return m_Type == SUBOBJECT_DUMMY; }
};

struct BoneInfluence {
    SubObject* m_SubObject = nullptr;
    int32_t m_SubObjectIndex = 0;
    int32_t m_Count = 0;
    std::vector<int32_t> m_Vertices;  // -1 where the file named no vertex of the sub-object
    std::vector<float> m_Weights;
};

struct Bone {
    std::string m_Name;
    CVector3 m_RestPosition;
    std::vector<int32_t> m_LinkIndices;  // as read, -1 = none
    std::vector<Bone*> m_Links;          // resolved; null for -1
    std::vector<BoneInfluence> m_Influences;
    int32_t m_InfluenceFlag = 0;
    std::vector<const BoneTrack*> m_Tracks = std::vector<const BoneTrack*>(MODEL_MAX_ANIMATIONS);
};

struct ModelMaterial {
    std::string m_Name;
    CVector3 m_Ambient;
    CVector3 m_Diffuse;
    CVector3 m_Specular;
    float m_Transparency = 0.0f;
    float m_Value1 = 1.0f;
    float m_Value2 = 1.0f;
    uint32_t m_Raw1 = 0;
    uint32_t m_Raw2 = 0;
    std::string m_TextureName;
    int32_t m_Last = 0;
};

class ModelGeometry {
public:
    ModelGeometry() = default;
    ModelGeometry(const ModelGeometry&) = delete;
    ModelGeometry& operator=(const ModelGeometry&) = delete;

    // Reads the file through the engine's files and prepares it. False when the file
    // cannot be opened (the object is then unchanged) or is malformed (logged; the object
    // is left empty).
    bool Load(const std::string& path);
    // The same on bytes already in memory; path names the model.
    bool LoadFromMemory(const uint8_t* data, size_t size, const std::string& path);
    // Back to the empty state.
    void Clear();

    // First sub-object with exactly this name (case-sensitive), or null.
    SubObject* FindSubObject(const std::string& name);
    const SubObject* FindSubObject(const std::string& name) const;

    int32_t m_FormatTag = GEOMETRY_FORMAT_TAG;
    std::string m_Name;  // lower-cased title of the path
    std::string m_Path;  // lower-cased path
    int32_t m_AnimationCount = 0;
    BoundsBlock m_Bounds;
    std::string m_Text;
    std::vector<SubObject> m_SubObjects;
    std::vector<Bone> m_Bones;
    std::vector<ModelMaterial> m_Materials;
    // Bound animations per slot; not owned (the model manager owns the resources).
    std::vector<AnimationResource*> m_Animations = std::vector<AnimationResource*>(MODEL_MAX_ANIMATIONS);

private:
    bool Parse(const uint8_t* data, size_t size, std::string& error);
    bool Prepare(std::string& error);
    void BuildBindings();
    void ComputeFaceNormals();
};

// Lower-cases path (A-Z and the umlauts) and gives its title, as models and animations
// name themselves after loading.
void NameFromPath(const std::string& path, std::string& lowerPath, std::string& title);
