// The console's root commands on a main control without a game: their answers, the names
// they refuse, and what they change.
#include <gtest/gtest.h>

#include "app/GameFrontEnd.h"
#include "app/MainControl.h"
#include "app/Settings.h"
#include "gui/MenuManager.h"
#include "net/NetComEngine.h"
#include "core/AppMessages.h"
#include "input/CommandGroup.h"
#include "input/Console.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include <algorithm>
#include <filesystem>

namespace {

// Runs console commands against a real main control that has no game, and checks the text each
// gives back and the state it leaves behind. For each test the fixture builds a scratch folder,
// makes it the working folder, creates settings and a control there, and takes the console from
// the control. Tests pass command lines through one helper, then look at the control, its menus,
// queues and network engine, or at files below the scratch folder. Commands of one test share that
// control, so the order of lines matters.
class GeneralCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder's ü is two UTF-8 bytes in the path on disk, but the single byte FC inside the
        // map's text. The map ties the dialog name "options" to the file written next, which the
        // /menu/show case needs.
        m_Folder.Write("data/men\xC3\xBC/dialogs.map", "options data/men\xFC/options.dlg\n");
        m_Folder.Write("data/men\xC3\xBC/options.dlg", "FRAME OPTIONS EXTENT 100 100 500 500 /FRAME\n");
        // Set before the control is constructed, and cleared in TearDown only after the control is
        // gone, so the global covers the control's whole life.
        g_pSettings = m_Settings.get();
        m_Control = std::make_unique<CMainControl>();
        m_Control->Init(nullptr);
        m_Console = m_Control->GetConsole();
        // A fatal failure here skips the test body, but gtest still calls TearDown; that works
        // because m_Control is already set.
        ASSERT_NE(m_Console, nullptr);
    }
    void TearDown() override
    {
        m_Control->EndMainControl();
        m_Control.reset();
        g_pSettings = nullptr;
    }
    std::string Run(const std::string& line) { return m_Console->ExecuteLine(line); }

    // Declaration order matters: the folder must exist before the next member enters it, and the
    // settings are created with it as working folder. Destruction runs the other way round.
    ScratchFolder m_Folder{"general_commands"};
    ScopedWorkingFolder m_InFolder{m_Folder.Absolute()};
    std::unique_ptr<CSettings> m_Settings = std::make_unique<CSettings>();
    std::unique_ptr<CMainControl> m_Control;
    // Not deleted by the fixture: it comes from m_Control and is not used after the control is
    // reset.
    CConsole* m_Console = nullptr;
};

