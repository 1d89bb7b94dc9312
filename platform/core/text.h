#pragma once
// Numbers to text and back, the way scripts show them: culture-invariant ('.' as decimal point,
// no grouping). One rule for every float in the game, see Str(float).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bw::text {

/// Decimal, '-' for negatives, no grouping: -5 → "-5".
std::string Str(int value);
/// "True" or "False".
std::string Str(bool value);
/// Single precision: 7 significant digits, trailing zeros dropped. Fixed notation when the decimal
/// exponent e (of d.ddd × 10^e) satisfies −5 < e < 7, else d.dddE+XX with a sign and at least two
/// exponent digits: 100f/12f → "8.333333", 2f/12f·100f → "16.66667", 1e7 → "1E+07", 0.00001 → "1E-05".
/// NaN → "NaN", ±infinity → "Infinity" / "-Infinity", −0 → "-0".
std::string Str(float value);
/// Double precision: the same rule with 15 significant digits and fixed notation for −5 < e < 15.
std::string Str(double value);
/// A string literal would otherwise pick the bool overload.
std::string Str(const char*) = delete;

/// Fixed-point text with `decimals` digits after the point ("F0", "F1", "F2", "0.0", "0.00"), rounding
/// half away from zero on the shortest digits that read back as `value`: 0.125 → "0.13" (F2),
/// 2.5 → "3" (F0), 1.005f → "1.01" (F2). A result that rounds to zero has no sign (−0.001 → "0.00").
/// `decimals` is clamped to [0, 99]. NaN and infinities read as in Str.
std::string Fixed(float value, int decimals);

/// value × 100 with two decimals and " %": 0.1234f → "12.34 %" (rounding as Fixed).
std::string Percent(float value);

/// Parses a 16-bit integer: optional white space around, optional '+' or '-', then decimal digits.
/// Anything else, or a value outside [−32768, 32767], gives no value.
std::optional<int16_t> ParseInt16(std::string_view text);

}  // namespace bw::text
