#include "engine/object3d/3DObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "engine/models/AnimationResource.h"
#include "engine/maths/GeometricTests.h"
#include "engine/models/Model.h"
#include "engine/models/ModelGeometry.h"
#include "engine/models/ModelLoader.h"
#include "engine/models/ModelManager.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/TextureEntry.h"

int32_t g_nAnimationBlendTime = 200;
int32_t g_nTriangleCount = 0;

namespace {

constexpr int32_t kAlwaysList = MODEL_MAX_ANIMATIONS;  // index of the top-level records
constexpr int kCornerOrder[3] = {1, 2, 0};

Matrix4 Identity()
{
    Matrix4 m;
    Mat4Identity(m);
    return m;
}

int32_t RoundToInt(float v) { return int32_t(std::floor(v + 0.5f)); }

std::string LowerName(const std::string& name)
{
    std::string lower = name;
    MakeLowerUmlaut(lower);
    return lower;
}

Vector3 Transform(const Vector3& p, const Matrix4& m)
{
    Vector3 out;
    return Vec3TransformCoord(out, p, m);
}

Matrix4 Inverse(const Matrix4& m)
{
    Matrix4 out;
    return Mat4Inverse(out, m);
}

bool KindValid(int32_t kind) { return kind >= KEY_LINEAR && kind <= KEY_TCB; }

KeyCursor FirstKeyCursor(bool hasKeys, uint32_t firstTime, float scale)
{
    return hasKeys ? FreshCursor(firstTime, scale) : NO_KEY_CURSOR;
}

CVector3 LerpVec(const CVector3& a, const CVector3& b, float w) { return a * w + b * (1.0f - w); }

// One corner of a face as drawn: position, normal and texture coordinates.
struct Corner {
    Vector3 p;
    Vector3 n;
    float u = 0.0f, v = 0.0f;
};

Corner FaceCorner(const SubObject& s, size_t face, int corner, const CVector3* positions, const CVector3* normals)
{
    Corner c;
    const int32_t vi = s.m_Faces[face].m_Vertices[corner];
    const size_t count = s.m_Vertices.size();
    if (vi >= 0 && size_t(vi) < count) {
        c.p = positions ? positions[vi] : s.m_Vertices[size_t(vi)];
        if (normals)
            c.n = normals[vi];
        else if (size_t(vi) < s.m_VertexNormals.size())
            c.n = s.m_VertexNormals[size_t(vi)];
    }
    if (face < s.m_TexFaces.size()) {
        const int32_t ti = s.m_TexFaces[face].m_Coords[corner];
        if (ti >= 0 && size_t(ti) < s.m_TexCoords.size()) {
            c.u = s.m_TexCoords[size_t(ti)].x;
            c.v = -s.m_TexCoords[size_t(ti)].y;
        }
    }
    return c;
}

GeneratedVertex ToVertex(const Corner& c) { return GeneratedVertex{c.p.x, c.p.y, c.p.z, c.n.x, c.n.y, c.n.z, c.u, c.v}; }

// The point on the edge from lower corner x to upper corner a at height h; the upper normal.
Corner Cut(const Corner& x, const Corner& a, float h)
{
    const float t = (h - x.p.y) / (a.p.y - x.p.y);
    Corner c;
    c.p = Vector3(x.p.x + (a.p.x - x.p.x) * t, x.p.y + (a.p.y - x.p.y) * t, x.p.z + (a.p.z - x.p.z) * t);
    c.n = a.n;
    c.u = x.u + (a.u - x.u) * t;
    c.v = x.v + (a.v - x.v) * t;
    return c;
}

void MinMaxToBox(const Vector3& mn, const Vector3& mx, float box[6])
{
    box[0] = mn.x, box[1] = mn.y, box[2] = mn.z, box[3] = mx.x, box[4] = mx.y, box[5] = mx.z;
}

void CornersToBox(const Vector3 corners[8], float box[6])
{
    Vector3 mn, mx;
    BoundsOfCorners(corners, mn, mx);
    MinMaxToBox(mn, mx, box);
}

void SetMatrixTranslation(Matrix4& m, const Vector3& t) { m.m[3][0] = t.x, m.m[3][1] = t.y, m.m[3][2] = t.z; }

}  // namespace

// ---- Attachment table ---------------------------------------------------------------------------

bool AttachmentNode::IsEnabled() const { return !m_pObject || m_pObject->m_bEnabled; }

CAttachmentTable::~CAttachmentTable() = default;

// ---- Life cycle -----------------------------------------------------------------------------------

C3DObject::C3DObject(CModelManager* manager) : m_pManager(manager)
{
    Mat4Identity(m_matWorld);
    if (m_pManager) {
        m_pDevice = m_pManager->m_pDevice;
        m_pManager->AddPrivateObject(this);
    }
}

C3DObject::~C3DObject()
{
    ReleaseSkinBuffer();
    if (m_pManager) {
        if (m_bShared)
            m_pManager->RemoveSharedObject(this);
        else
            m_pManager->RemovePrivateObject(this);
    }
    // The table deletes the attached instances, which unlink themselves.
    m_pAttachments.reset();
}

SubObject* C3DObject::SubObjectAt(int32_t index) const
{
    ModelGeometry* g = m_pModel ? m_pModel->GetGeometry() : nullptr;
    if (!g || index < 0 || size_t(index) >= g->m_SubObjects.size())
        return nullptr;
    return &g->m_SubObjects[size_t(index)];
}

int32_t C3DObject::GetSubObjectCount() const
{
    return m_pModel && m_pModel->GetGeometry() ? int32_t(m_pModel->GetGeometry()->m_SubObjects.size()) : 0;
}

int32_t C3DObject::GetBoneCount() const
{
    return m_pModel && m_pModel->GetGeometry() ? int32_t(m_pModel->GetGeometry()->m_Bones.size()) : 0;
}

bool C3DObject::Init()
{
    if (!m_pModel)
        return false;
    const size_t subs = size_t(GetSubObjectCount());
    const size_t bones = size_t(GetBoneCount());
    m_pSubObjectMatrices.assign(subs, Identity());
    m_pBoneMatrices.assign(bones, Identity());
    m_pHidden.assign(subs, 0);
    // Rest pose until the first evaluation.
    for (size_t i = 0; i < subs && i < m_pModel->m_pRestMatrices.size(); ++i)
        if (!SubObjectAt(int32_t(i))->IsSkinned())
            m_pSubObjectMatrices[i] = m_pModel->m_pRestMatrices[i];
    if (CreateAttachmentTable()) {
        m_pAttachments->m_AnimationLists.resize(size_t(std::max(0, m_pModel->GetAnimationCount())));
        CreateAttachments(kAlwaysList);
    }
    return true;
}

bool C3DObject::CreateAttachmentTable()
{
    m_pAttachments.reset();
    if (!m_pModel || !m_pModel->HasAttachments())
        return false;
    m_pAttachments = std::make_unique<CAttachmentTable>();
    return true;
}

void C3DObject::CreateAttachments(int32_t index)
{
    if (!m_pAttachments || !m_pModel)
        return;
    std::vector<AttachmentNode>* list = nullptr;
    if (index == kAlwaysList) {
        list = &m_pAttachments->m_AlwaysList;
    } else {
        if (index < 0 || index >= m_pModel->GetAnimationCount())
            return;
        if (size_t(index) >= m_pAttachments->m_AnimationLists.size())
            m_pAttachments->m_AnimationLists.resize(size_t(index) + 1);
        list = &m_pAttachments->m_AnimationLists[size_t(index)];
        if (list->size() >= m_pModel->GetAttachments(index).size())
            return;
    }
    for (const AttachmentRecord& record : m_pModel->GetAttachments(index)) {
        if (!record.m_pModel)
            continue;
        if (record.m_pModel == m_pModel) {
            // An instance of itself would attach again without end.
            Logger().Warning("Modell %s h\xE4ngt sich selbst an\n", m_pModel->GetName().c_str());
            continue;
        }
        C3DObject* child = FindAttachedObject(record.m_pModel);
        if (!child) {
            std::unique_ptr<C3DObject> made = MakeInstance(record.m_pModel);
            made->m_bOwnedByParent = true;
            child = made.get();
            m_pAttachments->m_OwnedObjects.push_back(std::move(made));
        }
        list->push_back(AttachmentNode{child, record.m_AnimationIndex, record.m_Start, record.m_Zero, record.m_Loop});
    }
}

C3DObject* C3DObject::FindAttachedObject(CModel* model) const
{
    if (!m_pAttachments)
        return nullptr;
    for (const auto& list : m_pAttachments->m_AnimationLists)
        for (const AttachmentNode& node : list)
            if (node.m_pObject && node.m_pObject->m_pModel == model)
                return node.m_pObject;
    for (const AttachmentNode& node : m_pAttachments->m_AlwaysList)
        if (node.m_pObject && node.m_pObject->m_pModel == model)
            return node.m_pObject;
    return nullptr;
}

int32_t C3DObject::GetAlwaysAttachmentCount() const
{
    return m_pAttachments ? int32_t(m_pAttachments->m_AlwaysList.size()) : 0;
}

std::vector<AttachmentNode>* C3DObject::GetAttachmentList(int32_t index) const
{
    if (!m_pAttachments)
        return nullptr;
    if (index < 0 || size_t(index) >= m_pAttachments->m_AnimationLists.size())
        return &m_pAttachments->m_AlwaysList;
    return &m_pAttachments->m_AnimationLists[size_t(index)];
}

std::vector<AttachmentNode>* C3DObject::CurrentList() const
{
    std::vector<AttachmentNode>* list = GetAttachmentList(m_nAnimation);
    if (list && m_nAnimation == -1 && list->empty())
        return nullptr;
    return list;
}

void C3DObject::SetShared(bool shared)
{
    if (!m_pManager) {
        m_bShared = shared;
        return;
    }
    if (shared) {
        if (!m_bShared)
            m_pManager->RemovePrivateObject(this);
        m_bShared = true;
    } else {
        if (!m_bShared)
            m_pManager->RemovePrivateObject(this);  // never twice in the list
        else
            m_pManager->RemoveSharedObject(this);
        m_pManager->AddPrivateObject(this);
        m_bShared = false;
    }
}

// ---- Upgrades and visibility --------------------------------------------------------------------

void C3DObject::SetUpgrade(int32_t id) { SetUpgrades(std::vector<int32_t>{id}); }

void C3DObject::SetUpgrades(const std::vector<int32_t>& ids)
{
    m_Upgrades = ids;
    UpdateAttachmentVisibility(m_nAnimation);
    if (m_bAttachmentsOn)
        StartAttachedAnimationsBlended(m_fSpeed, uint32_t(m_nLastTime), m_nElapsed);
}

void C3DObject::UpdateAttachmentVisibility(int32_t index)
{
    std::vector<AttachmentNode>* list = GetAttachmentList(index);
    if (!list || (index == -1 && list->empty()))
        return;
    for (AttachmentNode& node : *list)
        if (node.m_pObject)
            node.m_pObject->m_bEnabled = IsAttachmentEnabled(node);
}

bool C3DObject::IsAttachmentEnabled(const AttachmentNode& node) const
{
    if (m_Upgrades.empty())
        return true;
    if (!node.m_pObject || !node.m_pObject->m_pModel)
        return false;
    const std::set<int32_t>& ids = node.m_pObject->m_pModel->m_UpgradeIds;
    for (int32_t id : m_Upgrades)
        if (ids.count(id))
            return true;
    return false;
}

bool C3DObject::IsSubObjectHidden(int32_t index) const
{
    return index >= 0 && size_t(index) < m_pHidden.size() && m_pHidden[size_t(index)] != 0;
}

