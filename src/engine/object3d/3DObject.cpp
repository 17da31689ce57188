/*
 * Builds and manages one instance of a shared model: its pose, hidden sub-objects and attached
 * child instances. SetModel must come before Init, which sizes the per-instance arrays and creates
 * the permanent attachments; those of a single animation are added by CreateAttachments with its
 * index. The attachment table owns the children, while its lists hold plain pointers that may name
 * one child several times. Visibility and upgrade changes start at this object and pass on to the
 * children in the current animation's list and the always list.
 */
#include "engine/object3d/3DObject.h"

#include "core/Logger.h"
#include "engine/models/Model.h"
#include "engine/models/ModelGeometry.h"
#include "engine/models/ModelManager.h"
#include "engine/object3d/ObjectHelpers.h"

#include <algorithm>

using namespace object3d;

// ---- Life cycle -----------------------------------------------------------------------------------

C3DObject::C3DObject(CModelManager* manager) : m_pManager(manager)
{
    Mat4Identity(m_matWorld);
    // Without a manager the object has no device and is on no list.
    if (m_pManager) {
        m_pDevice = m_pManager->m_pDevice;
        m_pModelDevice = m_pManager->GetModelDevice();
        m_pManager->AddPrivateObject(this);
    }
}

C3DObject::~C3DObject()
{
    ReleaseSkinBuffer();
    // m_bShared decides which list is searched, so the flag has to match the list the object is
    // really on.
    if (m_pManager) {
        if (m_bShared)
            m_pManager->RemoveSharedObject(this);
        else
            m_pManager->RemovePrivateObject(this);
    }
    // The table deletes the attached instances, which unlink themselves.
    m_pAttachments.reset();
}

// The result points into the model's geometry, which other instances of the model share, so
// changes through it affect them too.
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

// Resets pose and hidden flags to the current model's sizes; without a model nothing is touched.
bool C3DObject::Init()
{
    if (!m_pModel)
        return false;
    const size_t subs = size_t(GetSubObjectCount());
    const size_t bones = size_t(GetBoneCount());
    m_Pose.Reset(subs, bones);
    m_pHidden.assign(subs, 0);
    // Rest pose until the first evaluation.
    for (size_t i = 0; i < subs && i < m_pModel->m_pRestMatrices.size(); ++i)
        if (!SubObjectAt(int32_t(i))->IsSkinned())
            m_Pose.SetSubObjectMatrix(i, m_pModel->m_pRestMatrices[i]);
    if (CreateAttachmentTable()) {
        // One empty list per animation slot; only the always list is filled here.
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
        // A list that already has as many nodes as the model has records is complete, so asking
        // again adds nothing.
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
        // One child per model is enough: records naming the same model, even under different
        // animations, share the instance and differ only in their node's settings.
        C3DObject* child = FindAttachedObject(record.m_pModel);
        if (!child) {
            std::unique_ptr<C3DObject> made = MakeInstance(record.m_pModel);
            // The child listed itself with the manager when it was made; this flag tells
            // ReleaseObjects to leave its deletion to the table.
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

// An index outside the animation lists, such as -1, falls back to the always list. The result is
// therefore null only without a table, which is why callers that checked the table dereference it
// directly.
std::vector<AttachmentNode>* C3DObject::GetAttachmentList(int32_t index) const
{
    if (!m_pAttachments)
        return nullptr;
    if (index < 0 || size_t(index) >= m_pAttachments->m_AnimationLists.size())
        return &m_pAttachments->m_AlwaysList;
    return &m_pAttachments->m_AnimationLists[size_t(index)];
}

// With no animation playing and nothing permanently attached, null spares the caller an empty
// list.
std::vector<AttachmentNode>* C3DObject::CurrentList() const
{
    std::vector<AttachmentNode>* list = GetAttachmentList(m_Clock.Animation());
    if (list && m_Clock.Animation() == -1 && list->empty())
        return nullptr;
    return list;
}

// Switching to shared only leaves the private list; joining the shared list is up to the manager's
// GetSharedObject. Switching back does both steps here.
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

// Replaces the whole table, with zeros before the chosen entry: index 3 and value 2 give 0, 0, 0,
// 2. A negative index counts as 0.
void C3DObject::SetTextureVariants(int32_t index, int32_t value)
{
    m_TextureVariants.assign(size_t(std::max(index, 0)) + 1, 0);
    m_TextureVariants[size_t(std::max(index, 0))] = value;
}

void C3DObject::SetUpgrades(const std::vector<int32_t>& ids)
{
    m_Upgrades = ids;
    UpdateAttachmentVisibility(m_Clock.Animation());
    if (m_bAttachmentsOn)
        StartAttachedAnimationsBlended(m_Clock.Speed(), uint32_t(m_Clock.LastTime()), m_Clock.Elapsed());
}

// The flag sits on the child, which several lists may share. That is consistent because the answer
// depends only on the child's model and this object's upgrades.
void C3DObject::UpdateAttachmentVisibility(int32_t index)
{
    std::vector<AttachmentNode>* list = GetAttachmentList(index);
    if (!list || (index == -1 && list->empty()))
        return;
    for (AttachmentNode& node : *list)
        if (node.m_pObject)
            node.m_pObject->m_bEnabled = IsAttachmentEnabled(node);
}

// Without upgrades everything shows. Otherwise one common id is enough: with upgrades 2 and 5, a
// model listing 5 is enabled, while one listing 7 or nothing is not.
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

// The first match wins: own sub-objects, then the current animation's enabled children, then the
// always list, each child searching its own attachments in turn. False means that no one had the
// name.
bool C3DObject::SetSubObjectVisible(const std::string& name, bool visible)
{
    const std::string lower = ToLowerUmlaut(name);
    for (int32_t i = 0; i < GetSubObjectCount(); ++i)
        if (SubObjectAt(i)->m_Name == lower) {
            m_pHidden[size_t(i)] = visible ? 0 : 1;
            return true;
        }
    if (!m_bAttachmentsOn || !m_pAttachments)
        return false;
    if (m_Clock.Animation() != -1)
        for (AttachmentNode& node : *GetAttachmentList(m_Clock.Animation()))
            if (node.m_pObject && node.IsEnabled() && node.m_pObject->SetSubObjectVisible(lower, visible))
                return true;
    // Unlike the list above, permanent children are searched even when disabled.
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
    if (m_Clock.Animation() != -1)
        for (AttachmentNode& node : *GetAttachmentList(m_Clock.Animation()))
            if (node.m_pObject && node.IsEnabled())
                node.m_pObject->SetAllSubObjectsVisible(visible);
    // Permanent children without an animation index are left as they are.
    for (AttachmentNode& node : m_pAttachments->m_AlwaysList)
        if (node.m_pObject && node.IsEnabled() && node.m_AnimationIndex != -1)
            node.m_pObject->SetAllSubObjectsVisible(visible);
}

// Without a manager the same steps as in NewObject are done by hand, and the instance is not
// listed anywhere.
std::unique_ptr<C3DObject> C3DObject::MakeInstance(CModel* model) const
{
    if (m_pManager)
        return m_pManager->NewObject(model);
    auto object = std::make_unique<C3DObject>(nullptr);
    object->SetModel(model);
    object->Init();
    return object;
}

// Gives the caller a new instance of whichever model contains the sub-object, never the existing
// child. Only directly attached models are examined, and only in lists already built.
std::unique_ptr<C3DObject> C3DObject::CreateObjectWithSubObject(const std::string& name)
{
    if (!m_pModel || !m_pModel->GetGeometry())
        return nullptr;
    const std::string lower = ToLowerUmlaut(name);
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

