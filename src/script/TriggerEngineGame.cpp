// CTriggerEngine: conditions that ask the game and actions that command it. Both become a
// block in the engine's message buffer that the flow message handler answers or carries out;
// waiting actions then hold their trigger until their test or their time says so.
#include "script/TriggerEngine.h"

#include "core/Logger.h"
#include "game/GameEngine.h"
#include "script/ScriptParams.h"
#include "script/Trigger.h"

#include <algorithm>

// The camera actions timed by a speech or an action timer: the message each becomes, where
// its percent, its speech text or timer and its passed-on words stand, and how it waits.
enum class TimedCameraWait { None, Time, TimeTimesFirstPercent };
// One row describes how an action's parameters are picked apart, and RunTimedCameraAction works
// from the row alone. The members percent, source, leading and name are parameter indices counted
// from 0.
struct TimedCameraAction {
    int32_t id;
    int32_t message;
    size_t percent;   // the parameter with the percent of the time
    size_t source;    // the speech's text id or the timer's name
    bool timer;
    int32_t leading;  // -1: no word before the time; else the parameter passed on before it
    int32_t name;     // -1: no name; else the parameter passed on as a name
    TimedCameraWait wait;
};
namespace {
// How each forwarded action's parameters go into its block: i an int, t a text, s a text
// without its five-character kind word.
struct ForwardedAction {
    int32_t id;
    const char* kinds;
};
// Letter n stands for parameter n, so the length of the string fixes how many parameters are sent
// and further ones on the line are ignored. Action 141 is "it": the parameters 5 and "ab" become
// the block {141, 4, 5, 2, 97, 98}. An empty string sends the bare id with a count of 0.
constexpr ForwardedAction kForwardedActions[] = {
    {2, "is"},    {3, "iiis"},  {4, "i"},     {5, "iii"},   {6, "iis"},   {7, "is"},    {8, "iiss"},
    {13, "i"},    {17, "i"},    {18, ""},     {19, ""},     {20, "is"},   {21, "iii"},  {22, "iii"},
    {24, "is"},   {27, "ii"},   {28, "ii"},   {29, "ii"},   {30, "ii"},   {31, "ii"},   {32, "ii"},
    {34, "iis"},  {35, "isi"},  {37, "i"},    {38, "ii"},   {141, "it"},  {142, "iti"}, {143, ""},
    {144, ""},    {145, "i"},   {146, "i"},   {147, ""},    {148, ""},    {149, "iii"}, {150, "ii"},
    {153, "tss"}, {156, "i"},   {159, "i"},   {160, "i"},   {161, "t"},   {162, "t"},   {168, "iiii"},
    {169, "i"},   {170, "t"},   {171, "t"},   {172, "is"},  {175, "t"},   {176, ""},    {177, ""},
    {178, ""},    {179, "ti"},  {182, "ii"},  {183, "ii"},  {184, "i"},   {185, "i"},   {186, "i"},
    {187, "i"},   {188, "tss"}, {191, "t"},   {193, "t"},   {194, "t"},   {195, "iis"}, {196, "iis"},
    {197, "isi"}, {198, "i"},   {199, "i"},   {200, "ii"},  {209, "i"},   {210, ""},    {212, "ii"},
    {213, "ii"},  {216, "i"},   {231, "ti"},  {341, "ii"},  {344, "iit"}, {345, "iit"}, {346, "iit"},
    {347, "is"},  {373, "iiss"}, {374, "tss"}, {376, "tss"}, {393, "tt"},  {394, "tt"},  {395, "t"},
    {396, "iiist"}, {397, "ist"}, {425, "t"},   {426, "t"},   {463, "is"},  {470, "it"},  {503, ""},
    {504, ""},    {507, "i"},   {508, ""},    {513, "iist"}, {521, "t"},   {522, "i"},   {523, "ti"},
    {532, "iii"}, {534, "i"},   {535, "iii"}, {540, "i"},   {551, "t"},   {372, "is"},  {381, ""},    {400, ""},
    {401, ""},    {427, "tiii"}, {469, "i"},  {501, ""},    {502, ""},    {505, "iii"}, {506, "iiii"},
    {524, "i"},   {465, ""},    {466, ""},    {467, ""},    {468, ""},    {460, "ttiii"}, {461, "ts"},
    {462, "t"},   {543, "ti"},  {544, "t"},
    {203, "ii"},  {340, "iii"}, {342, "i"},   {343, "i"},   {471, "i"},   {541, "ii"},  {542, "ti"},
    {9, "i"},     {370, "i"},   {371, "i"},   {377, "i"},
    {152, "t"},   {155, "t"},   {165, "t"},   {166, "t"},   {167, "tt"},  {181, "tt"},  {190, "tit"},
    {338, "t"},   {375, "tt"},  {384, "iti"}, {385, "iti"}, {386, "iti"}, {387, "iti"}, {391, "t"},
    {392, "t"},   {411, "ti"},  {450, "iit"}, {451, "isit"}, {157, "tii"}, {158, "t"},
    {215, "t"},   {464, "ii"},
    {151, "iits"}, {154, "ts"},  {163, "ts"},  {164, "ts"},  {173, "i"},   {174, "s"},   {189, "ti"},
    {205, "i"},   {211, "iis"}, {214, "iis"}, {217, "iitsi"}, {334, "tt"}, {335, "tt"},  {336, "tt"},
    {337, "tt"},  {365, "ii"},  {366, "ii"},  {380, "iiii"}, {390, "tt"},  {410, "ts"},  {412, "ts"},
    {428, "iisii"}, {429, "iisiit"}, {431, "tii"}, {440, ""}, {441, "tti"}, {442, "ti"}, {552, "ii"},
    {204, "iisi"}, {207, "i"}, {208, "i"},
    {402, "tt"},  {403, "tt"},  {415, "ti"},  {416, "ti"},  {420, "tts"}, {520, "tt"},
    {430, "iiiiii"}, {530, "i"}, {531, "i"},
};

const ForwardedAction* FindForwarded(int32_t id)
{
    const auto* end = std::end(kForwardedActions);
    const auto* it = std::find_if(std::begin(kForwardedActions), end, [id](const ForwardedAction& a) { return a.id == id; });
    return it == end ? nullptr : it;
}

// Ids of the handler's questions and of its internal requests.
constexpr int32_t FQ_SPEECH_FINISHED = 600;
constexpr int32_t FQ_UNITS_FLAG_CONSUME = 2500;
constexpr int32_t FQ_AREA_CENTRE = 500;
constexpr int32_t FQ_SIEGE_ENGINES_ASSEMBLED = 2700, FQ_SIEGE_ENGINES_DISMANTLED = 2800;
// The same number as FQ_AREA_CENTRE without a clash: questions go through Query and requests
// through ExecuteAction, and each has its own numbering.
constexpr int32_t FA_SPEECH_LENGTH = 500;
constexpr int32_t kArrivedFlag = 1;
constexpr int32_t kModuleArgsFrom = 2;
// In lower case because the loader lowers every parameter; its five characters are the length
// compared in ForwardAction and cut by CutPrefixCopy.
constexpr const char* kAreaWord = "area ";

bool IsMoveAction(int32_t id)
{
    return id == 153 || id == 188 || id == 374 || id == 376 || id == 181 || id == 375;
}

// Orders whose wait ends when every named unit has arrived (flag 1), and the train's (flag 0).
bool WaitsForArrival(int32_t id)
{
    return IsMoveAction(id) || (id >= 334 && id <= 337) || id == 402 || id == 403 || id == 420;
}
bool IsTrainAction(int32_t id) { return id == 163 || id == 164; }
constexpr int32_t kTrainHaltedFlag = 0;

constexpr int32_t FA_QUEUE_CAMERA_FLIGHT = 142, FA_ROTATE_CAMERA = 212, FA_QUEUE_CAMERA_HOLD = 216;
constexpr int32_t FA_CAMERA_LOOK_AT_AREA = 172, FA_START_CAMERA_MOVE = 406, FA_CAMERA_MOVE_TIME = 407;

// Row 240 reads: message 142, percent in parameter 2, timer name in parameter 3, parameter 0
// passed on before the time, parameter 1 as the name. The words come out in the order that the
// forwarded row of the same message has.
constexpr TimedCameraAction kTimedCameraActions[] = {
    {220, FA_QUEUE_CAMERA_FLIGHT, 2, 3, false, 0, 1, TimedCameraWait::None},
    {221, FA_ROTATE_CAMERA, 1, 2, false, 0, -1, TimedCameraWait::None},
    {222, FA_QUEUE_CAMERA_HOLD, 0, 1, false, -1, -1, TimedCameraWait::None},
    {223, FA_CAMERA_LOOK_AT_AREA, 0, 1, false, -1, -1, TimedCameraWait::None},
    {240, FA_QUEUE_CAMERA_FLIGHT, 2, 3, true, 0, 1, TimedCameraWait::TimeTimesFirstPercent},
    {241, FA_ROTATE_CAMERA, 1, 2, true, 0, -1, TimedCameraWait::Time},
    {242, FA_QUEUE_CAMERA_HOLD, 0, 1, true, -1, -1, TimedCameraWait::Time},
    {243, FA_CAMERA_LOOK_AT_AREA, 0, 1, true, -1, -1, TimedCameraWait::None},
};

const TimedCameraAction* FindTimedCameraAction(int32_t id)
{
    for (const TimedCameraAction& a : kTimedCameraActions)
        if (a.id == id)
            return &a;
    return nullptr;
}

// A dialogue file named by a script stays in the level's folder: a bare name only.
bool IsBareScriptName(const std::string& name)
{
    // Also refuses two dots inside a name such as "a..b". The cast to unsigned matters: as a
    // signed char an umlaut's byte is negative and would count as a control character.
    if (name.empty() || name.find("..") != std::string::npos)
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20;
    });
}
} // namespace

