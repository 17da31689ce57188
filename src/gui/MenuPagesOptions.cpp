// The options pages (sound, video, gameplay) and the in-game menu.
#include "gui/MenuListener.h"

#include <algorithm>
#include <cstdio>

#include "core/CodePage.h"
#include "core/Logger.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "gui/GuiDesktop.h"
#include "gui/MenuHost.h"
#include "gui/TextManager.h"
#include "gui/MousePointer.h"
#include "sound/SoundManager.h"

namespace {
// The volume sliders exchange raw positions with GetVolume and SetVolume, with no scaling in
// between, so changing this number changes which volume a given slider place stands for.
constexpr int32_t kVolumeResolution = 1000;
// The gamma positions lie 0.02 apart: 0 stands for gamma 0.5, 25 for 1.0 and 99 for 2.48.
constexpr int32_t kGammaResolution = 100;
constexpr int32_t kGameplayResolution = 20;
constexpr int32_t kTextQuitProgram = 15783;
constexpr int32_t kTextLeaveGame = 15780;
constexpr int32_t kPointerNormal = 7;
constexpr int32_t kTestSoundFlags = 0x10;
constexpr int32_t kSpeechFlags = 41;
const char* const kTestSpeech = "data/sprache/testtext.ogg";

// Gameplay controls and their settings; sliders answer a resolution of 20.
struct GameplayEntry {
    const char* control;
    // Key passed to SettingInt, so the setting is an integer even where the control is a checkbox.
    const char* setting;
    // Whether the control answers CQ_RESOLUTION; for the others that request ends in -1.
    bool slider;
};
// A plain setting needs no more than a row here. "hardwaremaus", "menulevel", "occlusion" and
// "mousespeed" are also tested by name in OnGameplayOptions, so renaming one of these controls
// means changing it there too.
constexpr GameplayEntry GAMEPLAY[] = {
    {"cammaxdistance", "CamMaxDistance", true}, {"mousescroll", "MouseScroll", true},
    {"enablemousescroll", "EnableMouseScroll", false}, {"keyboardscroll", "KeyboardScroll", true},
    {"gamespeed", "GameSpeed", true},          {"enhancedtooltips", "EnhancedTooltips", false},
    {"mousespeed", "MouseSpeed", true},        {"lockcamera", "LockCamera", false},
    {"zoom", "EnableZoom", false},             {"hardwaremaus", "HardwareCursor", false},
    {"menulevel", "MenuLevel", false},         {"occlusion", "ShowOccluded", false},
};
} // namespace

// Keeps one sub-page open beside the options page, with its name in m_OptionsSubPage. Apart from
// "ok", the name of the clicked control is also the name of the dialog it opens, so a new sub-page
// needs no code here.
int CMenuListener::OnOptions(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    if (c == q.GetDialogName() && q.GetRequest() == CQ_STATUS) {
        // The status request for the dialog itself starts the page afresh: a name left from the
        // last visit would make the first click on that same control do nothing.
        m_OptionsSubPage.clear();
        return -1;
    }
    if (q.GetRequest() != CQ_ACTIVATED)
        return -1;
    if (c == "ok") {
        m_Host->SaveSettings();
        // Empty means that no sub-page was opened since the page's status request, so there is
        // nothing to close.
        if (!m_OptionsSubPage.empty())
            PostPageRequest(MCMSG_CLOSE_DIALOG, m_OptionsSubPage);
        PostPageRequest(MCMSG_CLOSE_DIALOG_NOW, "options");
        m_OptionsSubPage = "ok";
        PostPageRequest(MCMSG_OPEN_DIALOG, "start");
        return 1;
    }
    // The sub-page for this control is already open; going on would close it and open it again.
    if (c == m_OptionsSubPage)
        return -1;
    if (!m_OptionsSubPage.empty())
        PostPageRequest(MCMSG_CLOSE_DIALOG, m_OptionsSubPage);
    m_OptionsSubPage = c;
    PostPageRequest(MCMSG_OPEN_DIALOG, c);
    return 1;
}

