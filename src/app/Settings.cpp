/*
 * Holds the game's settings in one object, fills it from defaults and a file, and writes it back
 * on destruction. Load sets the built-in values, lets the graphics configuration override some,
 * then reads the archive form; failing that, it imports keyword lines through a table, saves and
 * reads the result again. Serialize names the stored members for both directions. SettingsPath
 * tells which file is meant and must be set before reading or saving, as Load and UseSettingsFile
 * do first. Loaded decides whether the destructor writes.
 */
#include "app/Settings.h"

#include "core/CodePage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/CodePage.h"
#include "core/File.h"
#include "core/FsName.h"
#include "core/Logger.h"
#include "core/StdioFile.h"
#include "core/TextArchive.h"
#include "engine/device/GfxConfig.h"
#include "sound/SoundManager.h"

CSettings* g_pSettings = nullptr;

namespace {

constexpr const char* ROOT_ELEMENT = "InitFile";
constexpr const char* DEFAULT_KEYS_FILE = "data/gifcon/defaultkeys.ini";
constexpr const char* KEYS_FILE = "data/gifcon/keys.ini";
// A settings file that could not be read is kept under its name plus this.
constexpr const char* DAMAGED_SUFFIX = ".bad";

// Looks at a link itself, so a dangling link exists, and a status that cannot be determined also
// counts as existing. UseSettingsFile thus treats a path as free only where nothing stands.
bool PathExists(const std::string& gameName)
{
    std::error_code error;
    return std::filesystem::symlink_status(FsPathFromGame(gameName), error).type() !=
           std::filesystem::file_type::not_found;
}

// "Starts" keywords take their value one character after the keyword; for those whose
// keyword ends in a blank that blank is the separator itself. "Anywhere" keywords are scanned
// as a first word followed by the values.
enum class Test { Starts, Anywhere };
// Integer leaves the member alone when no digits follow, while Number stores 0 then. None marks
// keywords that are recognised and counted but whose value is dropped.
enum class Kind { Integer, Number, Text, Rgb, Version, None };

// One keyword of the older format with its way of matching and converting. apply is null for
// Kind::None, so it must not be called there.
struct LegacyKey {
    const char* keyword;
    Test test;
    Kind kind;
    // Offset of the member inside CSettings is awkward with strings; a setter is clearer.
    void (*apply)(CSettings& s, int i, float f, const std::string& text);
};

#define SET_INT(member) [](CSettings& s, int i, float, const std::string&) { s.member = i; }
#define SET_TEXT(member) [](CSettings& s, int, float, const std::string& t) { s.member = t; }

// Searched from the top and the first match wins, so a keyword that begins with another one has to
// stand before it. Matching is case-sensitive. LEVELFILE, NET_HOSTADR and ISMAP, among others, set
// members that Serialize does not store, so their values last only for the run that reads the
// keyword file.
const LegacyKey LEGACY_KEYS[] = {
    {"TIMEPERCHAR ", Test::Starts, Kind::Integer, SET_INT(TimePerChar)},
    {"LANGUAGE_TAG ", Test::Starts, Kind::Text, SET_TEXT(LanguageTAG)},
    {"ACTIVATE_CONSOLE_KEY", Test::Starts, Kind::Integer, SET_INT(ConsoleKey)},
    {"TEXTUREQUALITY", Test::Starts, Kind::Integer, SET_INT(TextureQuality)},
    {"AUTORECORD", Test::Starts, Kind::Integer, SET_INT(IsAutoRecord)},
    {"SCREENSAVERTIME", Test::Starts, Kind::Integer, SET_INT(ScreenSaverTime)},
    {"SCREENSAVERFILE", Test::Starts, Kind::Text, SET_TEXT(ScreenSaverFile)},
    {"LEVELFILE", Test::Starts, Kind::Text, SET_TEXT(LevelFile)},
    {"SCREEN_REFRESH", Test::Starts, Kind::Integer, SET_INT(RefreshRate)},
    {"SCREEN_DEVICE", Test::Starts, Kind::Integer, SET_INT(Direct3DDevice)},
    {"SCREEN_DRIVER", Test::Starts, Kind::Integer, SET_INT(Direct3DDriver)},
    {"TERRAIN_SOFTWAREPROCESSING", Test::Starts, Kind::Integer, SET_INT(TerrainSoftwareProcessing)},
    {"NET_ISHOST", Test::Starts, Kind::Integer, SET_INT(NetIsHost)},
    {"NET_PROVIDER", Test::Starts, Kind::None, nullptr},
    {"NET_HOSTADR", Test::Starts, Kind::Text, SET_TEXT(NetHostAddress)},
    {"NET_PORT", Test::Starts, Kind::Integer, SET_INT(NetPort)},
    {"NET_BIND", Test::Starts, Kind::Text, SET_TEXT(NetBindAddress)},
    {"NET_CLIENTS", Test::Starts, Kind::Integer, SET_INT(NetClients)},
    {"NET_AUTOSTART", Test::Starts, Kind::None, nullptr},
    {"PRELOADTEXTUREARRAY", Test::Starts, Kind::None, nullptr},
    {"SCREEN_XSIZE", Test::Starts, Kind::Integer, SET_INT(ScreenXSize)},
    {"SCREEN_YSIZE", Test::Starts, Kind::Integer, SET_INT(ScreenYSize)},
    {"SCREEN_DEPTH", Test::Starts, Kind::Integer, SET_INT(ScreenDepth)},
    {"SCREEN_FORMAT", Test::Starts, Kind::Integer, SET_INT(ScreenFormat)},
    {"INTROFILE", Test::Starts, Kind::None, nullptr},
    {"QMLOGOFILE", Test::Starts, Kind::None, nullptr},
    {"ISSTATUSBAR", Test::Starts, Kind::Integer, SET_INT(IsStatusBar)},
    {"ISTOOLBAR", Test::Starts, Kind::Integer, SET_INT(IsToolbar)},
    {"ISMAP", Test::Starts, Kind::Integer, SET_INT(IsMap)},
    {"ISSHOWINFO", Test::Starts, Kind::Integer, SET_INT(IsShowInfo)},
    {"INITFILE", Test::Anywhere, Kind::Version,
     [](CSettings& s, int, float f, const std::string&) { s.Version = f; }},
    {"TERRAINQUALITY", Test::Anywhere, Kind::Integer, SET_INT(TerrainQuality)},
    {"MIPMAP_LEVEL", Test::Anywhere, Kind::Integer, SET_INT(MipMapLevel)},
    {"BACK_COLOR", Test::Anywhere, Kind::None, nullptr},
    {"AMBIENT_LIGHT", Test::Anywhere, Kind::None, nullptr},
    {"RENDER_SPECULAR", Test::Anywhere, Kind::None, nullptr},
    {"RENDER_DITHER", Test::Anywhere, Kind::None, nullptr},
    {"RENDER_SOLID", Test::Anywhere, Kind::None, nullptr},
    {"RENDER_GOURAUD", Test::Anywhere, Kind::None, nullptr},
    {"RENDER_PERSPECTIVE", Test::Anywhere, Kind::None, nullptr},
    {"RENDER_SUBPIXEL", Test::Anywhere, Kind::None, nullptr},
    {"RENDER_FOG", Test::Anywhere, Kind::None, nullptr},
    {"FOG_COLOR", Test::Anywhere, Kind::Rgb,
     [](CSettings& s, int i, float, const std::string&) { s.FogColor = (uint32_t)i; }},
    {"FOG_START", Test::Anywhere, Kind::None, nullptr},
    {"FOG_END", Test::Anywhere, Kind::None, nullptr},
    {"LOG_FILE", Test::Anywhere, Kind::Integer, SET_INT(IsLogFileOn)},
    {"SCRIPTFILE", Test::Starts, Kind::Text, SET_TEXT(ScriptFilename)},
    {"WAIT_FOR_KI_DEBUGGER", Test::Starts, Kind::Number, SET_INT(WaitForKIDebugger)},
    {"KI_SERVER_PORT", Test::Starts, Kind::Number, SET_INT(KIServerPort)},
    {"ACTIVATE_ALT_F4", Test::Starts, Kind::Number, SET_INT(ActivateAltF4)},
};

#undef SET_INT
#undef SET_TEXT

// The value text of a line whose keyword matched: for "starts" keywords the rest after the
// separator, for "anywhere" keywords what follows the first word.
std::string ValueText(const std::string& line, const LegacyKey& key)
{
    if (key.test == Test::Starts) {
        // "LEVELFILE a.lev" has a keyword of 9 characters, so the value starts at 10 with "a.lev".
        // "TIMEPERCHAR " counts 12 with its own blank, nothing is added, and "TIMEPERCHAR 88"
        // gives "88".
        size_t len = strlen(key.keyword);
        if (key.keyword[len - 1] != ' ')
            ++len;
        // A bare keyword gives an empty value; without the test substr would throw, since
        // LEVELFILE alone has 9 characters and len is 10.
        return len < line.size() ? line.substr(len) : std::string();
    }
    // The cut is at the first blank of the line, wherever the keyword stands. "INITFILE V1.5"
    // gives " V1.5"; the scanners skip the leading blank.
    size_t pos = line.find_first_of(" \t");
    if (pos == std::string::npos)
        return std::string();
    return line.substr(pos);
}

// Scanning that skips leading blanks; no digits means no value.
bool ScanInt(const std::string& text, int& out)
{
    return sscanf(text.c_str(), "%d", &out) == 1;
}

}  // namespace

