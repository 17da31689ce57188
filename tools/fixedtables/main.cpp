// Writes the Fixed lookup tables as C++ source.
//
//   fixedtables <output.cpp>
//
// The output is checked in as src/core/FixedTables.cpp; run the target
// fixedtables_regenerate to rewrite it after a change to the rules.
#include <cstdio>
#include <string>

#include "FixedTableRules.h"

namespace {

void WriteTable(std::string& out, const char* name, const char* size, const std::vector<int32_t>& values)
{
    out += "const int32_t ";
    out += name;
    out += "[";
    out += size;
    out += "] = {";
    for (size_t i = 0; i < values.size(); ++i) {
        out += (i % 10 == 0) ? "\n    " : " ";
        out += std::to_string(values[i]);
        out += ",";
    }
    out += "\n};\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.cpp>\n", argv[0]);
        return 2;
    }
    fixedtables::Tables tables;
    std::string error;
    if (!fixedtables::BuildTables(tables, error)) {
        std::fprintf(stderr, "fixedtables: %s\n", error.c_str());
        return 1;
    }

    std::string text;
    text += "// Written by tools/fixedtables; regenerate instead of editing.\n";
    text += "#include \"core/FixedTables.h\"\n\n";
    WriteTable(text, "g_FixedSqrtTable", "FIXED_SQRT_TABLE_SIZE", tables.sqrtTable);
    text += "\n";
    WriteTable(text, "g_FixedSinTable", "FIXED_SIN_TABLE_SIZE", tables.sinTable);
    text += "\n";
    WriteTable(text, "g_FixedAtanTable", "FIXED_ATAN_TABLE_SIZE", tables.atanTable);
    text += "\n";
    WriteTable(text, "g_FixedLengthTable", "FIXED_LENGTH_TABLE_SIZE", tables.lengthTable);

    // Replace the old file only once the new one is complete.
    const std::string path = argv[1];
    const std::string temp = path + ".tmp";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "fixedtables: cannot create %s\n", temp.c_str());
        return 1;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "fixedtables: cannot write %s\n", path.c_str());
        std::remove(temp.c_str());
        return 1;
    }
    return 0;
}
