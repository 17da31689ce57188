#pragma once
// Turns the command line into settings before the main control exists. Flags begin with
// "-" and name what the plain words after them mean; a word keeps going to the last flag
// seen, so "-level a b" ends with level b.
#include <string>
#include <vector>

class CSettings;

class CGameCommandLineInfo {
public:
    enum : int {
        FLAG_NONE = 0,
        FLAG_SCRIPT = 1,
        FLAG_HOST = 2,
        FLAG_CLIENT = 3,
        FLAG_NAME = 4,
        FLAG_INI = 5,
        FLAG_LEVEL = 6,
        FLAG_HOSTNAME = 7,
        FLAG_NATION = 8,
    };

    explicit CGameCommandLineInfo(CSettings& settings) : m_Settings(settings) {}

    // One argument; isFlag with the leading "-" already removed.
    void ParseParam(const char* param, bool isFlag, bool isLast);
    // The framework's part: every argument after the program name, in order.
    void ParseCommandLine(const std::vector<std::string>& args);

    int GetLastFlag() const { return m_nLastFlag; }

private:
    void OnFlag(const std::string& flag);
    void OnValue(const char* value);

    CSettings& m_Settings;
    int m_nLastFlag = FLAG_NONE;
};
