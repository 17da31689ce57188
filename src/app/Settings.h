#pragma once
// Every user and machine setting of the game. One object, reached through g_pSettings and
// changed in place by every subsystem; the options menus and the console save it after a
// change, and the application deletes it at shutdown, which writes it back.
//
// The file is a named-member archive with the single root "InitFile"; its elements carry no
// "m_" prefix. An older one-keyword-per-line format under the same name is imported once and
// then rewritten in the new form.
#include <array>
#include <cstdint>
#include <string>

#include "core/Serializable.h"
#include "input/KeyMap.h"

class CTextArchive;

// 40 UTF-16 units, zero-terminated inside the array.
using WideName40 = std::array<char16_t, 40>;

class CSettings : public CSerializable {
public:
    CSettings();
    ~CSettings() override;
    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;

    // Built-in defaults, the default keys, then the graphics card's overrides. True when the
    // card's configuration named "DEFAULTCOMPRESSEDTEXTURES".
    bool SetDefaults();
    // Fills the object from the file at path, importing an older keyword file. False when
    // even the rewritten file cannot be read back; the caller then ends the start-up.
    bool Load(const std::string& path);
    // Writes every saved member to SettingsPath through a temporary file that replaces the
    // old one only when complete.
    bool Save();
    // Reads SettingsPath as an older keyword file over the current values; false when it
    // cannot be opened.
    bool ReadLegacyConfig();
    // The command line's settings file: read over the current values (new format or keyword
    // lines) and written back at exit. A file that exists but holds no settings (or cannot be
    // read) is left alone: nothing is written at exit.
    void UseSettingsFile(const std::string& path);
    bool Serialize(CTextArchive& archive) override;

    // Saved members, in file order.
    int RenderDebugBlock;
    int ScreenshotFormat;
    bool HardwareCursor;
    int DoubleClickTimeout;
    int CheckSumEnabled;
    int CampaignDifficulty;
    int TimePerChar;
    int ConsoleKey;
    int ActivateAltF4;
    int TextureQuality;
    bool CompressedTextures;
    int ScreenSaverTime;
    std::string ScreenSaverFile;
    int IsAutoRecord;
    int RefreshRate;
    int Direct3DDriver;
    int Direct3DDevice;
    int StopOnCheckSumError;
    int IsLogFileOn;
    int ScreenXSize;
    int ScreenYSize;
    int ScreenDepth;
    int ScreenFormat;
    std::string ScriptFilename;
    std::string LanguageTAG;
    int KIServerPort;
    // The AI debugger link: off unless KIDebugger is 1; it listens on KIDebuggerAddress (the
    // loopback address when empty) at KIServerPort and admits only connections that send
    // KIDebuggerToken. Module uploads need KIDebuggerUpload and go into KIDebuggerUploadFolder,
    // each at most KIDebuggerUploadMax bytes.
    int KIDebugger;
    std::string KIDebuggerAddress;
    std::string KIDebuggerToken;
    int KIDebuggerUpload;
    std::string KIDebuggerUploadFolder;
    int KIDebuggerUploadMax;
    // The console over TCP: off unless ConsoleSocket is 1; it listens on ConsoleSocketAddress
    // (the loopback address when empty) at ConsoleSocketPort and takes commands only from a
    // peer that first sends ConsoleSocketToken.
    int ConsoleSocket;
    std::string ConsoleSocketAddress;
    int ConsoleSocketPort;
    std::string ConsoleSocketToken;
    // Network games: a host listens on NetPort (the game's port when 0) at NetBindAddress (the
    // loopback address when empty; 0.0.0.0 or a LAN address to let other machines join).
    std::string NetBindAddress;
    int NetPort;
    float Version;
    int ShowOccluded;
    int MipMapLevel;
    int TerrainQuality;
    float Gamma;
    int AmbientSound;
    int UnitResponse;
    int ShadowQuality;
    int ParticlesQuality;
    int MouseScroll;
    int EnableMouseScroll;
    int KeyboardScroll;
    int GameSpeed;
    int EnhancedTooltips;
    int MouseSpeed;
    int CamMaxDistance;
    int LockCamera;
    int EnableZoom;
    int Nation;
    int Handicap;
    int Color;
    WideName40 NetName;
    WideName40 NetSession;
    WideName40 RandomMapSeed;
    int RandomMapSize;
    int RandomPlayers;
    int RandomTerrain;
    int RandomLandscape;
    int RandomDaytime;
    int LevelType;
    int SaveReplay;
    int LockTeams;
    int MapExplored;
    int GameType;
    int UnitLimit;
    int Resourcen;
    int TimeLimit;
    int InitialAttackStatus;
    int LODMinLevel;
    float LODThreshold;
    int SkipThreshold;
    int SkipFrames;
    CKeyMap m_KeyMap;

    // Held in memory only.
    std::string SettingsPath;
    uint8_t Loaded;
    uint8_t MenuLevel;
    std::string LevelFile;
    std::string NetHostAddress;
    int NetIsHost;
    int NetClients;
    int IsShowInfo;
    int IsMap;
    int IsStatusBar;
    int IsToolbar;
    int TerrainSoftwareProcessing;
    int WaitForKIDebugger;
    uint32_t FogColor;

private:
    void SetBuiltInDefaults();
    bool ApplyGraphicsDefaults();
    // One attempt of reading the new format; true when "InitFile" was found and read.
    bool TryLoadArchive();
    bool ApplyLegacyLine(const std::string& line);
    // Keeps a file that is not settings beside the one about to replace it.
    void KeepDamagedFile();

    // Keyword lines recognised by the last ReadLegacyConfig.
    int m_LegacyLinesRead = 0;
};

extern CSettings* g_pSettings;

// Copies an 8-bit text into a 40-unit name: at most 39 characters, converted as Windows-1252
// (core/CodePage), up to an embedded zero.
void SetWideName(WideName40& name, const std::string& text);
