/*
 * Provides exceptions and error text, integer parsing and printing, a printf-like `Format` over
 * typed arguments, and case, trim, replace and copy helpers on UTF-16 strings. `ParseInteger`
 * backs the `StrToInt` family: the `Try` forms report failure, the plain forms raise
 * `EConvertError`, and the `Def` forms return a default. `AppendInt` backs `IntToStr` and
 * `Format`'s `%d`. Case-insensitive work comes in two strengths: `CompareText`, `SameText`,
 * `UpperCase` and `LowerCase` fold ASCII only, while `UnicodeUpper`, `AnsiUpperCase` and
 * ignore-case `StringReplace` use a UTF-8 C locale created once.
 */
#include "rtl/SysUtils.h"

#include <locale.h>
#include <wctype.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <limits>

#include "rtl/AsciiText.h"

namespace rtl {

// The UTF-8 copy is built from `FMessage`, so `FMessage` has to be initialised first. It is made
// once, at construction.
Exception::Exception(String message)
    : FMessage(std::move(message)), FUtf8(StringToUtf8(FMessage)) {}

String SystemErrorText(int err) { return Utf8ToString(std::strerror(err)); }

// Engine exceptions give their UTF-16 message directly. Any other `std::exception` has its
// `what()` text decoded as UTF-8.
String ErrorText(const std::exception& e) {
  if (const auto* ex = dynamic_cast<const Exception*>(&e)) return ex->Message();
  return Utf8ToString(e.what());
}

// A null pointer gives an empty string. A thrown value that is not a `std::exception` gives a
// fixed text.
String ErrorText(std::exception_ptr error) {
  if (!error) return String();
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return ErrorText(e);
  } catch (...) {
    return u"Unknown error";
  }
}

// --- Numbers -------------------------------------------------------------------

namespace {

// Parses into a magnitude with overflow detection against `limit` (the largest
// magnitude allowed for the sign). Hexadecimal texts may fill all 64 bits, as
// `$FFFFFFFFFFFFFFFF` reads as -1.
bool ParseInteger(StringView s, bool is64, int64_t& out) {
  size_t i = 0;
  if (s.empty()) return false;
  bool negative = false;
  if (s[i] == u'-' || s[i] == u'+') {
    negative = s[i] == u'-';
    ++i;
  }
  bool hex = false;
  // Hexadecimal may be written with `$`, a single `x`/`X`, or `0x`, after any sign. Input that
  // stops after the sign or prefix, like `"-"` or `"$"`, is refused.
  if (i < s.size() && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  if (i >= s.size()) return false;
  const uint64_t bits = is64 ? 64 : 32;
  // A negative value may reach one past the positive limit. For 32 bits, `"2147483648"` fails but
  // `"-2147483648"` parses.
  const uint64_t maxMagnitude =
      negative ? (uint64_t{1} << (bits - 1)) : (uint64_t{1} << (bits - 1)) - 1;
  const uint64_t maxHex =
      bits == 64 ? std::numeric_limits<uint64_t>::max() : std::numeric_limits<uint32_t>::max();
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    if (hex) {
      const int d = HexDigit(s[i]);
      if (d < 0) return false;
      // The test runs before the shift, so a ninth hex digit in 32-bit mode, or a seventeenth in
      // 64-bit, fails instead of losing bits.
      if (v > (maxHex >> 4)) return false;
      v = (v << 4) | static_cast<uint64_t>(d);
    } else {
      if (s[i] < u'0' || s[i] > u'9') return false;
      const uint64_t d = s[i] - u'0';
      // This check keeps `v * 10 + d` within `maxMagnitude`. In 32 bits, with v = 214748364 and d
      // = 8, the bound `(2147483647 - 8) / 10` is 214748363, so the parse fails.
      if (v > (maxMagnitude - d) / 10) return false;
      v = v * 10 + d;
    }
  }
  if (hex) {
    // Hexadecimal is a bit pattern: reinterpret in the target width.
    int64_t r = bits == 64 ? static_cast<int64_t>(v)
                           : static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v)));
    // Negated in unsigned arithmetic: -$8000000000000000 is the smallest value, not an overflow.
    out = negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(r)) : r;
    return true;
  }
  // The negation is done on the unsigned magnitude, so `"-9223372036854775808"` becomes
  // `INT64_MIN` without signed overflow.
  out = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

[[noreturn]] void RaiseNotInteger(StringView s) {
  throw EConvertError(Format(u"'%s' is not a valid integer value", {String(s)}));
}

}  // namespace

bool TryStrToInt(StringView s, int32_t& value) {
  int64_t v;
  if (!ParseInteger(s, false, v)) return false;
  // In 32-bit mode the value already fits `int32_t`, so this narrowing keeps it unchanged.
  value = static_cast<int32_t>(v);
  return true;
}

bool TryStrToInt64(StringView s, int64_t& value) { return ParseInteger(s, true, value); }

int32_t StrToInt(StringView s) {
  int32_t v;
  if (!TryStrToInt(s, v)) RaiseNotInteger(s);
  return v;
}

int64_t StrToInt64(StringView s) {
  int64_t v;
  if (!TryStrToInt64(s, v)) RaiseNotInteger(s);
  return v;
}

