#pragma once
// Skinned batches drawn from shared corners: the skin vertex lists hold three corners per face,
// so a vertex program runs three times a face although neighbouring faces share most corners.
// The indexed copy keeps each distinct corner of a batch once and draws it by index; what the
// programs see of a corner is the same (the face normal, the one value that differs between
// faces of a shared corner, is read by no skinning program of ours; the manager checks).
#include <cstdint>
#include <string>
#include <vector>

// Appends the distinct corners of one batch (count corners of stride bytes; two corners are one
// when their first compared bytes agree) to vertices and one index per corner, relative to the
// batch's first appended corner, to indices. Returns the distinct corners appended, or 0 (and
// appends nothing) when they do not fit 16-bit indices.
int32_t AppendIndexedSkinBatch(const uint8_t* corners, int32_t count, uint32_t stride, uint32_t compared,
                               std::vector<uint8_t>& vertices, std::vector<uint16_t>& indices);

// True when a vs.1.1 program's text reads input register v5 (the face normal of a skin vertex)
// outside its comments.
bool VertexProgramReadsFaceNormal(const std::string& text);
