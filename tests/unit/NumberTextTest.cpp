// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers read from host state, presets and the clipboard: the forms and results of
// JUCE's readers for every sane text, and no overflow on hostile ones.
#include <gtest/gtest.h>

#include "TestCaseNames.h"
#include "core/settings/NumberText.h"

#include <cmath>
#include <cstring>
#include <limits>

using quenzil::NumberText;

namespace
{
// Expected results for the non-finite cases; NaN cannot be checked with == since it never equals
// itself, so every comparison goes through sameNumber.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

/** Same value, same sign of zero, NaN equal to NaN. */
bool sameNumber (double a, double b)
{
    // Any NaN matches any other NaN, whatever its sign or payload, so "-nan" passes against the
    // positive quiet NaN.
    if (std::isnan (a) || std::isnan (b))
        return std::isnan (a) && std::isnan (b);

    // Comparing the bytes tells 0.0 from -0.0, which == treats as equal, so "negativeZero" and
    // "negativeUnderflow" really check the sign.
    return std::memcmp (&a, &b, sizeof a) == 0;
}

/** One text and what it reads as, named for the form it shows. */
template <typename Number>
struct TextCase
{
    // Becomes the gtest parameter name, so it must be a valid identifier and unique within its
    // suite.
    const char* name;
    const char* text;
    Number expected;
};

// Name generator for both suites, so a failure reports as, say,
// Forms/NumberTextDouble.ReadsTheValue/commaIsNoPoint rather than by index.
template <typename Number>
std::string nameOf (const ::testing::TestParamInfo<TextCase<Number>>& info)
{
    return info.param.name;
}

using DoubleCase = TextCase<double>;
using IntCase = TextCase<int>;

class NumberTextDouble : public ::testing::TestWithParam<DoubleCase> {};

TEST_P (NumberTextDouble, ReadsTheValue)
{
    const double value = NumberText::readDouble (GetParam().text);
    // On failure the text and the value actually read are printed, since the case name alone does
    // not show the input.
    EXPECT_TRUE (sameNumber (value, GetParam().expected)) << "\"" << GetParam().text << "\" read as " << value;
}

// Reading stops at the first character that cannot extend the number. "1,5" stops at the comma and
// gives 1.0, and "5e+" drops the exponent with no digits and gives 5.0. Texts with no leading
// number give 0.0. Out-of-range results go to ±inf or signed zero rather than wrapping.
INSTANTIATE_TEST_SUITE_P (
    Forms, NumberTextDouble,
    ::testing::Values (
        DoubleCase { "plain", "0.25", 0.25 },
        DoubleCase { "integer", "16", 16.0 },
        DoubleCase { "leadingBlanks", " \t\r\n0.25", 0.25 },
        DoubleCase { "plusSign", "+0.25", 0.25 },
        DoubleCase { "minusSign", "-0.25", -0.25 },
        DoubleCase { "noIntegerDigits", ".5", 0.5 },
        DoubleCase { "noFractionDigits", "5.", 5.0 },
        DoubleCase { "leadingZeros", "000000000000000000000000000000.5", 0.5 },
        DoubleCase { "exponent", "2.5e-1", 0.25 },
        DoubleCase { "capitalExponent", "25E-2", 0.25 },
        DoubleCase { "exponentWithPlus", "2.5e+1", 25.0 },
        DoubleCase { "bareExponentIgnored", "5e", 5.0 },
        DoubleCase { "exponentSignWithoutDigits", "5e+", 5.0 },
        DoubleCase { "trailingText", "0.25xyz", 0.25 },
        DoubleCase { "secondNumberIgnored", "0.25 0.5", 0.25 },
        DoubleCase { "secondPointEnds", "1.5.5", 1.5 },
        DoubleCase { "commaIsNoPoint", "1,5", 1.0 },
        DoubleCase { "zero", "0", 0.0 },
        DoubleCase { "negativeZero", "-0.0", -0.0 },
        DoubleCase { "noNumber", "abc", 0.0 },
        DoubleCase { "empty", "", 0.0 },
        DoubleCase { "signAlone", "-", 0.0 },
        DoubleCase { "pointAlone", ".", 0.0 },
        DoubleCase { "exponentAlone", "e5", 0.0 },
        DoubleCase { "twoSigns", "+-1", 0.0 },
        DoubleCase { "nan", "nan", nan },
        DoubleCase { "nanAnyCase", "NaN", nan },
        DoubleCase { "negativeNan", "-nan", nan },
        DoubleCase { "notQuiteNan", "na", 0.0 },
        DoubleCase { "inf", "inf", inf },
        DoubleCase { "infinity", "Infinity", inf },
        DoubleCase { "negativeInf", "-INF", -inf },
        DoubleCase { "notQuiteInf", "in", 0.0 },
        DoubleCase { "largestDouble", "1.7976931348623157e308", std::numeric_limits<double>::max() },
        DoubleCase { "justPastTheLargest", "1.7976931348623159e308", inf },
        DoubleCase { "overflow", "1e400", inf },
        DoubleCase { "negativeOverflow", "-1e400", -inf },
        DoubleCase { "underflow", "1e-400", 0.0 },
        DoubleCase { "negativeUnderflow", "-1e-400", -0.0 },
        DoubleCase { "smallestExponent", "2.5e-308", 2.5e-308 },
        DoubleCase { "exponentBelowTheSmallestIsZero", "1e-320", 0.0 },
        DoubleCase { "exponentPast32Bits", "5e4294967297", inf },
        DoubleCase { "negativeExponentPast32Bits", "5e-4294967297", 0.0 },
        DoubleCase { "exponentPastIntRange", "1e10000000140", inf },
        DoubleCase { "endlessExponent", "1e99999999999999999999999999999999999999", inf },
        DoubleCase { "manyIntegerDigits", "123456789012345678901234567890", 1.23456789012345678e29 },
        DoubleCase { "manyDigitsThenSmallExponent", "1000000000000000000000000000000e-30", 1.0 },
        DoubleCase { "digitsPastTheEighteenthDropped", "0.1234567890123456789999", 0.123456789012345678 },
        DoubleCase { "manyIntegerDigitsTakeTheExponentPastRange", "9999999999e300", inf }),
    nameOf<double>);

class NumberTextInt : public ::testing::TestWithParam<IntCase> {};

TEST_P (NumberTextInt, ReadsTheValue)
{
    // readInt stops at the first non-digit, so "2.9" gives 2 and "1e3" gives 1.
    EXPECT_EQ (NumberText::readInt (GetParam().text), GetParam().expected) << "\"" << GetParam().text << "\"";
}

// Past the int range the result holds at the limit. "4294967298" gives 2147483647, not the 2 that
// a 32-bit wrap would leave.
INSTANTIATE_TEST_SUITE_P (
    Forms, NumberTextInt,
    ::testing::Values (
        IntCase { "plain", "16", 16 },
        IntCase { "leadingBlanks", "  \t2", 2 },
        IntCase { "negative", "-1", -1 },
        IntCase { "plusSign", "+2", 2 },
        IntCase { "twoSigns", "-+2", 0 },
        IntCase { "fractionDropped", "2.9", 2 },
        IntCase { "exponentIgnored", "1e3", 1 },
        IntCase { "noNumber", "abc", 0 },
        IntCase { "empty", "", 0 },
        IntCase { "largest", "2147483647", std::numeric_limits<int>::max() },
        IntCase { "smallest", "-2147483648", std::numeric_limits<int>::min() },
        IntCase { "pastTheLargestHeld", "4294967298", std::numeric_limits<int>::max() },
        IntCase { "pastTheSmallestHeld", "-99999999999", std::numeric_limits<int>::min() },
        IntCase { "endlessDigitsHeld", "99999999999999999999999999999999999999", std::numeric_limits<int>::max() }),
    nameOf<int>);

// The fixed seed makes any failing text come back on every run.
TEST (NumberText, ReadsWhatJuceWritesAsJuceReadsIt)
{
    // Every value as the settings element writes it, over the whole range of doubles and
    // densely over the normalised parameter values.
    juce::Random random (19);
    juce::XmlElement xml ("N");

    // Even passes take a float in [0, 1) widened to double, like a normalised parameter. Odd
    // passes take a signed value scaled by 10 to a power from -300 to 300; for example, 0.75 gives
    // 0.5 × 10^k.
    for (int i = 0; i < 200000; ++i)
    {
        double value;

        if (i % 2 == 0)
            value = (double) random.nextFloat();
        else
            value = (random.nextDouble() * 2.0 - 1.0) * std::pow (10.0, random.nextInt ({ -300, 300 }));

        xml.setAttribute ("v", value);
        const auto text = xml.getStringAttribute ("v");
        // ASSERT rather than EXPECT, so the first mismatch ends the test instead of flooding
        // 200000 failures.
        ASSERT_TRUE (sameNumber (NumberText::readDouble (text), text.getDoubleValue())) << text;
        // The int reader is checked on the same texts.
        ASSERT_EQ (NumberText::readInt (text), text.getIntValue()) << text;
    }
}

TEST (NumberText, ReadsEverySaneTextAsJuceDoes)
{
    // Texts made of the pieces the forms allow, with exponents short enough for JUCE's
    // own reader to handle: blanks, sign, digits, point, digits, exponent, anything.
    juce::Random random (23);
    // Each tail probes where reading stops: a letter, a second number, a second point, a bare
    // exponent mark, a stray sign or a quote.
    const char* const tails[] = { "", "x", " 1", ".", "e", "-", "\"" };

    for (int i = 0; i < 200000; ++i)
    {
        juce::String text;

        // Zero to two leading blanks, each a space or a tab.
        for (int n = random.nextInt (3); --n >= 0;)
            text << (random.nextBool() ? " " : "\t");

        // Half the texts have no sign, a quarter a minus and a quarter a plus.
        switch (random.nextInt (4))
        {
            case 0: text << "-"; break;
            case 1: text << "+"; break;
            default: break;
        }

        // Appends 0 to most digits and returns how many it wrote. Zero is forced a third of the
        // time, so each digit is 0 with chance 1/3 + 2/3 × 1/10 = 0.4. This makes leading zeros
        // and all-zero values common.
        const auto digits = [&] (int most)
        {
            const int count = random.nextInt (most + 1);

            for (int n = count; --n >= 0;)
                text << (char) ('0' + (random.nextInt (3) == 0 ? 0 : random.nextInt (10)));

            return count;
        };

        // The count of integer digits decides below whether readInt can be compared at all.
        const int integerDigits = digits (25);

        if (random.nextBool())
        {
            text << ".";
            digits (25);
        }

        if (random.nextBool())
        {
            text << (random.nextBool() ? "e" : "E");

            switch (random.nextInt (3))
            {
                case 0: text << "-"; break;
                case 1: text << "+"; break;
                default: break;
            }

            // At most three exponent digits, so no exponent exceeds 999.
            digits (3);
        }

        text << tails[random.nextInt ((int) std::size (tails))];

        ASSERT_TRUE (sameNumber (NumberText::readDouble (text), text.getDoubleValue())) << "\"" << text << "\"";

        // JUCE's integer reader wraps round past nine digits.
        if (integerDigits <= 9)
        {
            // Nine digits reach at most 999999999, below 2147483647, so neither reader meets its
            // limit. A longer text such as "9999999999" is left out.
            ASSERT_EQ (NumberText::readInt (text), text.getIntValue()) << "\"" << text << "\"";
        }
    }
}
} // namespace
