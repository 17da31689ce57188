/*
 * Opens a TCP listener for the KI debugger if the settings ask for it and connects it to the
 * running game's KI control. Start checks the settings and builds the transport, then the link on
 * top of it; after that, Poll has to be called regularly, and it does nothing until a Start has
 * succeeded.
 */
#include "app/KIDebugService.h"

#include "ai/KIDebugLink.h"
#include "app/Settings.h"
#include "core/Logger.h"
#include "game/GameEngine.h"
#include "platform/Socket.h"

// Passes the link's calls straight to the listener, which is public so that the service can open
// it and read its port.
class CKIDebugTransportSocket : public IKIDebugTransport {
public:
    int Accept() override { return listener.Accept(); }
    bool Receive(int id, std::string& bytes) override { return listener.Receive(id, bytes); }
    void Send(int id, const std::string& text) override { listener.Send(id, text); }
    void Close(int id) override { listener.Close(id); }
    CTcpListener listener;
};

CKIDebugService::CKIDebugService() = default;

CKIDebugService::~CKIDebugService()
{
    // The link detaches from the control before the socket goes.
    m_Link.reset();
}

bool CKIDebugService::Start(const CSettings& settings)
{
    if (settings.KIDebugger == 0)
        return false;
    if (settings.KIDebuggerToken.empty()) {
        Logger().Warning("KI-Debugger: kein Token gesetzt, Verbindung bleibt aus\n");
        return false;
    }
    // Port 0 passes; 65536 would wrap to 0 in the uint16_t cast below.
    if (settings.KIServerPort < 0 || settings.KIServerPort > 65535) {
        Logger().Warning("KI-Debugger: Port %d ung\xFCltig\n", settings.KIServerPort);
        return false;
    }
    const std::string address = settings.KIDebuggerAddress.empty() ? "127.0.0.1" : settings.KIDebuggerAddress;
    // Stays local until Listen succeeds, so a failed start leaves the members unchanged.
    auto transport = std::make_unique<CKIDebugTransportSocket>();
    std::string error;
    if (!transport->listener.Listen(address, static_cast<uint16_t>(settings.KIServerPort), error)) {
        Logger().Warning("KI-Debugger: %s:%d nicht m\xF6glich (%s)\n", address.c_str(), settings.KIServerPort,
                         error.c_str());
        return false;
    }
    m_Transport = std::move(transport);
    m_Link = std::make_unique<CKIDebugLink>(*m_Transport, settings.KIDebuggerToken);
    if (settings.KIDebuggerUpload != 0 && !settings.KIDebuggerUploadFolder.empty()) {
        m_UploadFolder = settings.KIDebuggerUploadFolder;
        // A negative limit becomes 0 here, as the cast would turn it into a huge size.
        m_UploadMaxBytes = settings.KIDebuggerUploadMax > 0 ? static_cast<size_t>(settings.KIDebuggerUploadMax) : 0;
    }
    Logger().Info("KI-Debugger wartet auf %s:%d\n", address.c_str(), m_Transport->listener.GetPort());
    return true;
}

void CKIDebugService::Poll(CGameEngine* game)
{
    if (!m_Link)
        return;
    CKIControl* control = game ? game->GetKIEngine() : nullptr;
    // Repeated on each poll, so a control that appears later gets the upload settings too.
    if (control)
        control->SetUploadFolder(m_UploadFolder, m_UploadMaxBytes);
    m_Link->Poll(control);
}

int CKIDebugService::GetPort() const { return m_Transport ? m_Transport->listener.GetPort() : 0; }