// Sound changes take effect at once, without an "accept" step as on the video page. A change that
// comes without its "int" value is answered with 0 and alters nothing.
int CMenuListener::OnSoundOptions(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const int32_t request = q.GetRequest();
    int32_t value = 0;
    // Index into SoundManager's volume groups: 0 music, 1 sound effects, 2 speech. It stays -1 for
    // controls that are not volume sliders.
    int group = -1;
    if (c == "musicvolume")
        group = 0;
    else if (c == "soundvolume")
        group = 1;
    else if (c == "speachvolume")
        group = 2;
    if (group >= 0) {
        if (request == CQ_RESOLUTION) {
            q.SetInt("resolution", kVolumeResolution);
            return 1;
        }
        if (request == CQ_VALUE) {
            q.SetInt("int", SoundManager().GetVolume(group));
            return 1;
        }
        if (request != CQ_VALUE_CHANGED)
            return -1;
        if (!q.GetInt("int", value))
            return 0;
        SoundManager().SetVolume(group, value);
        // The sample follows SetVolume, so the player hears the level just chosen. Music has no
        // sample.
        if (group == 1)
            SoundManager().PlayEventSound("SFX_TEST", kTestSoundFlags, 1, false);
        // The slider can report many changes in one drag. While the test sentence from an earlier
        // change still plays, no second one is started over it.
        if (group == 2 && !SoundManager().IsSoundPlaying(m_SpeechTestId)) {
            int32_t length = 0;
            m_SpeechTestId = SoundManager().PlaySpeechStream(kTestSpeech, kSpeechFlags, &length, 2);
        }
        if (group == 0)
            q.SetInt("resolution", kVolumeResolution);
        return 1;
    }
    if (c == "unitresponse") {
        // Points at the setting itself, so writing through it is all that a change needs. Null
        // means that the host has no such setting.
        int32_t* setting = m_Host->SettingInt("UnitResponse");
        if (!setting)
            return -1;
        if (request == CQ_VALUE) {
            q.SetInt("int", *setting);
            return 1;
        }
        if (request == CQ_VALUE_CHANGED) {
            if (!q.GetInt("int", value))
                return 0;
            *setting = value;
            return 1;
        }
        return -1;
    }
    // Undoes the "options" choice of OnIngameOptions, which opened these two pages together and
    // left a pending request to reopen the in-game menu. Flushing that request brings the menu
    // back.
    if ((c == "return" || c == "return2") && request == CQ_ACTIVATED) {
        PostPageRequest(MCMSG_CLOSE_DIALOG, "soundoptions2");
        PostPageRequest(MCMSG_CLOSE_DIALOG_NOW, "gameplayoptions2");
        FlushPendingRequest();
        return 0;
    }
    if (c == "revertchannels" || c == "3dsound") {
        const bool revert = c == "revertchannels";
        if (request == CQ_VALUE) {
            // For "3dsound" this is the state the sound system really has, which can differ from
            // the value last clicked.
            q.SetInt("int", (revert ? SoundManager().GetRevertChannels() : SoundManager().IsHardwareOn()) ? 1 : 0);
            return 1;
        }
        if (request != CQ_VALUE_CHANGED)
            return -1;
        if (!q.GetInt("int", value))
            return 0;
        // Swapped channels can be set on the running output, while 3D sound needs a restart. The
        // -1 stands in the place of the driver, which this box does not choose.
        if (revert)
            SoundManager().SetRevertChannels(value != 0);
        else
            RestartSound(-1, value != 0 ? 1 : 0);
        // Without hardware channels 3D sound stays off: the box shows that, not the click.
        Refresh(q, c);
        return 1;
    }
    if (c == "sounddriver") {
        if (request == CQ_VALUE) {
            // The driver ID serves as the row number, and a selected row goes back as a driver ID
            // below. The names must therefore be listed in the order of the IDs.
            q.SetInt("int", SoundManager().GetDriverID());
            return 1;
        }
        if (request == CQ_LIST) {
            std::vector<std::u16string> names;
            SoundManager().GetDriverNames(names);
            return AnswerList(q, names) ? 1 : 0;
        }
        // The names stay with the listener until the next list: the closed box still shows one.
        if (request == CQ_DESTROYED)
            return q.GetPointer("array") ? 1 : 0;
        if (request != CQ_SELECTION_CHANGED)
            return -1;
        if (!q.GetInt("int", value))
            return 0;
        // Choosing the running driver again skips the restart, which would interrupt the sound and
        // begin the menu music anew.
        if (value != SoundManager().GetDriverID())
            RestartSound(value, -1);
        return 1;
    }
    return -1;
}

