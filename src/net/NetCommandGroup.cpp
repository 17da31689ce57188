/*
 * Registers the network commands with their parameters and passes each call on to the engine. The
 * constructor sets up names and parameter types, and Execute picks the engine call by command id.
 * An empty string means success, a text is the error to show.
 */
#include "net/NetCommandGroup.h"

#include "net/NetComEngine.h"

namespace {
// The values run from 0 in the order of the AddCommand calls; a new command needs the same place
// in both.
enum NetCommand : int32_t {
    kConnect, kHost, kSetDeadTime, kStopOnChecksumError, kIgnoreChecksumError, kStartGetOpenGames, kStopGetOpenGames,
};
}  // namespace

CNetCommandGroup::CNetCommandGroup(const std::string& name, CNetComEngine* engine)
    : CCommandGroup(name), m_Engine(engine)
{
    AddCommand("Connect", 1);
    AddParam("HostIP", PARAM_STRING);
    AddCommand("Host", 1);
    AddParam("anzclientspieler", PARAM_INT);
    AddCommand("SetDeadTime", 1);
    AddParam("DeadTime", PARAM_INT);
    AddCommand("StopOnChecksumError", 0);
    AddCommand("IgnoreChecksumError", 0);
    AddCommand("StartGetOpenGames", 0);
    AddCommand("StopGetOpenGames", 0);
}

std::string CNetCommandGroup::Execute(int32_t commandId)
{
    int32_t value = 0;
    GetIntParam(0, value);
    switch (commandId) {
    case kConnect: {
        std::string host;
        if (GetStringParam(0, host))
            m_Engine->SetHostName(host);
        // Host name and start mode are set before ConnectDirect is called.
        m_Engine->SetAutoStartMode(1);
        return m_Engine->ConnectDirect() ? std::string() : "error! connect";
    }
    case kHost:
        return m_Engine->InitHost(value) ? std::string() : "error! inithost";
    case kSetDeadTime:
        // A length below 1 gets the same answer as a call on a client.
        return m_Engine->SetTurnLength(value) ? std::string() : "error! only host can set deadtime";
    case kStopOnChecksumError:
    case kIgnoreChecksumError:
        m_Engine->SetReportChecksumErrors(commandId == kStopOnChecksumError);
        return std::string();
    case kStartGetOpenGames:
        m_Engine->StartEnumOpenGames();
        return std::string();
    case kStopGetOpenGames:
        m_Engine->StopEnumOpenGames();
        return std::string();
    default:
        return std::string();
    }
}
