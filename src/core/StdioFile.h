#pragma once
// The buffered text and binary file; disk files are buffered already, so it only adds
// the string operations. Line ends are written and read as they stand ("\n").
#include "core/File.h"

#include <string>

class CStdioFile : public CFile {
public:
    // Writes the bytes of text without its terminating zero.
    virtual bool WriteString(const char* text);
    // One line without its "\n" (a "\r" before it is dropped); false at the end of the file.
    virtual bool ReadString(std::string& line);
};
