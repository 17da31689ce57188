#pragma once
// The game side of the AI's message blocks, one table per family of messages. A handler gets
// the block after its slot count was checked (rows with slots -1 check nothing and read their
// slots through Get, which gives 0 beyond the block). Orders become player commands executed
// with the module player's slot as sender, so the executor checks them like a human's.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

class CGameEngine;
class CHandle;
class CHandleManager;

class KIMessageContext {
public:
    // sender: the player whose module sent the block, -1 when unknown (slot 0 then stands for it).
    KIMessageContext(CGameEngine& game, std::vector<int32_t>& block, int32_t sender = -1)
        : m_Game(game), m_Block(block), m_Sender(sender)
    {
    }
    CGameEngine& Game() const { return m_Game; }
    CHandleManager& Manager() const;
    int32_t Id() const { return m_Block.empty() ? 0 : m_Block[0]; }
    int32_t Count() const { return m_Block.size() >= 2 ? static_cast<int32_t>(m_Block.size()) - 2 : 0; }
    // Slot i, 0 beyond the block.
    int32_t Get(int32_t i) const { return i >= 0 && i < Count() ? m_Block[static_cast<size_t>(2 + i)] : 0; }
    // Writes slot i; nothing beyond the block.
    void Set(int32_t i, int32_t value)
    {
        if (i >= 0 && i < Count())
            m_Block[static_cast<size_t>(2 + i)] = value;
    }
    // Slot 0: the module's player (or the script's) before the answer overwrites it.
    int32_t Player() const { return Get(0); }
    // Who the orders come from: the module's player, which a script cannot name otherwise.
    int32_t Sender() const { return m_Sender >= 0 ? m_Sender : Player(); }
    // The object of an HID, null when it names none (dying objects included).
    CHandle* Object(int32_t hid) const;
    // Runs a player command as sent by Sender(); false when no executor took it.
    bool Post(int32_t command, std::initializer_list<int32_t> params) const;
    bool Post(int32_t command, const std::vector<int32_t>& params) const;

private:
    CGameEngine& m_Game;
    std::vector<int32_t>& m_Block;
    int32_t m_Sender;
};

using KIMessageHandler = void (*)(KIMessageContext& context);
struct KIMessageEntry {
    int32_t id;
    // Slots after {id, n} the message must carry; -1 for no check.
    int32_t slots;
    KIMessageHandler handler;
};

// The families, by the order in which a script meets them.
std::span<const KIMessageEntry> KISearchMessages();
std::span<const KIMessageEntry> KIGameMessages();
std::span<const KIMessageEntry> KIObjectMessages();
std::span<const KIMessageEntry> KIOrderMessages();
std::span<const KIMessageEntry> KIServiceMessages();