TEST_F(GeneralCommands, Answers)
{
    // Must stand before the commands run, since the warning about the missing record is looked for
    // in it afterwards.
    LogCapture log;
    const std::string refusedName = "Nur ein Name ohne Ordner ist erlaubt.";
    const std::string refusedLogName = "Nur ein Name ohne Ordner, der auf .log oder .txt endet, ist erlaubt.";
    const std::string refusedPath = "Der Pfad muss innerhalb des Spielordners bleiben.";
    struct Case {
        const char* line;
        std::string answer;
    };
    // The cases run from top to bottom on one control. CalcTest and calctest both answer, so the
    // case of a command's name does not matter.
    const Case cases[] = {
        {"CalcTest(10)", "Das Ergebnis lautet 7"},
        {"calctest(100)", "Das Ergebnis lautet 70"},  // in single precision; double would give 69
        {"CalcTest(-3)", "Das Ergebnis lautet -2"},
        {"showtime(0)", ""},
        {"build", "not more implemented"},
        {"playvideo(\"intro\")", "Nicht implementiert"},
        {"LoadLevelFile(\"x\")", ""},
        {"rafael", ""},
        {"ResetCamera", "Kein Spiel vorhanden."},
        {"SetCamera", "Kein Spiel vorhanden."},
        {"recordcam(10)", "Kein Spiel vorhanden."},
        {"PlayCam", "Kein Spiel vorhanden."},
        {"MovementView(1)", "MovementView ist aktiviert"},
        {"makeavi(25, 10, \"film\")", "error makeing avi"},
        {"EnablePropertyTraces(-1, 1)", "OK"},
        {"saveinifile", "ok"},
        {"setautoavi(\"auto\")", "ok"},
        {"setautoavi(\"../scene\")", refusedName},
        {"setautoavi(\"\")", refusedName},
        {"makeavi(0, 10, \"film\")", "error makeing avi"},
        {"makeavi(25, 10, \"../film\")", "error makeing avi"},
        {"writelog(\"../outside.log\")", refusedLogName},
        {"writelog(\"profiles.ini\")", refusedLogName},
        {"run(\"/etc/passwd\")", refusedName},
        {"Serialize(\"a/b\", 1)", refusedName},
        {"Load(\"../../elsewhere\")", refusedPath},
        {"dir(\"/etc\", \"*\")", refusedPath},
        {"LoadMultiplayer(\"..\\\\x\", 0, 1, 1, 0, 0)", refusedPath},
        {"autoplay(\"../autoplay.rec\")", refusedName},
        {"autoplay(\"\")", refusedName},
        // A record that is not there starts nothing; the manager's warning says why.
        {"autoplay(\"missing.rec\")", ""},
        {"getlevels(0)", "Ok"},
        {"nothing", "Methode nicht vorhanden"},
        {"bind(\"F9\")", std::string(kCommandParamsText) + "bind(String Tastencode, String Konsolenkommando)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(c.line), c.answer);
    }
    // Only the heading is compared, cut to its exact length: "Gametickanalyse:" has 16 characters,
    // "Renderanalyse:" 14. What follows it is left open.
    EXPECT_EQ(Run("showtime(3)").substr(0, 16), "Gametickanalyse:");
    EXPECT_EQ(Run("showtime(5)").substr(0, 14), "Renderanalyse:");
    EXPECT_EQ(Run("showtime(1)").substr(0, 6), "System");
    // The literal is split after \xF6 because a hex escape takes every hex digit that follows, and
    // the two f's of "ffnet" would become part of it. The bare name is looked up below
    // savegame/autoplay.
    EXPECT_TRUE(log.Contains("Recordfile \"savegame/autoplay/missing.rec\" kann nicht ge\xF6" "ffnet werden."));
    EXPECT_EQ(m_Control->GetGameEngine(), nullptr);
    const std::string flags = Run("getfpuflags");
    EXPECT_NE(flags.find(' '), std::string::npos) << flags;
}

// The levels of a game type become the list the set-up's level choice picks from.
TEST_F(GeneralCommands, GetlevelsSelectsTheLevelsOfTheGameType)
{
    // Only the two .lvl files may count: fjord.wld shares a level's name and notes.txt is no
    // level. moor is written first, yet fjord is expected at index 0.
    m_Folder.Write("data/levels/multiplayer/moor.lvl", "");
    m_Folder.Write("data/levels/multiplayer/fjord.lvl", "");
    m_Folder.Write("data/levels/multiplayer/fjord.wld", "");
    m_Folder.Write("data/levels/multiplayer/notes.txt", "");
    struct Case {
        const char* line;
        size_t levels;
        const char* firstPreview;
    };
    // The repeated getlevels(0) shows that each call replaces the list: were levels appended, the
    // last count would be 4, not 2. Game types without levels still answer "Ok" but leave the list
    // empty.
    const Case cases[] = {
        {"getlevels(0)", 2, "data/levels/multiplayer/fjord.tga"},
        {"getlevels(1)", 0, nullptr},
        {"getlevels(-1)", 0, nullptr},
        {"getlevels(0)", 2, "data/levels/multiplayer/fjord.tga"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(c.line), "Ok");
        EXPECT_EQ(m_Control->Menus().GetSelectedLevelCount(), c.levels);
        EXPECT_EQ(m_Control->Menus().SelectMultiplayerLevel(0), c.firstPreview != nullptr);
        // A null preview stands for an empty list, where selecting index 0 must fail; it must not
        // reach the string comparison below.
        if (c.firstPreview) {
            EXPECT_EQ(m_Control->Menus().GetLevelPreviewName(), c.firstPreview);
        }
    }
}

TEST_F(GeneralCommands, ConsoleLogAndBindings)
{
    m_Console->Show(false);
    EXPECT_EQ(Run("recordcam(10)"), "Kein Spiel vorhanden.");
    EXPECT_TRUE(m_Console->IsVisible());  // without a game it stays open
    Run("ShowConsole(1)");
    EXPECT_EQ(m_Console->GetState(), CConsole::STATE_OPEN);  // already open: no new animation
    // Hiding does not finish within the command: the state right after it is closing, not yet
    // closed.
    Run("ShowConsole(0)");
    EXPECT_EQ(m_Console->GetState(), CConsole::STATE_CLOSING);
    EXPECT_EQ(Run("bind(\"CONTROL F9\", \"showinfos\")"),
              "Das Kommando [showinfos] wurde an Tastenkombination [CONTROL F9] gebunden\n");
    CKeyChord chord("CONTROL F9");
    // Switched off first, so that the true value below can only come from the bound command run by
    // the key.
    m_Control->SetShowInfo(false);
    EXPECT_TRUE(m_Console->OnKey(&chord));
    EXPECT_TRUE(m_Control->GetShowInfo());
    Run("hideinfos");
    EXPECT_FALSE(m_Control->GetShowInfo());
    m_Console->AddLine("a console line");
    // The answer is the bare name, while the file itself lands in savegame below the working
    // folder.
    EXPECT_EQ(Run("writelog(\"console.txt\")"), "console.txt");
    const std::string written = m_Folder.Read("savegame/console.txt");
    EXPECT_NE(written.find("a console line\n"), std::string::npos);
}

TEST_F(GeneralCommands, FiltersQuitAndLobbyRecords)
{
    Run("addmsgfilter(5)");
    Run("addmsgfilter(16)");
    // The given number is added to 0x50000000: 5 becomes 0x50000005 and 16 becomes 0x50000010, in
    // the order they were entered.
    EXPECT_EQ(m_Control->GetUnrecordedCommands(), (std::vector<int32_t>{0x50000005, 0x50000010}));
    Run("clearmsgfilter");
    EXPECT_TRUE(m_Control->GetUnrecordedCommands().empty());

    // Emptied first, so that the quit message is the only one handled below. Bye merely queues it;
    // the first integer of a block is its message id.
    m_Control->GetQueues().ClearMessageQueue();
    Run("Bye");
    std::vector<int32_t> handled;
    m_Control->GetQueues().ProcessMainQueue([&](const int32_t* block) { handled.push_back(block[0]); },
                                            [] { return 0; }, 0);
    EXPECT_EQ(handled, std::vector<int32_t>{MCMSG_QUIT});

    // Two humans and one computer: three slots with netcom ids -1, 0 and 1; the level itself
    // does not exist here, so no game starts.
    EXPECT_EQ(Run("LoadMultiplayer(\"nowhere\", 0, 2, 1, 3, 1)"), "ok");
    struct Slot {
        int netcomId;
        int kind;
        const char16_t* name;
    };
    // The command's last two arguments, 3 and 1, come back as handicap and nation in every slot,
    // for humans and computer alike.
    for (const Slot& s : {Slot{-1, 999, u"HUMAN"}, Slot{0, 999, u"HUMAN"}, Slot{1, 4, u"COMPUTER"}}) {
        SCOPED_TRACE(s.netcomId);
        LobbyPlayerRecord r;
        ASSERT_TRUE(m_Control->Menus().GetLobbyPlayer(s.netcomId, r));
        EXPECT_EQ(r.kind, s.kind);
        EXPECT_EQ(r.name, s.name);
        EXPECT_EQ(r.handicap, 3);
        EXPECT_EQ(r.nation, 1);
    }
    EXPECT_EQ(m_Control->GetGameEngine(), nullptr);
}

TEST_F(GeneralCommands, MenuAndNetworkGroupsBelowTheRoot)
{
    struct Case {
        const char* line;
        std::string answer;
    };
    // Group names ignore case as well. The unquoted options is not taken as a string, so the
    // parameter help comes back, and listener does not fall back on its parent's show.
    const Case cases[] = {
        {"/menu/show(\"options\")", "ok"},
        {"/MENU/Show(options)", std::string(kCommandParamsText) + "show(String Dialogname)"},
        {"/menu/listener/show(\"options\")", "Methode nicht vorhanden"},
        {"/net/setdeadtime(0)", "error! only host can set deadtime"},
        {"/net/connect(\"kein host\")", "error! connect"},
        {"/net/host(9)", "error! inithost"},
        {"/net/IgnoreChecksumError", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(c.line), c.answer);
    }
    const auto& open = m_Control->GetMenuManager()->GetOpenDialogs();
    EXPECT_NE(std::find(open.begin(), open.end(), "options"), open.end());
    // Relies on IgnoreChecksumError, the last case of the table; the opposite command then
    // switches the reports on again.
    EXPECT_FALSE(m_Control->GetNetComEngine()->GetReportChecksumErrors());
    Run("/net/StopOnChecksumError");
    EXPECT_TRUE(m_Control->GetNetComEngine()->GetReportChecksumErrors());
    // In a folder, cd reaches the listener's group, which has no commands.
    Run("cd menu/listener");
    EXPECT_EQ(m_Console->GetCurrentPath(), "/menu/listener/");
}

}  // namespace

