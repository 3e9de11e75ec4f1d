// SPDX-License-Identifier: GPL-3.0-or-later
#include "NumberText.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace quenzil
{
namespace
{
bool isBlank (char c) noexcept
{
    return c == ' ' || (c >= 9 && c <= 13);
}

bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

bool isLetter (char c, char lowerCase) noexcept
{
    return c == lowerCase || c == lowerCase - ('a' - 'A');
}

const char* skipBlanks (const char* text) noexcept
{
    while (isBlank (*text))
        ++text;

    return text;
}

/** Writes the decimal exponent, whose magnitude is at most 999, as three digits. */
char* writeExponent (char* destination, int exponent) noexcept
{
    if (exponent < 0)
    {
        *destination++ = '-';
        exponent = -exponent;
    }

    *destination++ = (char) ('0' + exponent / 100);
    *destination++ = (char) ('0' + exponent / 10 % 10);
    *destination++ = (char) ('0' + exponent % 10);
    return destination;
}
} // namespace

double NumberText::readDouble (const juce::String& textToRead) noexcept
{
    constexpr auto infinity = std::numeric_limits<double>::infinity();

    // Eighteen significant digits (one more than a double holds, for its rounding) are
    // copied into a bounded text and converted in one step; further integer digits only
    // raise the exponent, further fraction digits are dropped.
    constexpr int maxSignificantDigits = 18;

    // The exponent is counted up to here and no further: any larger one is out of the
    // range of a double either way.
    constexpr std::int64_t exponentLimit = 100000;

    const char* text = skipBlanks (textToRead.toRawUTF8());

    char copy[maxSignificantDigits + 8] = {}; // sign, digits, point, "e", exponent sign, three digits
    char* end = copy;
    bool negative = false;

    if (*text == '-')
    {
        negative = true;
        *end++ = '-';
        ++text;
    }
    else if (*text == '+')
    {
        ++text;
    }

    if (isLetter (*text, 'n'))
        return isLetter (text[1], 'a') && isLetter (text[2], 'n') ? std::numeric_limits<double>::quiet_NaN() : 0.0;

    if (isLetter (*text, 'i'))
        return isLetter (text[1], 'n') && isLetter (text[2], 'f') ? (negative ? -infinity : infinity) : 0.0;

    int significantDigits = 0;
    std::int64_t droppedIntegerDigits = 0;
    bool pointFound = false, leadingZeros = false;

    for (;; ++text)
    {
        const char c = *text;

        if (isDigit (c))
        {
            if (significantDigits >= maxSignificantDigits)
            {
                if (! pointFound)
                    ++droppedIntegerDigits;

                continue;
            }

            // Leading zeros of the integer part are skipped; those after the point count.
            if (! pointFound && significantDigits == 0 && c == '0')
            {
                leadingZeros = true;
                continue;
            }

            *end++ = c;
            ++significantDigits;
        }
        else if (c == '.' && ! pointFound)
        {
            *end++ = '.';
            pointFound = true;
        }
        else
        {
            break;
        }
    }

    if (significantDigits == 0 && ! leadingZeros)
        return 0.0;

    std::int64_t exponent = droppedIntegerDigits;

    if (isLetter (*text, 'e'))
    {
        const char* digits = text + 1;
        const bool negativeExponent = *digits == '-';

        if (*digits == '-' || *digits == '+')
            ++digits;

        std::int64_t written = 0;

        for (; isDigit (*digits); ++digits)
            written = std::min (written * 10 + (*digits - '0'), exponentLimit);

        exponent += negativeExponent ? -written : written;
    }

    if (exponent < std::numeric_limits<double>::min_exponent10 - 1)
        return negative ? -0.0 : 0.0;

    if (exponent > std::numeric_limits<double>::max_exponent10 + 1)
        return negative ? -infinity : infinity;

    *end++ = 'e';
    end = writeExponent (end, (int) exponent);

    double value = 0.0;
    const auto result = std::from_chars (copy, end, value);

    // Out of range: an overflow when the exponent is positive, an underflow otherwise
    // (the copied digits alone lie between 1e-18 and 1e18).
    if (result.ec == std::errc::result_out_of_range)
        return exponent > 0 ? (negative ? -infinity : infinity) : (negative ? -0.0 : 0.0);

    // Nothing to convert (only zeros, or a sign and a point): zero.
    if (result.ec != std::errc())
        return 0.0;

    return value;
}

int NumberText::readInt (const juce::String& textToRead) noexcept
{
    const char* text = skipBlanks (textToRead.toRawUTF8());
    const bool negative = *text == '-';

    if (*text == '-' || *text == '+')
        ++text;

    // Counted in 64 bits up to just past the range of int, then held there.
    constexpr std::int64_t limit = (std::int64_t) std::numeric_limits<int>::max() + 1;
    std::int64_t value = 0;

    for (; isDigit (*text); ++text)
        value = std::min (value * 10 + (*text - '0'), limit);

    if (negative)
        return (int) std::max (-value, (std::int64_t) std::numeric_limits<int>::min());

    return (int) std::min (value, (std::int64_t) std::numeric_limits<int>::max());
}
} // namespace quenzil