int32_t StrToIntDef(StringView s, int32_t def) {
  int32_t v;
  return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64Def(StringView s, int64_t def) {
  int64_t v;
  return TryStrToInt64(s, v) ? v : def;
}

namespace {

// "00", "01", ... "99": two digits per division.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> t{};
  for (int i = 0; i < 100; ++i) {
    t[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    t[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

}  // namespace

void AppendInt(String& out, int64_t value) {
  // Written backwards from the end of a local buffer, then one append: row numbers are
  // written once per row.
  char16_t buf[24];
  char16_t* const end = buf + 24;
  char16_t* p = end;
  // Negating in unsigned arithmetic gives `INT64_MIN` the magnitude 2^63. The 24-unit buffer holds
  // its 19 digits plus the sign.
  uint64_t mag = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // Two digits are emitted per division. For 1234, the loop writes "34", then 12 takes the
  // two-digit branch below.
  while (mag >= 100) {
    const size_t pair = static_cast<size_t>(mag % 100) * 2;
    mag /= 100;
    *--p = static_cast<char16_t>(kDigitPairs[pair + 1]);
    *--p = static_cast<char16_t>(kDigitPairs[pair]);
  }
  if (mag >= 10) {
    *--p = static_cast<char16_t>(kDigitPairs[mag * 2 + 1]);
    *--p = static_cast<char16_t>(kDigitPairs[mag * 2]);
  } else {
    *--p = static_cast<char16_t>(u'0' + mag);
  }
  if (value < 0) *--p = u'-';
  out.append(p, static_cast<size_t>(end - p));
}

String IntToStr(int64_t value) {
  String s;
  AppendInt(s, value);
  return s;
}

// --- Format ----------------------------------------------------------------------

namespace {

[[noreturn]] void RaiseFormat(StringView fmt) {
  throw EConvertError(u"Format '" + String(fmt) + u"' invalid or incompatible with argument");
}

void Pad(String& out, const String& body, int width, bool left) {
  const int fill = width - static_cast<int>(body.size());
  if (!left && fill > 0) out.append(static_cast<size_t>(fill), u' ');
  out += body;
  if (left && fill > 0) out.append(static_cast<size_t>(fill), u' ');
}

}  // namespace

// Each directive has the form `%[-][width][.precision]conv` and consumes the next argument.
// Arguments left over are ignored. A missing argument, a mismatched type or an unknown conversion
// raises `EConvertError` naming the format.
String Format(StringView fmt, std::initializer_list<FmtArg> args) {
  String out;
  auto arg = args.begin();
  size_t i = 0;
  while (i < fmt.size()) {
    const char16_t c = fmt[i++];
    if (c != u'%') {
      out.push_back(c);
      continue;
    }
    if (i >= fmt.size()) RaiseFormat(fmt);
    if (fmt[i] == u'%') {
      out.push_back(u'%');
      ++i;
      continue;
    }
    bool left = false;
    if (fmt[i] == u'-') {
      left = true;
      ++i;
    }
    int width = -1, precision = -1;
    while (i < fmt.size() && fmt[i] >= u'0' && fmt[i] <= u'9') {
      // A directive with no digits keeps width at -1, which makes `Pad` add nothing.
      width = (width < 0 ? 0 : width * 10) + (fmt[i++] - u'0');
    }
    if (i < fmt.size() && fmt[i] == u'.') {
      ++i;
      precision = 0;
      while (i < fmt.size() && fmt[i] >= u'0' && fmt[i] <= u'9') {
        precision = precision * 10 + (fmt[i++] - u'0');
      }
    }
    if (i >= fmt.size() || arg == args.end()) RaiseFormat(fmt);
    const char16_t conv = fmt[i++];
    const FormatArg& a = (arg++)->value;
    String body;
    switch (conv) {
      case u'd':
      case u'D':
      case u'u':
      case u'U': {
        if (!std::holds_alternative<int64_t>(a)) RaiseFormat(fmt);
        const int64_t v = std::get<int64_t>(a);
        String digits = IntToStr(v);
        // For `%.3d` with -7, the digits become "007" and then "-007". With `%5.3d` and 7, `Pad`
        // gives "  007".
        if (v < 0) digits.erase(0, 1);  // the sign goes before the zero padding
        if (precision > static_cast<int>(digits.size())) {
          digits.insert(0, static_cast<size_t>(precision) - digits.size(), u'0');
        }
        body = (v < 0 ? u"-" : u"") + digits;
        break;
      }
      case u'x':
      case u'X': {
        if (!std::holds_alternative<int64_t>(a)) RaiseFormat(fmt);
        char buf[32];
        // A negative argument prints as its 64-bit two's-complement pattern, for example -1 as
        // `ffffffffffffffff`.
        std::snprintf(buf, sizeof buf, conv == u'x' ? "%llx" : "%llX",
                      static_cast<unsigned long long>(std::get<int64_t>(a)));
        body = Utf8ToString(buf);
        if (precision > static_cast<int>(body.size())) {
          body.insert(0, static_cast<size_t>(precision) - body.size(), u'0');
        }
        break;
      }
      case u's':
      case u'S': {
        if (!std::holds_alternative<String>(a)) RaiseFormat(fmt);
        body = std::get<String>(a);
        // Precision cuts strings to at most that many UTF-16 units.
        if (precision >= 0 && static_cast<size_t>(precision) < body.size()) body.resize(precision);
        break;
      }
      case u'f':
      case u'F':
      case u'e':
      case u'E':
      case u'g':
      case u'G': {
        double v;
        if (std::holds_alternative<double>(a)) {
          v = std::get<double>(a);
        } else if (std::holds_alternative<int64_t>(a)) {
          v = static_cast<double>(std::get<int64_t>(a));
        } else {
          RaiseFormat(fmt);
        }
        // Builds `"%.*f"` and the like. Upper-case `E`/`G` keep their case, while `F` is lowered
        // because C has no separate upper form for it here. Precision defaults to 2.
        char cformat[8] = {'%', '.', '*', static_cast<char>(std::tolower(static_cast<char>(conv))),
                           0};
        if (conv == u'E' || conv == u'G') cformat[3] = static_cast<char>(conv);
        char buf[512];
        std::snprintf(buf, sizeof buf, cformat, precision < 0 ? 2 : precision, v);
        body = Utf8ToString(buf);
        break;
      }
      default: RaiseFormat(fmt);
    }
    Pad(out, body, width, left);
  }
  return out;
}

// --- Strings -----------------------------------------------------------------------

int CompareText(StringView a, StringView b) {
  // Only ASCII letters fold. The result is the first difference of the upper-cased units,
  // otherwise the length difference, so `"ab"` sorts before `"abc"`.
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int d = static_cast<int>(AsciiUpper(a[i])) - static_cast<int>(AsciiUpper(b[i]));
    if (d != 0) return d;
  }
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

// The length test lets unequal lengths return early, before the scan.
bool SameText(StringView a, StringView b) { return a.size() == b.size() && CompareText(a, b) == 0; }

String UpperCase(StringView s) {
  String r(s);
  for (auto& c : r) c = AsciiUpper(c);
  return r;
}

String LowerCase(StringView s) {
  String r(s);
  for (auto& c : r) c = AsciiLower(c);
  return r;
}

char16_t UnicodeUpper(char16_t c) {
  // The surrogate check keeps halves of a pair unchanged, since they carry no case on their own.
  if (c < 0x80) return AsciiUpper(c);
  if (IsHighSurrogate(c) || IsLowSurrogate(c)) return c;
  // The process locale is "C" unless the program calls setlocale, and there towupper
  // maps ASCII only; a UTF-8 locale of our own gives the full Unicode table.
  static const locale_t unicode = [] {
    locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0))
      loc = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
    return loc;
  }();
  const auto u = unicode != static_cast<locale_t>(0) ? ::towupper_l(static_cast<wint_t>(c), unicode)
                                                     : std::towupper(static_cast<wint_t>(c));
  // Keep the length: only mappings that stay in one UTF-16 unit are taken.
  return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
}

String AnsiUpperCase(StringView s) {
  String r(s);
  for (auto& c : r) c = UnicodeUpper(c);
  return r;
}

// Matches are taken left to right without overlap. For `"aaa"`, replacing all `"aa"` by `"b"`
// gives `"ba"`. An empty pattern returns the input unchanged.
String StringReplace(StringView s, StringView oldPattern, StringView newPattern,
                     TReplaceFlags flags) {
  if (oldPattern.empty()) return String(s);
  const bool all = (flags & rfReplaceAll) != 0;
  const bool ignoreCase = (flags & rfIgnoreCase) != 0;
  auto matchesAt = [&](size_t p) {
    for (size_t k = 0; k < oldPattern.size(); ++k) {
      const char16_t a = s[p + k], b = oldPattern[k];
      if (ignoreCase ? UnicodeUpper(a) != UnicodeUpper(b) : a != b) return false;
    }
    return true;
  };
  String out;
  size_t i = 0;
  while (i < s.size()) {
    if (i + oldPattern.size() <= s.size() && matchesAt(i)) {
      out += newPattern;
      i += oldPattern.size();
      if (!all) {
        out += s.substr(i);
        return out;
      }
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}

String Trim(StringView s) { return TrimLeft(TrimRight(s)); }

String TrimLeft(StringView s) {
  size_t i = 0;
  while (i < s.size() && s[i] <= u' ') ++i;
  return String(s.substr(i));
}

String TrimRight(StringView s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] <= u' ') --n;
  return String(s.substr(0, n));
}

// `Copy` is 1-based. An index below 1 is treated as 1, and the count is clipped to the end.
// `Copy("hello", 2, 3)` is `"ell"` and `Copy("hello", 4, 10)` is `"lo"`. A count of zero or less,
// or an index past the end, gives an empty string.
String Copy(StringView s, int64_t index, int64_t count) {
  if (index < 1) index = 1;
  const int64_t len = static_cast<int64_t>(s.size());
  if (index > len || count <= 0) return String();
  const int64_t n = std::min(count, len - index + 1);
  return String(s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(n)));
}

}  // namespace rtl