void SetWideName(WideName40& name, const std::string& text)
{
    name.fill(0);
    // The cut to 39 bytes comes before the conversion; with one unit per Windows-1252 character
    // the copy cannot reach the last element, which stays zero from the fill.
    const std::u16string wide = MultiByteToWideNew(text.substr(0, name.size() - 1));
    std::copy(wide.begin(), wide.end(), name.begin());
}

// Leaves the object usable but not loaded, so deleting it after a failed start writes no file.
CSettings::CSettings()
{
    SetBuiltInDefaults();
    Loaded = 0;
}

// Members are still alive in the destructor's body, and the virtual Serialize resolves to this
// class. Saving also serialises the object from SoundManager(), so that one must still be usable
// when the settings are deleted.
CSettings::~CSettings()
{
    if (Loaded == 1)
        Save();
}

// Also resets members held in memory only, such as LevelFile and NetIsHost, so values meant to
// override them have to be set afterwards. SettingsPath, Loaded and the key map are left alone.
void CSettings::SetBuiltInDefaults()
{
    RenderDebugBlock = 0;
    ScreenshotFormat = 0;
    HardwareCursor = true;
    DoubleClickTimeout = 200;
    CheckSumEnabled = 100;
    CampaignDifficulty = 1;
    TimePerChar = 88;
    ConsoleKey = 1;
    ActivateAltF4 = 1;
    TextureQuality = 0;
    CompressedTextures = true;
    ScreenSaverTime = 0;
    ScreenSaverFile.clear();
    IsAutoRecord = 0;
    RefreshRate = 75;
    Direct3DDriver = 0;
    Direct3DDevice = 1;
    StopOnCheckSumError = 0;
    IsLogFileOn = 0;
    ScreenXSize = 1024;
    ScreenYSize = 768;
    ScreenDepth = 16;
    ScreenFormat = 0;
    ScriptFilename = "Console.ini";
    LanguageTAG = "DEU";
    KIServerPort = 5479;
    KIDebugger = 0;
    KIDebuggerAddress = "127.0.0.1";
    KIDebuggerToken.clear();
    KIDebuggerUpload = 0;
    KIDebuggerUploadFolder = "kiupload";
    KIDebuggerUploadMax = 262144;
    ConsoleSocket = 0;
    ConsoleSocketAddress = "127.0.0.1";
    ConsoleSocketPort = 5480;
    ConsoleSocketToken.clear();
    NetBindAddress.clear();
    NetPort = 0;
    Version = 0.0f;
    ShowOccluded = 0;
    MipMapLevel = 1;
    TerrainQuality = 0;
    Gamma = 1.0f;
    AmbientSound = 1;
    UnitResponse = 1;
    ShadowQuality = 2;
    ParticlesQuality = 2;
    MouseScroll = 10;
    EnableMouseScroll = 1;
    KeyboardScroll = 10;
    GameSpeed = 14;
    EnhancedTooltips = 1;
    MouseSpeed = 10;
    CamMaxDistance = 10;
    LockCamera = 1;
    EnableZoom = 1;
    Nation = 0;
    Handicap = 0;
    Color = 0;
    NetName.fill(0);
    NetSession.fill(0);
    RandomMapSeed.fill(0);
    RandomMapSize = 0;
    RandomPlayers = 0;
    RandomTerrain = 0;
    RandomLandscape = 0;
    RandomDaytime = 0;
    LevelType = 0;
    SaveReplay = 0;
    LockTeams = 0;
    MapExplored = 0;
    GameType = 0;
    UnitLimit = 2;
    Resourcen = 0;
    TimeLimit = 20;
    InitialAttackStatus = 1;
    LODMinLevel = 0;
    LODThreshold = 1000.0f;
    SkipThreshold = 10000;
    SkipFrames = 0;

    MenuLevel = 0;
    LevelFile.clear();
    NetHostAddress.clear();
    NetIsHost = 0;
    NetClients = 1;
    IsShowInfo = 0;
    IsMap = 1;
    IsStatusBar = 1;
    IsToolbar = 1;
    TerrainSoftwareProcessing = 0;
    WaitForKIDebugger = 0;
    FogColor = 0x00010000;
}

