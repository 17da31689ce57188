#pragma once
// CFadingMeshParticle: a model under a fixed world matrix whose opacity falls from 1 to 0 over a
// set time (world effect kind 8). No game code makes one: it comes only out of a savegame, which
// gives it everything it has. Its fading is presentation; the tick merely removes it once ended.
#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"
#include "world/AnimationStateRecord.h"
#include "world/WorldEffectKinds.h"
#include "world/WorldParticleList.h"

class CHandleManager;

class CFadingMeshParticle : public CWorldParticle {
public:
    static constexpr int32_t TYPE = 8;

    explicit CFadingMeshParticle(CHandleManager* manager) : m_Manager(manager) {}

    int32_t GetType() const override { return TYPE; }
    // "m_Mesh", "m_TimeCounter", "m_TimeEnd", "m_IsExit", "m_World", "m_Alpha", "m_Position".
    bool Serialize(CTextArchive& archive) override;
    // False (remove) once the fading has ended: an ended object still ticks once more. The
    // model comes once the game has its models.
    bool Tick() override;
    void UpdateFrame(int32_t frameMs) override;

    float GetAlpha() const { return m_Alpha; }
    bool IsExit() const { return m_IsExit; }
    const Matrix4& GetWorldMatrix() const { return m_World; }
    const Vector3& GetPosition() const { return m_Position; }
    IModelInstance* GetModel() const { return m_Mesh.Get(); }
    bool HasModel() const { return m_Mesh.HasModel(); }
    const KeptMesh& GetKeptMesh() const { return m_Mesh; }
    CHandleManager* GetManager() const { return m_Manager; }

private:
    CHandleManager* m_Manager = nullptr;
    KeptMesh m_Mesh;
    int32_t m_TimeCounter = 0;
    int32_t m_TimeEnd = 0;
    bool m_IsExit = false;
    Matrix4 m_World;
    float m_Alpha = 1.0f;
    Vector3 m_Position;
};
