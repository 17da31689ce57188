/*
 * Reads the model, scale and colour of one sky from its GUID's text block and draws it around the
 * view. Load feeds the file line by line to LoadLines, which skips ahead to the matching GUID and
 * then reads up to the closing brace. Render works from what they stored, and Release deletes the
 * model, so a new load is needed before the sky is drawn again.
 */
#include "render/handles/SkyBox.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/EngineFile.h"
#include "core/Logger.h"
#include "engine/device/RenderDevice.h"
#include "engine/models/ModelManager.h"
#include "engine/object3d/3DObject.h"

namespace {

constexpr uint32_t kSkyTextureFormat = D3DFMT_A8R8G8B8;

bool Has(const std::string& line, const char* keyword)
{
    return line.find(keyword) != std::string::npos;
}

}  // namespace

bool CSkyBox::Load(CModelManager* models, uint32_t guid, const std::string& file)
{
    CEngineFile in;
    if (!in.Open(file)) {
        Logger().Warning("%s nicht gefunden\n", file.c_str());
        return false;
    }
    return LoadLines(models, guid, [&in](std::string& line) { return in.ReadLine(line); });
}

bool CSkyBox::LoadLines(CModelManager* models, uint32_t guid, const std::function<bool(std::string&)>& nextLine)
{
    m_pModels = models;
    std::string line;
    bool inBlock = false;
    while (nextLine(line)) {
        if (!inBlock) {
            const size_t cut = line.find(';');
            if (cut != std::string::npos)
                line.resize(cut);
            if (!Has(line, "GUID"))
                continue;
            char word[64] = {};
            unsigned number = 0;
            // Both fields must parse: "GUID 12" gives 12, while "GUID = 12" stops at the equals
            // sign and is passed over.
            if (std::sscanf(line.c_str(), "%63s %u", word, &number) == 2 && number == guid)
                inBlock = true;
            continue;
        }
        // Inside the block one line may carry several keywords.
        if (Has(line, "FILENAME")) {
            CRenderDevice* device = models ? models->m_pDevice : nullptr;
            GfxFormat saved = D3DFMT_UNKNOWN;
            if (device) {
                saved = device->m_DefaultTextureFormat;
                // The default format is device-wide, so it is changed for this one load and put
                // back before the result is tested; a failed load restores it too.
                device->m_DefaultTextureFormat = GfxFormat(kSkyTextureFormat);
            }
            m_pSkyObject = models ? models->GetSharedObject(SKYBOX_MODEL, 0, 0) : nullptr;
            if (device)
                device->m_DefaultTextureFormat = saved;
            if (!m_pSkyObject) {
                Logger().Warning("Himmel %s kann nicht geladen werden\n", SKYBOX_MODEL);
                return false;
            }
        }
        if (Has(line, "SCALE")) {
            char word[64] = {};
            float s = 0.0f;
            if (std::sscanf(line.c_str(), "%63s %f", word, &s) == 2)
                m_Scale = Vector3(s, s, s);
        }
        if (Has(line, "COLOR")) {
            char word[64] = {};
            float c[4];
            // The values go to a local array first, so a line with fewer than four numbers leaves
            // m_Color as it was.
            if (std::sscanf(line.c_str(), "%63s %f %f %f %f", word, &c[0], &c[1], &c[2], &c[3]) == 5)
                std::copy(c, c + 4, m_Color);
        }
        if (line == "}")
            return true;
    }
    // The file ended inside the block: what was read stands; outside a block nothing matched.
    return inBlock && m_pSkyObject;
}

void CSkyBox::Render(CRenderDevice& device, const Vector3& eye, const Vector3& at, uint32_t fogColour)
{
    // A block without a FILENAME line still loads successfully, so a model is not guaranteed here.
    if (!m_pSkyObject)
        return;
    Matrix4 scale, move, world;
    Mat4ScalingVec(scale, m_Scale);
    // With the eye at (10, 50, 10) looking at (20, 0, 30) the sky stands at (20, 50, 30): the
    // looked-at point across the ground, the eye in height.
    Mat4Translation(move, at.x, eye.y, at.z);
    // Scaled first, then moved under the camera.
    Mat4Multiply(world, move, scale);
    device.ApplyStateBlock("SkyBox");
    // Set after the state block, which could otherwise replace the fog colour with a texture
    // factor of its own.
    device.SetRenderState(D3DRS_TEXTUREFACTOR, fogColour);
    device.SetWorldTransform(world);
    m_pSkyObject->UpdateAndRender(1.0f, false);
}

void CSkyBox::Release()
{
    // Nobody else draws the sky model: its shared instance goes now and unlinks itself from
    // the model manager.
    std::unique_ptr<C3DObject> sky(m_pSkyObject);
    // The local pointer deletes the model on return; clearing the member makes a second call
    // harmless and lets Render return early.
    m_pSkyObject = nullptr;
}
