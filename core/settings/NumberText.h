// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace quenzil
{
/** Reads numbers from text that reaches the plug-in from outside (host state, preset
    files, the clipboard), in the forms JUCE's own readers accept and with their results,
    but with no arithmetic that can overflow on hostile text: an exponent of any length
    gives infinity or zero, as its value says, and never wraps round to a small number.

    Independent of the process locale: the decimal separator is always a point. */
struct NumberText
{
    /** The number at the start of the text, as juce::String::getDoubleValue reads it:
        leading blanks, an optional sign, digits with an optional decimal point (".5" and
        "5." included), an optional exponent ("e" or "E", optional sign, digits; a bare
        "e" is ignored), then anything. "nan" and "inf" (any case, after the sign) give
        those values; text without a number gives 0. Digits beyond the eighteenth
        significant one are dropped, not rounded, as JUCE does. */
    static double readDouble (const juce::String& text) noexcept;

    /** The integer at the start of the text, as juce::String::getIntValue reads it
        (leading blanks, an optional sign, digits; no fraction, no exponent), limited to
        the range of int instead of wrapping round. */
    static int readInt (const juce::String& text) noexcept;
};
} // namespace quenzil
