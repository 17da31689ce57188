#include "hud/DebugTextLayer.h"

#include "engine/device/RenderDevice.h"
#include "game/GameEngine.h"
#include "gui/TextLayout.h"
#include "gui/TextManager.h"
#include "hud/HudPicking.h"
#include "render/handles/RenderContext.h"

#include <algorithm>
#include <string>

namespace {

// One line of text, cut rather than wrapped: names and values stay on their line.
void DrawLine(const std::string& text, const char* font, int32_t x, int32_t y, int32_t width, bool centred,
              uint32_t colour = CDebugTextLayer::WHITE)
{
    CTextFormat format;
    format.m_Flags = CTextFormat::TF_FONT | CTextFormat::TF_COLOR | CTextFormat::TF_CUT;
    format.m_FontStyle = font;
    format.m_Color = colour;
    const int32_t boxWidth = std::max(width - std::max(x, 0), 1);
    CTextLayout layout;
    const std::u16string wide(text.begin(), text.end());
    TextManager().FormatText(wide.c_str(), &boxWidth, format, &layout);
    if (centred)
        x -= layout.m_Width / 2;
    TextManager().DrawLayout(GuiPoint{x, y}, false, &layout);
}

int32_t LineHeight(const char* font)
{
    CTextFormat format;
    format.m_Flags = CTextFormat::TF_FONT | CTextFormat::TF_CUT;
    format.m_FontStyle = font;
    const int32_t width = 1000;
    CTextLayout layout;
    TextManager().FormatText(u"Ag", &width, format, &layout);
    return std::max(layout.m_Height, 1);
}

}  // namespace

CDebugTextLayer::CDebugTextLayer(CGameEngine* engine)
    : CWidget(GuiRect{0, 0, GUI_DESIGN_WIDTH, GUI_DESIGN_HEIGHT}, 1), m_GameEngine(engine)
{
    SetDisabled(true);
    SetMouseEnabled(false);
}

void CDebugTextLayer::DrawContent(const GuiRect&)
{
    if (!m_GameEngine)
        return;
    const int32_t width = GetScreenWidth(), height = GetScreenHeight();
    DrawAreaNames(width, height);
    DrawObjectTexts(width, height);
    DrawScriptState(width);
}

void CDebugTextLayer::DrawScriptState(int32_t width)
{
    if (m_GameEngine->GetTriggerDisplayEngineID() == 0)
        return;
    for (const CGameEngine::DebugTextLine& line : m_GameEngine->DumpScriptState(LineHeight(SCRIPT_FONT)))
        DrawLine(line.text, SCRIPT_FONT, line.x, line.y, width, false);
}

// Where a world point lies on the screen; false behind the eye or off the screen.
bool CDebugTextLayer::ProjectOnScreen(CRenderDevice& device, const Vector3& point, int32_t width, int32_t height,
                                      int32_t& x, int32_t& y)
{
    Matrix4 identity;
    Mat4Identity(identity);
    const Vector3 p = device.ProjectToScreen(point, identity);
    if (p.z < 0.0f || p.z > 1.0f || p.x < 0.0f || p.y < 0.0f || p.x > float(width) || p.y > float(height))
        return false;
    x = int32_t(p.x);
    y = int32_t(p.y);
    return true;
}

void CDebugTextLayer::DrawAreaNames(int32_t width, int32_t height)
{
    if (!m_GameEngine->IsRenderAreas())
        return;
    // The GUI draws with its own transforms: the names are placed from the game camera's.
    CHudCameraScope camera(m_GameEngine);
    CRenderDevice* device = camera.Device();
    if (!device)
        return;
    int32_t x = 0, y = 0;
    for (const CGameEngine::AreaLabel& label : m_GameEngine->GetAreaLabels())
        if (ProjectOnScreen(*device, label.position, width, height, x, y))
            DrawLine(label.name, AREA_FONT, x, y, width, true);
}

void CDebugTextLayer::DrawObjectTexts(int32_t width, int32_t height)
{
    CRenderContext* context = m_GameEngine->GetRenderContext();
    if (!context || context->m_DebugTexts.empty())
        return;
    CHudCameraScope camera(m_GameEngine);
    CRenderDevice* device = camera.Device();
    if (!device)
        return;
    int32_t x = 0, y = 0;
    for (const CRenderContext::SDebugText& text : context->m_DebugTexts)
        if (ProjectOnScreen(*device, text.m_Position, width, height, x, y))
            DrawLine(text.m_Text, AREA_FONT, x, y, width, false, OBJECT_TEXT_COLOUR);
}
