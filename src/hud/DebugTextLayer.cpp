/*
 * Draws up to three independent kinds of debug text per frame, each checking its own condition
 * before any work is done. Script lines arrive with screen positions and go straight to DrawLine.
 * Area names and object texts arrive with world points, so both pass through WriteAtWorldPoints,
 * which projects them with the game camera and hands the visible ones to a callback that calls
 * DrawLine. Nothing is kept between frames.
 */
#include "hud/DebugTextLayer.h"

#include "engine/device/RenderDevice.h"
#include "game/GameEngine.h"
#include "gui/TextLayout.h"
#include "gui/TextManager.h"
#include "hud/HudPicking.h"
#include "render/handles/RenderContext.h"
#include "render/world/GameView.h"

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
    // The box reaches from x to the right screen edge: x = 1000 on a 1024 wide screen leaves 24
    // pixels. A negative x counts as 0, so the box never gets wider than the screen.
    const int32_t boxWidth = std::max(width - std::max(x, 0), 1);
    CTextLayout layout;
    const std::u16string wide(text.begin(), text.end());
    TextManager().FormatText(wide.c_str(), &boxWidth, format, &layout);
    // The shift has to wait for the layout, which gives the width of the text. The box above was
    // still measured from the unshifted x.
    if (centred)
        x -= layout.m_Width / 2;
    TextManager().DrawLayout(GuiPoint{x, y}, false, &layout);
}

// Measures the height by laying out a sample with a capital and a descender. The result is at
// least 1, so lines stacked by it always move on.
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

// The two overloads let WriteAtWorldPoints read the position of either item type; a new item type
// needs its own.
const Vector3& PointOf(const CGameEngine::AreaLabel& label)
{
    return label.position;
}

const Vector3& PointOf(const CRenderContext::SDebugText& text)
{
    return text.m_Position;
}

// Each item written where its world point lies on the screen, seen from the game camera (the
// GUI draws with its own transforms); items behind the eye or off the screen are left out.
template <class Items, class Write>
void WriteAtWorldPoints(CGameEngine* game, const Items& items, int32_t width, int32_t height, Write write)
{
    // The scope object has to live until the loop ends, because the projection below relies on the
    // game camera it sets up.
    CHudCameraScope camera(game);
    CRenderDevice* device = camera.Device();
    if (!device)
        return;
    // The points are already in world space, so the world matrix of the projection is the
    // identity.
    Matrix4 identity;
    Mat4Identity(identity);
    for (const auto& item : items) {
        const Vector3 p = device->ProjectToScreen(PointOf(item), identity);
        // A depth outside 0 to 1 lies before the near plane or beyond the far one. Only the anchor
        // point is tested, so a text that starts on the screen may still run over its edge.
        if (p.z < 0.0f || p.z > 1.0f || p.x < 0.0f || p.y < 0.0f || p.x > float(width) || p.y > float(height))
            continue;
        write(item, int32_t(p.x), int32_t(p.y));
    }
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
    // An engine ID of 0 means that no script state is shown.
    if (m_GameEngine->GetTriggerDisplayEngineID() == 0)
        return;
    // The engine returns each line with its position, so it is told the line height of the font
    // used here.
    for (const CGameEngine::DebugTextLine& line : m_GameEngine->DumpScriptState(LineHeight(SCRIPT_FONT)))
        DrawLine(line.text, SCRIPT_FONT, line.x, line.y, width, false);
}

void CDebugTextLayer::DrawAreaNames(int32_t width, int32_t height)
{
    if (!m_GameEngine->IsRenderAreas())
        return;
    WriteAtWorldPoints(m_GameEngine, m_GameEngine->GetAreaLabels(), width, height,
                       [width](const CGameEngine::AreaLabel& label, int32_t x, int32_t y) {
                           DrawLine(label.name, CDebugTextLayer::AREA_FONT, x, y, width, true);
                       });
}

void CDebugTextLayer::DrawObjectTexts(int32_t width, int32_t height)
{
    CRenderContext* context = CGameView(*m_GameEngine).GetRenderContext();
    // Leaves before the camera is set up when there is nothing to write.
    if (!context || context->m_DebugTexts.empty())
        return;
    WriteAtWorldPoints(m_GameEngine, context->m_DebugTexts, width, height,
                       [width](const CRenderContext::SDebugText& text, int32_t x, int32_t y) {
                           DrawLine(text.m_Text, CDebugTextLayer::AREA_FONT, x, y, width, false,
                                    CDebugTextLayer::OBJECT_TEXT_COLOUR);
                       });
}
