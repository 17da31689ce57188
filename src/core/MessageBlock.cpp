/*
 * Builds, copies and unpacks message blocks, checking a block's own count before trusting it for a
 * copy.
 */
#include "core/MessageBlock.h"

#include "core/Logger.h"

bool CopyMessageBlock(const int32_t* block, MessageBlock& out)
{
    out.clear();
    if (!block)
        return false;
    int32_t n = block[1];
    if (n < 0 || n > MESSAGE_MAX_PARAMS) {
        Logger().Error("Nachricht 0x%08X mit ung\xFCltiger L\xE4nge %d verworfen\n", (unsigned)block[0], n);
        return false;
    }
    // The two extra integers are the id and the count.
    out.assign(block, block + n + 2);
    return true;
}

MessageBlock MakeMessage(int32_t id, std::initializer_list<int32_t> params)
{
    MessageBlock block;
    block.reserve(params.size() + 2);
    block.push_back(id);
    block.push_back((int32_t)params.size());
    block.insert(block.end(), params.begin(), params.end());
    return block;
}

void AppendTextParam(MessageBlock& block, const char* text)
{
    std::string s(text ? text : "");
    block.push_back((int32_t)s.size());
    for (unsigned char c : s)
        block.push_back(c);
    // Recounts from the real size: {7, 1, 5} plus "Hi" becomes {7, 4, 5, 2, 72, 105}.
    block[1] = (int32_t)block.size() - 2;
}

bool ReadTextParam(const int32_t* block, int first, std::string& out)
{
    out.clear();
    int32_t n = block[1];
    if (first < 0 || first >= n)
        return false;
    int32_t len = block[2 + first];
    // In that block, first = 1 leaves 4 - 1 - 1 = 2 parameters for characters, so length 2 just
    // fits. On failure out stays empty.
    if (len < 0 || len > n - first - 1)
        return false;
    for (int32_t i = 0; i < len; ++i)
        out.push_back((char)(uint8_t)block[3 + first + i]);
    return true;
}
