#pragma once
// A running effect: one part object per part of its template (particle emitters, billboards,
// model instances), a position, y rotation, scale and optional move target, and a clock of its
// own that stands still while nobody draws the effect (unless it was asked to advance).
//
// Owners create effects through CEffectManager, move them every frame (Move), draw them
// (Render), stop them (Stop until it returns true) and delete them. Effects are presentation:
// nothing here reads or changes simulation state, and their random numbers come from the
// effects' own generator.
#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"
#include "render/effects/EffectKeys.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CEffect;
class CEffectManager;
class CEffectTemplate;

enum ESubEffectType : int32_t {
    SUBEFFECT_PARTICLE = 1,
    SUBEFFECT_BILLBOARD = 2,
    SUBEFFECT_OBJECT = 3,
};

class CSubEffectTemplate {
public:
    CSubEffectTemplate(CEffectTemplate* owner, int32_t type, const char* name) : m_Owner(owner), m_Type(type), m_Name(name) {}
    virtual ~CSubEffectTemplate() = default;
    CEffectTemplate* m_Owner;
    int32_t m_Type;
    std::string m_Name;
};

class CSubEffect {
public:
    CSubEffect(CEffect* effect, CSubEffectTemplate* tmpl, int32_t type) : m_Effect(effect), m_Template(tmpl), m_Type(type) {}
    virtual ~CSubEffect() = default;
    // startMs is an initial age: the part begins as if it had already run that long.
    virtual void Start(int32_t startMs) = 0;
    // Ends emission; the number of particles still alive.
    virtual int32_t Stop() = 0;
    virtual bool IsActive() const { return m_Active; }
    virtual int32_t GetActiveCount() const = 0;
    virtual void ApplyScale(float) {}
    virtual void ApplyTemplateScale(float) {}
    // t: seconds since the effect's start.
    virtual void Update(float t) = 0;
    virtual void Render() = 0;
    // Reads the part's block up to and including its "}" (or the end of the data).
    virtual bool Parse(const PefLineSource& nextLine) = 0;
    virtual bool Write(std::string& out) const = 0;

    int32_t GetType() const { return m_Type; }
    CSubEffectTemplate* GetTemplate() const { return m_Template; }

protected:
    CEffect* m_Effect;
    CSubEffectTemplate* m_Template;
    int32_t m_Type;
    bool m_Active = false;
};

class CEffectTemplate {
public:
    explicit CEffectTemplate(CEffectManager* manager) : m_Manager(manager) {}
    CEffectManager* m_Manager;
    std::string m_Name;
    float m_MovementTime = 1.0f;
    std::vector<std::unique_ptr<CSubEffectTemplate>> m_Parts;
};

class CEffect {
public:
    CEffect(CEffectManager* manager, CEffectTemplate* tmpl);
    ~CEffect();
    CEffect(const CEffect&) = delete;
    CEffect& operator=(const CEffect&) = delete;

    // A new part (and part template) of the kind, appended to both.
    CSubEffect* AddParticleEffect(bool initFromTemplate);
    CSubEffect* AddBillboardEffect(bool initFromTemplate);
    CSubEffect* AddObjectEffect(bool initFromTemplate);
    // The part made for an existing part template (instantiating a loaded effect).
    void AddPartOf(CSubEffectTemplate* tmpl);

    void Start(uint32_t startMs);
    // True once no particle of any part is alive any more.
    bool Stop();
    bool IsActive() const;
    void SetPosition(const Vector3& p);
    void SetRotationY(float radians);
    void SetMoveTarget(const Vector3& t);
    void SetScale(float s);
    // Once per frame by the owner: the clock runs only while the effect is drawn (or advances).
    void Move(const Vector3& p, float rotY);
    void Update();
    void Render();

    CEffectManager* GetManager() const { return m_Manager; }
    CEffectTemplate* GetTemplate() const { return m_Template; }
    const std::vector<std::unique_ptr<CSubEffect>>& GetParts() const { return m_Parts; }
    const Vector3& GetPosition() const { return m_Position; }
    float GetRotationY() const { return m_YRotation; }
    const Matrix4& GetRotationMatrix() const { return m_Rotation; }
    const Matrix4& GetWorldView() const { return m_WorldView; }
    const Matrix4& GetSavedView() const { return m_SavedView; }
    bool HasMoveTarget() const { return m_HasMoveTarget; }
    const Vector3& GetMoveTarget() const { return m_MoveTarget; }
    float GetMovementTime() const { return m_MovementTime; }
    float GetScale() const { return m_Scale; }
    uint32_t GetElapsed() const { return m_Elapsed; }
    bool m_Advance = false;

private:
    CSubEffect* Append(std::unique_ptr<CSubEffect> part, bool initFromTemplate);

    CEffectManager* m_Manager;
    CEffectTemplate* m_Template;
    std::vector<std::unique_ptr<CSubEffect>> m_Parts;
    Matrix4 m_SavedWorld, m_SavedView, m_WorldView, m_Rotation;
    float m_YRotation = 0.0f;
    Vector3 m_Position;
    float m_Scale = 1.0f;
    uint32_t m_LastUpdate = 0, m_CurrentTime = 0, m_PreviousTime = 0, m_Elapsed = 0;
    bool m_HasMoveTarget = false;
    Vector3 m_MoveTarget;
    float m_MovementTime = 1.0f;
};
