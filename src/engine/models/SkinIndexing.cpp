/*
 * Prepares skinned geometry for indexed drawing: one function merges equal corners of a batch, the
 * other scans a shader's text for the input that would make such merging wrong.
 */
#include "engine/models/SkinIndexing.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

int32_t AppendIndexedSkinBatch(const uint8_t* corners, int32_t count, uint32_t stride, uint32_t compared,
                               std::vector<uint8_t>& vertices, std::vector<uint16_t>& indices)
{
    if (!corners || count <= 0 || compared > stride)
        return 0;
    // The starting sizes allow a rollback that leaves earlier batches untouched. Corners A B C, C
    // B D append vertices A B C D and indices 0 1 2 2 1 3, and return 4.
    const size_t vertexStart = vertices.size(), indexStart = indices.size();
    // Keyed by the corner's bytes: equal keys are byte-equal corners, whatever the hash does.
    std::unordered_map<std::string_view, uint16_t> seen;
    seen.reserve(size_t(count));
    int32_t distinct = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* corner = corners + size_t(i) * stride;
        // The key views the source bytes, not the output vector, which may reallocate. Bytes past
        // compared are ignored, so the first corner seen supplies them.
        const std::string_view key(reinterpret_cast<const char*>(corner), compared);
        const auto [it, added] = seen.try_emplace(key, uint16_t(distinct));
        if (added) {
            // Index 65535 still fits, so 65536 distinct corners pass; the next one undoes the
            // batch before its wrapped index is used.
            if (distinct > 0xFFFF) {
                vertices.resize(vertexStart);
                indices.resize(indexStart);
                return 0;
            }
            vertices.insert(vertices.end(), corner, corner + stride);
            ++distinct;
        }
        indices.push_back(it->second);
    }
    return distinct;
}

bool VertexProgramReadsFaceNormal(const std::string& text)
{
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        std::string_view line(text.data() + lineStart, lineEnd - lineStart);
        // npos is the largest value, so min picks whichever comment mark exists.
        const size_t comment = std::min(line.find(';'), line.find("//"));
        if (comment != std::string_view::npos)
            line = line.substr(0, comment);
        // Matches v5 as a whole word: "v5.xyz" counts, "v50" and "mov5" do not.
        for (size_t at = line.find_first_of("vV"); at != std::string_view::npos; at = line.find_first_of("vV", at + 1)) {
            const bool startsWord = at == 0 || !(std::isalnum(static_cast<unsigned char>(line[at - 1])) || line[at - 1] == '_');
            const bool five = at + 1 < line.size() && line[at + 1] == '5';
            const bool endsWord = at + 2 >= line.size() || !std::isalnum(static_cast<unsigned char>(line[at + 2]));
            if (startsWord && five && endsWord)
                return true;
        }
        lineStart = lineEnd + 1;
    }
    return false;
}
