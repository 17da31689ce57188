// The main control's AVI recording of the frames shown: the console's recordings and the cut
// scenes' automatic ones.
#include "app/MainControlAviCapture.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/AviRecorder.h"
#include "app/MainControl.h"
#include "app/MainFrame.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "engine/device/RenderDevice.h"
#include "game/GameEngine.h"
#include "input/Console.h"

namespace {
// Recordings of the console go here, each a bare name.
constexpr const char* kAviFolder = "Videos";
// Longest recording the console may ask for: an hour at 1000 frames a second.
constexpr int64_t kMaxAviFrames = 3600 * 1000;
// A cut scene asks for 25 * 10000 = 250000 frames, which stays under kMaxAviFrames, and a game
// step of 1000 / 25 = 40 ms.
constexpr int kCinemaFramesPerSecond = 25;
constexpr int kCinemaSeconds = 10000;

// A dot anywhere counts as an extension: "intro" becomes "intro.avi", while "intro.v2" is kept as
// it is.
std::string AviFileName(const std::string& name)
{
    return name.find('.') == std::string::npos ? name + ".avi" : name;
}
} // namespace

CMainControlAviCapture::CMainControlAviCapture(CMainControl& main) : m_Main(main) {}

// Defaulted here and not in the header, because the unique_ptr needs the full CAviRecorder type to
// delete it and the header only declares that class.
CMainControlAviCapture::~CMainControlAviCapture() = default;

bool CMainControlAviCapture::IsAviRecording() const
{
    return (m_Main.m_StateFlags & MCSTATE_AVI) != 0;
}

bool CMainControlAviCapture::StartAviRecording(int framesPerSecond, int seconds, const std::string& file)
{
    const uint32_t state = m_Main.m_StateFlags;
    CGameEngine* game = m_Main.GetGameEngine();
    // Everything is checked before any state changes. A recording that already runs is refused,
    // not replaced.
    if (framesPerSecond <= 0 || seconds <= 0 || !(state & MCSTATE_GAME) || !game || !g_pRenderDevice ||
        (state & MCSTATE_AVI))
        return false;
    // Widened before the multiplication so that large arguments cannot overflow an int; the limit
    // below then makes the casts back to int lossless.
    const int64_t frames = int64_t(framesPerSecond) * seconds;
    if (frames > kMaxAviFrames)
        return false;
    CMainFrame* window = m_Main.GetWindow();
    auto recorder = std::make_unique<CAviRecorder>(window ? &window->GetWindow() : nullptr);
    // The recorder stays local until it has started, so a failure destroys it and leaves the flag,
    // the counters and the game speed untouched.
    if (!recorder->Start(file, framesPerSecond, int(frames), *g_pRenderDevice))
        return false;
    m_pAviRecorder = std::move(recorder);
    // Whole milliseconds only: 30 frames a second give a step of 33 ms.
    m_AviMsPerFrame = 1000 / framesPerSecond;
    m_AviFramesToRecord = int(frames);
    m_AviFrameIndex = 0;
    m_Main.m_StateFlags |= MCSTATE_AVI;
    game->SetGameSpeedControl(true, m_AviMsPerFrame);
    if (m_Main.GetConsole())
        m_Main.GetConsole()->Hide(false);
    Logger().Info("AVI-Aufnahme %s: %d Bilder, %d ms je Bild\n", file.c_str(), m_AviFramesToRecord, m_AviMsPerFrame);
    return true;
}

bool CMainControlAviCapture::StartAviCapture(int framesPerSecond, int seconds, const std::string& file)
{
    if (!IsBareFileName(file) || file.empty())
        return false;
    std::error_code error;
    // The error_code overload reports a failure without throwing, and a folder that already exists
    // is no error.
    std::filesystem::create_directories(kAviFolder, error);
    return StartAviRecording(framesPerSecond, seconds, std::string(kAviFolder) + "/" + AviFileName(file));
}

void CMainControlAviCapture::SetCinemaAviName(const std::string& name)
{
    m_AutoAviName = name;
    m_bCinemaAvi = true;
    // Numbering restarts with each call, even when the same name is given again.
    m_AviFileCounter = 0;
}

bool CMainControlAviCapture::StartCinemaAvi()
{
    char number[16];
    // At least two digits: 0 gives "00.avi", 100 gives "100.avi". The extension is part of the
    // number, so AviFileName adds none. The buffer holds the longest int with ".avi" and the
    // terminator.
    std::snprintf(number, sizeof(number), "%02d.avi", m_AviFileCounter);
    return StartAviCapture(kCinemaFramesPerSecond, kCinemaSeconds, m_AutoAviName + number);
}

void CMainControlAviCapture::OnCinemaScope(bool on)
{
    if (!m_bCinemaAvi)
        return;
    if (on)
        StartCinemaAvi();
    else
        StopAviRecording();
}

void CMainControlAviCapture::AddAviFrame()
{
    if (!(m_Main.m_StateFlags & MCSTATE_AVI) || !m_pAviRecorder)
        return;
    if (!m_pAviRecorder->AddFrame(m_AviFrameIndex)) {
        Logger().Error("AVI-Bild %d konnte nicht geschrieben werden\n", m_AviFrameIndex);
        StopAviRecording();
        return;
    }
    // The index moves on only after a frame was written. For 25 frames a second over 2 seconds,
    // indices 0 to 49 are written and the recording stops when the index reaches 50.
    if (++m_AviFrameIndex >= m_AviFramesToRecord)
        StopAviRecording();
}

void CMainControlAviCapture::StopAviRecording()
{
    // Makes a second stop harmless, such as a cut scene ending after its recording reached the
    // frame limit.
    if (!(m_Main.m_StateFlags & MCSTATE_AVI))
        return;
    m_Main.m_StateFlags &= ~uint32_t(MCSTATE_AVI);
    if (m_pAviRecorder && !m_pAviRecorder->Stop())
        Logger().Error("AVI-Datei konnte nicht abgeschlossen werden\n");
    if (m_Main.GetGameEngine())
        m_Main.GetGameEngine()->SetGameSpeedControl(false, 0);
    m_pAviRecorder.reset();
    // Counted at the stop, so a start that fails uses up no number and the next cut scene tries
    // the same one.
    ++m_AviFileCounter;
}
