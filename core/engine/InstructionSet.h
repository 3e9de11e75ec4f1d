// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace zarvex
{
/** The instruction sets that the engine's vector loops are built for. Each loop is
    compiled once per set and the widest one the processor offers is chosen at start-up;
    every build gives the very same samples. */
enum class InstructionSet
{
    baseline, // x86-64 as every such processor has it (SSE2)
    avx2,     // AVX2 with fused multiply-add
    avx512    // AVX-512 F, VL and DQ
};

/** True when this processor can run the given build. */
bool hasInstructionSet (InstructionSet instructions) noexcept;

/** The widest build this processor can run. */
InstructionSet widestInstructionSet() noexcept;
} // namespace zarvex