bool C3DObject::SetSubObjectVisible(const std::string& name, bool visible)
{
    const std::string lower = LowerName(name);
    for (int32_t i = 0; i < GetSubObjectCount(); ++i)
        if (SubObjectAt(i)->m_Name == lower) {
            m_pHidden[size_t(i)] = visible ? 0 : 1;
            return true;
        }
    if (!m_bAttachmentsOn || !m_pAttachments)
        return false;
    if (m_nAnimation != -1)
        for (AttachmentNode& node : *GetAttachmentList(m_nAnimation))
            if (node.m_pObject && node.IsEnabled() && node.m_pObject->SetSubObjectVisible(lower, visible))
                return true;
    for (AttachmentNode& node : m_pAttachments->m_AlwaysList)
        if (node.m_pObject && node.m_pObject->SetSubObjectVisible(lower, visible))
            return true;
    return false;
}

void C3DObject::SetAllSubObjectsVisible(bool visible)
{
    std::fill(m_pHidden.begin(), m_pHidden.end(), visible ? 0 : 1);
    if (m_bAttachmentsOn)
        SetAttachedSubObjectsVisible(visible);
}

void C3DObject::SetAttachedSubObjectsVisible(bool visible)
{
    if (!m_pAttachments)
        return;
    if (m_nAnimation != -1)
        for (AttachmentNode& node : *GetAttachmentList(m_nAnimation))
            if (node.m_pObject && node.IsEnabled())
                node.m_pObject->SetAllSubObjectsVisible(visible);
    for (AttachmentNode& node : m_pAttachments->m_AlwaysList)
        if (node.m_pObject && node.IsEnabled() && node.m_AnimationIndex != -1)
            node.m_pObject->SetAllSubObjectsVisible(visible);
}

std::unique_ptr<C3DObject> C3DObject::MakeInstance(CModel* model) const
{
    if (m_pManager)
        return m_pManager->NewObject(model);
    auto object = std::make_unique<C3DObject>(nullptr);
    object->SetModel(model);
    object->Init();
    return object;
}

std::unique_ptr<C3DObject> C3DObject::CreateObjectWithSubObject(const std::string& name)
{
    if (!m_pModel || !m_pModel->GetGeometry())
        return nullptr;
    const std::string lower = LowerName(name);
    auto make = [this](CModel* model) { return MakeInstance(model); };
    if (m_pModel->GetGeometry()->FindSubObject(lower))
        return make(m_pModel);
    if (!m_pAttachments)
        return nullptr;
    auto has = [&lower](const AttachmentNode& node) {
        return node.m_pObject && node.m_pObject->m_pModel && node.m_pObject->m_pModel->GetGeometry() &&
               node.m_pObject->m_pModel->GetGeometry()->FindSubObject(lower);
    };
    for (const auto& list : m_pAttachments->m_AnimationLists)
        for (const AttachmentNode& node : list)
            if (has(node))
                return make(node.m_pObject->m_pModel);
    for (const AttachmentNode& node : m_pAttachments->m_AlwaysList)
        if (has(node))
            return make(node.m_pObject->m_pModel);
    return nullptr;
}

// ---- Animation clock ------------------------------------------------------------------------------

bool C3DObject::ValidAnimationIndex(int32_t index) const
{
    return m_pModel && index >= 0 && index < m_pModel->GetAnimationCount() && index < MODEL_MAX_ANIMATIONS;
}

int32_t C3DObject::MapAnimationId(int32_t id) const
{
    if (!m_pModel)
        return -1;
    const int32_t count = std::min(m_pModel->GetAnimationCount(), MODEL_MAX_ANIMATIONS);
    for (int32_t i = 0; i < count; ++i)
        if (m_pModel->GetAnimationId(i) != -1 && m_pModel->GetAnimationId(i) == id)
            return i;
    return id >= 0 && id < count ? id : -1;
}

int32_t C3DObject::GetAnimationIdOfIndex(int32_t index) const
{
    if (m_pModel && index >= 0 && index < MODEL_MAX_ANIMATIONS && m_pModel->GetAnimationId(index) != -1)
        return m_pModel->GetAnimationId(index);
    return index;
}

AnimationResource* C3DObject::GetAnimation(int32_t index) const
{
    if (!m_pModel || index < 0 || index >= MODEL_MAX_ANIMATIONS)
        return nullptr;
    if (AnimationResource* resource = m_pModel->GetAnimation(index))
        return resource;
    const std::string name = m_pModel->GetAnimationName(index);
    if (name.empty() || !m_pManager)
        return nullptr;
    if (m_pManager->m_bLoadInBackground) {
        if (m_pManager->GetAnimationLoader())
            m_pManager->GetAnimationLoader()->Queue(name, m_pModel, index);
        return nullptr;
    }
    return m_pManager->LoadAnimationResource(name, m_pModel, index);
}

bool C3DObject::LoadAnimation(int32_t index)
{
    if (!ValidAnimationIndex(index))
        return false;
    bool ok = GetAnimation(index) != nullptr;
    if (m_pAttachments && size_t(index) < m_pAttachments->m_AnimationLists.size())
        for (AttachmentNode& node : m_pAttachments->m_AnimationLists[size_t(index)])
            if (node.m_pObject && node.m_AnimationIndex != -1 && node.IsEnabled())
                ok = node.m_pObject->LoadAnimation(node.m_AnimationIndex) && ok;
    return ok;
}

int C3DObject::LoadAllAnimations()
{
    if (!m_pModel)
        return 0;
    int missing = 0;
    const int32_t count = m_pModel->GetAnimationCount();
    for (int32_t i = 0; i < count; ++i)
        if (!LoadAnimation(i))
            ++missing;
    return missing;
}

bool C3DObject::SetSpeed(float speed)
{
    if (!ValidAnimationIndex(m_nAnimation))
        return false;
    const AnimationResource* resource = m_pModel->GetAnimation(m_nAnimation);
    if (!resource)
        return false;
    const float s = speed <= 0.0f ? 128.0f : speed;
    m_fTimeScale = resource->m_TimeScale / (s * 0.0078125f);
    if (m_fTimeScale < 0.0f)
        m_fTimeScale = 0.0f;
    return true;
}

uint32_t C3DObject::GetAnimationLength(int32_t index) const
{
    const AnimationResource* resource = m_pModel ? m_pModel->GetAnimation(index) : nullptr;
    if (!resource || resource->m_TicksPerFrame == 0 || resource->m_FramesPerSecond <= 0)
        return 0;
    const uint32_t frames = resource->GetLength() / resource->m_TicksPerFrame;
    return uint32_t(int64_t(frames) * 1000 / resource->m_FramesPerSecond);
}

void C3DObject::SetFrozen(bool frozen)
{
    m_bFrozen = frozen;
    if (!m_bAttachmentsOn)
        return;
    if (std::vector<AttachmentNode>* list = CurrentList())
        for (AttachmentNode& node : *list)
            if (node.m_pObject && node.m_AnimationIndex != -1 && node.IsEnabled())
                node.m_pObject->SetFrozen(frozen);
}

void C3DObject::GetAnimationState(AnimationState& out) const
{
    out.m_AnimationId = m_nAnimationId;
    out.m_bAnimating = m_bAnimating;
    out.m_bFrozen = m_bFrozen;
    out.m_Elapsed = m_nElapsed;
    out.m_Speed = m_fSpeed;
    out.m_Tick = m_nTick;
    out.m_Zero = 0;
}

int32_t C3DObject::SetAnimationState(const AnimationState& state, bool blend)
{
    const int32_t result = StartAnimation(state.m_AnimationId, state.m_Speed, blend, state.m_Elapsed);
    if (result != 0) {
        m_bAnimating = state.m_bAnimating;
        SetFrozen(state.m_bFrozen);
        m_nTick = state.m_Tick;
    }
    return result;
}

int32_t C3DObject::GetTimeLabel(int32_t labelId, int32_t animationId) const
{
    if (!m_pModel)
        return 0;
    const int32_t index = MapAnimationId(animationId);
    if (index < 0)
        return 0;
    const AnimationResource* resource = GetAnimation(index);
    const TimeLabel* label = resource ? resource->FindTimeLabel(labelId) : nullptr;
    return label ? int32_t(label->m_Time) : 0;
}

void C3DObject::InitBoneCursors(int32_t index)
{
    ModelGeometry* g = m_pModel->GetGeometry();
    m_pBoneCursors.assign(g->m_Bones.size(), ChannelCursors());
    for (size_t b = 0; b < g->m_Bones.size(); ++b) {
        const BoneTrack* t = g->m_Bones[b].m_Tracks[size_t(index)];
        ChannelCursors& c = m_pBoneCursors[b];
        c.m_Channels[0] = FirstKeyCursor(t && !t->m_PositionKeys.empty(), t && !t->m_PositionKeys.empty() ? t->m_PositionKeys[0].time : 0, m_fTimeScale);
        c.m_Channels[1] = FirstKeyCursor(t && !t->m_RotationKeys.empty(), t && !t->m_RotationKeys.empty() ? t->m_RotationKeys[0].time : 0, m_fTimeScale);
    }
}

void C3DObject::InitSubObjectCursors(int32_t index)
{
    ModelGeometry* g = m_pModel->GetGeometry();
    m_pSubObjectCursors.assign(g->m_SubObjects.size(), ChannelCursors());
    for (size_t i = 0; i < g->m_SubObjects.size(); ++i) {
        const SubObject& s = g->m_SubObjects[i];
        ChannelCursors& c = m_pSubObjectCursors[i];
        if (const ObjectTrack* t = s.m_ObjectTracks[size_t(index)]) {
            uint32_t first = 0;
            bool has = false;
            // Position.
            switch (t->m_PositionKind) {
            case KEY_LINEAR: has = !t->m_LinearPositions.empty(); first = has ? t->m_LinearPositions[0].time : 0; break;
            case KEY_BEZIER: has = !t->m_BezierPositions.empty(); first = has ? t->m_BezierPositions[0].key.time : 0; break;
            case KEY_TCB: has = !t->m_TcbPositions.empty(); first = has ? t->m_TcbPositions[0].key.time : 0; break;
            default: has = true; first = 0; break;
            }
            c.m_Channels[0] = KindValid(t->m_PositionKind) ? FirstKeyCursor(has, first, m_fTimeScale) : KeyCursor{0, 0};
            switch (t->m_RotationKind) {
            case KEY_LINEAR:
            case KEY_BEZIER: has = !t->m_LinearRotations.empty(); first = has ? t->m_LinearRotations[0].time : 0; break;
            case KEY_TCB: has = !t->m_TcbRotations.empty(); first = has ? t->m_TcbRotations[0].key.time : 0; break;
            default: break;
            }
            c.m_Channels[1] = KindValid(t->m_RotationKind) ? FirstKeyCursor(has, first, m_fTimeScale) : KeyCursor{0, 0};
            switch (t->m_ScaleKind) {
            case KEY_LINEAR: has = !t->m_LinearScales.empty(); first = has ? t->m_LinearScales[0].time : 0; break;
            case KEY_BEZIER: has = !t->m_BezierScales.empty(); first = has ? t->m_BezierScales[0].key.time : 0; break;
            case KEY_TCB: has = !t->m_TcbScales.empty(); first = has ? t->m_TcbScales[0].key.time : 0; break;
            default: break;
            }
            c.m_Channels[2] = KindValid(t->m_ScaleKind) ? FirstKeyCursor(has, first, m_fTimeScale) : KeyCursor{0, 0};
        } else if (const MorphTrack* m = s.m_MorphTracks[size_t(index)]) {
            c.m_Channels[0] = FirstKeyCursor(!m->m_Frames.empty(), m->m_Frames.empty() ? 0 : m->m_Frames[0].time, m_fTimeScale);
        }
    }
}

int32_t C3DObject::StartAnimation(int32_t id, float speed, bool blend, int32_t elapsed)
{
    const uint32_t now = GetAnimationTime();
    return blend ? StartAnimationBlended(id, speed, now, elapsed) : StartAnimationDirect(id, speed, elapsed, now);
}

