#pragma once
// CHandleManagerCommands: how player commands reach the objects. A command from outside carries
// the slot of its sender (0..7) or COMMAND_SENDER_GAME for the game's own commands (scripts,
// triggers, deferred queues, playback); what a sender may do is decided from data every machine
// shares, so all machines drop the same commands. A part of the handle manager.
//
// Threads: game thread only.
#include <cstdint>
#include <functional>
#include <map>

class CHandleManager;
class CMessageBlock;

class CHandleManagerCommands {
public:
    explicit CHandleManagerCommands(CHandleManager& manager) : m_Manager(manager) {}
    CHandleManagerCommands(const CHandleManagerCommands&) = delete;
    CHandleManagerCommands& operator=(const CHandleManagerCommands&) = delete;

    // The command executor registers its handlers here; they go before the player commands.
    using CommandExecutor = std::function<void(CHandleManager&, const CMessageBlock&, bool direct)>;
    void SetCommandExecutor(int32_t commandId, CommandExecutor executor);
    // False when no executor takes the command id (logged).
    bool ExecuteCommand(const CMessageBlock& command, bool direct, bool record);
    // Recorded first when record is set and a recording runs.
    bool ExecuteCommandFrom(const CMessageBlock& command, int32_t sender, bool direct, bool record);

private:
    CHandleManager& m_Manager;
    std::map<int32_t, CommandExecutor> m_CommandExecutors;
};
