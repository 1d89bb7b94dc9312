/*
 * Pins the exact text that numbers and booleans turn into, and which strings are accepted back as
 * 16-bit integers. Str is held to 7 significant digits for float and 15 for double, Fixed and
 * Percent to a set number of decimals. Expected texts are compared character by character, so a
 * changed digit, sign or exponent form fails. Div and Mul supply operands carrying real
 * single-precision rounding error, which a literal would not.
 */
#include "platform/core/text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace bw::text {
namespace {

// Used for Str and for Percent, so the text may hold a percent sign.
struct FloatCase {
  float value;
  const char* text;
};
struct DoubleCase {
  double value;
  const char* text;
};

// Operands go through volatile locals so that each operation is written and rounded as a script
// would do it, one single-precision step at a time.
float Div(float a, float b) {
  volatile float x = a, y = b;
  return x / y;
}
float Mul(float a, float b) {
  volatile float x = a, y = b;
  return x * y;
}

TEST(NumberText, FloatSevenSignificantDigits) {
  const float inf = std::numeric_limits<float>::infinity();
  // Notation follows the decimal exponent: 9999999 has exponent 6 and stays fixed, 1e7 switches to
  // E form; at the small end 0.0001 stays fixed and 0.00001 switches. Trailing zeros are dropped,
  // and the exponent has a sign and at least two digits.
  const FloatCase cases[] = {
      {0.5f, "0.5"},
      {1.0f, "1"},
      {0.1f, "0.1"},
      {Div(100.0f, 12.0f), "8.333333"},
      {Mul(Div(1.0f, 12.0f), 100.0f), "8.333334"},  // the literal order rounds differently
      {Mul(Div(2.0f, 12.0f), 100.0f), "16.66667"},  // shortest round trip would be 16.666668
      {Div(1.0f, 3.0f), "0.3333333"},
      {16777216.0f, "1.677722E+07"},
      {1e7f, "1E+07"},
      {123456789.0f, "1.234568E+08"},
      {0.0001f, "0.0001"},
      {0.00001f, "1E-05"},
      {1.6e20f, "1.6E+20"},
      {-0.0f, "-0"},
      {0.0f, "0"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {inf, "Infinity"},
      {-inf, "-Infinity"},
      {-5.25f, "-5.25"},
      {1234567.0f, "1234567"},  // exponent 6: still fixed
      {9999999.0f, "9999999"},
      {1.9999999f, "2"},  // 1.99999988: rounding to 7 digits carries through every digit
      {99999992.0f, "9.999999E+07"},
      {0.00012345678f, "0.0001234568"},
      {Mul(0.1f, 3.0f), "0.3"},  // 0.3000000119 at 7 digits
      {1e-10f, "1E-10"},
      {-2.5e-7f, "-2.5E-07"},
      {std::numeric_limits<float>::max(), "3.402823E+38"},
      {std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
      {100.0f, "100"},
  };
  for (const FloatCase& c : cases) EXPECT_EQ(Str(c.value), c.text) << "value " << c.value;
}

TEST(NumberText, DoubleFifteenSignificantDigits) {
  // 0.1 + 0.2 is 0.30000000000000004, which is 0.3 once cut to 15 digits. The switch to E form
  // comes at exponent 15, so 123456789012345 with exponent 14 stays fixed.
  const DoubleCase cases[] = {
      {2.5, "2.5"},
      {10.0, "10"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3.0, "0.333333333333333"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E+15"},
      {1e-5, "1E-05"},
      {0.0001, "0.0001"},
      {1e100, "1E+100"},
      {-1.5e-300, "-1.5E-300"},
      {-0.0, "-0"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
      {0.9999999999999999, "1"},  // rounding to 15 digits carries into the exponent
      {16777216.0, "16777216"},   // a double keeps fixed notation up to 15 digits
  };
  for (const DoubleCase& c : cases) EXPECT_EQ(Str(c.value), c.text) << "value " << c.value;
}

TEST(NumberText, IntegersAndBooleans) {
  EXPECT_EQ(Str(-5), "-5");
  EXPECT_EQ(Str(0), "0");
  EXPECT_EQ(Str(1234567), "1234567");
  // Its magnitude does not fit in an int, so negating the value before writing the digits would
  // overflow.
  EXPECT_EQ(Str(std::numeric_limits<int>::min()), "-2147483648");
  // A bool converts silently to int, so this also shows that it is not written as 1.
  EXPECT_EQ(Str(true), "True");
  EXPECT_EQ(Str(false), "False");
}

struct FixedCase {
  float value;
  int decimals;
  const char* text;
};

TEST(NumberText, FixedPointRoundsHalfAwayFromZeroOnShortestDigits) {
  // Ties go away from zero, so 0.125 gives 0.13, where rounding to even would give 0.12. The tie
  // is judged on the shortest decimal digits: 9.995f lies slightly below 9.995 in binary but still
  // becomes 10.00. The minus sign stays only if a nonzero digit is left: -0.5 gives -1, -0.001
  // gives 0.00.
  const FixedCase cases[] = {
      {0.125f, 2, "0.13"},
      {2.5f, 0, "3"},
      {-0.5f, 0, "-1"},
      {1.005f, 2, "1.01"},   // 1.00499999523 in binary; its shortest digits are 1.005
      {-0.001f, 2, "0.00"},  // rounds to zero: no sign
      {-0.0f, 0, "0"},
      {0.0f, 1, "0.0"},
      {3.14159f, 2, "3.14"},
      {9.995f, 2, "10.00"},  // carry through every digit
      {99.5f, 0, "100"},
      {0.05f, 1, "0.1"},
      {0.04f, 1, "0.0"},
      {0.0005f, 3, "0.001"},
      {0.00049f, 3, "0.000"},
      {0.0004f, 0, "0"},
      {0.6f, 0, "1"},  // rounding from below the first digit's place
      {-1234.5f, 0, "-1235"},
      {123.456f, 1, "123.5"},
      {1e7f, 2, "10000000.00"},
      {1.5e-7f, 2, "0.00"},
      {Div(100.0f, 12.0f), 2, "8.33"},
      {Mul(Div(2.0f, 12.0f), 100.0f), 1, "16.7"},
      {2.0f, 2, "2.00"},
      {7.0f, -3, "7"},  // negative decimals count as 0
      {std::numeric_limits<float>::quiet_NaN(), 2, "NaN"},
      {-std::numeric_limits<float>::infinity(), 2, "-Infinity"},
  };
  for (const FixedCase& c : cases)
    EXPECT_EQ(Fixed(c.value, c.decimals), c.text) << "value " << c.value << " decimals " << c.decimals;
}

TEST(NumberText, Percent) {
  // The value is scaled by 100 and then rounded to two decimals like Fixed: 0.12345 is 12.345, a
  // tie that goes up to 12.35, and -0.00001 is -0.001, which loses its sign with its digits.
  const FloatCase cases[] = {
      {0.1234f, "12.34 %"},  {0.12345f, "12.35 %"}, {0.5f, "50.00 %"},
      {1.0f, "100.00 %"},    {2.5f, "250.00 %"},    {0.0f, "0.00 %"},
      {-0.00001f, "0.00 %"}, {-0.25f, "-25.00 %"},  {0.00005f, "0.01 %"},
  };
  for (const FloatCase& c : cases) EXPECT_EQ(Percent(c.value), c.text) << "value " << c.value;
}

TEST(ParseInt16, AcceptsSignDigitsAndSurroundingSpaceOnly) {
  struct Case {
    const char* text;
    // Empty means rejected, which is distinct from a parsed 0 such as "-0".
    std::optional<int16_t> value;
  };
  // The limits are not symmetric: -32768 is accepted and 32768 is not, so the range check has to
  // know the sign. The row of twenty nines is too large even for 64 bits, so digits cannot simply
  // be summed up and checked at the end.
  const Case cases[] = {
      {"42", 42},
      {" -17 ", -17},
      {"+5", 5},
      {"\t7\r\n", 7},
      {"007", 7},
      {"-0", 0},
      {"32767", 32767},
      {"-32768", -32768},
      {"32768", std::nullopt},
      {"-32769", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"- 5", std::nullopt},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
      {"12a", std::nullopt},
      {"0x10", std::nullopt},
      {"1 2", std::nullopt},
      {"--1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseInt16(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace bw::text
