/*
 * Reports a failed layout binding to the engine log and to stderr, then aborts.
 */
#include "game/ui/CLayoutLayer.h"

#include <cstdio>
#include <cstdlib>

void layoutMemberAssertionFailed(const char* file, int line, const char* member)
{
    engine::log("Assertion failed: (%s), function onAssignLBMemberVariable, file %s, line %d.", member, file,
                line);
    std::fprintf(stderr, "Assertion failed: (%s), function onAssignLBMemberVariable, file %s, line %d.\n",
                 member, file, line);
    // abort need not flush open streams, so this is done first.
    std::fflush(stderr);
    std::abort();
}
