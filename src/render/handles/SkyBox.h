#pragma once
// The sky: one model, scaled up and centred on the camera, drawn first in every frame of the
// 3D world in its own pass "SkyBox". Its settings come from data/gifcon/skybox.ini, blocks
// keyed by a GUID; the running game asks for GUID 0 when a level is loaded.
//
// Without the file, the block or the model the sky box has no object and draws nothing.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/maths/Vector3.h"

class C3DObject;
class CModelManager;
class CRenderDevice;

inline constexpr const char* SKYBOX_INI = "data/gifcon/skybox.ini";
inline constexpr const char* SKYBOX_MODEL = "data/gfx/skybox01.qmo";

class CSkyBox {
public:
    CSkyBox() = default;
    virtual ~CSkyBox() = default;
    CSkyBox(const CSkyBox&) = delete;
    CSkyBox& operator=(const CSkyBox&) = delete;

    bool Load(CModelManager* models, uint32_t guid, const std::string& file = SKYBOX_INI);
    // The same over any source of lines (false from nextLine: the data has ended).
    bool LoadLines(CModelManager* models, uint32_t guid, const std::function<bool(std::string&)>& nextLine);
    // Centred under the camera's eye height at the point looked at.
    void Render(CRenderDevice& device, const Vector3& eye, const Vector3& at, uint32_t fogColour);
    // Frees the sky object (the running game calls it before deleting the sky box).
    void Release();

    C3DObject* GetObject() const { return m_pSkyObject; }
    const Vector3& GetScale() const { return m_Scale; }
    const float* GetColor() const { return m_Color; }

private:
    CModelManager* m_pModels = nullptr;
    // A block without SCALE keeps the model's own size.
    Vector3 m_Scale{1.0f, 1.0f, 1.0f};
    float m_Color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    C3DObject* m_pSkyObject = nullptr;  // the model manager's shared instance
};