int32_t C3DObject::StartAnimationDirect(int32_t id, float speed, int32_t elapsed, uint32_t now)
{
    UpdateAttachmentVisibility(m_nAnimation);
    ReleaseSkinBuffer();
    const int32_t index = MapAnimationId(id);
    if (!ValidAnimationIndex(index) || m_bShared)
        return -1;
    CreateAttachments(index);
    if (!LoadAnimation(index))
        return 0;
    m_bEvaluated = false;
    m_fSpeed = speed;
    SetFrozen(false);
    StopAnimation();
    m_nAnimation = index;
    m_nAnimationId = id;
    std::fill(m_pHidden.begin(), m_pHidden.end(), 0);
    SetSpeed(speed);
    m_nBlendStart = 0;
    m_bAnimating = true;
    m_nStartTime = int32_t(GetAnimationTime());
    m_nDuration = RoundToInt(float(GetAnimationLength(index)) * m_fTimeScale);
    m_nTick = 0;
    m_nElapsed = elapsed;
    m_nLastTime = int32_t(now);
    if (GetBoneCount() > 0)
        InitBoneCursors(index);
    if (GetSubObjectCount() > 0)
        InitSubObjectCursors(index);
    if (m_bAttachmentsOn)
        StartAttachedAnimations(speed, elapsed, now);
    return m_nStartTime;
}

int32_t C3DObject::StartAnimationBlended(int32_t id, float speed, uint32_t now, int32_t elapsed)
{
    UpdateAttachmentVisibility(m_nAnimation);
    ReleaseSkinBuffer();
    const int32_t index = MapAnimationId(id);
    if (!ValidAnimationIndex(index) || m_bShared)
        return -1;
    CreateAttachments(index);
    if (!LoadAnimation(index))
        return 0;
    m_bEvaluated = false;
    m_fSpeed = speed;
    SetFrozen(false);
    if (m_nBlendStart != 0 && int32_t(now - uint32_t(m_nBlendStart)) < g_nAnimationBlendTime)
        return 0;
    if (m_nAnimation == -1 || m_nAnimation == index) {
        m_nPrevAnimation = -1;
    } else {
        m_nBlendStart = int32_t(now);
        m_nPrevAnimation = m_nAnimation;
        m_nPrevTick = m_nTick;
        m_nPrevStartTime = m_nStartTime;
        m_nPrevDuration = m_nDuration;
        m_fPrevTimeScale = m_fTimeScale;
        m_nPrevElapsed = m_nElapsed;
        m_pPrevSubObjectCursors = m_pSubObjectCursors;
        m_pPrevBoneCursors = m_pBoneCursors;
    }
    m_pSubObjectCursors.clear();
    m_pBoneCursors.clear();
    m_bAnimating = false;
    m_nStartTime = 0;
    m_nAnimation = index;
    m_nAnimationId = id;
    SetSpeed(speed);
    m_bAnimating = true;
    m_nStartTime = int32_t(GetAnimationTime());
    m_nDuration = RoundToInt(float(GetAnimationLength(index)) * m_fTimeScale);
    m_nTick = 0;
    m_nElapsed = elapsed;
    m_nLastTime = int32_t(now);
    if (GetBoneCount() > 0)
        InitBoneCursors(index);
    if (GetSubObjectCount() > 0)
        InitSubObjectCursors(index);
    if (m_bAttachmentsOn)
        StartAttachedAnimationsBlended(speed, now, elapsed);
    std::fill(m_pHidden.begin(), m_pHidden.end(), 0);
    return m_nStartTime;
}

void C3DObject::StartAttachedAnimations(float speed, int32_t elapsed, uint32_t now)
{
    if (!m_pAttachments)
        return;
    if (m_bAnimating && m_nAnimation != -1) {
        for (AttachmentNode& node : *GetAttachmentList(m_nAnimation))
            if (node.m_pObject && node.IsEnabled()) {
                node.m_pObject->StartAnimationDirect(node.m_pObject->GetAnimationIdOfIndex(node.m_AnimationIndex), speed, elapsed, now);
                node.m_pObject->m_nStartTime = m_nStartTime;
            }
    } else if (m_nAnimation == -1 && !m_pAttachments->m_AlwaysList.empty()) {
        for (AttachmentNode& node : m_pAttachments->m_AlwaysList)
            if (node.m_pObject && node.IsEnabled())
                node.m_pObject->StartAnimationDirect(node.m_pObject->GetAnimationIdOfIndex(node.m_AnimationIndex), speed, elapsed, now);
    }
}

void C3DObject::StartAttachedAnimationsBlended(float speed, uint32_t now, int32_t elapsed)
{
    if (!m_pAttachments)
        return;
    std::vector<AttachmentNode>* list = nullptr;
    if (m_bAnimating && m_nAnimation != -1)
        list = GetAttachmentList(m_nAnimation);
    else if (m_nAnimation == -1 && !m_pAttachments->m_AlwaysList.empty())
        list = &m_pAttachments->m_AlwaysList;
    if (!list)
        return;
    for (AttachmentNode& node : *list)
        if (node.m_pObject && node.IsEnabled())
            node.m_pObject->StartAnimationBlended(node.m_pObject->GetAnimationIdOfIndex(node.m_AnimationIndex), speed, now, elapsed);
}

void C3DObject::StopAnimation()
{
    m_bAnimating = false;
    m_nStartTime = 0;
    m_pBoneCursors.clear();
    m_pSubObjectCursors.clear();
    m_pPrevBoneCursors.clear();
    m_pPrevSubObjectCursors.clear();
    if (std::vector<AttachmentNode>* list = GetAttachmentList(m_nAnimation))
        for (AttachmentNode& node : *list)
            if (node.m_pObject)
                node.m_pObject->StopAnimation();
    m_nAnimation = -1;
    m_nAnimationId = -1;
    m_nPrevAnimation = -1;
}

int32_t C3DObject::ComputeTick(int32_t index, float scale, int32_t duration, int32_t& elapsed) const
{
    const AnimationResource* resource = m_pModel ? m_pModel->GetAnimation(index) : nullptr;
    if (!resource)
        return 0;
    const float end = scale * float(resource->GetLength());
    const int32_t offset = RoundToInt(scale * float(int64_t(resource->m_StartFrame) * int64_t(resource->m_TicksPerFrame)));
    const int32_t endTick = int32_t(end);
    if (!resource->m_Loop && elapsed >= duration)
        return endTick;
    if (resource->m_Loop && elapsed >= duration)
        elapsed = duration > 0 ? elapsed % duration : 0;
    // A zero duration or length has no position to move through.
    if (endTick <= 0)
        return 0;
    const int32_t along = duration > 0 ? RoundToInt(end / float(duration) * float(elapsed)) : 0;
    const int32_t tick = (along + offset) % endTick;
    return tick < 0 ? tick + endTick : tick;
}

bool C3DObject::IsBlending(uint32_t now) const
{
    return m_nBlendStart != 0 && (now - uint32_t(m_nBlendStart)) < uint32_t(g_nAnimationBlendTime);
}

float C3DObject::GetBlendWeight(uint32_t now) const
{
    if (!IsBlending(now) || g_nAnimationBlendTime <= 0)
        return 1.0f;
    return float(now - uint32_t(m_nBlendStart)) / float(g_nAnimationBlendTime);
}

void C3DObject::AdvanceTime(uint32_t now)
{
    if (!m_pModel)
        return;
    auto advanceChildren = [now](std::vector<AttachmentNode>* list) {
        if (!list)
            return;
        for (AttachmentNode& node : *list)
            if (node.m_pObject && node.m_AnimationIndex != -1 && node.IsEnabled())
                node.m_pObject->AdvanceTime(now);
    };
    if (m_bAnimating) {
        if (!m_bFrozen) {
            if (m_nLastTime == 0)
                m_nLastTime = int32_t(now);
            const AnimationResource* resource = m_pModel->GetAnimation(m_nAnimation);
            if (resource && !resource->m_Loop && m_nElapsed > m_nDuration)
                m_bFrozen = true;
            const int32_t step = int32_t(now - uint32_t(m_nLastTime));
            if (IsBlending(now)) {
                m_nPrevElapsed = std::max(0, m_nPrevElapsed + step);
                m_nPrevTick = ComputeTick(m_nPrevAnimation, m_fPrevTimeScale, m_nPrevDuration, m_nPrevElapsed);
            } else {
                m_nPrevAnimation = -1;
            }
            m_nElapsed = std::max(0, m_nElapsed + step);
            m_nTick = ComputeTick(m_nAnimation, m_fTimeScale, m_nDuration, m_nElapsed);
        }
        m_nLastTime = int32_t(now);
        if (m_bAttachmentsOn)
            advanceChildren(GetAttachmentList(m_nAnimation));
    } else if (m_nAnimation == -1 && m_bAttachmentsOn && m_pAttachments && !m_pAttachments->m_AlwaysList.empty()) {
        advanceChildren(&m_pAttachments->m_AlwaysList);
    }
}

// ---- Pose evaluation ------------------------------------------------------------------------------

bool C3DObject::IsInterpolating() const { return !m_pManager || m_pManager->m_bInterpolate != 0; }

CVector3 C3DObject::EvaluateBonePosition(int32_t index, uint32_t tick, float scale, KeyCursor& cursor,
                                         const BoneTrack& track) const
{
    const PositionKey* next = FindBonePositionKey(tick, track, cursor, scale);
    if (!next)
        return CVector3();
    if (!IsInterpolating() || !m_bInterpolateBoneKeys)
        return next->value;
    const AnimationResource* resource = m_pModel->GetAnimation(index);
    PositionKey seam;
    if (resource && resource->m_Loop && resource->m_SeamBlend && size_t(cursor.index) + 1 == track.m_PositionKeys.size()) {
        seam = PositionKey{next->time, track.m_PositionKeys.front().value};
        next = &seam;
    }
    const PositionKey* prev = PrevBonePositionKey(track, cursor);
    return LerpPositionKeys(*prev, *next, KeyFraction(*prev, *next, tick, scale));
}

Quaternion C3DObject::EvaluateBoneRotation(int32_t index, uint32_t tick, float scale, KeyCursor& cursor,
                                           const BoneTrack& track) const
{
    const RotationKey* next = FindBoneRotationKey(tick, track, cursor, scale);
    if (!next)
        return Quaternion();
    if (!IsInterpolating() || !m_bInterpolateBoneKeys)
        return next->rotation;
    const AnimationResource* resource = m_pModel->GetAnimation(index);
    RotationKey seam;
    if (resource && resource->m_Loop && resource->m_SeamBlend && size_t(cursor.index) + 1 == track.m_RotationKeys.size()) {
        seam = RotationKey{next->time, track.m_RotationKeys.front().rotation};
        next = &seam;
    }
    const RotationKey* prev = PrevBoneRotationKey(track, cursor);
    return SlerpRotationKeys(*prev, *next, KeyFraction(*prev, *next, tick, scale));
}

CVector3 C3DObject::EvaluateSubObjectPosition(int32_t index, uint32_t tick, float scale, KeyCursor& cursor,
                                              const ObjectTrack& track) const
{
    if (!KindValid(track.m_PositionKind))
        return CVector3();
    const PositionKey* next = FindTrackPositionKey(tick, track, cursor, scale);
    if (!next)
        return track.m_Pivot;
    if (!IsInterpolating())
        return next->value;
    const PositionKey* prev = PrevTrackPositionKey(track, cursor);
    if (track.m_PositionKind == KEY_LINEAR) {
        const AnimationResource* resource = m_pModel->GetAnimation(index);
        PositionKey seam;
        if (resource && resource->m_Loop && resource->m_SeamBlend && size_t(cursor.index) + 1 == track.m_LinearPositions.size()) {
            seam = PositionKey{next->time, track.m_LinearPositions.front().value};
            next = &seam;
        }
        return LerpPositionKeys(*prev, *next, KeyFraction(*prev, *next, tick, scale));
    }
    const float f = KeyFraction(*prev, *next, tick, scale);
    if (track.m_PositionKind == KEY_BEZIER) {
        const BezierPositionKey* a = AsBezierPositionKey(track, prev);
        const BezierPositionKey* b = AsBezierPositionKey(track, next);
        return a && b ? BezierPositionKeys(*a, *b, f) : next->value;
    }
    const TcbPositionKey* a = AsTcbPositionKey(track, prev);
    const TcbPositionKey* b = AsTcbPositionKey(track, next);
    return a && b ? TcbPositionKeys(*a, *b, f) : next->value;
}

