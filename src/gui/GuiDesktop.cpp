/*
 * Feeds input into the widget tree and answers the messages about the menu background and music.
 * Mouse and key input becomes a CGuiEvent, is dispatched down the tree and is followed by a flush
 * of deferred deletes. The music state is a sound id, -1 while nothing plays, plus the last file
 * and loop flag, which outlive a stop so that the tune can start again. DrawContent creates the
 * menu animation on a menu frame, advances it by the elapsed ticks and drops it on a frame outside
 * the menu.
 */
#include "gui/GuiDesktop.h"

#include "gui/ControlQuery.h"
#include "gui/GuiClock.h"
#include "gui/GuiDraw.h"
#include "gui/GuiSound.h"
#include "gui/MenuAnimation.h"

namespace {
constexpr int DESKTOP_MUSIC_FADE_MS = 1000;
constexpr uint32_t DESKTOP_MUSIC_FLAGS = 6;
constexpr int DESKTOP_MUSIC_GROUP = 0;
}  // namespace

CGuiDesktop::CGuiDesktop(CMainControl* control, int width, int height, bool visible)
    : CWidget(GuiRect{0, 0, width, height}, visible ? 1 : 0), m_MainControl(control)
{
}

CGuiDesktop::~CGuiDesktop()
{
    EndMenu();
    // Children go before the members they may still reach through the root.
    DeleteChildren();
}

void CGuiDesktop::SetHostQueries(std::function<bool()> isMenuScreen, std::function<bool()> isGameHalted)
{
    m_IsMenuScreen = std::move(isMenuScreen);
    m_IsGameHalted = std::move(isGameHalted);
}

bool CGuiDesktop::OnMessage(int32_t* block)
{
    switch (block[0]) {
    case GUIMSG_BACKGROUND_IN:
    case GUIMSG_BACKGROUND_OUT:
        return true;
    case GUIMSG_PLAY_MENU_MUSIC: {
        // block[1] is the number of arguments after it; this message reads two, block[2] and
        // block[3], so a shorter block is taken but ignored.
        if (block[1] < 2)
            return true;
        const auto* file = CGuiRef::FindAs<std::string>(block[2], GuiRefKind::Text);
        if (file)
            PlayMenuMusic(*file, block[3] != 0);
        return true;
    }
    case GUIMSG_RESTART_MENU_MUSIC:
        RestartMenuMusic();
        return true;
    case GUIMSG_MENU_MUSIC_LENGTH:
        // The answer goes back in the caller's block, so it is written only if the block has room
        // for it.
        if (block[1] >= 1)
            block[2] = GetMenuMusicLength();
        return true;
    default:
        return false;
    }
}

void CGuiDesktop::PlayMenuMusic(const std::string& file, bool loop)
{
    // Asking again for the tune that is playing neither restarts it nor changes its loop flag.
    // After a stop the id is -1, so the same file does start again.
    if (file == m_MusicFile && m_MusicSoundId != -1)
        return;
    m_MusicLoop = loop;
    if (m_MusicSoundId != -1)
        GuiSound().FadeOut(m_MusicSoundId, DESKTOP_MUSIC_FADE_MS, true);
    m_MusicFile = file;
    m_MusicSoundId = GuiSound().PlayMusicStream(file, DESKTOP_MUSIC_FLAGS, 0, loop);
    GuiSound().FadeIn(m_MusicSoundId, DESKTOP_MUSIC_FADE_MS, DESKTOP_MUSIC_GROUP);
}

void CGuiDesktop::StopMenuMusic()
{
    if (m_MusicSoundId != -1)
        GuiSound().FadeOut(m_MusicSoundId, DESKTOP_MUSIC_FADE_MS, true);
    // m_MusicFile is kept on purpose: RestartMenuMusic stops first and then plays that file again.
    m_MusicSoundId = -1;
}

void CGuiDesktop::RestartMenuMusic()
{
    StopMenuMusic();
    if (m_MusicFile.empty())
        return;
    m_MusicSoundId = GuiSound().PlayMusicStream(m_MusicFile, DESKTOP_MUSIC_FLAGS, 0, m_MusicLoop);
    GuiSound().FadeIn(m_MusicSoundId, DESKTOP_MUSIC_FADE_MS, DESKTOP_MUSIC_GROUP);
}

int CGuiDesktop::GetMenuMusicLength()
{
    return m_MusicSoundId == -1 ? 0 : GuiSound().GetSoundLength(m_MusicSoundId);
}

void CGuiDesktop::EndMenu()
{
    m_MenuAnimation.reset();
    StopMenuMusic();
}

void CGuiDesktop::ReleaseResources()
{
    FreeSkins();
    StopMenuMusic();
}

void CGuiDesktop::DrawContent(const GuiRect& clip)
{
    GuiApplyStateBlock("3dicons-cubic");
    const bool menuScreen = m_IsMenuScreen ? m_IsMenuScreen() : true;
    if (!menuScreen) {
        m_MenuAnimation.reset();
        return;
    }
    if (!m_MenuAnimation) {
        m_MenuAnimation = std::make_unique<CMenuAnimation>();
        m_MenuAnimation->Load("Data/gifcon/menuanim.ini");
        // Stamped after Load, so that the loading time does not count as animation time in the
        // next frame.
        m_LastTick = GuiTickCount();
        return;
    }
    const uint32_t now = GuiTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32.
    m_MenuAnimation->Draw(clip, float(now - m_LastTick));
    m_LastTick = now;
}

void CGuiDesktop::DrawBackground(const GuiRect& clip)
{
    const bool halted = m_IsGameHalted ? m_IsGameHalted() : true;
    if (!halted)
        DrawSkin(clip);
}

bool CGuiDesktop::OnMouseEvent(int type, int x, int y)
{
    CGuiEvent event(type, x, y);
    const bool taken = DispatchEvent(&event);
    FlushDeletes();
    return taken;
}

bool CGuiDesktop::OnKeyDown(const CKeyChord& chord, char16_t character)
{
    // ESCAPE and RETURN go to the tree as messages first; only unanswered ones as keys.
    int32_t block[2] = {0, 0};
    // The pressed chord may hold further keys: SHIFT with ESCAPE still counts as ESCAPE, because
    // only the keys of the first chord must be found.
    if (CKeyChord::MatchesPressed(CKeyChord(std::string("ESCAPE")), chord))
        block[0] = GUIMSG_ESCAPE;
    else if (CKeyChord::MatchesPressed(CKeyChord(std::string("RETURN")), chord))
        block[0] = GUIMSG_RETURN;
    if (block[0] != 0 && HandleMessage(block)) {
        FlushDeletes();
        return true;
    }
    CGuiEvent event(chord, character);
    const bool taken = DispatchEvent(&event);
    FlushDeletes();
    return taken;
}

bool CGuiDesktop::OnCharacter(char16_t character)
{
    return OnKeyDown(CKeyChord(), character);
}
