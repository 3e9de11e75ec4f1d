// SPDX-License-Identifier: GPL-3.0-or-later
#include "InstructionSet.h"

namespace zarvex
{
bool hasInstructionSet (InstructionSet instructions) noexcept
{
#if defined(__x86_64__) && defined(__GNUC__)
    // __builtin_cpu_supports reads data that __builtin_cpu_init fills, and this can run during
    // static initialisation, before that data is otherwise ready.
    __builtin_cpu_init();

    switch (instructions)
    {
        case InstructionSet::baseline:
            return true;
        case InstructionSet::avx2:
            // The AVX2 builds elsewhere are compiled with fma too, so both flags are required.
            return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
        case InstructionSet::avx512:
            return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl") && __builtin_cpu_supports ("avx512dq");
    }

    return false;
#else
    return instructions == InstructionSet::baseline;
#endif
}

// Tries the widest build first; baseline is the fallback, and hasInstructionSet accepts it on
// every target.
InstructionSet widestInstructionSet() noexcept
{
    if (hasInstructionSet (InstructionSet::avx512))
        return InstructionSet::avx512;

    if (hasInstructionSet (InstructionSet::avx2))
        return InstructionSet::avx2;

    return InstructionSet::baseline;
}
} // namespace zarvex