// Runs before the settings file is read, so a value stored there wins over the graphics
// configuration. The result concerns only DEFAULTCOMPRESSEDTEXTURES; the other names do not affect
// it.
bool CSettings::ApplyGraphicsDefaults()
{
    CGfxConfig& gfx = GfxConfig();
    int value = 0;
    // Read through an int because the member is a bool: 2 switches it on as well as 1, and a
    // missing name keeps the built-in setting.
    if (gfx.GetInt("DEFAULTHARDWARECURSOR", value))
        HardwareCursor = value != 0;
    gfx.GetInt("DEFAULTOBJECT", TextureQuality);
    bool compressed = false;
    bool found = gfx.GetBool("DEFAULTCOMPRESSEDTEXTURES", compressed);
    if (found)
        CompressedTextures = compressed;
    gfx.GetInt("DEFAULTSCREENWIDTH", ScreenXSize);
    gfx.GetInt("DEFAULTSCREENHEIGHT", ScreenYSize);
    gfx.GetInt("DEFAULTBITDEPTH", ScreenDepth);
    gfx.GetInt("DEFAULTOCCLUSION", ShowOccluded);
    gfx.GetInt("DEFAULTTERRAIN", TerrainQuality);
    gfx.GetInt("DEFAULTSHADOW", ShadowQuality);
    gfx.GetInt("DEFAULTPARTICLE", ParticlesQuality);
    gfx.GetInt("DEFAULTCAMMAXDISTANCE", CamMaxDistance);
    gfx.GetInt("DEFAULTSKIPFRAMES", SkipFrames);
    return found;
}

