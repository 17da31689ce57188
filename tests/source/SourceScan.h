#pragma once
// Reading our own sources for the rules the compiler does not check: which folder includes
// which, and what the log calls' format strings hold.
#include <filesystem>
#include <string>
#include <vector>

// The text with comments blanked out (line breaks kept, so line numbers stay), string and
// character literals left as they are.
std::string StripComments(const std::string& text);

// One #include of a file.
struct IncludeLine {
    int line = 0;
    bool angled = false;  // <...>
    std::string target;   // as written; a macro name for '#include FT_FREETYPE_H'
};
std::vector<IncludeLine> FindIncludes(const std::string& strippedText);

// Top folder of src/ that a file belongs to ("engine" for src/engine/maths/Vector3.h, "app"
// for src/main.cpp, the program's entry point).
std::string TopFolder(const std::filesystem::path& srcRoot, const std::filesystem::path& file);

// Why an include edge is not allowed ("" when it is): fromFolder includes a header of
// toFolder (a top folder of src/).
std::string LayerFault(const std::string& fromFolder, const std::string& toFolder);
// Why a system header may not be included from a folder ("" when it may).
std::string SystemHeaderFault(const std::string& fromFolder, const IncludeLine& include);

// One log call and what is wrong with its format string (empty when nothing).
struct LogCallFault {
    int line = 0;
    std::string call;
    std::string fault;
};
std::vector<LogCallFault> CheckLogCalls(const std::string& text);

// Lines (from 1) whose code outside comments holds a byte >= 0x80: game text in a literal
// written as UTF-8 instead of Windows-1252 escapes.
std::vector<int> LinesWithRawHighBytes(const std::string& text);

// Every .h and .cpp below a folder, sorted.
std::vector<std::filesystem::path> SourceFiles(const std::filesystem::path& folder);
std::string ReadFile(const std::filesystem::path& path);