FlowBlock& CTriggerEngine::BeginMessage(int32_t id)
{
    // Drops the whole previous message, its answer included, so an answer must be read before the
    // next message is begun.
    m_MessageBuffer.assign({id, 0});
    return m_MessageBuffer;
}

void CTriggerEngine::AppendInt(int32_t value)
{
    // Word 1 counts the words behind the two head words and must grow with each one. Without a
    // begun message there is no word 1 to raise, so the value is dropped.
    if (m_MessageBuffer.size() < 2)
        return;
    m_MessageBuffer.push_back(value);
    ++m_MessageBuffer[1];
}

void CTriggerEngine::AppendString(const std::string& text)
{
    if (m_MessageBuffer.size() < 2)
        return;
    // The length goes through AppendInt as well, so "ab" raises the count by three: 2, 97, 98. An
    // empty text still sends its length 0.
    AppendInt(static_cast<int32_t>(text.size()));
    for (char c : text)
        AppendInt(static_cast<int32_t>(static_cast<signed char>(c)));
}

// Cuts by length and does not look at the word: "area tor" gives "tor", and a text of five
// characters or fewer gives an empty one.
std::string CTriggerEngine::CutPrefixCopy(const std::string& text)
{
    return text.size() > 5 ? text.substr(5) : std::string();
}

