#include "input/Console.h"

#include "core/File.h"

CConsole::CConsole()
{
    Logger().AddListener(this);
}

CConsole::~CConsole()
{
    Logger().RemoveListener(this);
}

void CConsole::Init(int width, int height)
{
    m_Width = width;
    m_Height = height;
}

void CConsole::OnLogMessage(const char* text, int level, int objectId, int propertyId)
{
    (void)level;
    (void)objectId;
    (void)propertyId;
    std::lock_guard<std::mutex> guard(m_LinesLock);
    m_Lines.emplace_back(text ? text : "");
    if (m_Lines.size() > MAX_LINES)
        m_Lines.pop_front();
}

size_t CConsole::GetLineCount()
{
    std::lock_guard<std::mutex> guard(m_LinesLock);
    return m_Lines.size();
}

bool CConsole::OnKey(CKeyChord* chord)
{
    (void)chord;
    return false;
}

void CConsole::ExecuteLine(const std::string& text)
{
    std::optional<std::string> reply = ExecutePathPlannerCommand(text);
    if (!reply && m_MainCommands)
        reply = m_MainCommands(text);
    if (reply) {
        std::lock_guard<std::mutex> guard(m_LinesLock);
        m_Lines.push_back(*reply);
        if (m_Lines.size() > MAX_LINES)
            m_Lines.pop_front();
        return;
    }
    // TODO(input): find and run the command in the current group.
    (void)text;
}

void CConsole::ExecuteScript(const std::string& file)
{
    // TODO(input): run the script's lines.
    CFile probe;
    if (!probe.Open(file, CFile::modeRead))
        Logger().Info("Konsolenskript %s nicht gefunden\n", file.c_str());
}
