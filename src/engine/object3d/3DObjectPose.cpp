/*
 * Turns the clock's state into a pose: a matrix for each visible sub-object, bone matrices, and
 * generated or clipped vertices. Update decides whether work is due, then takes the world
 * transform, invalidates the bounds, advances the clock and calls Evaluate, in that order.
 * Evaluate picks one source of motion per sub-object and then passes the same mode and time on to
 * the attachments. Vertex work is delegated to m_Vertices and key sampling to m_Pose.
 */
#include "engine/object3d/3DObject.h"

#include "engine/models/ModelDevice.h"
#include "engine/models/Model.h"
#include "engine/models/ModelGeometry.h"
#include "engine/models/ModelManager.h"
#include "engine/object3d/ObjectHelpers.h"

using namespace object3d;

// ---- Pose evaluation ------------------------------------------------------------------------------

PoseSettings C3DObject::Settings() const
{
    // Without a manager, interpolation counts as switched on.
    return PoseSettings{m_pModel, !m_pManager || m_pManager->m_bInterpolate != 0, m_bInterpolateBoneKeys != 0};
}

void C3DObject::TakeWorldTransform()
{
    if (m_pModelDevice)
        m_matWorld = m_pModelDevice->GetModelWorldTransform();
}

void C3DObject::SetRestMatrix(int32_t subObject)
{
    // A negative index turns into a huge size_t and fails this check too; the matrix then keeps
    // its former value.
    if (size_t(subObject) < m_pModel->m_pRestMatrices.size())
        m_Pose.SetSubObjectMatrix(size_t(subObject), m_pModel->m_pRestMatrices[size_t(subObject)]);
}

void C3DObject::EvaluateSkeleton(int32_t i, float w, bool blending)
{
    // Bones place the skinned vertices, so a sub-object matrix other than identity would move them
    // a second time.
    m_Pose.SetSubObjectMatrix(size_t(i), Identity());
    m_Pose.EvaluateSkeleton(*m_pModel->GetGeometry(), Settings(), m_Clock, w, blending, m_matWorld);
    // A frozen pose that was already evaluated does not change, so its skinned vertices are kept.
    if (m_Vertices.IsCpuSkinning() && m_Vertices.GetSkinBuffer() && !(m_Clock.IsFrozen() && m_bEvaluated))
        m_Vertices.SkinOnCpu(m_pModel, m_Pose.BoneMatrices());
}

void C3DObject::EvaluateVertexAnimation(int32_t i, int32_t mode, float w, bool blending)
{
    const SubObject& s = *SubObjectAt(i);
    std::vector<CVector3> positions, normals;
    // If there is nothing to sample, the earlier vertices and matrix stay in place.
    if (!m_Pose.SampleMorph(i, s, m_Clock, w, blending, positions, normals))
        return;
    // Clipping needs a mesh it can still cut, so the clipped mode stores a deformed copy instead
    // of finished face vertices.
    if (mode & DRAW_CLIPPED)
        m_Vertices.SetDeformedMesh(size_t(i), CopyDeformedMesh(s, positions.data(), normals.data()));
    else
        m_Vertices.SetGeneratedVertices(size_t(i), BuildFaceVertices(s, positions.data(), normals.data()));
    m_Pose.SetSubObjectMatrix(size_t(i), Identity());
}

void C3DObject::EvaluateAttachments(int32_t mode, float clipFraction, uint32_t now)
{
    std::vector<AttachmentNode>* list = CurrentList();
    if (!list)
        return;
    for (AttachmentNode& node : *list)
        if (node.m_pObject && node.m_AnimationIndex != -1 && node.IsEnabled()) {
            // Must precede the child's Evaluate, which hands m_matWorld to its skeleton.
            node.m_pObject->m_matWorld = m_matWorld;
            node.m_pObject->Evaluate(mode, clipFraction, now);
        }
}

