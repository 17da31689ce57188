/*
 * Stands between the game and the feedback service that was in place before, and splits the calls
 * among several receivers. Texts and info messages end in m_Messages, while chat lines and world
 * numbers go there and to the inner service as well. Scene blocks and info frames need m_Info, and
 * are dropped while it is null.
 */
#include "hud/HudFeedback.h"

#include "core/CodePage.h"
#include "core/Logger.h"

#include "game/GameChat.h"
#include "game/GameEngine.h"
#include "gui/TextManager.h"
#include "hud/ComposedText.h"
#include "hud/HudInfo.h"
#include "hud/InfoMessages.h"

namespace {
constexpr uint32_t kWordBits = 0xFFFF;
}  // namespace

void CHudFeedback::ShowInfoMessage(int32_t number, int32_t word, uint32_t flags)
{
    // The word -1 means no word, so it is not unpacked even when the cell flag is set. Otherwise
    // 0x00120034 gives x 18 and z 52.
    if (word != -1 && (flags & CELL_WORD_FLAG)) {
        m_Messages.ShowMessage(number, word >> 16, word & int32_t(kWordBits), flags);
        return;
    }
    // A player word goes to the text's format value with the caller's low flag bits.
    const uint32_t value = word == -1 ? 0u : uint32_t(word) & kWordBits;
    // The low 16 bits of flags are replaced, not merged: flags 0x20005 with word 3 become 0x20003,
    // and with word -1 they become 0x20000.
    m_Messages.ShowMessage(number, -1, -1, (flags & ~kWordBits) | value);
}

void CHudFeedback::AddChatMessage(int32_t player, const std::u16string& text)
{
    m_Inner.AddChatMessage(player, text);
    const CGameEngine* game = m_Messages.GetGameEngine();
    // The inner service has the message by now; without an engine just the line on the screen is
    // left out.
    if (!game)
        return;
    if (const auto line = MakeChatLine(*game, player, text))
        m_Messages.AddChatLine(line->text, line->colour, line->ms);
}

void CHudFeedback::ShowText(int32_t textId, uint32_t colour, int32_t ms)
{
    m_Messages.ShowTextById(TEXT_TYPE, textId, colour, ms);
}

void CHudFeedback::ShowTextOfType(int32_t type, int32_t textId, uint32_t colour, int32_t ms)
{
    m_Messages.ShowTextById(type, textId, colour, ms);
    Logger().Info("Text %d gezeigt\n", textId);
}

void CHudFeedback::ShowComposedText(int32_t type, int32_t textId, const std::vector<int32_t>& pieceIds, uint32_t colour,
                                    int32_t ms)
{
    // An id without a text yields an empty string, so the pieces after it keep their positions for
    // ComposeText.
    auto textOf = [](int32_t id) {
        const char16_t* text = TextManager().GetText(id);
        return std::u16string(text ? text : u"");
    };
    std::vector<std::u16string> pieces;
    for (int32_t id : pieceIds)
        pieces.push_back(textOf(id));
    const std::u16string shown = ComposeText(textOf(textId), pieces);
    m_Messages.ShowText(type, shown, colour, ms);
    Logger().Info("Text %d gezeigt: %s\n", textId, WideToMultiByteNew(shown).c_str());
}

void CHudFeedback::ShowWorldNumber(int32_t number, uint32_t colour, const Vector3& world)
{
    m_Messages.ShowWorldNumber(number, colour, world);
    m_Inner.ShowWorldNumber(number, colour, world);
}

int32_t CHudFeedback::ShowInfoMessageAtCell(int32_t number, int32_t x, int32_t z, uint32_t flags)
{
    return m_Messages.ShowMessage(number, x, z, flags);
}

void CHudFeedback::SendGuiMessage(const std::vector<int32_t>& block)
{
    // The toolbar's and status bar's switches go to the in-game GUI, the rest to the scene.
    if (!block.empty() && (block[0] == kGuiToolbarSwitch || block[0] == kGuiStatusBarSwitch) && m_RefreshListener) {
        // The switch travels as two words without a count word, and a missing second word counts
        // as 0. With no listener set, the switches take the path to m_Info below like other
        // blocks.
        int32_t toGui[] = {block[0], block.size() > 1 ? block[1] : 0};
        m_RefreshListener->OnMessage(toGui);
        return;
    }
    if (m_Info)
        m_Info->OnGameMessage(block);
}

void CHudFeedback::ShowInfoFrame(const InfoFrameDesc& desc)
{
    if (m_Info)
        m_Info->ShowInfoFrame(desc);
}

void CHudFeedback::RemoveInfoFrame(int32_t textId)
{
    if (m_Info)
        m_Info->RemoveInfoFrame(textId);
}

bool CHudFeedback::GetGuiSlotRect(int32_t slot, RectRecord& rect)
{
    // On false, rect keeps its old contents.
    return m_Info && m_Info->GetSlotRect(slot, rect);
}

void CHudFeedback::SetWeather(int32_t kind)
{
    // The engine reached through m_Info takes the weather alone; the inner service gets it when
    // there is no HUD or the HUD has no engine.
    if (CGameEngine* engine = m_Info ? m_Info->GetGameEngine() : nullptr)
        engine->SetWeather(kind);
    else
        m_Inner.SetWeather(kind);
}