Quaternion C3DObject::EvaluateSubObjectRotation(int32_t index, uint32_t tick, float scale, KeyCursor& cursor,
                                                const ObjectTrack& track) const
{
    if (!KindValid(track.m_RotationKind))
        return Quaternion();
    if (track.m_RotationKind == KEY_BEZIER) {
        // Never searched: the key the cursor stands on, which stays the first.
        if (cursor.index >= 0 && size_t(cursor.index) < track.m_LinearRotations.size())
            return track.m_LinearRotations[size_t(cursor.index)].rotation;
        return Quaternion();
    }
    const RotationKey* next = FindTrackRotationKey(tick, track, cursor, scale);
    if (!next)
        return Quaternion();
    if (!IsInterpolating())
        return next->rotation;
    const RotationKey* prev = PrevTrackRotationKey(track, cursor);
    if (track.m_RotationKind == KEY_LINEAR) {
        const AnimationResource* resource = m_pModel->GetAnimation(index);
        RotationKey seam;
        if (resource && resource->m_Loop && resource->m_SeamBlend && size_t(cursor.index) + 1 == track.m_LinearRotations.size()) {
            seam = RotationKey{next->time, track.m_LinearRotations.front().rotation};
            next = &seam;
        }
        return SlerpRotationKeys(*prev, *next, KeyFraction(*prev, *next, tick, scale));
    }
    const TcbRotationKey* a = AsTcbRotationKey(track, prev);
    const TcbRotationKey* b = AsTcbRotationKey(track, next);
    return a && b ? TcbRotationKeys(*a, *b, KeyFraction(*prev, *next, tick, scale)) : next->rotation;
}

CVector3 C3DObject::EvaluateSubObjectScale(int32_t index, uint32_t tick, float scale, KeyCursor& cursor,
                                           const ObjectTrack& track) const
{
    if (!KindValid(track.m_ScaleKind))
        return CVector3(1.0f, 1.0f, 1.0f);
    const ScaleKey* next = FindTrackScaleKey(tick, track, cursor, scale);
    if (!next)
        return CVector3(1.0f, 1.0f, 1.0f);
    if (!IsInterpolating())
        return next->scale;
    const ScaleKey* prev = PrevTrackScaleKey(track, cursor);
    if (track.m_ScaleKind == KEY_LINEAR) {
        const AnimationResource* resource = m_pModel->GetAnimation(index);
        ScaleKey seam;
        if (resource && resource->m_Loop && resource->m_SeamBlend && size_t(cursor.index) + 1 == track.m_LinearScales.size()) {
            seam = *next;
            seam.scale = track.m_LinearScales.front().scale;
            next = &seam;
        }
        return LerpScaleKeys(*prev, *next, KeyFraction(*prev, *next, tick, scale));
    }
    const float f = KeyFraction(*prev, *next, tick, scale);
    if (track.m_ScaleKind == KEY_BEZIER) {
        const BezierScaleKey* a = AsBezierScaleKey(track, prev);
        const BezierScaleKey* b = AsBezierScaleKey(track, next);
        return a && b ? BezierScaleKeys(*a, *b, f) : next->scale;
    }
    const TcbScaleKey* a = AsTcbScaleKey(track, prev);
    const TcbScaleKey* b = AsTcbScaleKey(track, next);
    return a && b ? TcbScaleKeys(*a, *b, f) : next->scale;
}

void C3DObject::SampleObjectTrack(const ObjectTrack& track, int32_t index, uint32_t tick, float scale,
                                  ChannelCursors& cursors, CVector3& pivot, CVector3& position, Quaternion& rotation,
                                  CVector3* scaleOut) const
{
    pivot = track.m_Pivot;
    position = track.m_Pivot;
    rotation = Quaternion();
    if (cursors.m_Channels[0].index != -1)
        position = EvaluateSubObjectPosition(index, tick, scale, cursors.m_Channels[0], track);
    if (cursors.m_Channels[1].index != -1)
        rotation = EvaluateSubObjectRotation(index, tick, scale, cursors.m_Channels[1], track);
    if (scaleOut) {
        *scaleOut = CVector3(1.0f, 1.0f, 1.0f);
        if (cursors.m_Channels[2].index != -1)
            *scaleOut = EvaluateSubObjectScale(index, tick, scale, cursors.m_Channels[2], track);
    }
}

void C3DObject::SetRestMatrix(int32_t subObject)
{
    if (size_t(subObject) < m_pModel->m_pRestMatrices.size())
        m_pSubObjectMatrices[size_t(subObject)] = m_pModel->m_pRestMatrices[size_t(subObject)];
}

void C3DObject::EvaluateSubObjectTransform(int32_t i, float w, bool blending)
{
    const SubObject& s = *SubObjectAt(i);
    const ObjectTrack* t = s.m_ObjectTracks[size_t(m_nAnimation)];
    if (!t || size_t(i) >= m_pSubObjectCursors.size())
        return;
    CVector3 pivot, position;
    Quaternion rotation;
    SampleObjectTrack(*t, m_nAnimation, uint32_t(m_nTick), m_fTimeScale, m_pSubObjectCursors[size_t(i)], pivot, position,
                      rotation, nullptr);
    CVector3 centre = t->m_Pivot * t->m_RestScale;
    const ObjectTrack* prev = blending ? s.m_ObjectTracks[size_t(m_nPrevAnimation)] : nullptr;
    if (prev && size_t(i) < m_pPrevSubObjectCursors.size()) {
        CVector3 pivot2, position2;
        Quaternion rotation2;
        SampleObjectTrack(*prev, m_nPrevAnimation, uint32_t(m_nPrevTick), m_fPrevTimeScale,
                          m_pPrevSubObjectCursors[size_t(i)], pivot2, position2, rotation2, nullptr);
        centre = LerpVec(centre, prev->m_Pivot * prev->m_RestScale, w);
        position = LerpVec(position, position2, w);
        Quaternion a, b;
        QuatNormalize(a, rotation2);
        QuatNormalize(b, rotation);
        QuatSlerp(rotation, w, a, b);
    }
    Matrix4 m;
    QuatToMatrix(m, rotation);
    const Vector3 moved = Transform(centre, m);
    SetMatrixTranslation(m, Vector3(position.x - moved.x, position.y - moved.y, position.z - moved.z));
    m_pSubObjectMatrices[size_t(i)] = m;
}

void C3DObject::EvaluateSkeleton(int32_t i, float w, bool blending)
{
    m_pSubObjectMatrices[size_t(i)] = Identity();
    ModelGeometry* g = m_pModel->GetGeometry();
    for (size_t b = 0; b < g->m_Bones.size(); ++b) {
        const Bone& bone = g->m_Bones[b];
        const BoneTrack* t = bone.m_Tracks[size_t(m_nAnimation)];
        if (!t || (b > 0 && bone.m_InfluenceFlag == 0) || b >= m_pBoneCursors.size()) {
            m_pBoneMatrices[b] = m_matWorld;
            continue;
        }
        CVector3 position = bone.m_RestPosition;
        Quaternion rotation;
        ChannelCursors& c = m_pBoneCursors[b];
        if (c.m_Channels[0].index != -1)
            position = EvaluateBonePosition(m_nAnimation, uint32_t(m_nTick), m_fTimeScale, c.m_Channels[0], *t);
        if (c.m_Channels[1].index != -1)
            rotation = EvaluateBoneRotation(m_nAnimation, uint32_t(m_nTick), m_fTimeScale, c.m_Channels[1], *t);
        const BoneTrack* prev = blending ? bone.m_Tracks[size_t(m_nPrevAnimation)] : nullptr;
        if (prev && b < m_pPrevBoneCursors.size()) {
            ChannelCursors& pc = m_pPrevBoneCursors[b];
            if (pc.m_Channels[0].index != -1) {
                const CVector3 p2 = EvaluateBonePosition(m_nPrevAnimation, uint32_t(m_nPrevTick), m_fPrevTimeScale, pc.m_Channels[0], *prev);
                position = LerpVec(position, p2, w);
            }
            if (pc.m_Channels[1].index != -1) {
                const Quaternion r2 = EvaluateBoneRotation(m_nPrevAnimation, uint32_t(m_nPrevTick), m_fPrevTimeScale, pc.m_Channels[1], *prev);
                Quaternion blended;
                QuatLerp(blended, w, r2, rotation);
                rotation = blended;
            }
        }
        Matrix4 m;
        QuatToMatrix(m, rotation);
        m.m[0][3] = position.x, m.m[1][3] = position.y, m.m[2][3] = position.z;
        m.m[3][0] = bone.m_RestPosition.x, m.m[3][1] = bone.m_RestPosition.y, m.m[3][2] = bone.m_RestPosition.z;
        m_pBoneMatrices[b] = m;
    }
    if (m_bCpuSkinning && m_pSkinBuffer && !(m_bFrozen && m_bEvaluated))
        SkinOnCpu();
}

void C3DObject::EvaluateVertexAnimation(int32_t i, int32_t mode, float w, bool blending)
{
    const SubObject& s = *SubObjectAt(i);
    const MorphTrack* track = s.m_MorphTracks[size_t(m_nAnimation)];
    if (!track || size_t(i) >= m_pSubObjectCursors.size() || m_pSubObjectCursors[size_t(i)].m_Channels[0].index == -1)
        return;
    const int32_t n = int32_t(s.m_Vertices.size());
    std::vector<CVector3> positions(s.m_Vertices.begin(), s.m_Vertices.end());
    std::vector<CVector3> normals(s.m_Vertices.size());
    for (int32_t v = 0; v < n && size_t(v) < s.m_VertexNormals.size(); ++v)
        normals[size_t(v)] = s.m_VertexNormals[size_t(v)];
    auto sample = [n](const MorphTrack& t, uint32_t tick, float scale, KeyCursor& cursor, std::vector<CVector3>& p,
                      std::vector<CVector3>& nrm) {
        const MorphFrame* next = FindMorphFrame(tick, t, cursor, scale);
        const MorphFrame* prev = next ? PrevMorphFrame(t, cursor) : nullptr;
        // A frame with too few vertices leaves the stored mesh.
        return next && prev && n > 0 && LerpMorphFrames(n, *prev, *next, KeyFraction(*prev, *next, tick, scale), p.data(), nrm.data());
    };
    sample(*track, uint32_t(m_nTick), m_fTimeScale, m_pSubObjectCursors[size_t(i)].m_Channels[0], positions, normals);
    const MorphTrack* prev = blending ? s.m_MorphTracks[size_t(m_nPrevAnimation)] : nullptr;
    if (prev && size_t(i) < m_pPrevSubObjectCursors.size() && m_pPrevSubObjectCursors[size_t(i)].m_Channels[0].index != -1) {
        std::vector<CVector3> p2(positions), n2(normals);
        if (sample(*prev, uint32_t(m_nPrevTick), m_fPrevTimeScale, m_pPrevSubObjectCursors[size_t(i)].m_Channels[0], p2, n2))
            for (size_t v = 0; v < size_t(n); ++v) {
                positions[v] = LerpVec(positions[v], p2[v], w);
                normals[v] = LerpVec(normals[v], n2[v], w);
            }
    }
    if (mode & DRAW_CLIPPED) {
        if (size_t(i) < m_ppDeformedMeshes.size())
            m_ppDeformedMeshes[size_t(i)] = CopyDeformedMesh(s, positions.data(), normals.data());
    } else if (size_t(i) < m_ppGeneratedVertices.size()) {
        m_ppGeneratedVertices[size_t(i)] =
            std::make_unique<std::vector<GeneratedVertex>>(BuildFaceVertices(s, positions.data(), normals.data()));
    }
    m_pSubObjectMatrices[size_t(i)] = Identity();
}