// The cut scenes' recording and the demo's requests reach the main control from the game.
TEST_F(GeneralCommands, CutScenesAndTheDemoAskTheMainControl)
{
    EXPECT_FALSE(m_Control->AviCapture().IsCinemaAviEnabled());
    // This only arms the capture for cut scenes; no recording starts by it.
    EXPECT_EQ(Run("setautoavi(\"scene\")"), "ok");
    EXPECT_TRUE(m_Control->AviCapture().IsCinemaAviEnabled());
    // Without a game nothing is recorded, and the end of the scene stops nothing.
    GameFrontEnd().OnCinemaScope(true);
    EXPECT_FALSE(m_Control->AviCapture().IsAviRecording());
    GameFrontEnd().OnCinemaScope(false);
    EXPECT_FALSE(m_Control->AviCapture().IsAviRecording());

    EXPECT_FALSE(m_Control->IsStartAutoplayRequested());
    // Each call uses a fresh temporary front end, so the request checked next has to be kept by
    // the main control.
    GameFrontEnd().RequestAutoplay();
    EXPECT_TRUE(m_Control->IsStartAutoplayRequested());
    // This flag is reached through free functions, not the control, so it is cleared before
    // StopAutoplay to prove who sets it, and again at the end so that it does not carry over into
    // later tests.
    SetConsoleScriptStopped(false);
    m_Control->StopAutoplay();
    EXPECT_TRUE(m_Control->IsStopAutoplayRequested());
    EXPECT_TRUE(IsConsoleScriptStopped());
    SetConsoleScriptStopped(false);
}
