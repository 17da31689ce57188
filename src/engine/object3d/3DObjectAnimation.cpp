/*
 * Picks the animation an instance plays, sets up its clock and key cursors, and passes starts,
 * stops, freezing and time on to attached instances. A start turns the caller's id into a slot
 * index, makes that slot's attachments, gets the keys loaded, and then resets clock, speed and
 * cursors in that order. The direct start drops the old animation, while the blended one keeps its
 * cursors for a cross-fade. AdvanceTime then moves the clock on and recurses down the attachments.
 */
#include "engine/object3d/3DObject.h"

#include <algorithm>

#include "engine/models/AnimationResource.h"
#include "engine/models/Model.h"
#include "engine/models/ModelGeometry.h"
#include "engine/models/ModelLoader.h"
#include "engine/models/ModelManager.h"
#include "engine/object3d/ObjectHelpers.h"

using namespace object3d;

// ---- Animation clock ------------------------------------------------------------------------------

bool C3DObject::ValidAnimationIndex(int32_t index) const
{
    return m_pModel && index >= 0 && index < m_pModel->GetAnimationCount() && index < MODEL_MAX_ANIMATIONS;
}

// Ids set in the model win over slot positions. With five slots and slot 0 carrying id 3, id 3
// gives 0; if no slot carries it, id 3 is taken as slot 3. Id 7 gives -1, and so does -1, because
// slots without an id are skipped.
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

// Goes from slot to id for callers that hold an index, such as attachment nodes, but must call a
// start, which takes an id. A slot without an id yields its own index, which MapAnimationId
// accepts as a fallback.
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
    // In background mode the request is only queued, so null can mean "not loaded yet" and callers
    // have to cope with it.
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
    // Children are loaded even when the own keys or an earlier child failed, because the recursive
    // call stands before "&& ok". One call thus requests everything the animation needs, yet
    // reports true only if all of it is there.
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
    // A slot that was merely queued counts as missing, as does one with neither keys nor a name.
    int missing = 0;
    const int32_t count = m_pModel->GetAnimationCount();
    for (int32_t i = 0; i < count; ++i)
        if (!LoadAnimation(i))
            ++missing;
    return missing;
}

bool C3DObject::SetSpeed(float speed)
{
    if (!ValidAnimationIndex(m_Clock.Animation()))
        return false;
    const AnimationResource* resource = m_pModel->GetAnimation(m_Clock.Animation());
    if (!resource)
        return false;
    // Speed 128 is normal pace, and zero or less means the same. The scale stretches duration, so
    // a higher speed makes it smaller: with m_TimeScale 1, speed 256 gives 0.5 and speed 64 gives
    // 2.
    const float s = speed <= 0.0f ? 128.0f : speed;
    const float scale = resource->m_TimeScale / (s * 0.0078125f);
    m_Clock.SetTimeScale(scale < 0.0f ? 0.0f : scale);
    return true;
}

// Length in milliseconds at normal pace, before the clock's time scale. It does not trigger a
// load, so an animation whose keys are absent has length 0.
uint32_t C3DObject::GetAnimationLength(int32_t index) const
{
    const AnimationResource* resource = m_pModel ? m_pModel->GetAnimation(index) : nullptr;
    if (!resource || resource->m_TicksPerFrame == 0 || resource->m_FramesPerSecond <= 0)
        return 0;
    // Whole frames only: 4900 ticks at 160 per frame are 30 frames, which at 30 frames per second
    // make 1000 ms. The 64-bit product keeps long animations from overflowing.
    const uint32_t frames = resource->GetLength() / resource->m_TicksPerFrame;
    return uint32_t(int64_t(frames) * 1000 / resource->m_FramesPerSecond);
}

void C3DObject::SetFrozen(bool frozen)
{
    m_Clock.SetFrozen(frozen);
    if (!m_bAttachmentsOn)
        return;
    if (std::vector<AttachmentNode>* list = CurrentList())
        for (AttachmentNode& node : *list)
            if (node.m_pObject && node.m_AnimationIndex != -1 && node.IsEnabled())
                node.m_pObject->SetFrozen(frozen);
}