// The graphics overrides must come last, or the built-in values would wipe them out. Nothing is
// saved here.
bool CSettings::SetDefaults()
{
    SetBuiltInDefaults();
    m_KeyMap.LoadDefaultKeys(DEFAULT_KEYS_FILE);
    return ApplyGraphicsDefaults();
}

// False means that the file could not be opened or attached, or lacks the root; no setting has
// been changed then, so callers can go on with the keyword format. A partly damaged archive still
// counts as read.
bool CSettings::TryLoadArchive()
{
    CFile file;
    if (!file.Open(SettingsPath, CFile::modeRead | CFile::typeBinary))
        return false;
    CTextArchive archive;
    bool ok = archive.Attach(&file, true, false) && archive.HasMember(ROOT_ELEMENT);
    if (ok) {
        archive.MemberObject(ROOT_ELEMENT, *this, 0);
        // What could be read stays; the file is written whole again at exit.
        if (archive.HasLoadFailed())
            Logger().Warning("%s ist besch\xE4" "digt, gelesen wurde, was lesbar war\n", SettingsPath.c_str());
    }
    // Closed at once, because Load may rename or replace this file next.
    file.Close();
    return ok;
}

// Moves the file aside, for example from "a.ini" to "a.ini.bad", before Load writes a new one. A
// file kept earlier under that name is replaced. The error_code form of rename reports a failure
// in the log instead of throwing.
void CSettings::KeepDamagedFile()
{
    const std::string kept = SettingsPath + DAMAGED_SUFFIX;
    std::error_code error;
    std::filesystem::rename(FsPathFromGame(SettingsPath), FsPathFromGame(kept), error);
    if (error)
        Logger().Warning("%s ist keine lesbare Einstellungsdatei und l\xE4sst sich nicht nach %s verschieben\n",
                         SettingsPath.c_str(), kept.c_str());
    else
        Logger().Warning("%s ist keine lesbare Einstellungsdatei, aufbewahrt als %s\n", SettingsPath.c_str(),
                         kept.c_str());
}