// The answer comes back in the same buffer over the question's first word, so a question has to be
// built anew before it is asked again. A question the handler does not take is warned about, and
// word 2 is still returned.
int32_t CTriggerEngine::AskGame()
{
    if (!m_flowMsgHandler.Query(m_MessageBuffer))
        WarnUnknown(UnknownKind::Query, CFlowMsgHandler::Word(m_MessageBuffer, 0));
    return CFlowMsgHandler::Word(m_MessageBuffer, 2);
}

int32_t CTriggerEngine::TellGame()
{
    if (!m_flowMsgHandler.ExecuteAction(m_MessageBuffer))
        WarnUnknown(UnknownKind::Action, CFlowMsgHandler::Word(m_MessageBuffer, 0));
    return CFlowMsgHandler::Word(m_MessageBuffer, 2);
}

int32_t CTriggerEngine::SpeechLength(int32_t textId)
{
    BeginMessage(FA_SPEECH_LENGTH);
    AppendInt(textId);
    return TellGame();
}

int32_t CTriggerEngine::ScriptRandom()
{
    // The game's own sequence: every machine draws the same number at the same step.
    return m_GameEngine ? m_GameEngine->NextRandom() : 0;
}

// The cases send parameters as a question and compare the answer here; where a line has a limit,
// the limit is not sent. Condition 2 with the parameters 1, 5 and 40 sends {100, 2, 1, 40} and
// holds from an answer of 5 up.
bool CTriggerEngine::EvaluateGameCondition(const CTriggerCondition& condition)
{
    const auto& p = condition.m_arrayParameter;
    auto I = [&p](size_t i) { return ScriptParamInt(p, i); };
    auto T = [&p](size_t i) { return ScriptParamText(p, i); };
    auto Area = [&p](size_t i) { return CutPrefixCopy(ScriptParamText(p, i)); };
    auto Ask = [this](int32_t id, std::initializer_list<int32_t> ints) {
        BeginMessage(id);
        for (int32_t v : ints)
            AppendInt(v);
        return AskGame();
    };
    // Differs from AskArea in the order only: here the text stands before the ints, there behind
    // them. The words carry no mark of their kind, so the two cannot be swapped.
    auto AskNamed = [this](int32_t id, const std::string& name, std::initializer_list<int32_t> ints) {
        BeginMessage(id);
        AppendString(name);
        for (int32_t v : ints)
            AppendInt(v);
        return AskGame();
    };
    auto AskArea = [this](int32_t id, std::initializer_list<int32_t> ints, const std::string& area) {
        BeginMessage(id);
        for (int32_t v : ints)
            AppendInt(v);
        AppendString(area);
        return AskGame();
    };
    // Null when the script has no such variable, and unlike action 408 the lookup does not create
    // one.
    auto Variable = [this, &p](size_t i) -> const int32_t* {
        auto it = m_mapVariables.find(ScriptParamText(p, i));
        return it == m_mapVariables.end() ? nullptr : &it->second;
    };
    switch (condition.m_iID) {
    case 2: return Ask(100, {I(0), I(2)}) >= I(1);
    case 3: return AskArea(200, {I(0), I(2)}, Area(3)) >= I(1);
    case 6: return AskArea(300, {I(0)}, Area(1)) == 1;
    case 7:
    case 9: return Ask(400, {I(0), I(2)}) < I(1);
    case 8:
    case 10: return Ask(400, {I(0), I(2)}) > I(1);
    case 11: return AskArea(200, {I(0), I(2)}, Area(3)) == I(1);
    case 12: return Ask(100, {I(0), I(2)}) < I(1);
    case 13: return AskArea(200, {I(0), I(2)}, Area(3)) > I(1);
    case 14: return AskArea(200, {I(0), I(2)}, Area(3)) < I(1);
    case 19: return Ask(600, {I(0)}) == 1;
    case 20: return AskArea(700, {I(1)}, T(0)) == 1;
    case 21: return AskNamed(800, T(0), {}) == 1;
    case 22: return Ask(900, {}) == I(0);
    case 23: return AskNamed(1000, T(0), {I(1)}) == 1;
    case 24: return AskNamed(1100, T(0), {I(1)}) == 1;
    case 25: {
        const int32_t answer = Ask(1200, {I(0), I(2)});
        return answer != 0 && answer > I(1);
    }
    // 0 is excluded before the comparison: with a limit of 10 an answer of 0 would otherwise count
    // as below it.
    case 26: {
        const int32_t answer = Ask(1200, {I(0), I(2)});
        return answer != 0 && answer < I(1);
    }
    case 27: {
        BeginMessage(1300);
        AppendString(T(0));
        AppendString(Area(1));
        return AskGame() > 0;
    }
    case 28: {
        // -1 is not a value to compare: it would lie under every limit from 0 up. Condition 30
        // needs no such test for those limits, as -1 reaches none of them.
        const int32_t answer = AskNamed(1400, T(0), {});
        return answer != -1 && answer < I(1);
    }
    case 29: return Ask(1500, {I(0), I(1)}) == I(2);
    case 30: return AskNamed(1400, T(0), {}) >= I(1);
    case 31: {
        BeginMessage(2000);
        AppendString(T(0));
        AppendString(T(1));
        return AskGame() == 1;
    }
    case 33: return AskArea(2200, {I(0)}, T(1)) == 1;
    case 35: return AskNamed(1600, T(0), {}) == 1;
    case 36: return AskNamed(1700, T(0), {}) == 1;
    case 37: return Ask(1800, {I(0), I(1)}) == 1;
    case 38: return Ask(1900, {I(0)}) == I(1);
    case 40: return Ask(2300, {I(0), I(1)}) >= I(2);
    case 41: return Ask(2400, {I(0), I(1)}) == 1;
    case 50:
    case 51:
    case 52: {
        // Decided before the game is asked: a missing variable fails all three comparisons, it
        // does not stand for 0.
        const int32_t* against = Variable(1);
        if (!against)
            return false;
        const int32_t answer = Ask(400, {I(0), I(2)});
        return condition.m_iID == 50 ? answer < *against : condition.m_iID == 51 ? answer > *against : answer == *against;
    }
    case 53:
    case 54:
    case 55: {
        const int32_t* against = Variable(1);
        if (!against)
            return false;
        const int32_t answer = AskArea(200, {I(0), I(2)}, Area(3));
        return condition.m_iID == 53 ? answer > *against : condition.m_iID == 54 ? answer < *against : answer == *against;
    }
    case 60: return AskNamed(2700, T(0), {}) != 0;
    case 61: return AskNamed(2800, T(0), {}) != 0;
    case 32: {
        BeginMessage(2100);
        AppendInt(I(2));
        AppendString(T(0));
        return AskGame() >= I(1);
    }
    case 56: return AskNamed(2600, T(0), {I(1), I(2), I(3)}) != 0;
    case 62: return AskNamed(62, T(0), {}) != 0;
    case 63: return Ask(63, {I(0), I(1)}) != 0;
    case 64: return Ask(64, {I(0), I(1)}) != 0;
    default:
        // An unknown condition counts as not met; the warning is given once, so a check in each
        // pass does not fill the log.
        WarnUnknown(UnknownKind::Condition, condition.m_iID);
        return false;
    }
}

