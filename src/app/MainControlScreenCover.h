#pragma once
// CMainControlScreenCover: what covers the whole screen over menus and game: the fade to or from
// black (a level script's, the console's, a level start's) and the start logos' picture, which
// holds the main queue while it shows. A part of CMainControl, drawn in its frame.
//
// Threads: main thread only.
#include <cstdint>
#include <string>

class CMainControl;
struct TextureEntry;

// Screen fade (StartScreenFade).
enum EScreenFadeMode : int {
    FADE_NONE = 0,
    FADE_TO_BLACK = 1,
    FADE_FROM_BLACK = 2,
};

class CMainControlScreenCover {
public:
    explicit CMainControlScreenCover(CMainControl& main) : m_Main(main) {}
    CMainControlScreenCover(const CMainControlScreenCover&) = delete;
    CMainControlScreenCover& operator=(const CMainControlScreenCover&) = delete;

    void StartScreenFade(int durationMs, bool toBlack);
    void ResetScreenFade();
    // Advances the screen fade by elapsed ms; the alpha of the cover, or -1 when none is drawn.
    int StepScreenFade(int elapsedMs);
    int GetFadeMode() const { return m_FadeMode; }
    float GetFadeTransparency() const { return m_FadeTransparency; }
    // The black cover with this alpha over the whole back buffer.
    void DrawScreenCover(int alpha);

    // Picture overlay of the start logos: holds the main queue while a picture shows.
    void ShowPicture(const std::string& file, bool fadeOut, int durationMs);
    void DrawPicture();
    // The picture's texture goes back to the cache (shutdown).
    void ReleasePicture();

private:
    CMainControl& m_Main;
    int m_FadeRemainingMs = 0;
    float m_FadeTransparency = 255.0f;
    int m_FadeMode = FADE_NONE;
    float m_FadeStep = 0.0f;

    std::string m_PictureFile;
    uint32_t m_PictureStart = 0;
    int m_PictureDuration = 0;
    bool m_bPictureFadeOut = false;
    bool m_bPictureShown = false;
    TextureEntry* m_pPictureTexture = nullptr;
};

// The picture overlay's alpha after elapsedMs of a picture shown for durationMs: rising from 0
// to 255, or falling when it fades out.
int PictureAlpha(uint32_t elapsedMs, int durationMs, bool fadeOut);
