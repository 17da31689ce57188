#pragma once
// A game folder as scripts/play makes one, for the tests that load the demo data.
#include "core/ResourceArchive.h"
#include "support/ScratchFolder.h"

#include <filesystem>
#include <string>
#include "support/TestPaths.h"

// A scratch game folder that the engine's files are read from: data/ is the source tree's
// data (or a copy the test fills), kvt0.qma the built demo archive.
class GameFolder {
public:
    explicit GameFolder(const std::string& name, bool linkData = true) : m_Scratch(name)
    {
        namespace fs = std::filesystem;
        if (linkData)
            fs::create_directory_symlink(fs::path(KORVANTH_SOURCE_DIR) / "data", m_Scratch.Absolute() / "data");
        const fs::path archive = fs::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma";
        if (fs::exists(archive))
            fs::create_symlink(archive, m_Scratch.Absolute() / "kvt0.qma");
        ResourceArchive().SetFolder(m_Scratch.Absolute().string());
        m_Mounted = ResourceArchive().Mount("kvt") == CResourceArchive::MOUNT_OK;
    }
    ~GameFolder()
    {
        ResourceArchive().SetFolder("");
        ResourceArchive().Mount("korvanth-test-none");
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    bool HasArchive() const { return m_Mounted; }
    const ScratchFolder& Scratch() const { return m_Scratch; }
    bool Write(const std::string& name, const std::string& bytes) const { return m_Scratch.Write(name, bytes); }

private:
    ScratchFolder m_Scratch;
    bool m_Mounted = false;
};