void C3DObject::Evaluate(int32_t mode, float clipFraction, uint32_t now)
{
    if (!m_pModel || !m_pModel->GetGeometry())
        return;
    const size_t subs = size_t(GetSubObjectCount());
    m_Vertices.PrepareEvaluation(subs, (mode & DRAW_CLIPPED) != 0);
    const bool animating = m_Clock.IsAnimating() && ValidAnimationIndex(m_Clock.Animation());
    const bool blending = animating && m_Clock.PrevAnimation() >= 0 && m_Clock.PrevAnimation() < MODEL_MAX_ANIMATIONS && IsBlending(now);
    // A weight of 1 means the current animation alone shapes the pose.
    const float w = blending ? GetBlendWeight(now) : 1.0f;
    const bool hasBones = GetBoneCount() > 0;
    for (size_t i = 0; i < subs; ++i) {
        if (m_pHidden[i])
            continue;
        const SubObject& s = *SubObjectAt(int32_t(i));
        if (animating) {
            // The order sets the priority: bones, then an object track, then a morph track, then
            // the rest matrix. A sub-object with both kinds of track therefore follows its object
            // track.
            if (s.IsSkinned() && hasBones)
                EvaluateSkeleton(int32_t(i), w, blending);
            else if (!s.IsDummy() && s.m_ObjectTracks[size_t(m_Clock.Animation())])
                m_Pose.EvaluateSubObjectTransform(int32_t(i), s, Settings(), m_Clock, w, blending);
            else if (!s.IsDummy() && s.m_MorphTracks[size_t(m_Clock.Animation())])
                EvaluateVertexAnimation(int32_t(i), mode, w, blending);
            else
                SetRestMatrix(int32_t(i));
        } else if (s.IsSkinned()) {
            m_Pose.SetSubObjectMatrix(i, Identity());
        } else if (!s.IsDummy()) {
            SetRestMatrix(int32_t(i));
        }
    }
    if (mode & DRAW_CLIPPED)
        BuildClipBuffers(clipFraction, m_Clock.IsAnimating() && !m_Clock.IsFrozen());
    if (m_bAttachmentsOn)
        EvaluateAttachments(mode, clipFraction, now);
    // Set last, because EvaluateSkeleton reads it to make sure the first evaluation skins even
    // when the clock is frozen.
    m_bEvaluated = true;
}

void C3DObject::Update(int32_t interval, bool force)
{
    if (m_bShared && !force)
        return;
    const uint32_t now = GetAnimationTime();
    TakeWorldTransform();
    if (interval > 0) {
        CreateSkinBuffer();
        const int32_t updates = m_Vertices.CountUpdate();
        // The first evaluation is done at once. Later ones wait for both the count and a new time:
        // with an interval of 3, a count of 2 does nothing, and a count of 3 evaluates and resets
        // the counter.
        if (!m_bEvaluated || (updates >= interval && now != uint32_t(m_Clock.LastTime()))) {
            InvalidateBounds();
            AdvanceTime(now);
            Evaluate(DRAW_NORMAL, 0.0f, now);
            m_Vertices.ResetUpdateCount();
        }
        return;
    }
    ReleaseSkinBuffer();
    // Several calls at the same animation time need only one evaluation.
    if (m_bEvaluated && now == uint32_t(m_Clock.LastTime()))
        return;
    InvalidateBounds();
    AdvanceTime(now);
    Evaluate(DRAW_NORMAL, 0.0f, now);
}


// ---- Vertex generation ----------------------------------------------------------------------------

std::vector<GeneratedVertex> C3DObject::BuildFaceVertices(const SubObject& sub, const CVector3* positions,
                                                          const CVector3* normals)
{
    return CObjectVertices::BuildFaceVertices(sub, positions, normals);
}

std::unique_ptr<SubObject> C3DObject::CopyDeformedMesh(const SubObject& sub, const CVector3* positions,
                                                       const CVector3* normals)
{
    return CObjectVertices::CopyDeformedMesh(sub, positions, normals);
}

std::vector<GeneratedVertex> C3DObject::ClipBelowHeight(int32_t index, const SubObject& sub, float fraction,
                                                        const BoundsBlock& box, bool toModelSpace)
{
    return m_Vertices.ClipBelowHeight(*m_pModel, index, sub, fraction, box, toModelSpace);
}

void C3DObject::BuildClipBuffers(float fraction, bool rebuild)
{
    if (!m_pModel)
        return;
    const int32_t animation = m_Clock.Animation();
    // An invalid animation slot is passed on as -1.
    m_Vertices.BuildClipBuffers(*m_pModel, m_pHidden, ValidAnimationIndex(animation) ? animation : -1, fraction, rebuild);
}

void C3DObject::CreateSkinBuffer() { m_Vertices.CreateSkinBuffer(m_pModel, m_pModelDevice); }

void C3DObject::ReleaseSkinBuffer() { m_Vertices.ReleaseSkinBuffer(m_pModel); }

bool C3DObject::SkinVertices(std::vector<CVector3>& positions, std::vector<CVector3>& normals) const
{
    return CObjectVertices::SkinVertices(m_pModel, m_Pose.BoneMatrices(), positions, normals);
}
