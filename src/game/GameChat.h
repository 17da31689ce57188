#pragma once
// A chat line as the running game shows it: the sender's name, ": " and the text, in the colour
// of the sender's colour index, for eight seconds. The chat command reaches the game through the
// player commands, so a record carries it and a replay shows it again.
#include <cstdint>
#include <optional>
#include <string>

class CGameEngine;

inline constexpr int32_t CHAT_LINE_MS = 8000;
// Longer lines are cut: the info line holds no more.
inline constexpr size_t CHAT_LINE_MAX = 999;

struct ChatLine {
    std::u16string text;
    uint32_t colour = 0;
    int32_t ms = CHAT_LINE_MS;
};

// The colour of the player's colour index (ARGB); grey for an index outside the table or a
// player outside 0..7.
uint32_t PlayerColourOf(const CGameEngine& game, int32_t player);

// None for a player outside 0..7.
std::optional<ChatLine> MakeChatLine(const CGameEngine& game, int32_t player, const std::u16string& text);