void C3DObject::GetAnimationState(AnimationState& out) const
{
    out.m_AnimationId = m_Clock.AnimationId();
    out.m_bAnimating = m_Clock.IsAnimating();
    out.m_bFrozen = m_Clock.IsFrozen();
    out.m_Elapsed = m_Clock.Elapsed();
    out.m_Speed = m_Clock.Speed();
    out.m_Tick = m_Clock.Tick();
    out.m_Zero = 0;
}

int32_t C3DObject::SetAnimationState(const AnimationState& state, bool blend)
{
    const int32_t result = StartAnimation(state.m_AnimationId, state.m_Speed, blend, state.m_Elapsed);
    if (result != 0) {
        // These go in after the start, which unfreezes the instance and restarts the clock and
        // would otherwise wipe the saved values.
        m_Clock.SetAnimating(state.m_bAnimating);
        SetFrozen(state.m_bFrozen);
        m_Clock.SetTick(state.m_Tick);
    }
    return result;
}

// Returns 0 for an unknown animation, absent keys or a missing label, so a label at time 0 looks
// the same. Asking may load or queue the keys.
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

// Needs the time scale of the new animation, so SetSpeed has to run first.
void C3DObject::StartCursors(int32_t index)
{
    if (GetBoneCount() > 0)
        m_Pose.StartBoneCursors(*m_pModel->GetGeometry(), index, m_Clock.TimeScale());
    if (GetSubObjectCount() > 0)
        m_Pose.StartSubObjectCursors(*m_pModel->GetGeometry(), index, m_Clock.TimeScale());
}

int32_t C3DObject::StartAnimation(int32_t id, float speed, bool blend, int32_t elapsed)
{
    const uint32_t now = GetAnimationTime();
    // The two starts take elapsed and now in opposite order.
    return blend ? StartAnimationBlended(id, speed, now, elapsed) : StartAnimationDirect(id, speed, elapsed, now);
}

// Returns the start time, -1 for an unknown animation or a shared instance, or 0 while keys are
// still missing, in which case the old animation stays current.
int32_t C3DObject::StartAnimationDirect(int32_t id, float speed, int32_t elapsed, uint32_t now)
{
    UpdateAttachmentVisibility(m_Clock.Animation());
    ReleaseSkinBuffer();
    const int32_t index = MapAnimationId(id);
    if (!ValidAnimationIndex(index) || m_bShared)
        return -1;
    // Must precede LoadAnimation, which walks this slot's attachment list to load the children's
    // keys as well.
    CreateAttachments(index);
    if (!LoadAnimation(index))
        return 0;
    m_bEvaluated = false;
    m_Clock.SetSpeed(speed);
    // The clock still names the old animation here, so this unfreezes the old attachments; new
    // ones are unfrozen by their own start.
    SetFrozen(false);
    StopAnimation();
    m_Clock.SetAnimation(index, id);
    std::fill(m_pHidden.begin(), m_pHidden.end(), 0);
    // SetSpeed reads the clock's current animation, so it follows SetAnimation, and the duration
    // below depends on its scale: 1000 ms at scale 0.5 runs for 500 ms.
    SetSpeed(speed);
    m_Clock.ClearBlendStart();
    m_Clock.Restart(int32_t(GetAnimationTime()), RoundToInt(float(GetAnimationLength(index)) * m_Clock.TimeScale()),
                    elapsed, now);
    StartCursors(index);
    if (m_bAttachmentsOn)
        StartAttachedAnimations(speed, elapsed, now);
    return m_Clock.StartTime();
}

