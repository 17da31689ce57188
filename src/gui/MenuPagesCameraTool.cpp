// The camera tool over a running level: its named camera moves with their timing and move
// type, the points of the current move (the player flies the camera to a view and adds or
// stores it), and a page that stays up while a move plays. The moves and points are the game
// engine's own lists, edited in place; "save" writes them to the level's camera move file.
//
// While the moves page is up its previews own the camera (the move type list takes the control
// back every half second); the points page hands the screen to the game view until it closes.
#include "gui/MenuListener.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "core/CodePage.h"
#include "core/PathFunctions.h"
#include "game/CameraMoveEditor.h"
#include "game/GameEngine.h"
#include "gui/MenuHost.h"
#include "gui/MenuManager.h"
#include "gui/Widget.h"

namespace {

constexpr int32_t kCameraToolRefreshMs = 500;
// The input block of an open menu page: key-bound game actions wait while it is set.
constexpr uint32_t kCameraToolInputBlock = 0x2;
constexpr const char* kCameraSwitchKey = "KD_CAMERASWITCH";
// The camera move file reads a name as one word of at most this many characters.
constexpr size_t kMaxCameraName = 200;
// Rows of the move type list (1 linear, 2 spline, 3 the third) and of the point mode list.
constexpr int32_t kMoveTypeRows = 3;
constexpr int32_t kPointModeRows = 4;

std::string BufferText(const char16_t* buffer, int size)
{
    if (!buffer)
        return {};
    const char16_t* end = std::find(buffer, buffer + size, u'\0');
    return WideToMultiByteNew(std::u16string(buffer, end));
}

void SetBuffer(char16_t* buffer, int size, const std::string& text)
{
    const std::u16string wide = MultiByteToWideNew(text);
    const size_t n = std::min(wide.size(), size_t(size - 1));
    std::copy_n(wide.begin(), n, buffer);
    buffer[n] = 0;
}

// The C library's reading of a decimal: the leading number, 0 for text that is none; beyond
// the 32-bit range, its end.
int32_t DecimalValue(const char16_t* buffer, int size)
{
    const std::string text = BufferText(buffer, size);
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return int32_t(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

std::string Trimmed(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return {};
    return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}

// The camera move file holds a name as one word: a name with a blank inside would end its
// reading there, and every move after it would be lost.
bool IsStorableName(const std::string& name)
{
    return !name.empty() && name.size() <= kMaxCameraName && name.find_first_of(" \t\r\n") == std::string::npos;
}

// The view the camera shows now, its look-at point moved onto the ground first.
void TakeCameraView(CGameEngine& game, CameraKey& key)
{
    IGameCamera* camera = game.GetCamera();
    if (!camera)
        return;
    camera->LookAtTerrain();
    key.from = camera->GetEye();
    key.at = camera->GetLookAt();
    key.FOV = camera->GetFov();
}

void SetFreeFly(CGameEngine& game, bool on)
{
    if (IGameCamera* camera = game.GetCamera())
        camera->SetFreeFly(on);
}

} // namespace

int CMenuListener::OnCameraTool(CControlQuery& q)
{
    if (!m_CameraNameText) {
        for (auto* buffer : {&m_CameraTimeText, &m_CameraAccTimeText, &m_CameraBreakTimeText, &m_CameraNameText})
            *buffer = std::make_unique<char16_t[]>(CAMERA_TEXT_SIZE);
    }
    const std::string& c = q.GetControlName();
    const int32_t request = q.GetRequest();
    const struct {
        const char* control;
        char16_t* buffer;
    } fields[] = {{"time", m_CameraTimeText.get()},
                  {"acctime", m_CameraAccTimeText.get()},
                  {"breaktime", m_CameraBreakTimeText.get()},
                  {"name", m_CameraNameText.get()}};
    for (const auto& field : fields) {
        if (c != field.control)
            continue;
        if (request != CQ_TEXT)
            return -1;
        q.SetPointer("text", field.buffer);
        q.SetInt("inputbuffer", 1);
        q.SetInt("size", CAMERA_TEXT_SIZE);
        return 1;
    }
    CGameEngine* game = m_Host->GetGameEngine();
    if (!game)
        return c == "movetype" || c == "cameras" ? 0 : -1;
    CCameraMoveEditor moves(*game);
    CameraPath* move = moves.CurrentMove();
    auto* array = static_cast<WideStringArray*>(const_cast<void*>(q.GetPointer("array")));
    int32_t value = 0;
    if (c == "movetype") {
        switch (request) {
        case CQ_VALUE:
            if (!move)
                return 0;
            q.SetInt("int", move->MoveType - 1);
            return 1;
        case CQ_LIST:
            return AnswerList(q, {u"Linear", u"Spline", u" "}) ? 1 : 0;
        case CQ_DESTROYED:
            if (!array)
                return 0;
            array->clear();
            return 1;
        case CQ_SELECTION_CHANGED:
            if (!move || !q.GetInt("int", value))
                return 0;
            if (value < 0 || value >= kMoveTypeRows)
                return 1;
            move->MoveType = value + 1;
            game->StartCameraMove(0, true);
            return 1;
        case CQ_TIMEOUT:
            q.SetInt("timeout", kCameraToolRefreshMs);
            game->SetCamKeys(false);
            return 1;
        default: return -1;
        }
    }
    if (c == "cameras") {
        switch (request) {
        case CQ_VALUE: q.SetInt("int", moves.GetCurrentIndex()); return 1;
        case CQ_LIST: {
            std::vector<std::u16string> rows;
            for (const CameraPath& m : moves.Moves())
                rows.push_back(MultiByteToWideNew(m.Name));
            return AnswerList(q, rows) ? 1 : 0;
        }
        case CQ_DESTROYED:
            if (!array)
                return 0;
            array->clear();
            return 1;
        case CQ_SELECTION_CHANGED: {
            if (!q.GetInt("int", value))
                return 0;
            if (value < 0 || size_t(value) >= moves.Moves().size())
                return 1;
            const CameraPath& chosen = moves.Moves()[size_t(value)];
            SetBuffer(m_CameraNameText.get(), CAMERA_TEXT_SIZE, chosen.Name);
            SetBuffer(m_CameraTimeText.get(), CAMERA_TEXT_SIZE, std::to_string(chosen.Duration));
            SetBuffer(m_CameraAccTimeText.get(), CAMERA_TEXT_SIZE, std::to_string(chosen.AccTime));
            SetBuffer(m_CameraBreakTimeText.get(), CAMERA_TEXT_SIZE, std::to_string(chosen.BreakTime));
            moves.SetCurrentIndex(value);
            game->StartCameraMove(0, true);
            for (const char* field : {"name", "time", "acctime", "breaktime"})
                Refresh(q, field);
            Refresh(q, "movetype", CQ_LIST);
            return 1;
        }
        case CQ_TIMEOUT: q.SetInt("timeout", kCameraToolRefreshMs); return 1;
        default: return -1;
        }
    }
    if (request != CQ_ACTIVATED)
        return -1;
    if (c == "add") {
        if (!AddCameraMove(*game))
            return 1;
        Refresh(q, "cameras", CQ_LIST);
        return -1;
    }
    if (c == "store") {
        if (move) {
            // Blanks around the name go as they do for "add"; a name the camera move file cannot
            // hold keeps the old one, and the times are taken all the same.
            const std::string name = Trimmed(BufferText(m_CameraNameText.get(), CAMERA_TEXT_SIZE));
            if (IsStorableName(name))
                move->Name = name;
            move->Duration = DecimalValue(m_CameraTimeText.get(), CAMERA_TEXT_SIZE);
            move->AccTime = DecimalValue(m_CameraAccTimeText.get(), CAMERA_TEXT_SIZE);
            move->BreakTime = DecimalValue(m_CameraBreakTimeText.get(), CAMERA_TEXT_SIZE);
            Refresh(q, "cameras", CQ_LIST);
        }
        return -1;
    }
    if (c == "play") {
        game->StartCameraMove(0, false);
        ClosePage(q);
        PostPageRequest(MCMSG_OPEN_DIALOG, "cameratool3");
        return -1;
    }
    if (c == "save") {
        moves.SaveCameraMoves();
        return -1;
    }
    if (c == "edit") {
        m_SelectedCameraPoint = -1;
        if (m_MenuManager && m_MenuManager->GetMenuPanel())
            m_MenuManager->GetMenuPanel()->SetDisabled(true);
        ClosePage(q);
        PostPageRequest(MCMSG_OPEN_DIALOG, "cameratool2");
        return -1;
    }
    if (c == "close") {
        ClosePage(q);
        game->SetCamKeys(true);
        return -1;
    }
    return -1;
}

bool CMenuListener::AddCameraMove(CGameEngine& game)
{
    const std::string name = Trimmed(BufferText(m_CameraNameText.get(), CAMERA_TEXT_SIZE));
    if (!IsStorableName(name))
        return false;
    CCameraMoveEditor moves(game);
    for (const CameraPath& m : moves.Moves())
        if (m.Name == name)
            return false;
    CameraPath move;
    move.Name = name;
    move.Duration = DecimalValue(m_CameraTimeText.get(), CAMERA_TEXT_SIZE);
    move.AccTime = DecimalValue(m_CameraAccTimeText.get(), CAMERA_TEXT_SIZE);
    move.BreakTime = DecimalValue(m_CameraBreakTimeText.get(), CAMERA_TEXT_SIZE);
    move.MoveType = 0;
    moves.Moves().push_back(std::move(move));
    return true;
}

int CMenuListener::OnCameraTool2(CControlQuery& q)
{
    CGameEngine* game = m_Host->GetGameEngine();
    const std::string& c = q.GetControlName();
    const int32_t request = q.GetRequest();
    const bool list = c == "cameras" || c == "mode";
    if (!game)
        return list ? 0 : -1;
    CCameraMoveEditor moves(*game);
    CameraPath* move = moves.CurrentMove();
    // The selected point: its name in the move and its record (a name without one reads as the
    // zero view with the camera's own field of view).
    std::string pointName;
    if (move && m_SelectedCameraPoint >= 0 && size_t(m_SelectedCameraPoint) < move->cameraNames.size())
        pointName = move->cameraNames[size_t(m_SelectedCameraPoint)];
    auto* array = static_cast<WideStringArray*>(const_cast<void*>(q.GetPointer("array")));
    int32_t value = 0;
    if (list && request == CQ_DESTROYED) {
        if (!array)
            return 0;
        array->clear();
        return 1;
    }
    if (c == "cameras") {
        switch (request) {
        case CQ_VALUE:
            q.SetInt("int", m_SelectedCameraPoint);
            // Key-bound game actions (the camera's keys) work while this page is up.
            m_Host->SetInputBlock(kCameraToolInputBlock, false);
            return 1;
        case CQ_LIST: {
            std::vector<std::u16string> rows;
            if (move)
                for (const std::string& name : move->cameraNames)
                    rows.push_back(MultiByteToWideNew(name));
            return AnswerList(q, rows) ? 1 : 0;
        }
        case CQ_SELECTION_CHANGED: {
            if (!q.GetInt("int", value))
                return 0;
            if (!move || value < 0 || size_t(value) >= move->cameraNames.size())
                return 1;
            const CameraKey key = game->GetNamedCamera(move->cameraNames[size_t(value)]);
            game->SetNextCamera(key.from, key.at, key.FOV);
            m_SelectedCameraPoint = value;
            m_CameraPointMode = key.mode;
            Refresh(q, "mode", CQ_LIST);
            return 1;
        }
        case CQ_TIMEOUT:
            q.SetInt("timeout", kCameraToolRefreshMs);
            game->SetCamKeys(false);
            SetFreeFly(*game, m_Host->IsKeyActive(kCameraSwitchKey, true));
            return 1;
        default: return -1;
        }
    }
    if (c == "mode") {
        switch (request) {
        case CQ_VALUE: q.SetInt("int", m_CameraPointMode); return 1;
        case CQ_LIST: return AnswerList(q, {u"Auto", u"From", u"At", u" "}) ? 1 : 0;
        case CQ_SELECTION_CHANGED: {
            if (!q.GetInt("int", value))
                return 0;
            if (pointName.empty() || value < 0 || value >= kPointModeRows)
                return 1;
            CameraKey key = game->GetNamedCamera(pointName);
            key.mode = value;
            m_CameraPointMode = value;
            moves.SetPoint(pointName, key);
            return 1;
        }
        case CQ_TIMEOUT: q.SetInt("timeout", kCameraToolRefreshMs); return 1;
        default: return -1;
        }
    }
    if (request != CQ_ACTIVATED)
        return -1;
    if (c == "add") {
        if (move) {
            AddCameraPoint(*game);
            Refresh(q, "cameras", CQ_LIST);
        }
        return -1;
    }
    if (c == "remove") {
        if (!pointName.empty()) {
            moves.ErasePoint(pointName);
            auto& names = move->cameraNames;
            names.erase(std::remove(names.begin(), names.end(), pointName), names.end());
            m_SelectedCameraPoint = -1;
            Refresh(q, "cameras", CQ_LIST);
        }
        return -1;
    }
    if (c == "store") {
        if (!pointName.empty()) {
            CameraKey key = game->GetNamedCamera(pointName);
            TakeCameraView(*game, key);
            moves.SetPoint(pointName, key);
            game->StartCameraMove(0, true);
            game->SetCamKeys(false);
        }
        return -1;
    }
    if (c == "close") {
        ClosePage(q);
        PostPageRequest(MCMSG_OPEN_DIALOG, "cameratool");
        if (m_MenuManager && m_MenuManager->GetMenuPanel())
            m_MenuManager->GetMenuPanel()->SetDisabled(false);
        m_Host->SetInputBlock(kCameraToolInputBlock, true);
        SetFreeFly(*game, false);
        return -1;
    }
    return -1;
}

void CMenuListener::AddCameraPoint(CGameEngine& game)
{
    CCameraMoveEditor moves(game);
    CameraPath* move = moves.CurrentMove();
    if (!move)
        return;
    // Point names are the move's name and a two-digit count: the first one free in the map,
    // which all moves share.
    std::string name;
    for (int k = 1; name.empty() || moves.HasPoint(name); ++k) {
        char number[16];
        std::snprintf(number, sizeof number, "%02d", k);
        name = ToLowerUmlaut(move->Name + number);
    }
    CameraKey key;
    TakeCameraView(game, key);
    key.tangent = Vector3(0.0f, 0.0f, 0.0f);
    key.roll = 0.0f;
    key.duration = 0;
    key.mode = CameraKey::MODE_EYE;
    moves.SetPoint(name, key);
    move->cameraNames.push_back(name);
    m_SelectedCameraPoint = int32_t(move->cameraNames.size()) - 1;
}

int CMenuListener::OnCameraTool3(CControlQuery& q)
{
    if (q.GetControlName() == "abort" && q.GetRequest() == CQ_ACTIVATED) {
        ClosePage(q);
        PostPageRequest(MCMSG_OPEN_DIALOG, "cameratool");
        if (CGameEngine* game = m_Host->GetGameEngine())
            CCameraMoveEditor(*game).StopCameraMove();
    }
    return -1;
}
