/*
 * Builds a drawable model from loaded geometry and binds animations, attachments and textures to
 * it. LoadGeometry reads the file, loads the materials, expands the faces into byte arrays of
 * vertices in memory and copies these into device buffers; each of these steps uses what the one
 * before it stored. Without a usable device the arrays are still built and the buffers stay null.
 * Animations are bound by name into slots of the geometry, under a lock for writers, while readers
 * go without one and rely on the slot pointer and the count being published last.
 */
#include "engine/models/Model.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "engine/models/AnimationResource.h"
#include "engine/maths/KeyTrack.h"
#include "engine/models/ModelManager.h"
#include "engine/models/ModelDevice.h"
#include "engine/models/SkinIndexing.h"
#include "platform/GraphicsDevice.h"

// MakeBuffer and MakeIndexBuffer add their sizes in bytes.
std::atomic<int32_t> g_nObjectMemory{0};
// Milliseconds, summed over the models loaded.
std::atomic<float> g_fTextureLoadTime{0.0f};

namespace {

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < MODEL_MAX_ANIMATIONS; }

// Advances the caller's pointer past what it wrote, so successive calls lay the fields of a vertex
// end to end. It checks no bounds: the caller must have sized the array. A count of 0 writes
// nothing.
void PutFloats(uint8_t*& out, const float* values, size_t count)
{
    std::memcpy(out, values, count * 4);
    out += count * 4;
}

void PutVector(uint8_t*& out, const CVector3& v)
{
    const float f[3] = {v.x, v.y, v.z};
    PutFloats(out, f, 3);
}

// Lower case, then the text after the first blank ("Bip01 Arm" -> "arm").
std::string BoneKey(const std::string& name)
{
    // A name without a blank gives an empty key, so two such names compare as equal in BindSlot.
    std::string lower = name;
    MakeLowerUmlaut(lower);
    const size_t blank = lower.find(' ');
    return blank == std::string::npos ? std::string() : lower.substr(blank + 1);
}

// Null unless there is a manager, a model device and a graphics device behind it, so callers need
// just one test before they create anything.
IModelDevice* UsableDevice(CModelManager* manager)
{
    IModelDevice* device = manager ? manager->GetModelDevice() : nullptr;
    return device && device->GetModelGfxDevice() ? device : nullptr;
}

struct CornerData {
    CVector3 position;
    CVector3 normal;
    float uv[2] = {0.0f, 0.0f};
};

// Gathers one face corner, leaving at its default whatever has no valid index. Vertex and texture
// coordinate have separate indices, so one vertex can carry different coordinates in different
// faces.
CornerData Corner(const SubObject& s, size_t face, int corner)
{
    CornerData c;
    const int32_t vi = s.m_Faces[face].m_Vertices[corner];
    if (vi >= 0 && size_t(vi) < s.m_Vertices.size())
        c.position = s.m_Vertices[size_t(vi)];
    if (vi >= 0 && size_t(vi) < s.m_VertexNormals.size())
        c.normal = s.m_VertexNormals[size_t(vi)];
    if (face < s.m_TexFaces.size()) {
        const int32_t ti = s.m_TexFaces[face].m_Coords[corner];
        if (ti >= 0 && size_t(ti) < s.m_TexCoords.size()) {
            c.uv[0] = s.m_TexCoords[size_t(ti)].x;
            // The second coordinate changes its sign on the way to the device: 0.25 in the file
            // becomes -0.25.
            c.uv[1] = -s.m_TexCoords[size_t(ti)].y;
        }
    }
    return c;
}

}  // namespace

CModel::CModel(CModelManager* manager)
    : m_Attachments(MODEL_ATTACHMENT_LISTS), m_pManager(manager), m_AnimationNames(MODEL_MAX_ANIMATIONS)
{
    // Needs m_AnimationNames at its full size, which the initialiser list has just given it.
    ResetAnimationSlots();
}

CModel::~CModel() = default;

