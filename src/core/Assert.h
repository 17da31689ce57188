#pragma once
// KORVANTH_ASSERT: a promise between our own classes (an invariant, a precondition a caller must
// keep), checked where breaking it would otherwise corrupt state quietly. Active in debug builds
// and in the sanitizer build that CI runs (KORVANTH_ASSERTS), compiled away in release builds.
// Outside input (files, savegames, records, the network, scripts) is never asserted: it is
// refused with a log line and the game goes on.

// Writes the failed condition and where it stands to stderr and aborts.
[[noreturn]] void KorvanthAssertFailed(const char* condition, const char* file, int line);

#if defined(KORVANTH_ASSERTS) || !defined(NDEBUG)
#define KORVANTH_ASSERTS_ACTIVE 1
#define KORVANTH_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : ::KorvanthAssertFailed(#condition, __FILE__, __LINE__))
#else
#define KORVANTH_ASSERTS_ACTIVE 0
// Not evaluated, but still compiled: a condition naming a variable keeps it used.
#define KORVANTH_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#endif
