#pragma once
// A game network that lets every step run and keeps what was posted and sent, for tests that
// check the commands a front end, the console or the game issues.
#include <cstdint>
#include <vector>

#include "game/GameServices.h"

class RecordingNetwork : public IGameNetwork {
public:
    explicit RecordingNetwork(bool networkGame = false, bool connectedToPeers = true)
        : network(networkGame), connected(connectedToPeers)
    {
    }
    int32_t Tick() override
    {
        ++turns;
        return turnResult;
    }
    bool IsNetworkGame() const override { return network; }
    bool IsConnected() const override { return connected; }
    void AddToChecksum(int32_t) override { ++checksums; }
    void PostCommand(const std::vector<int32_t>& block) override { posted.push_back(block); }
    void SendToAll(const std::vector<int32_t>& block) override { sent.push_back(block); }

    bool network;
    bool connected;
    int32_t turnResult = 1;
    int32_t turns = 0;
    int32_t checksums = 0;
    std::vector<std::vector<int32_t>> posted;
    std::vector<std::vector<int32_t>> sent;
};
