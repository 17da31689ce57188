#pragma once
// Labels a test file gives its own tests, read by ctest when it reads the tests
// (tests/GlLabels.cmake, tests/LongTests.cmake), so that a new or renamed test carries them
// without a list elsewhere. Each line stands alone at namespace scope, beside the tests it
// names; tests/source/TestLabelsTest.cpp checks that every one names a test of its file.
//
// KORVANTH_GL_SUITE(Suite): the suite opens a GL window in the test process; its tests get the
//   label "gl" (run without the sanitizers' exit-time leak check). The real-program suites need
//   no line: a file that includes support/RealGame.h labels its suites.
// KORVANTH_LONG_TEST(Suite, Name): tens of seconds under the sanitizers; started first, so that
//   a parallel run on few cores does not end waiting for it alone.
// KORVANTH_RUNS_ALONE(Suite, Name): runs with no other test beside it (say why at the line).
#define KORVANTH_GL_SUITE(suite) static_assert(sizeof(#suite) > 1)
#define KORVANTH_LONG_TEST(suite, name) static_assert(sizeof(#suite #name) > 2)
#define KORVANTH_RUNS_ALONE(suite, name) static_assert(sizeof(#suite #name) > 2)