// Reached from the 3D sound box and the driver list. Each passes the one value it changes and -1
// for the other.
void CMenuListener::RestartSound(int32_t driver, int32_t hardware)
{
    // A failed start leaves the game silent, as at the program's start; the page shows what holds.
    const bool output = SoundManager().SetOutput(-1);
    // Init stands first in the condition so that it runs even when SetOutput has failed; with the
    // operands swapped, a failed SetOutput would skip it.
    if (!SoundManager().Init(driver, hardware) || !output)
        Logger().Warning("Soundausgabe nicht gestartet: %s\n", SoundManager().GetLastErrorText().c_str());
    // The restart has cut off the menu music, so the desktop is told to begin it again. Without a
    // desktop there is nobody to tell.
    if (CGuiDesktop* desktop = m_Host->GetDesktop()) {
        int32_t music[2] = {GUIMSG_RESTART_MENU_MUSIC, 0};
        desktop->HandleMessage(music);
    }
}

// The page works on the copy in m_Video. Resolution and quality choices stay there until "accept"
// compares them with the settings and writes them; gamma is written as the slider moves.
int CMenuListener::OnVideoOptions(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const int32_t request = q.GetRequest();
    int32_t value = 0;
    // A setting the host does not have reads as 0.
    auto setting = [this](const char* name) {
        const int32_t* v = m_Host->SettingInt(name);
        return v ? *v : 0;
    };
    // Takes a fresh copy when the dialog asks for its status, which drops choices that were made
    // on an earlier visit but not accepted.
    if (c == q.GetDialogName() && request == CQ_STATUS) {
        m_Video.width = setting("ScreenXSize");
        m_Video.height = setting("ScreenYSize");
        m_Video.depth = setting("ScreenDepth");
        m_Video.texture = setting("TextureQuality");
        m_Video.terrain = setting("TerrainQuality");
        m_Video.particles = setting("ParticlesQuality");
        m_Video.shadow = setting("ShadowQuality");
        const float* gamma = m_Host->SettingFloat("Gamma");
        m_Video.gamma = gamma ? *gamma : 1.0f;
        return -1;
    }
    if (c == "gamma") {
        if (request == CQ_RESOLUTION) {
            q.SetInt("resolution", kGammaResolution);
            return 1;
        }
        if (request == CQ_VALUE) {
            // Inverse of the formula under CQ_VALUE_CHANGED: gamma 1.0 gives (1.0 - 0.5) * 50 =
            // 25. A gamma of 2.5 would give 100, one past the last position, hence the cap at 99.
            q.SetInt("int", std::min(99, static_cast<int32_t>((m_Video.gamma - 0.5f) * 50.0f)));
            return 1;
        }
        if (request == CQ_VALUE_CHANGED) {
            if (!q.GetInt("int", value))
                return 0;
            m_Video.gamma = static_cast<float>(value) * 0.02f + 0.5f;
            // Written without waiting for "accept", so the setting follows the slider.
            if (float* gamma = m_Host->SettingFloat("Gamma"))
                *gamma = m_Video.gamma;
            return 1;
        }
        return -1;
    }
    struct Quality {
        const char* control;
        // Points into m_Video, so a selection changes the working copy and not the setting.
        int32_t* field;
        int32_t flip; // the list shows best first: stored = flip - row
        std::initializer_list<int32_t> texts;
    };
    // The text IDs stand in row order. With flip 3, a stored shadow quality of 3 is row 0 with
    // text 15054, and row 3 stores 0. A flip of 0 stores the row number as it is, so flip must be
    // the last row number of a reversed list.
    const Quality QUALITIES[] = {
        {"particles", &m_Video.particles, 2, {15043, 15042, 15041}},
        {"shadow", &m_Video.shadow, 3, {15054, 15053, 15052, 15051}},
        {"texturequality", &m_Video.texture, 0, {15010, 15011, 15012}},
        {"terrainquality", &m_Video.terrain, 0, {15014, 15015, 15016}},
    };
    for (const Quality& quality : QUALITIES) {
        if (c != quality.control)
            continue;
        if (request == CQ_VALUE) {
            q.SetInt("int", quality.flip ? quality.flip - *quality.field : *quality.field);
            return 1;
        }
        if (request == CQ_LIST)
            return AnswerTextIds(q, quality.texts) ? 1 : 0;
        if (request == CQ_SELECTION_CHANGED) {
            if (!q.GetInt("int", value))
                return 0;
            *quality.field = quality.flip ? quality.flip - value : value;
            return 1;
        }
        return -1;
    }
    if (c == "resolution") {
        // Looks for the row with the same width, height and depth. If the current mode is not
        // among m_DisplayModes, no row is answered.
        if (request == CQ_VALUE) {
            for (size_t i = 0; i < m_DisplayModes.size(); ++i) {
                const DisplayModeEntry& m = m_DisplayModes[i];
                if (m.Width == m_Video.width && m.Height == m_Video.height && m.Bits == m_Video.depth) {
                    q.SetInt("int", static_cast<int32_t>(i));
                    return 1;
                }
            }
            return -1;
        }
        if (request == CQ_LIST) {
            std::vector<std::u16string> rows;
            // One row for each mode, in the same order and with none left out, because the row
            // number is used as an index into m_DisplayModes.
            for (const DisplayModeEntry& m : m_DisplayModes) {
                // Three numbers of at most 11 characters, two separators of 3 and the end need 40
                // bytes, so the text is not cut.
                char text[48];
                std::snprintf(text, sizeof text, "%d x %d x %d", m.Width, m.Height, m.Bits);
                rows.push_back(MultiByteToWideNew(text));
            }
            return AnswerList(q, rows) ? 1 : 0;
        }
        if (request == CQ_DESTROYED)
            return 1;
        if (request == CQ_SELECTION_CHANGED) {
            // The row becomes an index below, so a negative one or one past the end is turned away
            // first.
            if (!q.GetInt("int", value) || value < 0 || value >= static_cast<int32_t>(m_DisplayModes.size()))
                return 0;
            m_Video.width = m_DisplayModes[size_t(value)].Width;
            m_Video.height = m_DisplayModes[size_t(value)].Height;
            m_Video.depth = m_DisplayModes[size_t(value)].Bits;
            return 1;
        }
        return -1;
    }
    if (c == "accept" && request == CQ_ACTIVATED) {
        if (float* gamma = m_Host->SettingFloat("Gamma"))
            *gamma = m_Video.gamma;
        int32_t* w = m_Host->SettingInt("ScreenXSize");
        int32_t* h = m_Host->SettingInt("ScreenYSize");
        int32_t* d = m_Host->SettingInt("ScreenDepth");
        // The mode is switched only if all three settings exist and at least one differs, so
        // accepting a quality change alone leaves the screen as it is.
        if (w && h && d && (m_Video.width != *w || m_Video.height != *h || m_Video.depth != *d)) {
            m_Host->ChangeDisplayMode(m_Video.width, m_Video.height, m_Video.depth);
            *w = m_Video.width;
            *h = m_Video.height;
            *d = m_Video.depth;
            // The pointer is shown and given its normal shape again after the switch of the
            // display mode.
            MousePointer().Show(true);
            MousePointer().SetPointer(kPointerNormal, 0);
        }
        // The two arrays are paired by index: a new entry must go to the same place in both, and
        // the count of 4 in the loops must grow with them.
        const char* names[] = {"TextureQuality", "TerrainQuality", "ParticlesQuality", "ShadowQuality"};
        const int32_t values[] = {m_Video.texture, m_Video.terrain, m_Video.particles, m_Video.shadow};
        // The first loop just compares and the second writes, so the level restart is queued once
        // however many qualities changed, and not at all if none did. Settings the host lacks are
        // skipped in both.
        bool changed = false;
        for (size_t i = 0; i < 4; ++i)
            if (int32_t* s = m_Host->SettingInt(names[i]); s && *s != values[i])
                changed = true;
        if (changed) {
            for (size_t i = 0; i < 4; ++i)
                if (int32_t* s = m_Host->SettingInt(names[i]))
                    *s = values[i];
            QueuePlain(MCMSG_RESTART_LEVEL);
        }
        return -1;
    }
    return -1;
}

