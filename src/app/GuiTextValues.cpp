#include "app/GuiTextValues.h"

#include <cstdio>

#include "app/MainControl.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "gui/TextLayout.h"
#include "gui/TextManager.h"

namespace {

std::u16string DecimalText(int value)
{
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%d", value);
    return ToWideString(digits);
}

}  // namespace

bool CGuiTextValues::IsGameRunning() const
{
    return m_Control.GetGameEngine() != nullptr;
}

bool CGuiTextValues::PlayerName(int index, std::u16string& insert) const
{
    const CGameEngine* game = m_Control.GetGameEngine();
    const CPlayer* player = game ? game->GetPlayer(index) : nullptr;
    if (!player)
        return false;
    insert = player->GetName();
    return true;
}

bool CGuiTextValues::ExpandTag(MarkupTag tag, const std::string& args, const CTextFormat& format,
                               std::u16string& insert)
{
    const LevelInfo& level = m_Control.GetCurLevel();
    int value = 0;
    switch (tag) {
    case MarkupTag::PLAYERNAME:
        return std::sscanf(args.c_str(), "%d", &value) == 1 && PlayerName(value, insert);
    case MarkupTag::PLAYERNAMEPLID1:
        return PlayerName(int(format.m_Player & 0xFF), insert);
    case MarkupTag::PLAYERNAMEPLID2:
        return PlayerName(int((format.m_Player >> 8) & 0xFF), insert);
    case MarkupTag::CURLEVELNAME:
        insert = level.LevelName;
        return true;
    case MarkupTag::CURLEVELSIZE:
        insert = DecimalText(level.MapSize);
        return true;
    case MarkupTag::CURLEVELPLAYERS:
        insert = DecimalText(level.SpielerCount);
        return true;
    default:
        // TODO(game): costs, requirements, upgrade targets, head-hunter texts, formations,
        // trade values, body and type counters, script variables, count-downs and the
        // worker-pool shares come with the game engine's text services; TODO(input): KEYID
        // with the key map's display texts; TODO(app): CURLEVELINFOS.
        return false;
    }
}

int CGuiTextValues::GetTaskStatus(int)
{
    // TODO(game): CGameEngine::GetTaskStatus.
    return 0;
}
