/*
 * Turns console commands into calls on the AI control and returns the answer as text. The
 * constructor registers each command with its parameters; Execute later receives a command id,
 * fetches the parameters by position and picks the action. The AI's state lives in the control, to
 * which the group keeps a plain pointer that must stay valid as long as commands can run.
 */
#include "input/KICommandGroup.h"

#include <cstdio>
#include <cstdlib>

#include "ai/KIControl.h"
#include "ai/KIModuleObject.h"

namespace {
namespace ki_group {
// The values run in the order of the AddCommand calls in the constructor; keep both lists in step.
enum KICommand : int32_t { kStartModule, kShowStatus, kListModules, kRunModule, kPauseKI, kListRunningModules };

constexpr const char* kStarted = "Modul gestartet\n";
constexpr const char* kNotStarted = "Modul konnte nicht gestartet werden.\n";

std::string ModuleLine(int32_t id, const std::string& name)
{
    char line[32];
    std::snprintf(line, sizeof line, "%10d : ", id);
    return line + name + "\n";
}
}  // namespace ki_group
}  // namespace

CKICommandGroup::CKICommandGroup(const std::string& name, CKIControl* control)
    : CCommandGroup(name), m_Control(control)
{
    AddCommand("startmodule", 2);
    AddParam("PlayerID", PARAM_INT);
    AddParam("ModuleID", PARAM_INT);
    AddCommand("showstatus", 0);
    AddCommand("listModules", 0);
    AddCommand("runmodule", 3);
    AddParam("PlayerID", PARAM_INT);
    AddParam("ModuleID", PARAM_INT);
    AddParam("Paramters", PARAM_STRING);
    AddCommand("pauseki", 1);
    AddParam("pausemodus", PARAM_INT);
    AddCommand("listRunningModules", 1);
    AddParam("PlayerID", PARAM_INT);
}

// Stores each number, then cuts the text after the next comma; slot 0 is reserved first and gets
// the count at the end. "4,x" gives {2, 4, 0}, and the trailing comma in "1," adds nothing.
std::vector<int32_t> CKICommandGroup::ParseModuleParams(const std::string& text)
{
    std::vector<int32_t> params{0};
    std::string rest = text;
    // A piece that does not begin with a number counts as 0, as atoi reads it.
    while (!rest.empty()) {
        params.push_back(static_cast<int32_t>(std::strtol(rest.c_str(), nullptr, 10)));
        const size_t comma = rest.find(',');
        if (comma == std::string::npos || comma == 0)
            break;
        rest.erase(0, comma + 1);
    }
    params[0] = static_cast<int32_t>(params.size() - 1);
    return params;
}

std::string CKICommandGroup::ListRunningModules(int32_t player) const
{
    using namespace ki_group;
    // The player number comes from the console unchecked, so the range test has to come before
    // GetEngine.
    if (player < 0 || player >= KI_PLAYERS)
        return "falsche PlayerID";
    CKIEngine* engine = m_Control->GetEngine(player);
    if (!engine)
        return "f\xFCr den Spieler l\xE4uft keine KI";
    char head[48];
    std::snprintf(head, sizeof head, "Modul-Liste f\xFCr Spieler %d:\n", player);
    std::string text = head;
    for (int32_t id : engine->GetHandleIds()) {
        // A null handle is left out of the list instead of ending it.
        if (const CKIModuleObject* module = engine->GetHandle(id))
            text += ModuleLine(id, module->GetName());
    }
    return text;
}

std::string CKICommandGroup::Execute(int32_t commandId)
{
    using namespace ki_group;
    int32_t player = 0, module = 0;
    std::string text;
    GetIntParam(0, player);
    GetIntParam(1, module);
    switch (commandId) {
    case kStartModule:
        return m_Control->StartModule(player, module) ? kStarted : kNotStarted;
    case kShowStatus: {
        std::string status;
        char line[40];
        for (int32_t slot = 0; slot < KI_PLAYERS; ++slot) {
            if (m_Control->HasEngine(slot)) {
                std::snprintf(line, sizeof line, "Spieler %d: KI gestartet\n", slot);
                status += line;
            }
        }
        return status;
    }
    case kListModules: {
        std::string list = "Modul-Liste:\n";
        for (const auto& entry : m_Control->GetTemplates())
            list += ModuleLine(entry.first, entry.second->GetName());
        return list;
    }
    case kRunModule:
        GetStringParam(2, text);
        return m_Control->StartModuleWithParams(player, module, ParseModuleParams(text)) ? kStarted : kNotStarted;
    // The first parameter of this command is pausemodus, so player holds the pause mode here and
    // not a player number.
    case kPauseKI:
        m_Control->Pause(player);
        return "Ok";
    case kListRunningModules:
        return ListRunningModules(player);
    default:
        return kCommandMissingText;
    }
}