// Meant for a fresh model: LoadMaterials appends to the material list, and CreateDeviceBuffers
// fills only buffers that are still null. If the file cannot be loaded, the model is left
// unchanged.
bool CModel::LoadGeometry(const std::string& path, int32_t mipShift, int32_t textureLevels)
{
    auto geometry = std::make_unique<ModelGeometry>();
    if (!geometry->Load(path))
        return false;
    m_pGeometry = std::move(geometry);

    m_pRestMatrices.assign(m_pGeometry->m_SubObjects.size(), Matrix4());
    const auto start = std::chrono::steady_clock::now();
    const IModelDevice* device = UsableDevice(m_pManager);
    LoadMaterials(GetDirectoryPart(m_pGeometry->m_Path), mipShift, textureLevels,
                  device && device->CompressesModelTextures());
    const std::chrono::duration<float, std::milli> spent = std::chrono::steady_clock::now() - start;
    g_fTextureLoadTime.fetch_add(spent.count());

    for (size_t i = 0; i < m_pGeometry->m_SubObjects.size(); ++i) {
        const SubObject& s = m_pGeometry->m_SubObjects[i];
        Mat4FromTransform(m_pRestMatrices[i], CVector3(), s.m_Position, s.m_Rotation, CVector3(1.0f, 1.0f, 1.0f));
    }
    // The order matters. BuildSkinVertices assigns the first vertex of each batch,
    // BuildIndexedSkinVertices reads the batches back from there, and CreateDeviceBuffers copies
    // the finished arrays.
    BuildStaticVertices();
    BuildSkinVertices();
    BuildIndexedSkinVertices();
    CreateDeviceBuffers();
    return true;
}

void CModel::LoadMaterials(const std::string& directory, int32_t mipShift, int32_t textureLevels, bool compressed)
{
    IModelDevice* device = UsableDevice(m_pManager);
    for (ModelMaterial& record : m_pGeometry->m_Materials) {
        MaterialEntry entry;
        // A transparency of 0.25 gives an alpha of 0.75, which all three colours receive.
        const float alpha = record.m_Transparency != 0.0f ? 1.0f - record.m_Transparency : 1.0f;
        // Changes the name in the geometry as well. SetEffectMaterialColor compares with an
        // upper-case name and depends on this.
        MakeUpperUmlaut(record.m_Name);
        entry.m_Name = record.m_Name;
        const CVector3* colours[3] = {&record.m_Ambient, &record.m_Diffuse, &record.m_Specular};
        float* targets[3] = {entry.m_Ambient, entry.m_Diffuse, entry.m_Specular};
        for (int c = 0; c < 3; ++c) {
            targets[c][0] = colours[c]->x;
            targets[c][1] = colours[c]->y;
            targets[c][2] = colours[c]->z;
            targets[c][3] = alpha;
        }
        entry.m_Transparency = record.m_Transparency;
        const std::string& name = record.m_TextureName;
        // A texture name without a directory is looked for beside the model file; one with a
        // directory is used as it stands.
        entry.m_TexturePath = GetFileNamePart(name).size() == name.size() ? directory + name : name;
        if (device && !name.empty())
            entry.m_pTexture = device->LoadModelTexture(entry.m_TexturePath, compressed, textureLevels, mipShift);
        // Added even without a texture, so that an index into this list matches the material index
        // in the geometry.
        m_Materials.push_back(std::move(entry));
    }
}

// Writes three corners per face, without sharing, for the sub-objects that are not dummies. Each
// corner takes 12 + 12 + 8 = 32 bytes, which STATIC_VERTEX_SIZE has to match, and both loops must
// skip the same sub-objects, or the array would not fit.
void CModel::BuildStaticVertices()
{
    size_t vertices = 0;
    for (const SubObject& s : m_pGeometry->m_SubObjects)
        if (!s.IsDummy())
            vertices += 3 * s.m_Faces.size();
    m_StaticVertices.assign(vertices * STATIC_VERTEX_SIZE, 0);
    uint8_t* out = m_StaticVertices.data();
    int32_t position = 0;
    for (SubObject& s : m_pGeometry->m_SubObjects) {
        if (s.IsDummy())
            continue;
        // Each run gets the start of its sub-object, not its own. After a first sub-object of 100
        // faces the next starts at vertex 300, and the corners of its run with first face 10 begin
        // at 330.
        for (MaterialRun& run : s.m_Runs)
            run.m_FirstVertex = position;
        for (size_t f = 0; f < s.m_Faces.size(); ++f) {
            for (int corner : kDrawnCornerOrder) {
                const CornerData c = Corner(s, f, corner);
                PutVector(out, c.position);
                PutVector(out, c.normal);
                PutFloats(out, c.uv, 2);
            }
        }
        position += int32_t(3 * s.m_Faces.size());
    }
}