// False only when the id has no row, and then nothing was sent. After true the message buffer
// still holds the sent block, which action 183 relies on to read the answer.
bool CTriggerEngine::ForwardAction(const CTriggerAction& action)
{
    const auto& p = action.m_arrayParameter;
    BeginMessage(action.m_iID);
    if (action.m_iID == 0 || action.m_iID == 1) {
        // A module's arguments: an area becomes its centre column and row, anything else an int.
        AppendInt(ScriptParamInt(p, 0));
        AppendInt(ScriptParamInt(p, 1));
        // One parameter can give two words here: the parameters 3, 7, "area tor" and 12, with a
        // centre at 40 and 55, end as the words 3, 7, 40, 55, 12 and a count of 5.
        FlowBlock args;
        for (size_t i = kModuleArgsFrom; i < p.size(); ++i) {
            if (p[i].compare(0, 5, kAreaWord) == 0) {
                // A block of its own, because the message buffer already holds the first two words
                // of the action; BeginMessage would wipe them.
                FlowBlock ask{FQ_AREA_CENTRE, 0};
                const std::string area = CutPrefixCopy(p[i]);
                ask.push_back(int32_t(area.size()));
                for (char c : area)
                    ask.push_back(static_cast<signed char>(c));
                ask[1] = int32_t(ask.size() - 2);
                if (!m_flowMsgHandler.Query(ask))
                    WarnUnknown(UnknownKind::Query, FQ_AREA_CENTRE);
                args.push_back(CFlowMsgHandler::Word(ask, 2));
                args.push_back(CFlowMsgHandler::Word(ask, 3));
            } else {
                args.push_back(ScriptParamInt(p, i));
            }
        }
        for (int32_t v : args)
            AppendInt(v);
        TellGame();
        return true;
    }
    // The conversion's flag is given only when the line has it (it defaults to 1).
    if (action.m_iID == 202) {
        AppendString(ScriptParamText(p, 0));
        AppendInt(ScriptParamInt(p, 1));
        if (p.size() > 2)
            AppendInt(ScriptParamInt(p, 2));
        TellGame();
        return true;
    }
    const ForwardedAction* row = FindForwarded(action.m_iID);
    if (!row)
        return false;
    size_t index = 0;
    for (const char* k = row->kinds; *k; ++k, ++index) {
        if (*k == 'i')
            AppendInt(ScriptParamInt(p, index));
        else if (*k == 't')
            AppendString(ScriptParamText(p, index));
        else
            AppendString(CutPrefixCopy(ScriptParamText(p, index)));
    }
    TellGame();
    return true;
}

