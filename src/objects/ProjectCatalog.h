#pragma once
// CProjectCatalog: the level's project file (the level editor's export of the object,
// texture, colour and pattern definitions the level was built with), by GUID. Model loading,
// render handles, the terrain and the upgrades ask it which files and settings a type has.
//
// Grammar, line by line: everything from the first "/" or ";" is a comment; the first of the
// keywords (in the order of the reader's table) found anywhere in the line decides. Values in
// double quotes are the text between the first and the last quote. "[COLOR]" opens a colour
// block up to a line "}"; OBJ_UPGRADES and PTN_UPGRADES open an upgrade list (the next line is
// its "{", then "UPG_GUID n" lines up to a line holding "}"). A block the file never closes
// ends with the file. Lines of an entry before its first OBJ_NAME, TEX_NAME or PTN_GUID line
// are skipped with a log line; file names that would leave the data folder are refused (left
// empty) with a log line.
//
// Not saved: loading a savegame reads the level's project file again.
#include "objects/HID.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDataLines;

struct ProjectObjectEntry {
    uint32_t m_GUID = 0;
    std::string m_Name;
    std::string m_FileName;            // ".qmo"
    std::string m_ShadowFileName;      // ".qmo"
    std::string m_GroundPlaneFileName;
    std::string m_ScaffoldFileName;
    std::string m_SelectionFileName;
    float m_SelectionRadius = 0.0f;
    int32_t m_SelectionUseBBox = 0;
    float m_XRot = 0.0f;
    float m_YRot = 0.0f;
    float m_ZRot = 0.0f;
    int32_t m_OnSurface = 0;
    int32_t m_OnWater = 0;
    int32_t m_BlockPath = 0;
    int32_t m_RandomRot = 0;
};

// Bit of ProjectTextureEntry::m_Bits: cells of this texture block walking.
inline constexpr int32_t TEXTURE_BIT_BLOCKS_PATH = 4;
// Bit of ProjectTextureEntry::m_Bits: walkers leave footprints on this ground.
inline constexpr int32_t TEXTURE_BIT_FOOTPRINTS = 1;

struct ProjectTextureEntry {
    uint32_t m_GUID = 0;
    std::string m_Name;
    std::string m_FileName;
    int32_t m_Bits = 0;
    uint32_t m_GroupID = 0;
    int32_t m_MapColor = 0;
};

struct ProjectColorEntry {
    uint32_t m_GUID = 0;
    std::string m_Name;
    uint32_t m_Diffuse = 0;  // red in bits 0-7
};

struct ProjectPatternEntry {
    std::string m_FileName;
    std::string m_ShadowFileName;
};

class CProjectCatalog {
public:
    CProjectCatalog() = default;
    virtual ~CProjectCatalog() = default;
    CProjectCatalog(const CProjectCatalog&) = delete;
    CProjectCatalog& operator=(const CProjectCatalog&) = delete;

    // False when the file cannot be opened (the catalogue then stays as it was); otherwise the
    // catalogue is emptied, filled from the file and its upgrade targets built.
    bool Load(const std::string& path);
    // The same over text in memory (tests, fuzzing).
    void LoadText(const std::string& text);
    void Clear();

    const ProjectObjectEntry* GetObjectEntry(GUID guid) const;
    const ProjectTextureEntry* GetTextureEntry(GUID guid) const;
    const ProjectColorEntry* GetColorEntry(GUID guid) const;
    const ProjectPatternEntry* GetPatternEntry(GUID guid) const;
    // Both empty the list first; false when nothing is listed.
    bool GetUpgradeList(GUID guid, std::vector<GUID>& out) const;
    bool GetObjectUpgrades(GUID upgradeGuid, std::vector<GUID>& out) const;

    int32_t GetObjectCount() const { return static_cast<int32_t>(m_Objects.size()); }
    int32_t GetTextureCount() const { return static_cast<int32_t>(m_Textures.size()); }
    int32_t GetColorCount() const { return static_cast<int32_t>(m_Colors.size()); }
    int32_t GetPatternCount() const { return static_cast<int32_t>(m_Patterns.size()); }

    // The characters between the first and the last double quote; empty with fewer than two.
    static std::string UnquoteString(const std::string& line);
    // The name up to its last "." and the new extension; a name without "." gives the
    // extension alone.
    static std::string ChangeExtension(const std::string& name, const std::string& extension);

private:
    struct Cursor;
    using LineHandler = void (CProjectCatalog::*)(const std::string& line, Cursor& cursor, CDataLines& lines);
    struct Keyword {
        const char* word;
        LineHandler handler;
    };
    static const Keyword kKeywords[];

    void Read(CDataLines& lines);
    void BuildUpgradeTargets();
    ProjectObjectEntry* CurrentObject(Cursor& cursor, const char* keyword);
    ProjectTextureEntry* CurrentTexture(Cursor& cursor, const char* keyword);

    void OnVersion(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnObjectName(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnObjectGuid(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnObjectFile(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnObjectGameFile(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnObjectShadowFile(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnObjectGroundPlaneFile(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnObjectScaffoldFile(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnObjectSelectionFile(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnObjectSelectionRadius(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnObjectSelectionBBox(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnObjectXRot(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnObjectYRot(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnObjectZRot(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnObjectOnSurface(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnObjectOnWater(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnTextureName(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnTextureGuid(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnTextureFile(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnTextureGroup(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnTextureMapColor(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnTextureBits(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnObjectBlockPath(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnObjectRandomRot(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnColorBlock(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnObjectUpgrades(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnPatternGuid(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnPatternFile(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnPatternShadowFile(const std::string& line, Cursor& cursor, CDataLines& lines);
    void OnPatternUpgrades(const std::string& line, Cursor& cursor, CDataLines& lines);
    void ReadUpgradeList(GUID key, CDataLines& lines, bool store);

    std::map<GUID, std::vector<GUID>> m_UpgradeLists;
    std::map<GUID, std::vector<GUID>> m_UpgradeTargets;
    std::map<GUID, std::unique_ptr<ProjectObjectEntry>> m_Objects;
    std::map<GUID, std::unique_ptr<ProjectTextureEntry>> m_Textures;
    std::map<GUID, std::unique_ptr<ProjectColorEntry>> m_Colors;
    std::map<GUID, std::unique_ptr<ProjectPatternEntry>> m_Patterns;
    // Entries being read that no GUID line has stored yet.
    std::unique_ptr<ProjectObjectEntry> m_PendingObject;
    std::unique_ptr<ProjectTextureEntry> m_PendingTexture;
};