// Fills one array per weight count, shared by all skinned sub-objects. The first pass hands out
// vertex ranges and finds the sizes, the second writes. Group index k stands for k + 1 bones, and
// its vertices take 48 + 4k bytes, from 48 to 60, which SKIN_VERTEX_SIZES must match.
void CModel::BuildSkinVertices()
{
    int32_t counts[4] = {0, 0, 0, 0};
    for (SubObject& s : m_pGeometry->m_SubObjects) {
        if (!s.IsSkinned())
            continue;
        for (MaterialRun& run : s.m_Runs)
            for (int k = 0; k < SKIN_MAX_WEIGHTS; ++k) {
                SkinGroup& group = run.m_Groups[k];
                if (group.m_FaceCount <= 0)
                    continue;
                group.m_FirstVertex = counts[k];
                for (SkinBatch& batch : group.m_Batches) {
                    if (batch.m_FaceCount <= 0)
                        continue;
                    // Counted in vertices of this weight count, not in bytes: batches of 10 and 5
                    // faces start at 0 and 30.
                    batch.m_FirstVertex = counts[k];
                    counts[k] += 3 * batch.m_FaceCount;
                }
            }
    }
    for (int k = 0; k < 4; ++k)
        m_SkinVertices[k].assign(size_t(counts[k]) * SKIN_VERTEX_SIZES[k], 0);

    for (const SubObject& s : m_pGeometry->m_SubObjects) {
        if (!s.IsSkinned())
            continue;
        for (const MaterialRun& run : s.m_Runs)
            for (int k = 0; k < SKIN_MAX_WEIGHTS; ++k) {
                const SkinGroup& group = run.m_Groups[k];
                if (group.m_FaceCount <= 0)
                    continue;
                for (const SkinBatch& batch : group.m_Batches) {
                    if (batch.m_FaceCount <= 0)
                        continue;
                    // Each batch starts at its own offset, so the place of one does not depend on
                    // how much the one before it wrote.
                    uint8_t* out = m_SkinVertices[k].data() + size_t(batch.m_FirstVertex) * SKIN_VERTEX_SIZES[k];
                    for (int32_t f = batch.m_FirstFace; f < batch.m_FirstFace + batch.m_FaceCount; ++f) {
                        if (f < 0 || size_t(f) >= s.m_Faces.size())
                            break;
                        const CVector3 faceNormal =
                            size_t(f) < s.m_FaceNormals.size() ? s.m_FaceNormals[size_t(f)] : CVector3();
                        for (int corner : kDrawnCornerOrder) {
                            const CornerData c = Corner(s, size_t(f), corner);
                            const int32_t vi = s.m_Faces[size_t(f)].m_Vertices[corner];
                            VertexBinding binding;
                            if (vi >= 0 && size_t(vi) < s.m_Bindings.size())
                                binding = s.m_Bindings[size_t(vi)];
                            PutVector(out, c.position);
                            // Writes one weight fewer than there are bones: none for one bone,
                            // three for four.
                            PutFloats(out, binding.m_Weights, size_t(k));
                            uint8_t palette[4] = {0, 0, 0, 0};
                            // Translates bone table indices into positions in the batch's own
                            // palette. If the batch holds bones {7, 3, 12}, bone 12 becomes 2. The
                            // palette has at most 20 entries, so a position fits in a byte; unused
                            // slots stay 0.
                            for (int j = 0; j <= k && j < binding.m_Count && j < 4; ++j)
                                for (int32_t b = 0; b < batch.m_BoneCount; ++b)
                                    if (batch.m_Bones[b] == binding.m_BoneIndices[j]) {
                                        palette[j] = uint8_t(b);
                                        break;
                                    }
                            std::memcpy(out, palette, 4);
                            out += 4;
                            PutVector(out, c.normal);
                            PutFloats(out, c.uv, 2);
                            PutVector(out, faceNormal);
                        }
                    }
                }
            }
    }
}

