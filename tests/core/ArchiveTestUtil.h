#pragma once
// Saving into and loading from memory for the archive tests.
#include "core/MemFile.h"
#include "core/TextArchive.h"

#include <functional>
#include <memory>
#include <string>

// Runs body on a saving archive and returns the text it wrote.
inline std::string SaveText(const std::function<void(CTextArchive&)>& body)
{
    CMemFile file;
    CTextArchive archive;
    archive.Attach(&file, false);
    body(archive);
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}

// A loading archive over a copy of text; the file outlives nothing it needs after Attach.
struct LoadedArchive {
    explicit LoadedArchive(const std::string& text)
        : data(text), file(reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()))
    {
        attached = archive.Attach(&file, true);
    }
    std::string data;
    CMemFile file;
    CTextArchive archive;
    bool attached = false;
};