// Asked each time a waiting action is entered again. Ids without a test give false, so a wait that
// runs on time alone is not ended from here.
bool CTriggerEngine::IsWaitOver(const CTriggerAction& action)
{
    const auto& p = action.m_arrayParameter;
    const int32_t id = action.m_iID;
    if (id == 39)
        return true;
    if (id == 150 || id == 183 || id == 550) {
        BeginMessage(FQ_SPEECH_FINISHED);
        AppendInt(ScriptParamInt(p, 0));
        return AskGame() == 1;
    }
    if (id == 415 || id == 416) {
        // Every named siege engine in the state it was ordered to.
        BeginMessage(id == 415 ? FQ_SIEGE_ENGINES_DISMANTLED : FQ_SIEGE_ENGINES_ASSEMBLED);
        AppendString(ScriptParamText(p, 0));
        return AskGame() != 0;
    }
    if (WaitsForArrival(id) || IsTrainAction(id)) {
        BeginMessage(FQ_UNITS_FLAG_CONSUME);
        AppendInt(IsTrainAction(id) ? kTrainHaltedFlag : kArrivedFlag);
        AppendString(ScriptParamText(p, 0));
        return AskGame() == 1;
    }
    return false;
}

// The first entry carries the action out and may start a wait; later entries, told by m_IsRunning,
// only test it. True is returned for action 39 alone, once its dialogue script has been asked for;
// each other way out gives false.
bool CTriggerEngine::RunGameAction(CTrigger* trigger, CTriggerAction* action)
{
    const auto& p = action->m_arrayParameter;
    const int32_t id = action->m_iID;
    // Has to come before the switch, or a waiting action would send its order again on every
    // entry.
    if (trigger->m_IsRunning) {
        // Re-entered while waiting: only the test; when it holds the run goes on.
        if (IsWaitOver(*action))
            trigger->m_IsRunning = false;
        return false;
    }
    switch (id) {
    case 39: {
        const std::string& name = ScriptParamText(p, 0);
        // Forces the wait whatever flag the line has; 550 and 471 do the same.
        action->m_DoWait = true;
        // Started before the name is checked, so a refused name holds the trigger just as a good
        // one does, until the next entry ends the wait. -1 is given for the waits that a test ends
        // and no time.
        trigger->StartWait(action, -1);
        if (!IsBareScriptName(name)) {
            Logger().Warning("Dialogskript %s abgelehnt: nur ein Name im Levelordner\n", name.c_str());
            return false;
        }
        BeginMessage(id);
        // The folder ends in its slash: "level/" and "intro" make "level/intro.abl". A script
        // loaded without a folder gives the bare file name.
        AppendString(m_strFileDir + name + ".abl");
        TellGame();
        return true;
    }
    case 550:
        action->m_DoWait = true;
        trigger->StartWait(action, -1);
        return false;
    case 471:
        // The production stops for everyone at once; the script gives it five seconds.
        ForwardAction(*action);
        action->m_DoWait = true;
        trigger->StartWait(action, 5000);
        return false;
    case 183:
        ForwardAction(*action);
        // Reads the answer that ForwardAction left in the buffer, so nothing may begin a message
        // in between. Any answer but 1 lets the trigger go on without a wait.
        if (CFlowMsgHandler::Word(m_MessageBuffer, 2) == 1)
            trigger->StartWait(action, -1);
        return false;
    case 406:
    case 408: {
        // 408 takes its time from a variable (made with 0 when missing); 406 the move's own.
        const int32_t ms = id == 408 ? m_mapVariables[ScriptParamText(p, 1)] : 0;
        BeginMessage(FA_START_CAMERA_MOVE);
        AppendString(ScriptParamText(p, 0));
        AppendInt(ms);
        TellGame();
        int32_t wait = ms;
        // 406 sends 0 as its time, so the length to wait for has to be fetched with a second
        // message.
        if (id == 406) {
            BeginMessage(FA_CAMERA_MOVE_TIME);
            wait = TellGame();
        }
        if (wait != 0)
            trigger->StartWait(action, wait);
        return false;
    }
    case 217:
        // Only a line with all five parameters creates the unit.
        if (p.size() != 5)
            return false;
        break;
    default:
        // These ids have no row in kForwardedActions and must leave here, or they would end in the
        // warning for unknown actions.
        if (const TimedCameraAction* timed = FindTimedCameraAction(id)) {
            RunTimedCameraAction(*timed, trigger, action);
            return false;
        }
        break;
    }
    if (!ForwardAction(*action)) {
        WarnUnknown(UnknownKind::Action, id);
        return false;
    }
    // The parameter that holds the wait differs by action: 2 for 142 and 441, 0 for 216, 145, 146,
    // 172 and 470, 1 for 212. For 172 and 470 it is raised to at least 1, so a 0 on the line still
    // waits; 415 and 416 wait only when parameter 1 is not 0. An action in none of the branches
    // starts no wait.
    if (id == 142)
        trigger->StartWait(action, ScriptParamInt(p, 2));
    else if (id == 216 || id == 145 || id == 146)
        trigger->StartWait(action, ScriptParamInt(p, 0));
    else if (WaitsForArrival(id) || IsTrainAction(id) || id == 150)
        trigger->StartWait(action, -1);
    else if (id == 441)
        trigger->StartWait(action, ScriptParamInt(p, 2));
    else if ((id == 415 || id == 416) && ScriptParamInt(p, 1) != 0)
        trigger->StartWait(action, -1);
    else if (id == 156)
        trigger->StartWait(action, 600);
    else if (id == 172 || id == 470)
        trigger->StartWait(action, std::max(ScriptParamInt(p, 0), 1));
    else if (id == 212)
        trigger->StartWait(action, ScriptParamInt(p, 1));
    else if (id == 213)
        trigger->StartWait(action, 50);
    return false;
}

