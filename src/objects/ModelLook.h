#pragma once
// The look of an object that holds one model instance, as the headless look (CModelVisual) and
// the mesh render handle share it: a game without a window must answer the simulation's
// questions (bounds, dummies, animation) and save its look exactly as one on screen, so both
// take them from this one copy.
//
// TModelLook<Base> answers IVisualProxy's questions for a Base derived from it; the class
// below it keeps the instance and says how a model loads. CModelLook holds the members saved
// under their names.
//
// Threads: main thread only.
#include <array>
#include <cstdint>
#include <string>

#include "core/TextArchive.h"
#include "engine/maths/Vector3.h"
#include "engine/object3d/ModelInstance.h"

class CModelLook {
protected:
    // The members, and the instance's animation under "m_MainMesh"; on loading, state holds
    // the saved animation for the instance made again from the names.
    void SerializeLook(CTextArchive& archive, IModelInstance* object, AnimationState& state);
    void StorePackedColor(uint32_t argb);
    // The far stage's file beside the near one's.
    static std::string LodMeshName(const std::string& meshFile);
    // A replacement instance plays on where the old one was.
    static void CarryAnimation(IModelInstance* from, IModelInstance& to);
    static Vector3 HalfExtentsOf(IModelInstance* object, bool animated);
    static void CornersOf(IModelInstance* object, Vector3 out[8], bool animated);
    static int32_t TimeLabelOf(IModelInstance* object, int32_t animation, int32_t label);

    uint32_t m_Color = 0xFFFFFFFFu;
    float m_fColorR = 1.0f;
    float m_fColorG = 1.0f;
    float m_fColorB = 1.0f;
    float m_Alpha = 1.0f;
    float m_Brightness = 1.0f;
    std::array<std::string, 2> m_LODLevels;
    int32_t m_curLOD = 0;
    std::string m_StaticMeshFilename;
    std::string m_MeshFilename;
    bool m_MeshLoaded = false;
};

template <class Base>
class TModelLook : public Base, protected CModelLook {
public:
    using Base::Base;

    bool Serialize(CTextArchive& archive) override
    {
        AnimationState state;
        SerializeLook(archive, Instance(), state);
        if (archive.IsLoading()) {
            // The instance is not saved: it comes back from the names, in the saved animation.
            if (!m_StaticMeshFilename.empty()) {
                ReplaceObject(m_StaticMeshFilename, false);
            } else if (!m_MeshFilename.empty()) {
                m_MeshLoaded = false;
                this->SetMeshName(m_MeshFilename, false, false);
            }
            if (Instance() && state.m_AnimationId >= 0)
                Instance()->SetAnimationState(state, false);
        }
        return true;
    }

    Vector3 GetBoundingCenter(Vector3& out, bool animated) override
    {
        return out = Loaded(false) ? Instance()->GetBoundingCenter(animated) : Vector3();
    }
    Vector3 GetBoundingHalfExtents(Vector3& out, bool animated) override
    {
        return out = HalfExtentsOf(Loaded(false), animated);
    }
    float GetBoundingRadius(bool animated) override
    {
        return Loaded(false) ? Instance()->GetBoundingRadius(animated) : 0.0f;
    }
    void GetBoundingCorners(Vector3 out[8], bool animated) override { CornersOf(Loaded(false), out, animated); }
    bool GetDummyPosition(const std::string& name, Vector3& out) override
    {
        return Loaded(false) && Instance()->GetDummyPosition(name, out);
    }
    int32_t GetAnimationTimeLabel(int32_t animation, int32_t label) override
    {
        return TimeLabelOf(Loaded(true), animation, label);
    }
    int32_t StartAnimation(int32_t animation, float speed, bool blend, int32_t startTime) override;
    bool ShowSubObject(const std::string& name, bool visible) override
    {
        return Loaded(false) && Instance()->SetSubObjectVisible(name, visible);
    }
    void SetAnimationSpeed(float speed) override
    {
        if (Loaded(false))
            Instance()->SetSpeed(speed);
    }
    IModelInstance* GetObject(const std::string* subObject) override
    {
        if (!Instance() && !m_MeshFilename.empty() && !m_MeshLoaded)
            this->SetMeshName(m_MeshFilename, false, true);
        return subObject ? nullptr : Instance();
    }
    void SetAlpha(float alpha) override { m_Alpha = alpha; }
    void SetBrightness(float brightness) override { m_Brightness = brightness; }

protected:
    // The model instance held; null while none is loaded.
    virtual IModelInstance* Instance() const = 0;
    // The shared instance of the named model, or the name kept until it has loaded.
    virtual void ReplaceObject(const std::string& name, bool log) = 0;
    // Tries again to load whatever model is still pending.
    virtual void EnsureMeshLoaded(bool log) = 0;

private:
    IModelInstance* Loaded(bool log)
    {
        EnsureMeshLoaded(log);
        return Instance();
    }
};

// The start of an animation is logged, and does not wait for a pending model.
void LogAnimationStart(int32_t animation, int32_t startTime);

template <class Base>
int32_t TModelLook<Base>::StartAnimation(int32_t animation, float speed, bool blend, int32_t startTime)
{
    LogAnimationStart(animation, startTime);
    return Instance() ? Instance()->StartAnimation(animation, speed, blend, startTime) : 0;
}
