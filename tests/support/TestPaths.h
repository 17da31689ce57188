#pragma once

// Where the tests find the program, its data and their own fixtures. The folders are compiled
// into one source of the support library only, so every other test source compiles to the same
// object in any checkout and the compiler cache serves them across checkouts.
namespace TestPaths {
const char* SourceDir();
const char* BinaryDir();
const char* TestData();
}

// A benchmark that shares a test's scene names its folders itself.
#ifndef KORVANTH_SOURCE_DIR
#define KORVANTH_SOURCE_DIR (TestPaths::SourceDir())
#endif
#ifndef KORVANTH_BINARY_DIR
#define KORVANTH_BINARY_DIR (TestPaths::BinaryDir())
#endif
#ifndef KORVANTH_TEST_DATA
#define KORVANTH_TEST_DATA (TestPaths::TestData())
#endif
