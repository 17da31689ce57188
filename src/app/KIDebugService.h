#pragma once
// The AI debugger link of the running program: a TCP listener of the platform layer carrying the
// link's protocol (ai/KIDebugLink.h) to the running game's AI control. Made only when the
// settings turn the debugger on; polled once per frame from the main loop.
#include <memory>
#include <string>

class CSettings;
class CGameEngine;
class CKIDebugLink;
class CKIDebugTransportSocket;

class CKIDebugService {
public:
    CKIDebugService();
    ~CKIDebugService();
    CKIDebugService(const CKIDebugService&) = delete;
    CKIDebugService& operator=(const CKIDebugService&) = delete;

    // Listens as the settings say; false (with a log line) when the debugger is off, has no
    // token, or the address cannot be bound.
    bool Start(const CSettings& settings);
    void Poll(CGameEngine* game);
    int GetPort() const;

private:
    std::unique_ptr<CKIDebugTransportSocket> m_Transport;
    std::unique_ptr<CKIDebugLink> m_Link;
    std::string m_UploadFolder;
    size_t m_UploadMaxBytes = 0;
};