void C3DObject::EvaluateAttachments(int32_t mode, float clipFraction, uint32_t now)
{
    std::vector<AttachmentNode>* list = CurrentList();
    if (!list)
        return;
    for (AttachmentNode& node : *list)
        if (node.m_pObject && node.m_AnimationIndex != -1 && node.IsEnabled()) {
            node.m_pObject->m_matWorld = m_matWorld;
            node.m_pObject->Evaluate(mode, clipFraction, now);
        }
}

void C3DObject::Evaluate(int32_t mode, float clipFraction, uint32_t now)
{
    if (!m_pModel || !m_pModel->GetGeometry())
        return;
    const size_t subs = size_t(GetSubObjectCount());
    FreeDeformedMeshes();
    m_ppDeformedMeshes.resize(subs);
    if (!(mode & DRAW_CLIPPED)) {
        FreeClipBuffers();
        m_ppGeneratedVertices.resize(subs);
    }
    const bool animating = m_bAnimating && ValidAnimationIndex(m_nAnimation);
    const bool blending = animating && m_nPrevAnimation >= 0 && m_nPrevAnimation < MODEL_MAX_ANIMATIONS && IsBlending(now);
    const float w = blending ? GetBlendWeight(now) : 1.0f;
    const bool hasBones = GetBoneCount() > 0;
    for (size_t i = 0; i < subs; ++i) {
        if (m_pHidden[i])
            continue;
        const SubObject& s = *SubObjectAt(int32_t(i));
        if (animating) {
            if (s.IsSkinned() && hasBones)
                EvaluateSkeleton(int32_t(i), w, blending);
            else if (!s.IsDummy() && s.m_ObjectTracks[size_t(m_nAnimation)])
                EvaluateSubObjectTransform(int32_t(i), w, blending);
            else if (!s.IsDummy() && s.m_MorphTracks[size_t(m_nAnimation)])
                EvaluateVertexAnimation(int32_t(i), mode, w, blending);
            else
                SetRestMatrix(int32_t(i));
        } else if (s.IsSkinned()) {
            m_pSubObjectMatrices[i] = Identity();
        } else if (!s.IsDummy()) {
            SetRestMatrix(int32_t(i));
        }
    }
    if (mode & DRAW_CLIPPED)
        BuildClipBuffers(clipFraction, m_bAnimating && !m_bFrozen);
    if (m_bAttachmentsOn)
        EvaluateAttachments(mode, clipFraction, now);
    m_bEvaluated = true;
}

void C3DObject::Update(int32_t interval, bool force)
{
    if (m_bShared && !force)
        return;
    const uint32_t now = GetAnimationTime();
    if (m_pDevice)
        m_matWorld = m_pDevice->GetWorldTransform();
    if (interval > 0) {
        CreateSkinBuffer();
        ++m_nUpdateCounter;
        if (!m_bEvaluated || (m_nUpdateCounter >= interval && now != uint32_t(m_nLastTime))) {
            InvalidateBounds();
            AdvanceTime(now);
            Evaluate(DRAW_NORMAL, 0.0f, now);
            m_nUpdateCounter = 0;
        }
        return;
    }
    ReleaseSkinBuffer();
    if (m_bEvaluated && now == uint32_t(m_nLastTime))
        return;
    InvalidateBounds();
    AdvanceTime(now);
    Evaluate(DRAW_NORMAL, 0.0f, now);
}

// ---- Vertex generation ----------------------------------------------------------------------------

std::vector<GeneratedVertex> C3DObject::BuildFaceVertices(const SubObject& sub, const CVector3* positions,
                                                          const CVector3* normals) const
{
    std::vector<GeneratedVertex> out;
    out.reserve(sub.m_Faces.size() * 3);
    for (size_t f = 0; f < sub.m_Faces.size(); ++f)
        for (int corner : kCornerOrder)
            out.push_back(ToVertex(FaceCorner(sub, f, corner, positions, normals)));
    return out;
}

std::unique_ptr<SubObject> C3DObject::CopyDeformedMesh(const SubObject& sub, const CVector3* positions,
                                                       const CVector3* normals) const
{
    auto copy = std::make_unique<SubObject>(sub);
    copy->m_VertexNormals.resize(copy->m_Vertices.size());
    for (const Face& face : sub.m_Faces)
        for (int32_t vi : face.m_Vertices)
            if (vi >= 0 && size_t(vi) < copy->m_Vertices.size()) {
                copy->m_Vertices[size_t(vi)] = positions[vi];
                copy->m_VertexNormals[size_t(vi)] = normals[vi];
            }
    return copy;
}

std::vector<GeneratedVertex> C3DObject::ClipBelowHeight(int32_t index, const SubObject& s, float fraction,
                                                        const BoundsBlock& box, bool toModelSpace)
{
    const float h = box.m_Corners[0].y + (box.m_Corners[7].y - box.m_Corners[0].y) * fraction;
    std::vector<GeneratedVertex> out;
    out.reserve(s.m_Faces.size() * 6);
    std::vector<MaterialRun> runs(1);
    if (!s.m_Faces.empty())
        runs[0].m_Material = s.m_Faces[0].m_Material;
    const bool place = toModelSpace && !s.IsSkinned();
    for (size_t f = 0; f < s.m_Faces.size(); ++f) {
        if (s.m_Faces[f].m_Material != runs.back().m_Material) {
            MaterialRun next;
            next.m_FirstFace = runs.back().m_FirstFace + runs.back().m_FaceCount;
            next.m_Material = s.m_Faces[f].m_Material;
            runs.push_back(next);
        }
        Corner c[3];
        bool below[3];
        for (int k = 0; k < 3; ++k) {
            c[k] = FaceCorner(s, f, k, nullptr, nullptr);
            if (place) {
                CVector3 moved;
                TransformPoint(moved, c[k].p, s.m_Position, s.m_Rotation, CVector3(1.0f, 1.0f, 1.0f));
                c[k].p = moved;
            }
            below[k] = !(c[k].p.y > h);
        }
        const int count = int(below[0]) + int(below[1]) + int(below[2]);
        MaterialRun& run = runs.back();
        if (count == 3) {
            out.push_back(ToVertex(c[1])), out.push_back(ToVertex(c[2])), out.push_back(ToVertex(c[0]));
            run.m_FaceCount += 1;
        } else if (count == 1) {
            const int u = below[0] ? 0 : below[1] ? 1 : 2;
            const int a = (u + 1) % 3, b = (a + 1) % 3;
            out.push_back(ToVertex(Cut(c[u], c[a], h))), out.push_back(ToVertex(Cut(c[u], c[b], h)));
            out.push_back(ToVertex(c[u]));
            run.m_FaceCount += 1;
        } else if (count == 2) {
            const int a = !below[0] ? 0 : !below[1] ? 1 : 2;
            const int p = (a + 2) % 3, n = (a + 1) % 3;
            const Corner pa = Cut(c[p], c[a], h), na = Cut(c[n], c[a], h);
            out.push_back(ToVertex(c[p])), out.push_back(ToVertex(pa)), out.push_back(ToVertex(c[n]));
            out.push_back(ToVertex(pa)), out.push_back(ToVertex(na)), out.push_back(ToVertex(c[n]));
            run.m_FaceCount += 2;
        }
    }
    if (place && size_t(index) < m_pModel->m_pRestMatrices.size()) {
        const Matrix4 back = Inverse(m_pModel->m_pRestMatrices[size_t(index)]);
        for (GeneratedVertex& v : out) {
            const Vector3 p = Transform(Vector3(v.x, v.y, v.z), back);
            v.x = p.x, v.y = p.y, v.z = p.z;
        }
    }
    if (runs.size() < s.m_Runs.size())
        runs.resize(s.m_Runs.size());
    if (size_t(index) < m_ppClipBatches.size())
        m_ppClipBatches[size_t(index)] = std::make_unique<std::vector<MaterialRun>>(std::move(runs));
    return out;
}

void C3DObject::BuildClipBuffers(float fraction, bool rebuild)
{
    if (!m_pModel || !m_pModel->GetGeometry())
        return;
    if (m_fClipFraction == -1.0f)
        m_fClipFraction = fraction;
    const size_t subs = size_t(GetSubObjectCount());
    if (m_fClipFraction == fraction && !m_ppGeneratedVertices.empty() && !m_ppClipBatches.empty() && !rebuild)
        return;
    m_fClipFraction = fraction;
    FreeClipBuffers();
    m_ppGeneratedVertices.resize(subs);
    m_ppClipBatches.resize(subs);
    const BoundsBlock& box = m_pModel->GetGeometry()->m_Bounds;
    for (size_t i = 0; i < subs; ++i) {
        const SubObject& s = *SubObjectAt(int32_t(i));
        if (m_pHidden[i] || s.IsDummy() || s.m_Faces.empty())
            continue;
        m_ppClipBatches[i] = std::make_unique<std::vector<MaterialRun>>(s.m_Runs.size());
        const bool morphed = ValidAnimationIndex(m_nAnimation) && s.m_MorphTracks[size_t(m_nAnimation)] &&
                             i < m_ppDeformedMeshes.size() && m_ppDeformedMeshes[i];
        std::vector<GeneratedVertex> list = morphed ? ClipBelowHeight(int32_t(i), *m_ppDeformedMeshes[i], fraction, box, false)
                                                    : ClipBelowHeight(int32_t(i), s, fraction, box, true);
        m_ppGeneratedVertices[i] = std::make_unique<std::vector<GeneratedVertex>>(std::move(list));
    }
}

void C3DObject::FreeClipBuffers()
{
    m_ppGeneratedVertices.clear();
    m_ppClipBatches.clear();
}

void C3DObject::FreeDeformedMeshes() { m_ppDeformedMeshes.clear(); }

const std::vector<GeneratedVertex>* C3DObject::GetGeneratedVertices(int32_t index) const
{
    return index >= 0 && size_t(index) < m_ppGeneratedVertices.size() ? m_ppGeneratedVertices[size_t(index)].get() : nullptr;
}

const std::vector<MaterialRun>* C3DObject::GetClipRuns(int32_t index) const
{
    return index >= 0 && size_t(index) < m_ppClipBatches.size() ? m_ppClipBatches[size_t(index)].get() : nullptr;
}

void C3DObject::CreateSkinBuffer()
{
    if (m_pSkinBuffer) {
        m_bCpuSkinning = true;
        return;
    }
    // The count restarts only with a new buffer: without one (no skinned mesh, no device)
    // interval updates must still come round.
    const int32_t n = m_pModel ? m_pModel->GetSkinnedVertexCount() : 0;
    IGfxVertexBuffer* created = nullptr;
    if (n <= 0 || !m_pDevice || !m_pDevice->GetD3DDevice() ||
        GfxFailed(m_pDevice->CreateVertexBuffer(created, 0, uint32_t(32 * n), D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED)) ||
        !created) {
        m_bCpuSkinning = false;
        return;
    }
    m_pSkinBuffer.reset(created);
    m_nUpdateCounter = 0;
    g_nObjectMemory.fetch_add(32 * n);
    m_bCpuSkinning = true;
}

void C3DObject::ReleaseSkinBuffer()
{
    m_bCpuSkinning = false;
    m_nUpdateCounter = 0;
    if (!m_pSkinBuffer)
        return;
    const int32_t n = m_pModel ? m_pModel->GetSkinnedVertexCount() : 0;
    g_nObjectMemory.fetch_sub(32 * n);
    m_pSkinBuffer.reset();
}

