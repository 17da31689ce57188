#include "support/ScratchFolder.h"

#include <fstream>
#include <unistd.h>

ScratchFolder::ScratchFolder(const std::string& name)
    : m_Path("korvanth_scratch_" + name + "_" + std::to_string(getpid()))
{
    std::error_code ec;
    std::filesystem::remove_all(m_Path, ec);
    std::filesystem::create_directories(m_Path);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(m_Path, ec);
}

bool ScratchFolder::Write(const std::string& name, const std::string& bytes) const
{
    std::filesystem::path path = std::filesystem::path(m_Path) / name;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}
