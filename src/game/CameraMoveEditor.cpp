/*
 * Edits the camera moves and named camera points and writes the moves to a text file. It works
 * directly on the game engine's own lists, so a change is in force there at once and needs no
 * copying back. Saving gathers the whole text first and only then opens the file.
 */
#include "game/CameraMoveEditor.h"

#include "core/File.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "game/GameEngine.h"

#include <cstdarg>
#include <cstdio>

namespace {

// The file's lines, gathered first so that a failed write leaves the old file as it was.
class CameraMoveText {
public:
    // The format string is argument 2 because the hidden this pointer counts as argument 1.
    void Line(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char line[512];
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        // vsnprintf returns the length it wanted, not what it wrote: a line of 600 characters
        // yields 600, but only the 511 in the buffer are appended.
        if (n > 0)
            m_Text.append(line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
        m_Text += "\r\n";
    }
    void Vector(const char* key, const Vector3& v)
    {
        // Nine significant digits are enough to read a float back exactly.
        Line("%s %.9g %.9g %.9g", key, double(v.x), double(v.y), double(v.z));
    }
    const std::string& Text() const { return m_Text; }

private:
    std::string m_Text;
};

} // namespace

std::vector<CameraPath>& CCameraMoveEditor::Moves()
{
    return m_Game.m_CameraPathList;
}

// Null when no valid move is chosen. The pointer goes into a vector, so adding or removing moves
// can make it invalid.
CameraPath* CCameraMoveEditor::CurrentMove()
{
    const int32_t index = m_Game.m_CurCameraMove;
    if (index < 0 || size_t(index) >= m_Game.m_CameraPathList.size())
        return nullptr;
    return &m_Game.m_CameraPathList[size_t(index)];
}

int32_t CCameraMoveEditor::GetCurrentIndex() const
{
    return m_Game.m_CurCameraMove;
}

void CCameraMoveEditor::SetCurrentIndex(int32_t index)
{
    // Stored unchecked; CurrentMove does the range test.
    m_Game.m_CurCameraMove = index;
}

bool CCameraMoveEditor::HasPoint(const std::string& name) const
{
    return m_Game.HasNamedCamera(name);
}

void CCameraMoveEditor::SetPoint(const std::string& name, const CameraKey& key)
{
    // Keys are lower-cased, so names differing only in case share one point, and an existing one
    // is overwritten.
    m_Game.m_CameraMap[ToLowerUmlaut(name)] = key;
}

void CCameraMoveEditor::ErasePoint(const std::string& name)
{
    m_Game.m_CameraMap.erase(ToLowerUmlaut(name));
}

void CCameraMoveEditor::StopCameraMove()
{
    // A duration of 0 means no move is running, so a second call does nothing.
    if (m_Game.m_CameraMoveDuration == 0)
        return;
    m_Game.m_CameraMoveDuration = 0;
    m_Game.m_CameraTime = 0;
    m_Game.m_CameraMoveList.clear();
    m_Game.m_IsCamKeys = true;
    if (IGameCamera* camera = m_Game.GetCamera()) {
        camera->StopFlight();
        camera->LookAtTerrain();
    }
    m_Game.OnCameraChanged();
    Logger().Info("Kamerafahrt abgebrochen\n");
}

bool CCameraMoveEditor::SaveCameraMoves(const std::string& path) const
{
    CameraMoveText out;
    for (const CameraPath& move : m_Game.m_CameraPathList) {
        out.Line("Name %s", move.Name.c_str());
        out.Line("AccTime %d", int(move.AccTime));
        out.Line("BreakTime %d", int(move.BreakTime));
        out.Line("Duration %d", int(move.Duration));
        out.Line("MoveType %d", int(move.MoveType));
        out.Line("CameraCount %d", int(move.cameraNames.size()));
        for (const std::string& name : move.cameraNames) {
            // Points are written out under each move that uses them: a shared point appears
            // repeatedly, and one used by no move is not saved.
            const CameraKey key = m_Game.GetNamedCamera(name);
            out.Line("CameraName %s", name.c_str());
            out.Line("CameraMode %d", int(key.mode));
            out.Vector("CameraFrom", key.from);
            out.Vector("CameraAt", key.at);
            out.Vector("CameraTangent", key.tangent);
            out.Line("CameraRoll %.9g", double(key.roll));
            out.Line("CameraFOV %.9g", double(key.FOV));
        }
    }
    CFile file;
    int error = 0;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &error)) {
        Logger().Warning("Kamerafahrten: %s kann nicht geschrieben werden (Fehler %d)\n", path.c_str(), error);
        return false;
    }
    const std::string& text = out.Text();
    // Close is tested too, since a write error may show only then; after either failure the file
    // is aborted.
    if (!file.Write(text.data(), uint32_t(text.size())) || !file.Close()) {
        file.Abort();
        Logger().Warning("Kamerafahrten: %s unvollst\xE4ndig, nicht gespeichert\n", path.c_str());
        return false;
    }
    Logger().Info("Kamerafahrten gespeichert: %s (%d)\n", path.c_str(), int(m_Game.m_CameraPathList.size()));
    return true;
}

bool CCameraMoveEditor::SaveCameraMoves() const
{
    if (m_Game.GetWldFileName().empty()) {
        Logger().Warning("Kamerafahrten: kein Level geladen, nichts gespeichert\n");
        return false;
    }
    // The moves go beside the level, under its name with the extension .cmm.
    return SaveCameraMoves(CGameEngine::ReplaceExtension(m_Game.GetWldFileName(), ".cmm"));
}
