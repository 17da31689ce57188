// CTriggerEngine: the trigger file of a level script.
#include "script/TriggerEngine.h"

#include "core/EngineFile.h"
#include "core/Logger.h"
#include "script/Trigger.h"

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <cstring>

namespace {
constexpr size_t kTriggerNameSkip = 15; // "[BESCHREIBUNG" and the two characters after it
// A condition or action line holding this byte anywhere is left out, while its trigger stays. As a
// hex escape the value does not depend on the encoding of this source.
constexpr char kCommentedOutByte = '\xA7';
// No action or condition id of the game reaches this, and no action has more parameters than
// an AI module's arguments need: anything beyond is a damaged line.
constexpr int32_t kMaxScriptId = 99999;
constexpr size_t kMaxScriptParameters = 64;

bool IsScriptBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string TrimScriptToken(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && IsScriptBlank(text[begin]))
        ++begin;
    while (end > begin && IsScriptBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Lower case for A-Z and the three Latin-1 capital umlauts only.
void LowerScriptToken(std::string& text)
{
    for (char& c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 'A' && b <= 'Z')
            c = static_cast<char>(b + 32);
        else if (b == 0xC4 || b == 0xD6 || b == 0xDC)
            c = static_cast<char>(b + 32);
    }
}

// Cuts the kind word off the front, whatever its case, and leaves the token as it is when the word
// is missing or the token is shorter. The prefix includes its blank, so a bare "player" stays
// whole.
void CutScriptPrefix(std::string& token, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (token.size() < n)
        return;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(token[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return;
    token.erase(0, n);
}

// Splits at each semicolon and brings the pieces into the form the rest of the script code
// compares with. An empty piece in the middle counts, one after the last semicolon does not:
// "a;;b;" gives "a", "" and "b".
std::vector<std::string> SplitScriptParameters(const std::string& list)
{
    std::vector<std::string> params;
    size_t start = 0;
    while (start < list.size()) {
        const size_t semi = list.find(';', start);
        std::string token = list.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        token = TrimScriptToken(token);
        LowerScriptToken(token);
        // Only these three words go; "area " stays in front, because the module actions recognise
        // an area by it and CutPrefixCopy removes it elsewhere.
        CutScriptPrefix(token, "DIALOG ");
        CutScriptPrefix(token, "PLAYER ");
        CutScriptPrefix(token, "CAMERA ");
        if (token == "false")
            token = "0";
        else if (token == "true")
            token = "1";
        params.push_back(std::move(token));
        if (semi == std::string::npos)
            break;
        start = semi + 1;
    }
    return params;
}

struct ScriptLineHead {
    char flag = 0;
    int32_t id = 0;
    std::vector<std::string> params;
    std::string text;
};

// Null for a sound line, else what is wrong with it: no ":", nothing after the "=", an id that
// is no number of the game's, too many parameters.
const char* ReadScriptLineHead(const std::string& line, ScriptLineHead& out)
{
    // The first colon ends the head, so further colons belong to the text. "[AKTION=w4;7:Hallo"
    // gives the flag w, the id 4, the one parameter "7" and the text "Hallo".
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return "kein ':'";
    out.text = line.substr(colon + 1);
    const std::string before = line.substr(0, colon);
    const size_t equals = before.find('=');
    const std::string head = equals == std::string::npos ? std::string() : before.substr(equals + 1);
    if (head.empty())
        return "nichts nach '='";
    out.flag = head[0];
    const std::string rest = head.substr(1);
    const size_t semi = rest.find(';');
    const std::string idText = TrimScriptToken(rest.substr(0, semi));
    // Digits only and at most five of them: a sign is refused, and atoi cannot overflow on what is
    // left.
    if (idText.empty() || idText.size() > 5 ||
        !std::all_of(idText.begin(), idText.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "keine Id";
    out.id = static_cast<int32_t>(std::atoi(idText.c_str()));
    if (out.id > kMaxScriptId)
        return "keine Id";
    out.params.clear();
    if (semi != std::string::npos) {
        size_t begin = semi + 1;
        while (begin < rest.size() && IsScriptBlank(rest[begin]))
            ++begin;
        std::string list = rest.substr(begin);
        // A semicolon with nothing behind it yields one placeholder parameter, not none, so the
        // line is accepted and its parameter count is 1.
        if (list.empty())
            list = "Fehlerhafte_ParameterListe";
        out.params = SplitScriptParameters(list);
        if (out.params.size() > kMaxScriptParameters)
            return "zu viele Parameter";
    }
    return nullptr;
}
} // namespace

bool CTriggerEngine::LoadTriggerFile(const std::string& file)
{
    // Split before the file is opened, so name and folder are set even when opening fails. The
    // folder keeps its slash, since a dialogue's path is made by simply joining folder and name:
    // "level/a.abl" gives "level/" and "a.abl".
    size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        slash = file.rfind('\\');
    if (slash == std::string::npos) {
        m_strFileDir.clear();
        m_strFilename = file;
    } else {
        m_strFileDir = file.substr(0, slash + 1);
        m_strFilename = file.substr(slash + 1);
    }

    CEngineFile triggers;
    if (!triggers.Open(file))
        return false;
    // The trigger that condition and action lines go to. While not null it is the last element of
    // the array; null makes those lines fall away.
    CTrigger* current = nullptr;
    bool deactivated = false;
    std::string line;
    int32_t lineNumber = 0;
    while (triggers.ReadLine(line)) {
        ++lineNumber;
        // The mark set by [DEACTIVATE] is looked at only when a description line starts a trigger,
        // so it must stand between the opening brace and that line to take effect.
        if (line.find('{') != std::string::npos) {
            deactivated = false;
        } else if (line.find("[DEACTIVATE]") != std::string::npos) {
            deactivated = true;
        } else if (line.find("[BESCHREIBUNG") != std::string::npos) {
            if (deactivated) {
                // Without this the conditions and actions of the skipped trigger would be added to
                // the one before it.
                current = nullptr;
                continue;
            }
            m_arrayTriggers.push_back(std::make_unique<CTrigger>());
            current = m_arrayTriggers.back().get();
            current->m_TriggerName = line.size() > kTriggerNameSkip ? line.substr(kTriggerNameSkip) : std::string();
        } else if (line.find("[BEDINGUNG=") != std::string::npos || line.find("[AKTION=") != std::string::npos) {
            if (!current || line.find(kCommentedOutByte) != std::string::npos)
                continue;
            ScriptLineHead head;
            if (const char* fault = ReadScriptLineHead(line, head)) {
                // One damaged line takes its trigger with it, never the rest of the script.
                Logger().Warning("Skript %s: Trigger %s abgelehnt (Zeile %d: %s)\n", m_strFilename.c_str(),
                                 current->m_TriggerName.c_str(), lineNumber, fault);
                // Removes exactly the damaged trigger, as current is the last one added; the later
                // lines of that trigger are then passed over until the next description.
                m_arrayTriggers.pop_back();
                current = nullptr;
                continue;
            }
            if (line.find("[BEDINGUNG=") != std::string::npos) {
                auto condition = std::make_unique<CTriggerCondition>();
                // Only & joins as an and; any other flag character counts as an or.
                condition->m_ConditionOr = head.flag != '&';
                condition->m_iID = head.id;
                condition->m_arrayParameter = std::move(head.params);
                condition->m_strText = std::move(head.text);
                current->m_arrayBedingungen.push_back(std::move(condition));
            } else {
                auto action = std::make_unique<CTriggerAction>();
                action->m_DoWait = head.flag == 'w';
                action->m_iID = head.id;
                action->m_arrayParameter = std::move(head.params);
                action->m_strText = std::move(head.text);
                current->m_arrayAktion.push_back(std::move(action));
            }
        }
    }
    return true;
}

void CTriggerEngine::CollectNeededGuids(std::vector<int32_t>& out) const
{
    struct GuidParams {
        int32_t action;
        int first, second;
    };
    // Which parameters of the creating actions hold an object type, counted from 0, with -1 for no
    // second one: action 428 has them in parameters 1 and 3. An action without a row here adds
    // nothing to the list.
    static constexpr GuidParams kGuidParams[] = {{3, 2, -1},   {151, 1, -1}, {217, 1, -1}, {396, 2, -1}, {428, 1, 3},
                                                 {429, 1, 3},  {442, 1, -1}, {533, 0, -1}};
    out.clear();
    for (const auto& trigger : m_arrayTriggers) {
        if (!trigger)
            continue;
        for (const auto& action : trigger->m_arrayAktion) {
            if (!action)
                continue;
            for (const GuidParams& g : kGuidParams) {
                if (g.action != action->m_iID)
                    continue;
                for (int index : {g.first, g.second})
                    if (index >= 0 && static_cast<size_t>(index) < action->m_arrayParameter.size()) {
                        const int32_t guid = std::atoi(action->m_arrayParameter[static_cast<size_t>(index)].c_str());
                        // Each type is listed once, in the order of its first use.
                        if (std::find(out.begin(), out.end(), guid) == out.end())
                            out.push_back(guid);
                    }
            }
        }
    }
}
