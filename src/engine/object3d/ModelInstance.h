#pragma once
// IModelInstance: a placed model as the simulation sees it — where its bounds and dummies are,
// which animation plays and how long its clips and time labels are, whether it is a model's
// shared instance, which texture variant it wears. Nothing here draws or needs the graphics
// device: the simulation holds instances through this interface only, and a game without a
// window links without the renderer. The 3D object implements it; drawing, picking and the
// pose stay the presentation's.
//
// Positions, bounds and dummies are in the model's space; callers apply the world matrix.
// Threads: main thread only.
#include <cstdint>
#include <string>

#include "engine/maths/Vector3.h"

class IModelShape;

// An instance's animation as a record or a replacement instance carries it on.
struct AnimationState {
    int32_t m_AnimationId = -1;
    bool m_bAnimating = false;
    bool m_bFrozen = false;
    int32_t m_Elapsed = 0;
    float m_Speed = 128.0f;
    int32_t m_Tick = 0;
    int32_t m_Zero = 0;
};

class IModelInstance {
public:
    virtual ~IModelInstance() = default;

    // The model it is an instance of; null before one was set.
    virtual const IModelShape* GetModel() const = 0;
    // A model's shared instance belongs to the models, never to whoever points at it.
    virtual bool IsShared() const = 0;

    // ---- Bounds and dummies ----
    // With `animated`, the bounds of the current frame while an animation runs and was
    // evaluated; otherwise those of the model file.
    virtual Vector3 GetBoundingCenter(bool animated) = 0;
    virtual float GetBoundingRadius(bool animated) = 0;
    virtual Vector3 GetBoundingHalfExtents(bool animated) = 0;
    virtual bool GetBoundingCorners(bool animated, Vector3 out[8]) = 0;
    // False, and (0, 0, 0), when neither the model nor an attached one has that dummy.
    virtual bool GetDummyPosition(const std::string& name, Vector3& out) = 0;
    virtual bool GetDummyBox(const std::string& name, Vector3 out[8]) = 0;

    // ---- Animation ----
    // Non-zero when the animation started.
    virtual int32_t StartAnimation(int32_t id, float speed, bool blend, int32_t elapsed) = 0;
    virtual void GetAnimationState(AnimationState& out) const = 0;
    virtual int32_t SetAnimationState(const AnimationState& state, bool blend) = 0;
    // The time of a label in the clip of an animation id; 0 when either is missing.
    virtual int32_t GetTimeLabel(int32_t labelId, int32_t animationId) const = 0;
    // Clip length in milliseconds of an animation slot; 0 when it is not loaded.
    virtual uint32_t GetAnimationLength(int32_t index) const = 0;
    // Every named slot is loaded now or queued; count of slots still missing afterwards.
    virtual int LoadAllAnimations() = 0;
    // The slot of an animation id (-1 when the model has none), and that slot loaded now.
    virtual int32_t MapAnimationId(int32_t id) const = 0;
    virtual bool LoadAnimation(int32_t index) = 0;
    virtual bool SetSpeed(float speed) = 0;
    // False when neither the model nor an attached one has a sub-object of that name.
    virtual bool SetSubObjectVisible(const std::string& name, bool visible) = 0;

    // ---- Look ----
    // The texture variant drawn in place of every textured material (none: -1).
    virtual void SetTextureVariant(int32_t id) = 0;
    // The list of variants becomes the one entry value at index.
    virtual void SetTextureVariants(int32_t index, int32_t value) = 0;
};