bool C3DObject::SkinVertices(std::vector<CVector3>& positions, std::vector<CVector3>& normals) const
{
    const SubObject* s = m_pModel ? m_pModel->FindFirstSkinnedSubObject() : nullptr;
    if (!s)
        return false;
    const size_t n = s->m_Vertices.size();
    positions.assign(n, CVector3());
    normals.assign(n, CVector3());
    for (size_t v = 0; v < n; ++v) {
        const CVector3 p = s->m_Vertices[v];
        const CVector3 nrm = v < s->m_VertexNormals.size() ? s->m_VertexNormals[v] : CVector3();
        if (s->m_Bindings.empty()) {
            positions[v] = p;
            normals[v] = nrm;
            continue;
        }
        if (v >= s->m_Bindings.size())
            continue;
        const VertexBinding& binding = s->m_Bindings[v];
        const int32_t k = std::clamp(binding.m_Count, 0, 4);
        float sum = 0.0f;
        for (int32_t j = 0; j < k; ++j) {
            const float w = j == k - 1 ? 1.0f - sum : binding.m_Weights[j];
            sum += binding.m_Weights[j];
            const size_t bone = binding.m_BoneIndices[j];
            if (bone >= m_pBoneMatrices.size())
                continue;
            const Matrix4& B = m_pBoneMatrices[bone];
            const Vector3 a(B.m[0][3], B.m[1][3], B.m[2][3]);
            const Vector3 r(B.m[3][0], B.m[3][1], B.m[3][2]);
            Matrix4 R = B;
            R.m[0][3] = R.m[1][3] = R.m[2][3] = 0.0f;
            R.m[3][0] = R.m[3][1] = R.m[3][2] = 0.0f;
            R.m[3][3] = 1.0f;
            const Vector3 turned = Transform(Vector3(p.x - r.x, p.y - r.y, p.z - r.z), R);
            positions[v] = positions[v] + (CVector3(turned) + CVector3(a)) * w;
            normals[v] = normals[v] + CVector3(Transform(nrm, R)) * w;
        }
        normals[v].Normalize();
    }
    return true;
}

void C3DObject::SkinOnCpu()
{
    const SubObject* s = m_pModel ? m_pModel->FindFirstSkinnedSubObject() : nullptr;
    if (!s || !m_pSkinBuffer)
        return;
    std::vector<CVector3> positions, normals;
    if (!SkinVertices(positions, normals))
        return;
    const std::vector<GeneratedVertex> vertices = BuildFaceVertices(*s, positions.data(), normals.data());
    uint8_t* data = nullptr;
    if (GfxFailed(m_pSkinBuffer->Lock(0, 0, &data, 0)) || !data)
        return;
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(GeneratedVertex));
    m_pSkinBuffer->Unlock();
}

// ---- Bounds, picking and dummies -------------------------------------------------------------------

void C3DObject::GetSubObjectCorners(int32_t index, bool animated, Vector3 out[8]) const
{
    const SubObject* s = SubObjectAt(index);
    if (!s) {
        for (int k = 0; k < 8; ++k)
            out[k] = Vector3();
        return;
    }
    for (int k = 0; k < 8; ++k)
        out[k] = s->m_Bounds.m_Corners[k];
    if (!(animated && m_nAnimation != -1 && m_bEvaluated) || size_t(index) >= m_pModel->m_pRestMatrices.size())
        return;
    const Matrix4 back = Inverse(m_pModel->m_pRestMatrices[size_t(index)]);
    Vector3 moved[8];
    for (int k = 0; k < 8; ++k)
        moved[k] = Transform(Transform(out[k], back), m_pSubObjectMatrices[size_t(index)]);
    Vector3 mn, mx;
    BoundsOfCorners(moved, mn, mx);
    BoxCornersFromMinMax(mn, mx, out);
}

void C3DObject::ComputeAnimatedBounds()
{
    if (m_bBoundsValid || !m_pModel || !m_pModel->GetGeometry())
        return;
    float running[6] = {};
    bool found = false;
    auto unite = [&](const float box[6]) {
        if (found) {
            float u[6];
            BoxUnion(running, box, u);
            std::copy(u, u + 6, running);
        } else {
            std::copy(box, box + 6, running);
            found = true;
        }
    };
    const bool animating = m_nAnimation != -1 && ValidAnimationIndex(m_nAnimation);
    for (int32_t i = 0; i < GetSubObjectCount(); ++i) {
        const SubObject& s = *SubObjectAt(i);
        if (s.IsDummy())
            continue;
        float box[6];
        Vector3 corners[8];
        if (!animating) {
            GetSubObjectCorners(i, false, corners);
            CornersToBox(corners, box);
        } else if (s.IsSkinned() || s.m_MorphTracks[size_t(m_nAnimation)]) {
            m_pModel->GetAnimationBounds(m_nAnimation, box);
            if (m_nPrevAnimation != -1) {
                float prev[6], u[6];
                m_pModel->GetAnimationBounds(m_nPrevAnimation, prev);
                BoxUnion(box, prev, u);
                std::copy(u, u + 6, box);
            }
        } else {
            GetSubObjectCorners(i, true, corners);
            CornersToBox(corners, box);
        }
        unite(box);
    }
    if (m_bAttachmentsOn)
        if (std::vector<AttachmentNode>* list = CurrentList())
            for (AttachmentNode& node : *list)
                if (node.m_pObject && node.IsEnabled()) {
                    node.m_pObject->InvalidateBounds();
                    node.m_pObject->ComputeAnimatedBounds();
                    float box[6];
                    MinMaxToBox(node.m_pObject->m_vBoundsMin, node.m_pObject->m_vBoundsMax, box);
                    unite(box);
                }
    if (!found) {
        // Nothing but dummies: the model's own box.
        CornersToBox(m_pModel->GetGeometry()->m_Bounds.m_Corners, running);
    }
    m_vBoundsMin = Vector3(running[0], running[1], running[2]);
    m_vBoundsMax = Vector3(running[3], running[4], running[5]);
    BoxCornersFromBox(running, m_vBoundsCorners);
    m_vBoundsCenter = Vector3((running[0] + running[3]) * 0.5f, (running[1] + running[4]) * 0.5f, (running[2] + running[5]) * 0.5f);
    m_vBoundsHalfExtents = Vector3((running[3] - running[0]) * 0.5f, (running[4] - running[1]) * 0.5f, (running[5] - running[2]) * 0.5f);
    m_fBoundsRadius = Vec3Length(m_vBoundsHalfExtents);
    m_bBoundsValid = true;
}

Vector3 C3DObject::GetBoundingCenter(bool animated)
{
    if (animated && m_nAnimation != -1 && m_bEvaluated) {
        ComputeAnimatedBounds();
        return m_vBoundsCenter;
    }
    return m_pModel && m_pModel->GetGeometry() ? Vector3(m_pModel->GetGeometry()->m_Bounds.m_Point) : Vector3();
}

float C3DObject::GetBoundingRadius(bool animated)
{
    if (animated && m_nAnimation != -1 && m_bEvaluated) {
        ComputeAnimatedBounds();
        return m_fBoundsRadius;
    }
    return m_pModel && m_pModel->GetGeometry() ? m_pModel->GetGeometry()->m_Bounds.m_Radius : 0.0f;
}

Vector3 C3DObject::GetBoundingHalfExtents(bool animated)
{
    if (animated && m_nAnimation != -1 && m_bEvaluated) {
        ComputeAnimatedBounds();
        return m_vBoundsHalfExtents;
    }
    return m_pModel && m_pModel->GetGeometry() ? Vector3(m_pModel->GetGeometry()->m_Bounds.m_Vector) : Vector3();
}

bool C3DObject::GetBoundingCorners(bool animated, Vector3 out[8])
{
    if (animated && m_nAnimation != -1 && m_bEvaluated) {
        ComputeAnimatedBounds();
        std::copy(m_vBoundsCorners, m_vBoundsCorners + 8, out);
        return true;
    }
    for (int k = 0; k < 8; ++k)
        out[k] = m_pModel && m_pModel->GetGeometry() ? m_pModel->GetGeometry()->m_Bounds.m_Corners[k] : Vector3();
    return true;
}

bool C3DObject::TestRaySpheres(const Vector3& start, const Vector3& end, float& distance, Vector3& point,
                               bool perSubObject, const std::string& filter, bool animated)
{
    auto sphere = [&](const Vector3 c[8]) {
        const Vector3 centre((c[0].x + c[7].x) * 0.5f, (c[0].y + c[7].y) * 0.5f, (c[0].z + c[7].z) * 0.5f);
        Vector3 diagonal;
        Vec3Subtract(diagonal, c[7], c[0]);
        return IntersectRaySphere(start, end, centre, Vec3Length(diagonal) * 0.5f, distance, &point);
    };
    Vector3 c[8];
    if (perSubObject) {
        for (int32_t i = 0; i < GetSubObjectCount(); ++i) {
            const SubObject& s = *SubObjectAt(i);
            if (m_pHidden[size_t(i)] || s.IsDummy() || (!filter.empty() && s.m_Name != filter))
                continue;
            GetSubObjectCorners(i, animated, c);
            if (sphere(c))
                return true;
        }
    } else if (m_pModel) {
        GetBoundingCorners(animated, c);
        if (sphere(c))
            return true;
    }
    if (m_bAttachmentsOn)
        if (std::vector<AttachmentNode>* list = CurrentList())
            for (AttachmentNode& node : *list)
                if (node.m_pObject && node.IsEnabled() &&
                    node.m_pObject->TestRaySpheres(start, end, distance, point, perSubObject, filter, animated))
                    return true;
    return false;
}

bool C3DObject::TestRayBoxes(const Vector3& start, const Vector3& end, float& distance, Vector3& point,
                             bool perSubObject, const std::string& filter, bool animated)
{
    Vector3 c[8];
    if (perSubObject) {
        for (int32_t i = 0; i < GetSubObjectCount(); ++i) {
            const SubObject& s = *SubObjectAt(i);
            if (m_pHidden[size_t(i)] || s.IsDummy() || (!filter.empty() && s.m_Name != filter))
                continue;
            GetSubObjectCorners(i, animated, c);
            if (IntersectRayBox(start, end, c, distance, &point))
                return true;
        }
    } else if (m_pModel) {
        GetBoundingCorners(animated, c);
        if (IntersectRayBox(start, end, c, distance, &point))
            return true;
    }
    if (m_bAttachmentsOn)
        if (std::vector<AttachmentNode>* list = CurrentList())
            for (AttachmentNode& node : *list)
                if (node.m_pObject && node.IsEnabled() &&
                    node.m_pObject->TestRayBoxes(start, end, distance, point, perSubObject, filter, animated))
                    return true;
    return false;
}

bool C3DObject::TestRayTriangles(const Vector3& start, const Vector3& end, float& distance, Vector3& point,
                                 RayHitInfo* info, const std::string& filter)
{
    distance = -1.0f;
    for (int32_t i = 0; i < GetSubObjectCount(); ++i) {
        const SubObject& s = *SubObjectAt(i);
        if (m_pHidden[size_t(i)] || s.IsDummy() || (!filter.empty() && s.m_Name != filter))
            continue;
        Vector3 a = start, b = end;
        const Matrix4& m = m_pSubObjectMatrices[size_t(i)];
        if (!s.IsSkinned()) {
            const Matrix4 back = Inverse(m);
            a = Transform(start, back);
            b = Transform(end, back);
        }
        Vector3 delta, dir;
        Vec3Subtract(delta, b, a);
        if (Vec3Length(delta) == 0.0f)
            continue;
        Vec3Normalize(dir, delta);
        for (size_t f = 0; f < s.m_Faces.size(); ++f) {
            const CVector3 normal = f < s.m_FaceNormals.size() ? s.m_FaceNormals[f] : CVector3();
            if (-(normal.x * dir.x + normal.y * dir.y + normal.z * dir.z) < 0.0f)
                continue;
            const int32_t* v = s.m_Faces[f].m_Vertices;
            bool valid = true;
            for (int k = 0; k < 3; ++k)
                valid = valid && v[k] >= 0 && size_t(v[k]) < s.m_Vertices.size();
            float t = 0.0f, u = 0.0f, w = 0.0f;
            // Only what lies ahead of the start counts.
            if (!valid || !IntersectRayTriangle(a, dir, s.m_Vertices[size_t(v[0])], s.m_Vertices[size_t(v[1])],
                                                s.m_Vertices[size_t(v[2])], t, u, w) || t < 0.0f)
                continue;
            distance = t;
            Vector3 p(a.x + dir.x * t, a.y + dir.y * t, a.z + dir.z * t);
            if (!s.IsSkinned())
                p = Transform(p, m);
            point = p;
            if (info)
                *info = RayHitInfo{i, int32_t(f), this, p};
            return true;
        }
    }
    if (m_bAttachmentsOn)
        if (std::vector<AttachmentNode>* list = CurrentList())
            for (AttachmentNode& node : *list)
                if (node.m_pObject && node.IsEnabled() &&
                    node.m_pObject->TestRayTriangles(start, end, distance, point, info, filter))
                    return true;
    return false;
}

