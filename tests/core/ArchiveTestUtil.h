#pragma once
// Saving into and loading from memory for the archive tests.
#include "core/MemFile.h"
#include "core/TextArchive.h"

#include <algorithm>
#include <cstring>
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

#include "support/LogCapture.h"

#include <vector>

// "name=text{child,child}" of an element's children, for comparing parsed trees.
inline std::string DumpChildren(const CTextArchiveNode* node)
{
    std::string out;
    bool first = true;
    for (ArchivePosition pos = node->GetFirstChildPosition(); pos;) {
        const CTextArchiveNode* child = CTextArchiveNode::GetNextChild(pos);
        if (!first)
            out += ',';
        first = false;
        out += child->GetName();
        if (child->GetTextRaw())
            out += "=" + child->GetText();
        if (child->GetFirstChildPosition())
            out += "{" + DumpChildren(child) + "}";
    }
    return out;
}

// A stream that records every Write call, or fails them, or hands out few bytes per Read.
class ProbeFile : public CFile {
public:
    explicit ProbeFile(std::string data = {}, uint32_t chunk = 0xFFFFFFFFu)
        : m_Data(std::move(data)), m_Chunk(chunk)
    {
    }
    uint32_t Read(void* buffer, uint32_t count) override
    {
        uint32_t n = std::min<uint32_t>({count, m_Chunk, static_cast<uint32_t>(m_Data.size() - m_Pos)});
        std::memcpy(buffer, m_Data.data() + m_Pos, n);
        m_Pos += n;
        return n;
    }
    bool Write(const void* data, uint32_t count) override
    {
        if (failWrites)
            return false;
        writes.emplace_back(static_cast<const char*>(data), count);
        return true;
    }
    std::vector<std::string> writes;
    bool failWrites = false;

private:
    std::string m_Data;
    size_t m_Pos = 0;
    uint32_t m_Chunk;
};
