#include "core/Assert.h"

#include <cstdio>
#include <cstdlib>

void KorvanthAssertFailed(const char* condition, const char* file, int line)
{
    // stderr, not the logger: the logger may be the broken part, and the process ends here.
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}
