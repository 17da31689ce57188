#pragma once
// CMainControlAviCapture: the AVI recording of the frames shown. The console starts a recording
// of so many frames at a fixed game step; "setautoavi" records every cut scene into files of its
// own. A part of CMainControl, whose state flag MCSTATE_AVI marks a recording that runs.
//
// Threads: main thread only.
#include <memory>
#include <string>

class CAviRecorder;
class CMainControl;

class CMainControlAviCapture {
public:
    explicit CMainControlAviCapture(CMainControl& main);
    ~CMainControlAviCapture();
    CMainControlAviCapture(const CMainControlAviCapture&) = delete;
    CMainControlAviCapture& operator=(const CMainControlAviCapture&) = delete;

    // Records fps x seconds frames into file on a fixed game step of 1000 / fps ms and stops by
    // itself; false (nothing recorded) without a game, with fps 0 or when the file cannot be made.
    bool StartAviRecording(int framesPerSecond, int seconds, const std::string& file);
    // The console's makeavi: the recording into the AVI folder, the console closed at once.
    bool StartAviCapture(int framesPerSecond, int seconds, const std::string& file);
    void StopAviRecording();
    bool IsAviRecording() const;
    int GetAviFrameIndex() const { return m_AviFrameIndex; }
    // After a frame was presented: it goes into the recording that runs.
    void AddAviFrame();
    // "setautoavi": cut scenes are recorded into "<name>%02d.avi", counted from 0.
    void SetCinemaAviName(const std::string& name);
    // The name automatic video capture would use.
    void SetAutoAviName(const std::string& name) { SetCinemaAviName(name); }
    bool IsCinemaAviEnabled() const { return m_bCinemaAvi; }
    // The cut scene's recording: 25 frames a second, up to 10000 seconds.
    bool StartCinemaAvi();
    // A cut scene starts (on) or ends: its recording, with "setautoavi" given.
    void OnCinemaScope(bool on);

private:
    CMainControl& m_Main;
    std::unique_ptr<CAviRecorder> m_pAviRecorder;
    // Frames to record, ms per frame, the frame index and the file counter of the cut scenes.
    int m_AviFramesToRecord = 0;
    int m_AviMsPerFrame = 0;
    int m_AviFrameIndex = 0;
    int m_AviFileCounter = 0;
    bool m_bCinemaAvi = false;
    std::string m_AutoAviName;
};