void CTriggerEngine::RunTimedCameraAction(const TimedCameraAction& timed, CTrigger* trigger, CTriggerAction* action)
{
    const auto& p = action->m_arrayParameter;
    int32_t base = 0;
    if (timed.timer) {
        // Uses find and not [], so a timer never set counts as 0 and is not created by being read.
        const auto it = m_mapActiontimer.find(ScriptParamText(p, timed.source));
        base = it == m_mapActiontimer.end() ? 0 : it->second;
    } else {
        // Has to happen before the camera message is begun below, since the request for the length
        // uses the same buffer.
        base = SpeechLength(ScriptParamInt(p, timed.source));
    }
    const int32_t ms = ScriptPercentOf(base, ScriptParamInt(p, timed.percent));
    BeginMessage(timed.message);
    if (timed.leading >= 0)
        AppendInt(ScriptParamInt(p, size_t(timed.leading)));
    if (timed.name >= 0)
        AppendString(ScriptParamText(p, size_t(timed.name)));
    AppendInt(ms);
    // The look at an area is handed no area: it stops a running flight and moves nothing.
    if (timed.message == FA_CAMERA_LOOK_AT_AREA)
        AppendString(std::string());
    TellGame();
    // The speech rows start no wait. With TimeTimesFirstPercent parameter 0 serves twice, as the
    // leading word and as a percent of the wait: a time of 2000 and a 50 there wait 1000. The
    // product is formed in 64 bits, so a long time with a large percent does not overflow before
    // the division.
    if (timed.wait == TimedCameraWait::Time)
        trigger->StartWait(action, ms);
    else if (timed.wait == TimedCameraWait::TimeTimesFirstPercent)
        trigger->StartWait(action, WrapScriptInt(int64_t(ms) * ScriptParamInt(p, 0) / 100));
}