// Makes a second, indexed copy of the skin vertices in which equal corners of a batch are stored
// once. The unindexed arrays stay as they are, and a batch that cannot be indexed keeps a count of
// 0 and is drawn from them.
void CModel::BuildIndexedSkinVertices()
{
    for (int k = 0; k < 4; ++k) {
        m_IndexedSkinVertices[k].clear();
        m_SkinIndices[k].clear();
    }
    // The face normal closes every skin vertex: corners that differ only there are one.
    constexpr uint32_t kFaceNormalBytes = 12;
    for (SubObject& s : m_pGeometry->m_SubObjects) {
        if (!s.IsSkinned())
            continue;
        for (MaterialRun& run : s.m_Runs)
            for (int k = 0; k < SKIN_MAX_WEIGHTS; ++k)
                for (SkinBatch& batch : run.m_Groups[k].m_Batches) {
                    batch.m_IndexedVertexCount = 0;
                    const uint32_t stride = SKIN_VERTEX_SIZES[k];
                    const size_t corners = 3 * size_t(std::max(batch.m_FaceCount, 0));
                    // Leaves out empty batches and those whose corners would reach past the end of
                    // the array.
                    if (corners == 0 || (size_t(batch.m_FirstVertex) + corners) * stride > m_SkinVertices[k].size())
                        continue;
                    // Both starts are taken before the call, as it appends to these two arrays.
                    const int32_t first = int32_t(m_IndexedSkinVertices[k].size() / stride);
                    const int32_t firstIndex = int32_t(m_SkinIndices[k].size());
                    const int32_t distinct = AppendIndexedSkinBatch(
                        m_SkinVertices[k].data() + size_t(batch.m_FirstVertex) * stride, int32_t(corners), stride,
                        stride - kFaceNormalBytes, m_IndexedSkinVertices[k], m_SkinIndices[k]);
                    if (distinct <= 0)
                        continue;
                    batch.m_FirstIndex = firstIndex;
                    batch.m_IndexedFirstVertex = first;
                    batch.m_IndexedVertexCount = distinct;
                }
    }
}

// Gives a null pointer if there is no usable device or nothing to store. The device's resource
// lock is held from creation until the bytes are copied.
CGfxPtr<IGfxVertexBuffer> CModel::MakeBuffer(const std::vector<uint8_t>& bytes, uint32_t usage, uint32_t pool)
{
    IModelDevice* device = UsableDevice(m_pManager);
    if (!device || bytes.empty())
        return {};
    IGfxVertexBuffer* created = nullptr;
    std::lock_guard<std::recursive_mutex> lock(device->ModelResourceLock());
    g_nObjectMemory.fetch_add(int32_t(bytes.size()));
    if (!device->CreateModelVertexBuffer(created, uint32_t(bytes.size()), usage, pool))
        return {};
    CGfxPtr<IGfxVertexBuffer> buffer(created);
    uint8_t* data = nullptr;
    // Offset and size 0 lock the whole buffer.
    if (GfxSucceeded(buffer->Lock(0, 0, &data, 0)) && data) {
        std::memcpy(data, bytes.data(), bytes.size());
        buffer->Unlock();
    }
    return buffer;
}