// Finds the control in GAMEPLAY and reads or writes its setting directly; there is no working copy
// and no "accept".
int CMenuListener::OnGameplayOptions(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const int32_t request = q.GetRequest();
    int32_t value = 0;
    for (const GameplayEntry& e : GAMEPLAY) {
        if (c != e.control)
            continue;
        int32_t* setting = m_Host->SettingInt(e.setting);
        if (!setting)
            return -1;
        if (request == CQ_VALUE) {
            // These two count as on only when the setting is exactly 1: a stored 2 shows as an
            // empty box. A click stores 0 or 1.
            const bool flag = c == "hardwaremaus" || c == "menulevel";
            q.SetInt("int", flag ? (*setting == 1 ? 1 : 0) : *setting);
            return 1;
        }
        if (request == CQ_RESOLUTION && e.slider) {
            q.SetInt("resolution", kGameplayResolution);
            return 1;
        }
        // "occlusion" is a list of three rows whose number is stored unchanged, 0 to 2.
        if (c == "occlusion" && request == CQ_LIST)
            return AnswerTextIds(q, {15081, 15082, 15083}) ? 1 : 0;
        // A list reports its change as CQ_SELECTION_CHANGED and the other controls as
        // CQ_VALUE_CHANGED. Each control accepts just its own kind.
        if ((request == CQ_VALUE_CHANGED && c != "occlusion") || (request == CQ_SELECTION_CHANGED && c == "occlusion")) {
            if (!q.GetInt("int", value))
                return 0;
            if (c == "hardwaremaus" || c == "menulevel") {
                *setting = value != 0 ? 1 : 0;
                // The setting alone would not change the pointer that is on screen now, so it is
                // switched here as well.
                if (c == "hardwaremaus")
                    MousePointer().EnableHardwareCursor(value != 0);
            } else {
                *setting = value;
            }
            // The setting keeps the slider position, while the host gets the speed made from it: 0
            // gives 40 and 10 gives 100.
            if (c == "mousespeed")
                m_Host->SetMouseSpeed(value * 6 + 40);
            return 1;
        }
        // TODO(net): "gamespeed" is hidden on "gameplayoptions2" for a client of a network game.
        return -1;
    }
    return -1;
}

