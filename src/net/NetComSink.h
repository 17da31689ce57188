#pragma once
// What the network engine needs of the application: somewhere to deliver the game's message
// blocks once their turn has come. The main control implements it; tests and headless tools
// may give their own, or none (blocks are then dropped).
#include <cstdint>

#include "net/GameDescriptor.h"

class CNetComSink {
public:
    // A block {id, n, n parameters}, on the main thread, in the order of the turns.
    virtual void HandleGameMessage(const int32_t* block) = 0;
    // A command of a network turn, given by the machine of this netcom id (-1 the host): it
    // runs for that machine's player on every machine alike.
    virtual void HandleTurnCommand(const int32_t* block, int32_t netComId) = 0;
    // The running game's player of the machine with this netcom id; -1 for none or no game.
    virtual int32_t GetPlayerOfNetComId(int32_t netComId) const = 0;
    // An application event of the session (join the chosen game, start, send the own lobby
    // record), for the main control's queue; a sink that drives the session itself ignores them.
    virtual void PostSessionEvent(const int32_t* /*block*/) {}
    // A word of the game's state, taken where a turn's checksum is latched (every machine at the
    // same tick): machines whose games drifted apart give different words.
    virtual int32_t GetStateChecksum() { return 0; }
    // Whether this machine has the level a host's game is played on (the very level, for a
    // level file); a game whose level is missing is not offered to join.
    virtual bool IsLevelAvailable(const GameDescriptor& /*descriptor*/) { return true; }
    // This client's game has drifted from the host's: the checksums latched at that turn differ.
    virtual void OnChecksumError(int32_t /*turn*/) {}

protected:
    ~CNetComSink() = default;
};
