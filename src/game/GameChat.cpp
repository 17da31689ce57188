/*
 * Builds a chat line from the sender's name and colour, both looked up in the engine by player
 * index. An unknown sender yields no line, while asking for a colour alone still gets an answer.
 */
#include "game/GameChat.h"

#include "game/GameEngine.h"
#include "game/Player.h"

#include <array>

namespace {
// The players' colours by colour index; an index outside the table takes the last (grey).
constexpr std::array<uint32_t, 9> kChatColours = {0xFFFFCE0D, 0xFF0073E6, 0xFF17A710, 0xFFC41800, 0xFF8201D8,
                                                  0xFFB90066, 0xFFFF9F14, 0xFF00A8A8, 0xFFACACAC};
} // namespace

uint32_t PlayerColourOf(const CGameEngine& game, int32_t player)
{
    const CPlayer* p = game.GetPlayer(player);
    // A missing player becomes -1, which fails the range test below just as an index of 9 does.
    const int32_t index = p ? p->GetColor() : -1;
    return index >= 0 && static_cast<size_t>(index) < kChatColours.size() ? kChatColours[static_cast<size_t>(index)]
                                                                          : kChatColours.back();
}

std::optional<ChatLine> MakeChatLine(const CGameEngine& game, int32_t player, const std::u16string& text)
{
    const CPlayer* p = game.GetPlayer(player);
    if (!p)
        return std::nullopt;
    ChatLine line;
    line.text = p->GetName() + u": " + text;
    // The limit counts UTF-16 units of the whole line: a name of 10 leaves 987 for the text.
    if (line.text.size() > CHAT_LINE_MAX)
        line.text.resize(CHAT_LINE_MAX);
    line.colour = PlayerColourOf(game, player);
    return line;
}