// Can be called again: existing buffers are kept and missing ones are made from the arrays in
// memory, without reading the model file again. The static buffer is always managed, while usage
// and pool of the skin buffers come from the manager if there is one.
void CModel::CreateDeviceBuffers()
{
    if (!m_pGeometry)
        return;
    if (!m_pStaticBuffer)
        m_pStaticBuffer = MakeBuffer(m_StaticVertices, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
    const uint32_t usage = m_pManager ? m_pManager->m_nSkinBufferUsage : uint32_t(D3DUSAGE_WRITEONLY);
    const uint32_t pool = m_pManager ? uint32_t(m_pManager->m_nSkinBufferPool) : uint32_t(D3DPOOL_MANAGED);
    for (int k = 0; k < 4; ++k)
        if (!m_pSkinBuffers[k])
            m_pSkinBuffers[k] = MakeBuffer(m_SkinVertices[k], usage, pool);
    // Vertex and index buffer form a pair and are made together, since the indices refer to
    // exactly this vertex array.
    for (int k = 0; k < 4; ++k)
        if (!m_pIndexedSkinBuffers[k] && !m_SkinIndices[k].empty()) {
            m_pIndexedSkinBuffers[k] = MakeBuffer(m_IndexedSkinVertices[k], usage, pool);
            m_pSkinIndexBuffers[k] = MakeIndexBuffer(m_SkinIndices[k], usage, pool);
        }
}

CGfxPtr<IGfxIndexBuffer> CModel::MakeIndexBuffer(const std::vector<uint16_t>& indices, uint32_t usage, uint32_t pool)
{
    IModelDevice* device = UsableDevice(m_pManager);
    IGfxDevice* d3d = device ? device->GetModelGfxDevice() : nullptr;
    if (!d3d || indices.empty())
        return {};
    const uint32_t bytes = uint32_t(indices.size() * sizeof(uint16_t));
    IGfxIndexBuffer* created = nullptr;
    std::lock_guard<std::recursive_mutex> lock(device->ModelResourceLock());
    // The format has to agree with the 16-bit elements of the array, whose size is given in bytes:
    // 300 indices are 600.
    if (GfxFailed(d3d->CreateIndexBuffer(bytes, usage, D3DFMT_INDEX16, pool, &created)) || !created)
        return {};
    g_nObjectMemory.fetch_add(int32_t(bytes));
    CGfxPtr<IGfxIndexBuffer> buffer(created);
    uint8_t* data = nullptr;
    if (GfxFailed(buffer->Lock(0, 0, &data, 0)) || !data)
        return {};
    std::memcpy(data, indices.data(), bytes);
    buffer->Unlock();
    return buffer;
}

// Loads only what is still missing, so it can be repeated after new variants were added. Without a
// usable device nothing changes.
void CModel::LoadVariantTextures(int32_t mipShift)
{
    IModelDevice* device = UsableDevice(m_pManager);
    if (!device)
        return;
    for (auto& [id, variant] : m_TextureVariants)
        if (!variant->m_pTexture && !variant->m_FileName.empty())
            variant->m_pTexture =
                device->LoadModelTexture(variant->m_FileName, device->CompressesModelTextures(), 1, mipShift);
}

// Asks for the model device alone, so textures are also handed back when its graphics device is
// gone. The path must be the one used for loading, as the device is told only that.
void CModel::ReleaseTextures()
{
    IModelDevice* device = m_pManager ? m_pManager->GetModelDevice() : nullptr;
    for (MaterialEntry& m : m_Materials) {
        if (device && m.m_pTexture)
            device->UnloadModelTexture(m.m_TexturePath);
        m.m_pTexture = nullptr;
    }
}

// Only records the file name; LoadVariantTextures fetches the texture. An existing variant with
// this id is destroyed, which invalidates pointers obtained from FindTextureVariant.
void CModel::AddTextureVariant(int32_t id, const std::string& fileName)
{
    auto variant = std::make_unique<TextureVariant>();
    variant->m_Id = id;
    variant->m_FileName = fileName;
    m_TextureVariants[id] = std::move(variant);
}

TextureVariant* CModel::FindTextureVariant(int32_t id)
{
    auto it = m_TextureVariants.find(id);
    return it == m_TextureVariants.end() ? nullptr : it->second.get();
}

TextureEntry* CModel::GetMaterialTexture(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_Materials.size())
        return nullptr;
    return m_Materials[size_t(index)].m_pTexture;
}

// Recolours the first material of this name and stops. Ambient and diffuse get alpha 1 in place of
// the value derived from the transparency, and all four specular components become 0.5.
void CModel::SetEffectMaterialColor(float r, float g, float b)
{
    for (MaterialEntry& m : m_Materials) {
        if (m.m_Name != "EF-MATERIAL")
            continue;
        const float colour[4] = {r, g, b, 1.0f};
        std::memcpy(m.m_Ambient, colour, sizeof colour);
        std::memcpy(m.m_Diffuse, colour, sizeof colour);
        for (float& s : m.m_Specular)
            s = 0.5f;
        return;
    }
}

// Resets ids and names only. Bounds and bound animations keep their values, and -1 is also what
// GetAnimationId returns for an invalid slot.
void CModel::ResetAnimationSlots()
{
    for (int32_t i = 0; i < MODEL_MAX_ANIMATIONS; ++i) {
        m_AnimationIds[i] = -1;
        m_AnimationNames[size_t(i)].clear();
    }
}

