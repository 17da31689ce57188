/*
 * Walks the arguments in order and writes what they say straight into the settings object. A flag
 * is lower-cased and remembered as the last flag, and several flags change settings at once. A
 * plain word is then stored according to that remembered flag, so the order of the arguments
 * decides the result.
 */
#include "app/GameCommandLineInfo.h"

#include <cstdlib>
#include <cstring>

#include "app/Settings.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"

void CGameCommandLineInfo::ParseCommandLine(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool isLast = i + 1 == args.size();
        // A lone "-" has size 1 and goes on as a plain word, so no empty flag name reaches OnFlag.
        if (arg.size() > 1 && arg[0] == '-')
            ParseParam(arg.c_str() + 1, true, isLast);
        else
            ParseParam(arg.c_str(), false, isLast);
    }
}

void CGameCommandLineInfo::ParseParam(const char* param, bool isFlag, bool /*isLast*/)
{
    if (!param)
        return;
    if (isFlag) {
        std::string flag(param);
        // OnFlag compares with lower-case names, so "-Level" and "-level" must arrive the same.
        MakeLowerUmlaut(flag);
        OnFlag(flag);
    }
    else
        OnValue(param);
}

void CGameCommandLineInfo::OnFlag(const std::string& flag)
{
    CSettings& s = m_Settings;
    if (flag == "script") {
        m_nLastFlag = FLAG_SCRIPT;
    } else if (flag == "host") {
        m_nLastFlag = FLAG_HOST;
        s.NetIsHost = 2;
        s.Loaded = 0;
        Logger().Info("Host\n");
    } else if (flag == "client") {
        m_nLastFlag = FLAG_CLIENT;
        s.NetIsHost = 1;
        s.Loaded = 0;
        Logger().Info("Client\n");
    } else if (flag == "join" || flag == "connect") {
        // Shares the state of "-hostname": the next plain word becomes the host address.
        m_nLastFlag = FLAG_HOSTNAME;
        s.NetIsHost = 1;
        s.Loaded = 0;
        s.NetHostAddress.clear();
        Logger().Info("Client\n");
    } else if (flag == "name") {
        m_nLastFlag = FLAG_NAME;
    } else if (flag == "ini") {
        m_nLastFlag = FLAG_INI;
    } else if (flag == "level") {
        m_nLastFlag = FLAG_LEVEL;
        s.Loaded = 0;
    } else if (flag == "hostname") {
        m_nLastFlag = FLAG_HOSTNAME;
        s.NetHostAddress.clear();
        Logger().Info("Hostname\n");
    } else if (flag == "nation") {
        m_nLastFlag = FLAG_NATION;
        s.Nation = 0;
        Logger().Info("Nation\n");
    } else {
        // The last flag stays in force, so in "-level a -foo b" the word b still sets the level.
        Logger().Info("Command %s unknown\n", flag.c_str());
    }
}

void CGameCommandLineInfo::OnValue(const char* value)
{
    CSettings& s = m_Settings;
    switch (m_nLastFlag) {
    case FLAG_SCRIPT:
        s.ScriptFilename = value;
        break;
    case FLAG_HOST:
        // The word counts the host too: "-host 4" stores 3 clients.
        s.NetClients = atoi(value) - 1;
        break;
    case FLAG_NAME:
        SetWideName(s.NetName, value);
        break;
    case FLAG_INI:
        s.UseSettingsFile(value);
        break;
    case FLAG_LEVEL:
        s.LevelFile = value;
        break;
    case FLAG_HOSTNAME:
        Logger().Info("%s\n", value);
        s.NetHostAddress = value;
        break;
    case FLAG_NATION:
        s.Nation = atoi(value);
        break;
    // Reached by words before the first known flag and by words after "-client", which takes no
    // value.
    default:
        Logger().Info("Paramter %s no command specified\n", value);
        break;
    }
}
