#pragma once
// The live values the text markup shows (player names, the current level), taken from the
// main control and its running game.
#include "gui/TextValueSource.h"

#include <cstdint>

class CHandleManager;
class CMainControl;

class CGuiTextValues : public CTextValueSource {
public:
    explicit CGuiTextValues(const CMainControl& control) : m_Control(control) {}
    bool IsGameRunning() const override;
    bool ExpandTag(MarkupTag tag, const std::string& args, const CTextFormat& format, std::u16string& insert) override;
    int GetTaskStatus(int taskId) override;

private:
    bool PlayerName(int index, std::u16string& insert) const;
    static int32_t TradeValue(const CHandleManager& handles, MarkupTag tag);
    // The worker-pool panel's wood, stone and ore shares; false without a running game's panel.
    bool WorkerShares(int32_t (&shares)[3]) const;
    const CMainControl& m_Control;
};