int32_t C3DObject::StartAnimationBlended(int32_t id, float speed, uint32_t now, int32_t elapsed)
{
    UpdateAttachmentVisibility(m_Clock.Animation());
    ReleaseSkinBuffer();
    const int32_t index = MapAnimationId(id);
    if (!ValidAnimationIndex(index) || m_bShared)
        return -1;
    CreateAttachments(index);
    if (!LoadAnimation(index))
        return 0;
    m_bEvaluated = false;
    m_Clock.SetSpeed(speed);
    SetFrozen(false);
    if (m_Clock.IsFadeStarting(now))
        return 0;
    // The old cursors must be put aside before ClearCursors and before SetAnimation replaces the
    // slot. StopAnimation is not called on this path, so the old attachments are not stopped
    // either.
    if (m_Clock.KeepAsPrevious(index, now))
        m_Pose.KeepCursorsAsPrevious();
    m_Pose.ClearCursors();
    m_Clock.SetAnimating(false);
    m_Clock.SetStartTime(0);
    m_Clock.SetAnimation(index, id);
    SetSpeed(speed);
    m_Clock.Restart(int32_t(GetAnimationTime()), RoundToInt(float(GetAnimationLength(index)) * m_Clock.TimeScale()),
                    elapsed, now);
    StartCursors(index);
    if (m_bAttachmentsOn)
        StartAttachedAnimationsBlended(speed, now, elapsed);
    std::fill(m_pHidden.begin(), m_pHidden.end(), 0);
    return m_Clock.StartTime();
}

void C3DObject::StartAttachedAnimations(float speed, int32_t elapsed, uint32_t now)
{
    if (!m_pAttachments)
        return;
    if (m_Clock.IsAnimating() && m_Clock.Animation() != -1) {
        for (AttachmentNode& node : *GetAttachmentList(m_Clock.Animation()))
            if (node.m_pObject && node.IsEnabled()) {
                // A node with index -1 passes through as id -1, which maps to no slot, so its
                // start returns -1.
                node.m_pObject->StartAnimationDirect(node.m_pObject->GetAnimationIdOfIndex(node.m_AnimationIndex), speed, elapsed, now);
                // Children take over the parent's start time so that they run in step with it.
                node.m_pObject->m_Clock.SetStartTime(m_Clock.StartTime());
            }
    } else if (m_Clock.Animation() == -1 && !m_pAttachments->m_AlwaysList.empty()) {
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
    if (m_Clock.IsAnimating() && m_Clock.Animation() != -1)
        list = GetAttachmentList(m_Clock.Animation());
    else if (m_Clock.Animation() == -1 && !m_pAttachments->m_AlwaysList.empty())
        list = &m_pAttachments->m_AlwaysList;
    if (!list)
        return;
    // Unlike the direct start, children keep the start time their own clock worked out.
    for (AttachmentNode& node : *list)
        if (node.m_pObject && node.IsEnabled())
            node.m_pObject->StartAnimationBlended(node.m_pObject->GetAnimationIdOfIndex(node.m_AnimationIndex), speed, now, elapsed);
}

void C3DObject::StopAnimation()
{
    // For slot -1 the lookup yields the always-list, so those attachments stop too. Disabled nodes
    // are included, unlike in the other walks.
    const int32_t stopped = m_Clock.Animation();
    m_Clock.SetAnimating(false);
    m_Clock.SetStartTime(0);
    m_Pose.ClearAllCursors();
    if (std::vector<AttachmentNode>* list = GetAttachmentList(stopped))
        for (AttachmentNode& node : *list)
            if (node.m_pObject)
                node.m_pObject->StopAnimation();
    m_Clock.Stop();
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
    if (m_Clock.IsAnimating()) {
        m_Clock.Advance(now, *m_pModel);
        // The list is looked up after Advance, from whatever animation the clock then holds.
        if (m_bAttachmentsOn)
            advanceChildren(GetAttachmentList(m_Clock.Animation()));
    } else if (m_Clock.Animation() == -1 && m_bAttachmentsOn && m_pAttachments && !m_pAttachments->m_AlwaysList.empty()) {
        // An instance with no animation of its own still drives its always-list; one that has a
        // slot but is not animating advances nothing.
        advanceChildren(&m_pAttachments->m_AlwaysList);
    }
}

