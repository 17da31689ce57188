#pragma once
// The message block every part of the game passes requests in: an array of 32-bit integers
// {message id, number of parameters n, parameter 1 .. parameter n}. Text travels
// length-prefixed: one parameter holds the number of characters, each following one the code
// of one character (low byte). Never an address: 64-bit pointers do not fit, and blocks cross
// the network.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using MessageBlock = std::vector<int32_t>;

// Largest parameter count a posted block may claim; the longest real block (a lobby
// record) has 29.
constexpr int32_t MESSAGE_MAX_PARAMS = 4096;

// Copies a block from its own count; false (out empty) for a negative or absurd count.
bool CopyMessageBlock(const int32_t* block, MessageBlock& out);

// Builds {id, n, params...}.
MessageBlock MakeMessage(int32_t id, std::initializer_list<int32_t> params = {});
// Appends a text as a length-prefixed parameter (count, then one code per character).
void AppendTextParam(MessageBlock& block, const char* text);
// Reads the length-prefixed text at parameter index first; false when it runs past the block.
bool ReadTextParam(const int32_t* block, int first, std::string& out);
