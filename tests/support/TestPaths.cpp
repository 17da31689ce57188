/*
 * Turns three compile-time path macros into functions other sources can link.
 */
#include "support/TestPaths.h"

namespace TestPaths {
const char* SourceDir() { return KORVANTH_SOURCE_DIR_LITERAL; }
const char* BinaryDir() { return KORVANTH_BINARY_DIR_LITERAL; }
const char* TestData() { return KORVANTH_TEST_DATA_LITERAL; }
}