bool C3DObject::IntersectRayTriangles(const Vector3& start, const Vector3& end, const Matrix4& world, float& distance,
                                      Vector3& point, RayHitInfo* info, const std::string& filter)
{
    const Matrix4 back = Inverse(world);
    if (!TestRayTriangles(Transform(start, back), Transform(end, back), distance, point, info, filter))
        return false;
    point = Transform(point, world);
    if (info)
        info->m_Point = Transform(info->m_Point, world);
    return true;
}

bool C3DObject::IntersectRaySpheres(const Vector3& start, const Vector3& end, const Matrix4& world, float& distance,
                                    Vector3& point, bool perSubObject, const std::string& filter)
{
    const Matrix4 back = Inverse(world);
    if (!TestRaySpheres(Transform(start, back), Transform(end, back), distance, point, perSubObject, filter, false))
        return false;
    point = Transform(point, world);
    return true;
}

bool C3DObject::IntersectRayBoxes(const Vector3& start, const Vector3& end, const Matrix4& world, float& distance,
                                  Vector3& point, bool perSubObject, const std::string& filter)
{
    const Matrix4 back = Inverse(world);
    if (!TestRayBoxes(Transform(start, back), Transform(end, back), distance, point, perSubObject, filter, false))
        return false;
    point = Transform(point, world);
    return true;
}

bool C3DObject::PickAtScreenPoint(float x, float y, const Vector3& eye, const Matrix4& world, float& distance,
                                  Vector3& point, RayHitInfo* info, const std::string& filter)
{
    if (!m_pDevice)
        return false;
    return IntersectRayTriangles(eye, m_pDevice->ScreenToWorldDirection(x, y, 10000.0f), world, distance, point, info, filter);
}

bool C3DObject::PickSpheresAtScreenPoint(float x, float y, const Vector3& eye, const Matrix4& world, float& distance,
                                         Vector3& point, bool perSubObject, const std::string& filter, bool animated)
{
    if (!m_pDevice)
        return false;
    const Matrix4 back = Inverse(world);
    const Vector3 end = m_pDevice->ScreenToWorldDirection(x, y, 10000.0f);
    if (!TestRaySpheres(Transform(eye, back), Transform(end, back), distance, point, perSubObject, filter, animated && m_bAnimating))
        return false;
    point = Transform(point, world);
    return true;
}

bool C3DObject::PickBoxesAtScreenPoint(float x, float y, const Vector3& eye, const Matrix4& world, float& distance,
                                       Vector3& point, bool perSubObject, const std::string& filter, bool animated)
{
    if (!m_pDevice)
        return false;
    const Matrix4 back = Inverse(world);
    const Vector3 end = m_pDevice->ScreenToWorldDirection(x, y, 10000.0f);
    if (!TestRayBoxes(Transform(eye, back), Transform(end, back), distance, point, perSubObject, filter, animated && m_bAnimating))
        return false;
    point = Transform(point, world);
    return true;
}

bool C3DObject::GetDummyPosition(const std::string& name, Vector3& out)
{
    out = Vector3();
    const std::string lower = LowerName(name);
    for (int32_t i = 0; i < GetSubObjectCount(); ++i) {
        const SubObject& s = *SubObjectAt(i);
        if (!s.IsDummy() || s.m_Name != lower)
            continue;
        const CVector3 base = s.m_Bounds.m_Point;
        const ObjectTrack* t = m_nAnimation != -1 && ValidAnimationIndex(m_nAnimation) && m_bAnimating
                                   ? s.m_ObjectTracks[size_t(m_nAnimation)] : nullptr;
        CVector3 result;
        if (t && size_t(i) < m_pSubObjectCursors.size()) {
            CVector3 pivot, position, scale;
            Quaternion rotation;
            SampleObjectTrack(*t, m_nAnimation, uint32_t(m_nTick), m_fTimeScale, m_pSubObjectCursors[size_t(i)], pivot,
                              position, rotation, &scale);
            const ObjectTrack* prev = m_nPrevAnimation >= 0 && m_nPrevAnimation < MODEL_MAX_ANIMATIONS
                                          ? s.m_ObjectTracks[size_t(m_nPrevAnimation)] : nullptr;
            const uint32_t now = uint32_t(m_nLastTime);
            if (prev && IsBlending(now) && size_t(i) < m_pPrevSubObjectCursors.size()) {
                const float w = GetBlendWeight(now);
                CVector3 pivot2, position2, scale2;
                Quaternion rotation2;
                SampleObjectTrack(*prev, m_nPrevAnimation, uint32_t(m_nPrevTick), m_fPrevTimeScale,
                                  m_pPrevSubObjectCursors[size_t(i)], pivot2, position2, rotation2, &scale2);
                pivot = LerpVec(pivot, pivot2, w);
                position = LerpVec(position, position2, w);
                scale = LerpVec(scale, scale2, w);
                Quaternion a, b;
                QuatNormalize(a, rotation2);
                QuatNormalize(b, rotation);
                QuatSlerp(rotation, w, a, b);
            }
            TransformPointPivot(result, base, pivot, position, rotation, scale);
        } else {
            TransformPoint(result, base, s.m_Position, s.m_Rotation, s.m_Scale);
        }
        out = result;
        return true;
    }
    return m_bAttachmentsOn && GetAttachedDummyPosition(lower, out);
}

bool C3DObject::GetAttachedDummyPosition(const std::string& name, Vector3& out)
{
    if (!m_pAttachments)
        return false;
    if (m_nAnimation != -1)
        for (AttachmentNode& node : *GetAttachmentList(m_nAnimation))
            if (node.m_pObject && node.IsEnabled() && node.m_pObject->GetDummyPosition(name, out))
                return true;
    for (AttachmentNode& node : m_pAttachments->m_AlwaysList)
        if (node.m_pObject && node.IsEnabled() && node.m_AnimationIndex != -1 && node.m_pObject->GetDummyPosition(name, out))
            return true;
    out = Vector3();
    return false;
}

bool C3DObject::GetDummyBox(const std::string& name, Vector3 out[8])
{
    for (int k = 0; k < 8; ++k)
        out[k] = Vector3();
    const std::string lower = LowerName(name);
    const SubObject* dummy = nullptr;
    for (int32_t i = 0; i < GetSubObjectCount() && !dummy; ++i)
        if (SubObjectAt(i)->IsDummy() && SubObjectAt(i)->m_Name == lower)
            dummy = SubObjectAt(i);
    if (!dummy)
        return false;
    Vector3 p;
    GetDummyPosition(lower, p);
    CVector3 s;
    TransformPoint(s, dummy->m_Bounds.m_Point, dummy->m_Position, dummy->m_Rotation, dummy->m_Scale);
    const Vector3 d(p.x - s.x, p.y - s.y, p.z - s.z);
    for (int k = 0; k < 8; ++k) {
        CVector3 c;
        TransformPoint(c, dummy->m_Bounds.m_Corners[k], dummy->m_Position, dummy->m_Rotation, dummy->m_Scale);
        out[k] = Vector3(c.x + d.x, c.y + d.y, c.z + d.z);
    }
    return true;
}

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
        if (!checkTime || !m_bEvaluated || now != uint32_t(m_nLastTime)) {
            if (checkTime)
                InvalidateBounds();
            AdvanceTime(now);
            Evaluate(mode & (DRAW_NORMAL | DRAW_CLIPPED), fraction, now);
        }
    }
    RenderSubObjects(mode, r, g, b, fraction, opacity);
}

void C3DObject::Render(float opacity, bool shadowCaster)
{
    if (!m_bEvaluated || m_bShared) {
        UpdateAndRender(opacity, shadowCaster);
        return;
    }
    m_bShadowCaster = shadowCaster;
    if (m_pDevice)
        m_matWorld = m_pDevice->GetWorldTransform();
    RenderSubObjects(DRAW_NORMAL, 0.0f, 0.0f, 0.0f, 0.0f, opacity);
}

void C3DObject::RenderTinted(float r, float g, float b, float opacity, bool shadowCaster)
{
    if (!m_bEvaluated || m_bShared) {
        UpdateAndRenderTinted(r, g, b, opacity, shadowCaster);
        return;
    }
    m_bShadowCaster = shadowCaster;
    if (m_pDevice)
        m_matWorld = m_pDevice->GetWorldTransform();
    RenderSubObjects(DRAW_NORMAL | DRAW_COLOR, r, g, b, 0.0f, opacity);
}

void C3DObject::UpdateAndRender(float opacity, bool shadowCaster)
{
    m_bShadowCaster = shadowCaster;
    if (m_pDevice)
        m_matWorld = m_pDevice->GetWorldTransform();
    DrawStep(DRAW_NORMAL, 0.0f, 0.0f, 0.0f, 0.0f, opacity, true, true);
}

void C3DObject::UpdateAndRenderTinted(float r, float g, float b, float opacity, bool shadowCaster)
{
    m_bShadowCaster = shadowCaster;
    if (m_pDevice)
        m_matWorld = m_pDevice->GetWorldTransform();
    DrawStep(DRAW_NORMAL | DRAW_COLOR, r, g, b, 0.0f, opacity, true, true);
}

void C3DObject::RenderClipped(float fraction, float opacity, bool shadowCaster)
{
    m_bShadowCaster = shadowCaster;
    if (m_pDevice)
        m_matWorld = m_pDevice->GetWorldTransform();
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
    if (m_pDevice)
        m_matWorld = m_pDevice->GetWorldTransform();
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
    if (!dev || !m_pModel || !m_pModel->GetGeometry())
        return;
    auto pass = [&](bool blended) {
        for (int32_t j = 0; j < GetSubObjectCount(); ++j) {
            if (m_pHidden[size_t(j)])
                continue;
            const SubObject& s = *SubObjectAt(j);
            const int32_t runs = (mode & DRAW_CLIPPED) ? (GetClipRuns(j) ? int32_t(GetClipRuns(j)->size()) : 0)
                                                       : int32_t(s.m_Runs.size());
            if (s.IsSkinned() && m_bAnimating) {
                if (m_bCpuSkinning)
                    m_pDevice->SetWorldTransform(m_matWorld);
                else
                    BeginShaderSkinning();
                for (int32_t k = 0; k < runs; ++k)
                    RenderBatch(j, k, mode, r, g, b, opacity, blended);
                if (!m_bCpuSkinning)
                    EndShaderSkinning();
            } else {
                Matrix4 world;
                Mat4Multiply(world, m_matWorld, m_pSubObjectMatrices[size_t(j)]);
                m_pDevice->SetWorldTransform(world);
                if (!s.IsDummy())
                    for (int32_t k = 0; k < runs; ++k)
                        RenderBatch(j, k, mode, r, g, b, opacity, blended);
            }
        }
    };
    pass(false);
    if (!m_bShadowCaster) {
        uint32_t zWrite = 0, alphaBlend = 0;
        dev->GetRenderState(D3DRS_ZWRITEENABLE, &zWrite);
        dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &alphaBlend);
        dev->SetRenderState(D3DRS_ZWRITEENABLE, 0);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        pass(true);
        dev->SetRenderState(D3DRS_ZWRITEENABLE, zWrite);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, alphaBlend);
    }
    if (!m_bAttachmentsOn)
        return;
    if (std::vector<AttachmentNode>* list = CurrentList())
        for (AttachmentNode& node : *list)
            if (node.m_pObject && node.IsEnabled() && (m_nAnimation != -1 || node.m_AnimationIndex != -1)) {
                node.m_pObject->m_bShadowCaster = m_bShadowCaster;
                node.m_pObject->RenderSubObjects(mode, r, g, b, fraction, opacity);
            }
}