void CModel::SetAnimationName(int32_t slot, const std::string& name)
{
    if (ValidSlot(slot))
        m_AnimationNames[size_t(slot)] = name;
}

std::string CModel::GetAnimationName(int32_t slot) const
{
    return ValidSlot(slot) ? m_AnimationNames[size_t(slot)] : std::string();
}

void CModel::SetAnimationId(int32_t slot, int32_t id)
{
    if (ValidSlot(slot))
        m_AnimationIds[slot] = id;
}

int32_t CModel::GetAnimationId(int32_t slot) const { return ValidSlot(slot) ? m_AnimationIds[slot] : -1; }

void CModel::SetAnimationBounds(int32_t slot, const float box[6])
{
    if (ValidSlot(slot))
        std::memcpy(m_AnimationBounds[slot], box, 6 * sizeof(float));
}

// Fills the box in any case: an invalid slot yields six zeros.
void CModel::GetAnimationBounds(int32_t slot, float box[6]) const
{
    for (int i = 0; i < 6; ++i)
        box[i] = ValidSlot(slot) ? m_AnimationBounds[slot][i] : 0.0f;
}

// Checks both limits before it changes anything, so a refused attachment leaves the counters as
// they were. They are read from the attached model at this moment and not updated later, so a
// model's own attachments belong in place before it is attached elsewhere.
bool CModel::AddAttachment(int32_t list, CModel* model, int32_t animationIndex, int32_t start, int32_t zero,
                           int32_t loop)
{
    if (list < 0 || list >= MODEL_ATTACHMENT_LISTS)
        return false;
    // An instance makes one attached instance per distinct model and none of itself; these
    // bounds keep that tree small whatever the configurations chain or fan out.
    if (model && model != this) {
        const bool known = m_AttachedModels.count(model) != 0;
        const int32_t depth = model->m_nAttachmentDepth + 1;
        // With 5 instances here and 3 in the attached model the total is 8; a second record of the
        // same model leaves it at 8.
        const int32_t instances = known ? m_nInstanceCount : m_nInstanceCount + model->m_nInstanceCount;
        if (depth > MODEL_MAX_ATTACHMENT_DEPTH) {
            Logger().Error("Modell %s: Anhang %s ginge tiefer als %d Stufen und wird weggelassen\n", GetName().c_str(),
                           model->GetName().c_str(), MODEL_MAX_ATTACHMENT_DEPTH);
            return false;
        }
        if (instances > MODEL_MAX_ATTACHED_INSTANCES) {
            Logger().Error("Modell %s: Anhang %s erg\xE4" "be mehr als %d Instanzen und wird weggelassen\n",
                           GetName().c_str(), model->GetName().c_str(), MODEL_MAX_ATTACHED_INSTANCES);
            return false;
        }
        m_nAttachmentDepth = std::max(m_nAttachmentDepth, depth);
        m_nInstanceCount = instances;
        m_AttachedModels.insert(model);
    }
    AttachmentRecord record;
    record.m_pModel = model;
    record.m_AnimationIndex = animationIndex;
    record.m_Start = start;
    record.m_Zero = zero;
    record.m_Loop = loop;
    m_Attachments[size_t(list)].push_back(record);
    return true;
}

bool CModel::HasAttachments() const
{
    for (const auto& list : m_Attachments)
        if (!list.empty())
            return true;
    return false;
}

const std::vector<AttachmentRecord>& CModel::GetAttachments(int32_t list) const
{
    // Gives an invalid list number something to refer to, as the function returns a reference.
    static const std::vector<AttachmentRecord> none;
    return list >= 0 && list < MODEL_ATTACHMENT_LISTS ? m_Attachments[size_t(list)] : none;
}

AnimationResource* CModel::FindLoadedAnimation(const std::string& name) const
{
    return m_pManager ? m_pManager->FindAnimation(name) : nullptr;
}

int32_t CModel::GetAnimationCount() const
{
    // Pairs with the release in SetAnimationCount: a thread that sees the raised count also sees
    // the slot bound before it.
    return m_pGeometry ? std::atomic_ref<int32_t>(m_pGeometry->m_AnimationCount).load(std::memory_order_acquire) : 0;
}

