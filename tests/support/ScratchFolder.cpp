/*
 * Creates, fills and removes a test's folder, and switches the working directory for a scope. File
 * access and removal go through the absolute path fixed at construction, so they still work while
 * a ScopedWorkingFolder has moved the process elsewhere.
 */
#include "support/ScratchFolder.h"
#include "support/FileBytes.h"

#include <fstream>
#include <iterator>
#include <unistd.h>

ScratchFolder::ScratchFolder(const std::string& name)
    : m_Path("korvanth_scratch_" + name + "_" + std::to_string(getpid()))
{
    m_Absolute = std::filesystem::absolute(m_Path);
    std::error_code ec;
    // Clears what an earlier process with the same id may have left.
    std::filesystem::remove_all(m_Absolute, ec);
    std::filesystem::create_directories(m_Absolute);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(m_Absolute, ec);
}

bool ScratchFolder::Write(const std::string& name, const std::string& bytes) const
{
    std::filesystem::path path = m_Absolute / name;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

std::string ScratchFolder::Read(const std::string& name) const
{
    return ReadWholeFile(m_Absolute / name);
}

ScopedWorkingFolder::ScopedWorkingFolder(const std::filesystem::path& folder)
    : m_Previous(std::filesystem::current_path())
{
    std::filesystem::current_path(folder);
}

ScopedWorkingFolder::~ScopedWorkingFolder()
{
    std::error_code ec;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::filesystem::current_path(m_Previous, ec);
}