// The buttons of the in-game menu. Several of them close the page and leave the request to reopen
// it with a question frame or as the pending request, so that backing out leads here again.
int CMenuListener::OnIngameOptions(CControlQuery& q)
{
    const std::string& c = q.GetControlName();
    const std::string& page = q.GetDialogName();
    const int32_t request = q.GetRequest();
    CGameEngine* game = m_Host->GetGameEngine();
    if (request == CQ_STATUS) {
        if (c == "savegame" || c == "savegame2" || c == "savegame3") {
            // Saving is barred without a game, while the game is paused by the GUI and during
            // autoplay. Otherwise the status is left as it came.
            if (!game || game->IsGUIPaused() || m_Host->IsAutoplayRunning())
                q.SetInt("status", int32_t(CONTROL_DISABLED));
            return 1;
        }
        return c == "load" ? 1 : -1;
    }
    if (request != CQ_ACTIVATED)
        return -1;
    // Request that opens this same page again. The vector ends with this call, so its data()
    // pointer is valid no longer than that.
    const std::vector<int32_t> reopen = MakePageRequestBlock(MCMSG_OPEN_DIALOG, page);
    if (c == "quit") {
        ClosePage(q);
        const int32_t ok[2] = {MCMSG_QUIT, 0};
        m_Host->OpenInfoFrame(TextManager().GetText(kTextQuitProgram), ok, reopen.data(), nullptr, nullptr);
    } else if (c == "quitgame") {
        ClosePage(q);
        const CPlayer* player = game ? game->GetAktPlayer() : nullptr;
        // The player's ID goes into the request; 0 takes its place when there is no game or no
        // current player.
        const int32_t ok[4] = {MCMSG_GAME_END_STATUS, 2, player ? player->GetPlayerID() : 0, 1};
        m_Host->OpenInfoFrame(TextManager().GetText(kTextLeaveGame), ok, reopen.data(), nullptr, nullptr);
    } else if (c == "savegame" || c == "savegame2" || c == "savegame3") {
        // "savegame2" saves into folder 2, the other two buttons into folder 1.
        m_Host->SetSavegameFolder(c == "savegame2" ? 2 : 1);
        // "cancel3" in OnLoadSaveGame flushes this request to come back from the save page.
        SetPendingRequest(reopen.data());
        ClosePage(q);
        PostPageRequest(MCMSG_OPEN_DIALOG, "savegame");
    } else if (c == "return" || c == "return2") {
        QueuePlain(c == "return" ? MCMSG_HIDE_INGAME_OPTIONS : MCMSG_CLOSE_OPTIONS_PAGE2);
    } else if (c == "load") {
        m_Host->SetSavegameFolder(1);
        ClosePage(q);
        PostPageRequest(MCMSG_OPEN_DIALOG, "ingameloadgame");
        // OnIngameLoadGame flushes this on "cancel" and drops it on "load".
        SetPendingRequest(reopen.data());
    } else if (c == "options" || c == "options2") {
        ClosePage(q);
        // Both pages are shown together. The "return" button in OnSoundOptions closes the pair and
        // flushes the request set here.
        PostPageRequest(MCMSG_OPEN_DIALOG_NOW, "gameplayoptions2");
        PostPageRequest(MCMSG_OPEN_DIALOG_NOW, "soundoptions2");
        SetPendingRequest(reopen.data());
    } else if (c == "questmenu" || c == "tiplogmenu") {
        ClosePage(q);
        PostPageRequest(MCMSG_OPEN_DIALOG, c == "questmenu" ? "questmenu2" : "tiplogmenu");
    } else if (c == "diplomatie") {
        // The diplomacy page over the game, as its panel command opens it: the options give up
        // their hold on the game's menu state, which the page then takes.
        if (!game)
            return -1;
        ClosePage(q);
        game->SetMenuState(MENUSTATE_NONE);
        game->ShowDiplomacyMenu(true);
    } else if (c == "restart") {
        ClosePage(q);
        // Confirming sends the same message that OnVideoOptions queues after a quality change. The
        // question reuses the text for leaving the game.
        const int32_t ok[2] = {MCMSG_RESTART_LEVEL, 0};
        m_Host->OpenInfoFrame(TextManager().GetText(kTextLeaveGame), ok, reopen.data(), nullptr, nullptr);
    } else {
        return -1;
    }
    return 1;
}