void CModel::SetAnimationCount(int32_t count)
{
    if (m_pGeometry && count >= 0 && count <= MODEL_MAX_ANIMATIONS)
        std::atomic_ref<int32_t>(m_pGeometry->m_AnimationCount).store(count, std::memory_order_release);
}

// Binds to the first slot past the count. Returns false for an animation with the same path within
// the count, for a full table or for a slot already taken. The model stores pointers into the
// resource, which must therefore outlive it and stay unchanged.
bool CModel::AttachAnimation(AnimationResource* resource)
{
    if (!m_pGeometry || !resource)
        return false;
    std::lock_guard<std::mutex> lock(m_AttachLock);
    const int32_t count = GetAnimationCount();
    for (int32_t i = 0; i < count; ++i) {
        AnimationResource* bound = GetAnimation(i);
        if (bound && bound->m_Path == resource->m_Path)
            return false;
    }
    if (count >= MODEL_MAX_ANIMATIONS || !BindSlot(resource, count))
        return false;
    // Only after the binding; the other way round a reader could reach a slot that is still empty.
    SetAnimationCount(count + 1);
    return true;
}

// Binds to a fixed slot without looking for the same path elsewhere and without raising the count.
bool CModel::AttachAnimationAt(AnimationResource* resource, int32_t slot)
{
    if (!m_pGeometry || !resource || !ValidSlot(slot))
        return false;
    std::lock_guard<std::mutex> lock(m_AttachLock);
    return BindSlot(resource, slot);
}

// Expects the caller to hold m_AttachLock, which keeps two writers from both finding the slot
// empty.
bool CModel::BindSlot(AnimationResource* resource, int32_t slot)
{
    // A published slot is never written again: the main thread reads its track tables
    // without a lock, and the loader thread and a foreground load may both bind it.
    if (GetAnimation(slot))
        return false;
    const size_t s = size_t(slot);
    for (Bone& bone : m_pGeometry->m_Bones) {
        const std::string key = BoneKey(bone.m_Name);
        const BoneTrack* found = nullptr;
        // The first track with an equal key wins, and a bone without one gets null. "Bip01 Arm"
        // and "Bip02 arm" match, because only the text after the blank counts.
        for (const BoneTrack& track : resource->m_BoneTracks)
            if (BoneKey(track.m_Name) == key) {
                found = &track;
                break;
            }
        bone.m_Tracks[s] = found;
    }
    // Here the full name goes to FindSubObject. Tracks that find no sub-object are passed over,
    // and of two for the same one the later stays.
    for (const ObjectTrack& track : resource->m_ObjectTracks)
        if (SubObject* sub = m_pGeometry->FindSubObject(track.m_Name))
            sub->m_ObjectTracks[s] = &track;
    for (const MorphTrack& track : resource->m_MorphTracks)
        if (SubObject* sub = m_pGeometry->FindSubObject(track.m_Name))
            sub->m_MorphTracks[s] = &track;
    // Published last: a reader that sees the resource sees its complete track tables.
    std::atomic_ref<AnimationResource*>(m_pGeometry->m_Animations[s]).store(resource, std::memory_order_release);
    return true;
}

// The acquire load matches the release in BindSlot, so whoever gets a resource here may read its
// track tables without the lock.
AnimationResource* CModel::GetAnimation(int32_t slot) const
{
    if (!m_pGeometry || !ValidSlot(slot))
        return nullptr;
    return std::atomic_ref<AnimationResource*>(m_pGeometry->m_Animations[size_t(slot)]).load(std::memory_order_acquire);
}

SubObject* CModel::FindFirstSkinnedSubObject() const
{
    if (!m_pGeometry || m_pGeometry->m_Bones.empty())
        return nullptr;
    for (SubObject& s : m_pGeometry->m_SubObjects)
        if (s.IsSkinned())
            return &s;
    return nullptr;
}

// Counts three corners per face of the first skinned sub-object only, so shared vertices count
// repeatedly: 200 faces give 600.
int32_t CModel::GetSkinnedVertexCount() const
{
    const SubObject* s = FindFirstSkinnedSubObject();
    return s ? 3 * int32_t(s->m_Faces.size()) : 0;
}

// The name is the path of the geometry, or an empty text before one is loaded.
const std::string& CModel::GetName() const
{
    static const std::string none;
    return m_pGeometry ? m_pGeometry->m_Path : none;
}
