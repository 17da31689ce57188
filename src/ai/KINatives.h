#pragma once
// CKINatives: the native calls of the AI scripts. A native pops its arguments from the module's
// stack into a message block {id, n, slot 0 .. slot n-1}, hands the block to the receiver (the
// game handler) and pushes an answer or stores output variables. Which system-call number runs
// which native, and with which stack effect, is the table of KINativeTable.cpp.
#include <cstdint>
#include <memory>
#include <vector>

class CKIModuleObject;
class CKIStack;
class CDataObject;
struct KINativeEntry;

// Receives the message blocks of the natives and of the debugger link.
class CKIMessageReceiver {
public:
    virtual ~CKIMessageReceiver() = default;
    virtual void HandleMessage(std::vector<int32_t>& block) { (void)block; }
    // A native's block, with the player whose module sent it: slot 0 may carry another player
    // the script named, and orders must still go out as the module's own.
    virtual void HandleMessageFrom(int32_t modulePlayer, std::vector<int32_t>& block)
    {
        (void)modulePlayer;
        HandleMessage(block);
    }
};

class CKINatives {
public:
    virtual ~CKINatives() = default;
    void SetReceiver(std::unique_ptr<CKIMessageReceiver> receiver) { m_Receiver = std::move(receiver); }
    CKIMessageReceiver* GetReceiver() const { return m_Receiver.get(); }
    void ReleaseReceiver() { m_Receiver.reset(); }

    // Runs the native of a system-call number; false when the number is no native's.
    bool Call(uint32_t number, CKIModuleObject& module, CKIStack& stack, CDataObject& data);
    // The five natives that send no message.
    static void KIN_Distance(CKIStack& stack);
    static void KIN_Sleep(CKIModuleObject& module, CKIStack& stack);
    static void KIN_GetOwnPlayer(CKIModuleObject& module, CKIStack& stack);
    static void KIN_ArrayRemoveAt(CKIStack& stack, CDataObject& data);
    static void KIN_ArrayInsertAt(CKIStack& stack, CDataObject& data);

private:
    void SendMessageNative(const KINativeEntry& entry, uint32_t number, CKIModuleObject& module, CKIStack& stack,
                           CDataObject& data);
    void SendArrayNative(const KINativeEntry& entry, CKIModuleObject& module, CKIStack& stack, CDataObject& data);
    // The array tests over messages 20008 and 20012: true for "all" or "any" as the entry asks.
    bool RunArrayTest(const KINativeEntry& entry, const CKIModuleObject& module, const std::vector<int32_t>& elements,
                      const std::vector<int32_t>& rest);
    void Send(const CKIModuleObject& module, std::vector<int32_t>& block);
    // The player attack mode that a fight mode brings with it.
    void SendFightModeFollowUp(const CKIModuleObject& module, const std::vector<int32_t>& block);

    std::unique_ptr<CKIMessageReceiver> m_Receiver;
};
