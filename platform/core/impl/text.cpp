#include "platform/core/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace bw::text {

namespace {

// A finite, non-zero number as decimal digits: value = ±d0.d1d2... × 10^exponent.
struct Decimal {
  bool negative = false;
  std::string digits;  // no leading zero; may end in zeros
  int exponent = 0;
};

// std::to_chars does the exact binary-to-decimal work (correctly rounded with a precision, shortest
// round trip without); we only take its scientific output apart and lay the digits out ourselves.
template <class T>
Decimal ToDecimal(T value, std::optional<int> significantDigits) {
  char buffer[64];
  const std::to_chars_result r =
      significantDigits ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                                        *significantDigits - 1)
                        : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view s(buffer, static_cast<size_t>(r.ptr - buffer));
  Decimal d;
  size_t i = 0;
  if (s[i] == '-') d.negative = true, ++i;
  for (; i < s.size() && s[i] != 'e'; ++i)
    if (s[i] != '.') d.digits += s[i];
  // What follows 'e' is a sign and at least two digits.
  std::from_chars(s.data() + i + 2, s.data() + s.size(), d.exponent);
  if (s[i + 1] == '-') d.exponent = -d.exponent;
  return d;
}

void DropTrailingZeros(std::string& digits) {
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

std::optional<std::string> SpecialText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  return std::nullopt;
}

// Fixed notation for −5 < e < significant digits, scientific otherwise.
std::string General(Decimal d, int significantDigits) {
  DropTrailingZeros(d.digits);
  const int n = static_cast<int>(d.digits.size());
  const int e = d.exponent;
  std::string out = d.negative ? "-" : "";
  if (-5 < e && e < significantDigits) {
    if (e >= 0) {
      out += d.digits.substr(0, static_cast<size_t>(std::min(n, e + 1)));
      if (n < e + 1) out.append(static_cast<size_t>(e + 1 - n), '0');
      if (n > e + 1) out += "." + d.digits.substr(static_cast<size_t>(e + 1));
    } else {
      out += "0." + std::string(static_cast<size_t>(-e - 1), '0') + d.digits;
    }
    return out;
  }
  out += d.digits[0];
  if (n > 1) out += "." + d.digits.substr(1);
  const int magnitude = std::abs(e);
  out += e < 0 ? "E-" : "E+";
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
  return out;
}

// Rounds half away from zero to `decimals` places and writes exactly that many decimals.
std::string FixedLayout(Decimal d, int decimals) {
  const int keep = d.exponent + decimals + 1;  // digits whose place value is at least 10^-decimals
  if (keep < 0) {
    d.digits.clear();
  } else if (keep < static_cast<int>(d.digits.size())) {
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
      int i = keep - 1;
      for (; i >= 0 && d.digits[static_cast<size_t>(i)] == '9'; --i) d.digits[static_cast<size_t>(i)] = '0';
      if (i >= 0) {
        ++d.digits[static_cast<size_t>(i)];
      } else {
        d.digits.insert(d.digits.begin(), '1');
        ++d.exponent;
      }
    }
  }
  const int n = static_cast<int>(d.digits.size());
  const auto digitAt = [&](int place) {
    const int i = d.exponent - place;
    return i >= 0 && i < n ? d.digits[static_cast<size_t>(i)] : '0';
  };
  std::string body;
  for (int place = std::max(d.exponent, 0); place >= 0; --place) body += digitAt(place);
  if (decimals > 0) body += '.';
  for (int place = -1; place >= -decimals; --place) body += digitAt(place);
  const bool zero = std::all_of(d.digits.begin(), d.digits.end(), [](char c) { return c == '0'; });
  // A value that rounds to zero prints without a sign: "-0.00" would read as a different number.
  return (d.negative && !zero ? "-" : "") + body;
}

std::string FixedText(float value, int decimals, int exponentShift) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  decimals = std::clamp(decimals, 0, 99);
  if (value == 0.0f) return FixedLayout(Decimal{false, "0", 0}, decimals);
  Decimal d = ToDecimal(value, std::nullopt);
  d.exponent += exponentShift;
  return FixedLayout(std::move(d), decimals);
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string Str(int value) { return std::to_string(value); }

std::string Str(bool value) { return value ? "True" : "False"; }

std::string Str(float value) {
  if (auto special = SpecialText(value)) return *special;
  return General(ToDecimal(value, 7), 7);
}

std::string Str(double value) {
  if (auto special = SpecialText(value)) return *special;
  return General(ToDecimal(value, 15), 15);
}

std::string Fixed(float value, int decimals) { return FixedText(value, decimals, 0); }

// Multiplying by 100 shifts the decimal digits: the percentage is rounded once, on the value's own
// shortest digits, never on a binary product that may land just below a half.
std::string Percent(float value) {
  const std::string number = FixedText(value, 2, 2);
  return std::isfinite(value) ? number + " %" : number;
}

std::optional<int16_t> ParseInt16(std::string_view text) {
  size_t i = 0, end = text.size();
  while (i < end && IsSpace(text[i])) ++i;
  while (end > i && IsSpace(text[end - 1])) --end;
  bool negative = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == end) return std::nullopt;
  int value = 0;  // magnitude, stopped as soon as it leaves the 16-bit range
  for (; i < end; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > 32768) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int16_t>::max()) return std::nullopt;
  return static_cast<int16_t>(value);
}

}  // namespace bw::text
