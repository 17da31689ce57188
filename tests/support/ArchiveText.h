#pragma once
// A record's saved text in memory: the body writes its members at the top level of a saving
// archive; loading runs the body on an archive over the text.
#include "core/MemFile.h"
#include "core/TextArchive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

// The text the body writes (checksumDump: the archive of a checksum-error dump).
inline std::string SaveArchiveText(const std::function<void(CTextArchive&)>& body, bool checksumDump = false)
{
    CMemFile file;
    CTextArchive archive;
    archive.Attach(&file, false, checksumDump);
    body(archive);
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}

// Runs the body on a loading archive over the text; false when the archive refused the text or
// the load found it damaged.
inline bool LoadArchiveText(const std::string& text, const std::function<void(CTextArchive&)>& body)
{
    std::string data = text;
    CMemFile file(reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()));
    CTextArchive archive;
    if (!archive.Attach(&file, true))
        return false;
    body(archive);
    return !archive.HasLoadFailed();
}

// The saved text with the first occurrence of `from` changed to `to`; a `from` the text does not
// hold fails the test (the case would no longer test what it names).
inline std::string ReplaceInText(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}