void C3DObject::RenderBatch(int32_t j, int32_t k, int32_t mode, float r, float g, float b, float opacity, bool blended)
{
    const SubObject& s = *SubObjectAt(j);
    const MaterialRun* run = nullptr;
    if (mode & DRAW_CLIPPED) {
        const std::vector<MaterialRun>* runs = GetClipRuns(j);
        if (runs && size_t(k) < runs->size())
            run = &(*runs)[size_t(k)];
    } else if (size_t(k) < s.m_Runs.size()) {
        run = &s.m_Runs[size_t(k)];
    }
    if (!run || run->m_FaceCount <= 0)
        return;
    const MaterialEntry* m = run->m_Material >= 0 && size_t(run->m_Material) < m_pModel->m_Materials.size()
                                 ? &m_pModel->m_Materials[size_t(run->m_Material)] : nullptr;
    if (blended) {
        if (!m || (m->m_Transparency == 0.0f && opacity == 1.0f))
            return;
    } else if (m && (m->m_Transparency != 0.0f || opacity != 1.0f)) {
        return;
    }
    IGfxTexture* texture = nullptr;
    GfxMaterial material = (mode & DRAW_COLOR) ? MakeColorMaterial(r, g, b) : CRenderDevice::MakeDefaultMaterial();
    if (m) {
        if (m->m_pTexture) {
            const TextureVariant* variant = m_pModel->FindTextureVariant(m_nTextureVariant);
            texture = variant && variant->m_pTexture ? variant->m_pTexture->texture : m->m_pTexture->texture;
        }
        const bool effect = m->m_Name == "EF-MATERIAL";
        if ((mode & DRAW_COLOR) && !effect)
            material = MakeColorMaterial(r, g, b);
        else if (effect && !m_bShadowCaster)
            material = CRenderDevice::MakeMaterial(m->m_Diffuse, m->m_Ambient, m->m_Specular);
        if (blended) {
            if (opacity == 1.0f) {
                material.Diffuse.a = m->m_Diffuse[3];
                material.Ambient.a = m->m_Ambient[3];
                material.Specular.a = m->m_Specular[3];
            } else {
                material.Diffuse.a = material.Ambient.a = material.Specular.a = opacity;
            }
        }
    }
    IGfxDevice* dev = m_pDevice->GetD3DDevice();
    dev->SetTexture(0, texture);
    dev->SetMaterial(material);

    if (mode & DRAW_CLIPPED) {
        DrawGeneratedBatch(GetGeneratedVertices(j), *run);
    } else if (m_bAnimating && s.IsSkinned()) {
        if (m_bCpuSkinning) {
            DrawBufferBatch(m_pSkinBuffer, *run, true);
        } else {
            for (int32_t group = 0; group < SKIN_MAX_WEIGHTS; ++group)
                if (run->m_Groups[group].m_FaceCount > 0)
                    DrawSkinnedGroup(group, m_pModel->m_pSkinBuffers[group], *run, material);
        }
    } else if (m_bAnimating && !s.IsDummy() && ValidAnimationIndex(m_nAnimation) && s.m_MorphTracks[size_t(m_nAnimation)]) {
        DrawGeneratedBatch(GetGeneratedVertices(j), *run);
    } else {
        DrawBufferBatch(m_pModel->m_pStaticBuffer, *run, false);
    }
}

void C3DObject::DrawBufferBatch(IGfxVertexBuffer* buffer, const MaterialRun& run, bool fromStart)
{
    if (!buffer)
        return;
    IGfxDevice* dev = m_pDevice->GetD3DDevice();
    g_nTriangleCount += run.m_FaceCount;
    dev->SetVertexShader(FVF_LIT);
    dev->SetStreamSource(0, buffer, 32);
    dev->DrawPrimitive(D3DPT_TRIANGLELIST, uint32_t((fromStart ? 0 : run.m_FirstVertex) + 3 * run.m_FirstFace),
                       uint32_t(run.m_FaceCount));
}

void C3DObject::DrawGeneratedBatch(const std::vector<GeneratedVertex>* list, const MaterialRun& run)
{
    if (!list || run.m_FirstFace < 0 || run.m_FaceCount <= 0)
        return;
    const size_t first = 3 * size_t(run.m_FirstFace), count = 3 * size_t(run.m_FaceCount);
    if (first + count > list->size())
        return;
    g_nTriangleCount += run.m_FaceCount;
    m_pDevice->DrawLitTriangleList(list->data() + first, uint32_t(count));
}

void C3DObject::BeginShaderSkinning()
{
    if (m_pManager && m_pManager->m_bSoftwareSkinning == 1)
        m_pDevice->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, 1);
    SetSkinningConstants();
    m_pDevice->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE, &m_nSavedFogVertexMode);
}

void C3DObject::EndShaderSkinning()
{
    if (m_pManager && m_pManager->m_bSoftwareSkinning == 1)
        m_pDevice->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, 0);
    m_pDevice->SetRenderState(D3DRS_FOGVERTEXMODE, m_nSavedFogVertexMode);
}

void C3DObject::SetSkinningConstants()
{
    IGfxDevice* dev = m_pDevice->GetD3DDevice();
    const Matrix4 view = m_pDevice->GetViewTransform();
    const Matrix4 projection = m_pDevice->GetProjectionTransform();
    const float nearValue = m_pManager ? m_pManager->m_fDepthNear : 0.0f;
    const float farValue = m_pManager ? m_pManager->m_fDepthFar : 0.0f;
    // An unset depth range gives 0 rather than an infinite scale.
    const float depth[4] = {farValue != nearValue ? 1.0f / (farValue - nearValue) : 0.0f, 1.0f, farValue, 1020.01f};
    dev->SetVertexShaderConstant(0, depth, 1);
    float direction[4] = {0, 0, 0, 0};
    GfxLight light;
    if (!m_bShadowCaster && GfxSucceeded(dev->GetLight(0, &light))) {
        Vector3 d(light.Direction[0], light.Direction[1], light.Direction[2]);
        if (Vec3Length(d) > 0.0f)
            Vec3Normalize(d, d);
        direction[0] = d.x, direction[1] = d.y, direction[2] = d.z;
    }
    dev->SetVertexShaderConstant(1, direction, 1);
    Matrix4 worldView, t;
    Mat4Multiply(worldView, view, m_matWorld);
    dev->SetVertexShaderConstant(4, Mat4Transpose(t, worldView).Data(), 4);
    dev->SetVertexShaderConstant(8, Mat4Transpose(t, projection).Data(), 4);
    dev->SetVertexShaderConstant(12, Mat4Transpose(t, m_matWorld).Data(), 4);
}

void C3DObject::DrawSkinnedGroup(int32_t g, IGfxVertexBuffer* buffer, const MaterialRun& run, const GfxMaterial& material)
{
    const int32_t index = m_bShadowCaster ? 9 + g : g;
    const uint32_t shader = m_pManager ? m_pManager->m_hShaders[index] : 0;
    // Without its shader the group cannot be bent; nothing is drawn rather than a wrong format.
    if (!buffer || !shader)
        return;
    IGfxDevice* dev = m_pDevice->GetD3DDevice();
    GfxLight light;
    const bool lit = !m_bShadowCaster && GfxSucceeded(dev->GetLight(0, &light));
    const float ambient[4] = {material.Ambient.r * (lit ? light.Ambient.r : 1.0f), material.Ambient.g * (lit ? light.Ambient.g : 1.0f),
                              material.Ambient.b * (lit ? light.Ambient.b : 1.0f), material.Ambient.a * (lit ? light.Ambient.a : 1.0f)};
    const float diffuse[4] = {material.Diffuse.r * (lit ? light.Diffuse.r : 1.0f), material.Diffuse.g * (lit ? light.Diffuse.g : 1.0f),
                              material.Diffuse.b * (lit ? light.Diffuse.b : 1.0f), material.Diffuse.a * (lit ? light.Diffuse.a : 1.0f)};
    dev->SetVertexShaderConstant(2, ambient, 1);
    dev->SetVertexShaderConstant(3, diffuse, 1);
    dev->SetVertexShader(shader);
    dev->SetStreamSource(0, buffer, SKIN_VERTEX_SIZES[g]);
    for (const SkinBatch& batch : run.m_Groups[g].m_Batches) {
        if (batch.m_FaceCount <= 0)
            continue;
        for (int32_t m = 0; m < batch.m_BoneCount && m < SKIN_BATCH_MAX_BONES; ++m) {
            const int32_t bone = batch.m_Bones[m];
            if (bone < 0 || size_t(bone) >= m_pBoneMatrices.size())
                continue;
            Matrix4 t;
            dev->SetVertexShaderConstant(uint32_t(16 + 4 * m), Mat4Transpose(t, m_pBoneMatrices[size_t(bone)]).Data(), 4);
        }
        g_nTriangleCount += batch.m_FaceCount;
        dev->DrawPrimitive(D3DPT_TRIANGLELIST, uint32_t(batch.m_FirstVertex), uint32_t(batch.m_FaceCount));
    }
}

void C3DObject::SetEffectMaterialColor(float r, float g, float b)
{
    if (!m_pModel)
        return;
    m_pModel->SetEffectMaterialColor(r, g, b);
    if (!m_bAttachmentsOn)
        return;
    int32_t list = -1;
    if (m_nAnimation != -1)
        list = m_nAnimation;
    else if (GetAlwaysAttachmentCount() > 0)
        list = kAlwaysList;
    if (list == -1)
        return;
    for (const AttachmentRecord& record : m_pModel->GetAttachments(list))
        if (record.m_pModel && record.m_AnimationIndex != -1)
            record.m_pModel->SetEffectMaterialColor(r, g, b);
}

void C3DObject::DrawBoxEdges(const Vector3 corners[8], uint32_t colour)
{
    ColouredVertex vertices[8];
    for (int k = 0; k < 8; ++k)
        vertices[k] = ColouredVertex{corners[k].x, corners[k].y, corners[k].z, colour, 0, 0.0f, 0.0f};
    // Corners that differ in one bit share an edge.
    static const uint16_t edges[24] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 2, 1, 3, 4, 6, 5, 7, 0, 4, 1, 5, 2, 6, 3, 7};
    m_pDevice->DrawIndexedLineList(vertices, 8, edges, 24);
}

void C3DObject::DrawDebugBoxes()
{
    if (!m_pModel || !m_pModel->GetGeometry() || !m_pDevice)
        return;
    m_pDevice->SetWorldTransform(m_matWorld);
    m_pDevice->ApplyStateBlock("Lines");
    Vector3 corners[8];
    for (int32_t j = 0; j < GetSubObjectCount(); ++j) {
        const SubObject& s = *SubObjectAt(j);
        if (s.IsDummy()) {
            GetDummyBox(s.m_Name, corners);
            DrawBoxEdges(corners, 0x9696FF);
        } else if (!s.IsSkinned()) {
            GetSubObjectCorners(j, true, corners);
            DrawBoxEdges(corners, 0x0000FF);
        }
    }
    GetBoundingCorners(true, corners);
    DrawBoxEdges(corners, 0xFF0000);
    if (std::vector<AttachmentNode>* list = CurrentList())
        for (AttachmentNode& node : *list)
            if (node.m_pObject && node.IsEnabled())
                node.m_pObject->DrawDebugBoxes();
}