// Tries the archive form twice, with an import and a fresh save in between. With no file at all
// the import fails, Save writes the defaults and the second attempt reads them, so a first start
// can succeed. Loaded becomes 1 only on success, which permits the write at exit.
bool CSettings::Load(const std::string& path)
{
    SettingsPath = path;
    m_KeyMap.LoadKeyFile(KEYS_FILE);
    // Must come before reading: keyword lines replace only the members they name, and optional
    // members absent from the archive keep what is set here.
    SetDefaults();
    if (TryLoadArchive()) {
        Loaded = 1;
        return true;
    }
    std::error_code error;
    const bool existingFile = std::filesystem::is_regular_file(std::filesystem::symlink_status(FsPathFromGame(path), error));
    // A keyword file is imported; any other file that is there is kept rather than replaced.
    if ((!ReadLegacyConfig() || m_LegacyLinesRead == 0) && existingFile)
        KeepDamagedFile();
    // The answer is not needed, because reading the file back decides whether Load succeeded.
    Save();
    if (TryLoadArchive()) {
        Loaded = 1;
        return true;
    }
    Logger().Error("konnte %s weder lesen noch neu schreiben\n", path.c_str());
    return false;
}

// The order matters: the whole text is written, the archive is asked for failures, and only then
// is the file closed, since closing puts the new file in place of the old. Abort drops the
// unfinished one instead.
bool CSettings::Save()
{
    // Written beside the old file and swapped in only when complete (CFile's create mode).
    CFile file;
    if (!file.Open(SettingsPath, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
        Logger().Warning("konnte %s nicht anlegen\n", SettingsPath.c_str());
        return false;
    }
    CTextArchive archive;
    if (!archive.Attach(&file, false, false)) {
        file.Abort();
        return false;
    }
    archive.WriteOpenTag(ROOT_ELEMENT);
    Serialize(archive);
    archive.WriteCloseTag(ROOT_ELEMENT);
    // An incomplete text must never replace the old file.
    if (archive.HasWriteFailed()) {
        file.Abort();
        Logger().Warning("konnte %s nicht schreiben\n", SettingsPath.c_str());
        return false;
    }
    if (!file.Close()) {
        Logger().Warning("konnte %s nicht schreiben\n", SettingsPath.c_str());
        return false;
    }
    return true;
}

// The archive's mode, set in Attach, decides whether a call fills the member or writes it, so one
// entry covers loading and saving. The quoted names are the element names in the file; renaming
// one cuts off the value stored under the old name. New members belong among the optional ones
// marked with -1.
bool CSettings::Serialize(CTextArchive& ar)
{
    ar.MemberInt("RenderDebugBlock", RenderDebugBlock, 0);
    ar.MemberInt("ScreenshotFormat", ScreenshotFormat, 0);
    ar.MemberBool("HardwareCursor", HardwareCursor, 0);
    ar.MemberInt("DoubleClickTimeout", DoubleClickTimeout, 0);
    ar.MemberInt("CheckSumEnabled", CheckSumEnabled, 0);
    ar.MemberInt("CampaignDifficulty", CampaignDifficulty, 0);
    ar.MemberInt("TimePerChar", TimePerChar, 0);
    ar.MemberInt("ConsoleKey", ConsoleKey, 0);
    ar.MemberInt("ActivateAltF4", ActivateAltF4, 0);
    ar.MemberInt("TextureQuality", TextureQuality, 0);
    ar.MemberBool("CompressedTextures", CompressedTextures, 0);
    ar.MemberInt("ScreenSaverTime", ScreenSaverTime, 0);
    ar.SerializeString("ScreenSaverFile", ScreenSaverFile, 0);
    ar.MemberInt("IsAutoRecord", IsAutoRecord, 0);
    ar.MemberInt("RefreshRate", RefreshRate, 0);
    ar.MemberInt("Direct3DDriver", Direct3DDriver, 0);
    ar.MemberInt("Direct3DDevice", Direct3DDevice, 0);
    ar.MemberInt("StopOnCheckSumError", StopOnCheckSumError, 0);
    ar.MemberInt("IsLogFileOn", IsLogFileOn, 0);
    ar.MemberInt("ScreenXSize", ScreenXSize, 0);
    ar.MemberInt("ScreenYSize", ScreenYSize, 0);
    ar.MemberInt("ScreenDepth", ScreenDepth, 0);
    ar.MemberInt("ScreenFormat", ScreenFormat, 0);
    ar.SerializeString("ScriptFilename", ScriptFilename, 0);
    ar.SerializeString("LanguageTAG", LanguageTAG, 0);
    ar.MemberInt("KIServerPort", KIServerPort, 0);
    ar.MemberFloat("Version", Version, 0);
    ar.MemberInt("ShowOccluded", ShowOccluded, 0);
    ar.MemberInt("MipMapLevel", MipMapLevel, 0);
    ar.MemberInt("TerrainQuality", TerrainQuality, 0);
    ar.MemberFloat("Gamma", Gamma, 0);
    ar.MemberInt("AmbientSound", AmbientSound, 0);
    ar.MemberInt("UnitResponse", UnitResponse, 0);
    ar.MemberInt("ShadowQuality", ShadowQuality, 0);
    ar.MemberInt("ParticlesQuality", ParticlesQuality, 0);
    ar.MemberInt("MouseScroll", MouseScroll, 0);
    ar.MemberInt("EnableMouseScroll", EnableMouseScroll, 0);
    ar.MemberInt("KeyboardScroll", KeyboardScroll, 0);
    ar.MemberInt("GameSpeed", GameSpeed, 0);
    ar.MemberInt("EnhancedTooltips", EnhancedTooltips, 0);
    ar.MemberInt("MouseSpeed", MouseSpeed, 0);
    ar.MemberInt("CamMaxDistance", CamMaxDistance, 0);
    ar.MemberInt("LockCamera", LockCamera, 0);
    ar.MemberInt("EnableZoom", EnableZoom, 0);
    ar.MemberInt("Nation", Nation, 0);
    ar.MemberInt("Handicap", Handicap, 0);
    ar.MemberInt("Color", Color, 0);
    ar.MemberWCharArray("NetName", NetName.data(), (int)NetName.size(), 0);
    ar.MemberWCharArray("NetSession", NetSession.data(), (int)NetSession.size(), 0);
    ar.MemberWCharArray("RandomMapSeed", RandomMapSeed.data(), (int)RandomMapSeed.size(), 0);
    ar.MemberInt("RandomMapSize", RandomMapSize, 0);
    ar.MemberInt("RandomPlayers", RandomPlayers, 0);
    ar.MemberInt("RandomTerrain", RandomTerrain, 0);
    ar.MemberInt("RandomLandscape", RandomLandscape, 0);
    ar.MemberInt("RandomDaytime", RandomDaytime, 0);
    ar.MemberInt("LevelType", LevelType, 0);
    ar.MemberInt("SaveReplay", SaveReplay, 0);
    ar.MemberInt("LockTeams", LockTeams, 0);
    ar.MemberInt("MapExplored", MapExplored, 0);
    ar.MemberInt("GameType", GameType, 0);
    ar.MemberInt("UnitLimit", UnitLimit, 0);
    ar.MemberInt("Resourcen", Resourcen, 0);
    ar.MemberInt("TimeLimit", TimeLimit, 0);
    ar.MemberInt("InitialAttackStatus", InitialAttackStatus, 0);
    ar.MemberInt("LODMinLevel", LODMinLevel, 0);
    ar.MemberFloat("LODThreshold", LODThreshold, 0);
    ar.MemberInt("SkipThreshold", SkipThreshold, 0);
    ar.MemberInt("SkipFrames", SkipFrames, 0);
    ar.MemberObject("Keyboard", m_KeyMap, 0);
    // Newer members: optional, so older settings files load with the defaults.
    ar.MemberInt("KIDebugger", KIDebugger, -1);
    ar.SerializeString("KIDebuggerAddress", KIDebuggerAddress, -1);
    ar.SerializeString("KIDebuggerToken", KIDebuggerToken, -1);
    ar.MemberInt("KIDebuggerUpload", KIDebuggerUpload, -1);
    ar.SerializeString("KIDebuggerUploadFolder", KIDebuggerUploadFolder, -1);
    ar.MemberInt("KIDebuggerUploadMax", KIDebuggerUploadMax, -1);
    ar.MemberInt("ConsoleSocket", ConsoleSocket, -1);
    ar.SerializeString("ConsoleSocketAddress", ConsoleSocketAddress, -1);
    ar.MemberInt("ConsoleSocketPort", ConsoleSocketPort, -1);
    ar.SerializeString("ConsoleSocketToken", ConsoleSocketToken, -1);
    ar.SerializeString("NetBindAddress", NetBindAddress, -1);
    ar.MemberInt("NetPort", NetPort, -1);
    // A separate object stored in the same file, so reading the settings changes the sound manager
    // too.
    ar.MemberObject("SoundManager", SoundManager(), 0);
    // The name keeps the last zero even when the file held 40 non-zero units.
    NetName.back() = 0;
    NetSession.back() = 0;
    RandomMapSeed.back() = 0;
    return true;
}

// Tells whether the line's keyword was known, not whether a value was stored: a known keyword with
// an unreadable number, or one of Kind::None, still returns true, since it shows that the file is
// a keyword file.
bool CSettings::ApplyLegacyLine(const std::string& raw)
{
    size_t start = raw.find_first_not_of(" \t");
    if (start == std::string::npos)
        return false;
    std::string line = raw.substr(start);
    for (const LegacyKey& key : LEGACY_KEYS) {
        bool match = key.test == Test::Starts ? line.compare(0, strlen(key.keyword), key.keyword) == 0
                                              : line.find(key.keyword) != std::string::npos;
        if (!match)
            continue;
        std::string value = ValueText(line, key);
        switch (key.kind) {
        case Kind::None:
            break;
        case Kind::Integer: {
            int i = 0;
            if (ScanInt(value, i))
                key.apply(*this, i, 0.0f, value);
            break;
        }
        case Kind::Number:
            // atoi gives 0 for text without digits, so a bare keyword does change the member here.
            key.apply(*this, atoi(value.c_str()), 0.0f, value);
            break;
        case Kind::Text:
            // Taken as it stands, trailing blanks included; a bare keyword empties the member.
            key.apply(*this, 0, 0.0f, value);
            break;
        case Kind::Version: {
            float f = 0.0f;
            // " V1.5" gives 1.5; without the V nothing is stored.
            if (sscanf(value.c_str(), " V%f", &f) == 1)
                key.apply(*this, 0, f, value);
            break;
        }
        case Kind::Rgb: {
            int r = 0, g = 0, b = 0;
            // All three parts are required. %i also accepts 0x for hexadecimal and reads a leading
            // zero as octal, so 010 is 8.
            if (sscanf(value.c_str(), "%i %i %i", &r, &g, &b) == 3) {
                // Each part is cut to its low byte, so 256 becomes 0, and the top byte is set to
                // 0xFF. "FOG_COLOR 255 128 0" gives 0xFFFF8000. The colour travels as an int
                // because the setters take one, and is cast back there.
                uint32_t colour = 0xFF000000u + ((uint32_t)(r & 0xFF) << 16) + ((uint32_t)(g & 0xFF) << 8) +
                                  (uint32_t)(b & 0xFF);
                key.apply(*this, (int)colour, 0.0f, value);
            }
            break;
        }
        }
        return true;
    }
    return false;
}

// Applies the lines in file order, so of two usable lines for one keyword the later wins. True
// means only that the file could be opened; callers must also check m_LegacyLinesRead, as an
// unrelated file can give true with 0 lines.
bool CSettings::ReadLegacyConfig()
{
    CStdioFile in;
    if (!in.Open(SettingsPath, CFile::modeRead | CFile::typeText)) {
        Logger().Warning("konnte %s nicht laden\n", SettingsPath.c_str());
        return false;
    }
    // Not reached when opening fails, so the count is valid only after a true result.
    m_LegacyLinesRead = 0;
    std::string line;
    while (in.ReadString(line)) {
        // Line ends must go, or a text value such as a file name would keep them.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (ApplyLegacyLine(line))
            ++m_LegacyLinesRead;
    }
    return true;
}

// Reads over the current values without resetting them to defaults. The path set here is also the
// one written at exit, provided an earlier Load set Loaded to 1.
void CSettings::UseSettingsFile(const std::string& path)
{
    SettingsPath = path;
    if (!PathExists(path)) {
        ReadLegacyConfig(); // logs the missing file; it is created at exit
        return;
    }
    if (TryLoadArchive())
        return;
    if (ReadLegacyConfig() && m_LegacyLinesRead > 0)
        return;
    // The literal is split after \xFC because the b that follows is a hexadecimal digit and would
    // be taken into the escape.
    Logger().Warning("%s enth\xE4lt keine Einstellungen und wird nicht \xFC" "berschrieben\n", path.c_str());
    // Stops the destructor's write, which would otherwise replace this very file, as SettingsPath
    // already names it.
    Loaded = 0;
}
