// Exceptions, number conversions, Format and the small string routines the engine
// relies on. Messages are UTF-16 like all engine text; `what()` gives them as UTF-8.
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <variant>

#include "rtl/Strings.h"

namespace rtl {

// Base of every error the engine raises on purpose.
class Exception : public std::exception {
 public:
  explicit Exception(String message);
  const String& Message() const { return FMessage; }
  const char* what() const noexcept override { return FUtf8.c_str(); }

 private:
  String FMessage;
  std::string FUtf8;
};

// A text that is not a number where one is required.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A list index or capacity out of range.
class EListError : public Exception {
 public:
  using Exception::Exception;
};

// A file that cannot be opened, created, read or written. The message names the file
// and the system's reason.
class EFileError : public Exception {
 public:
  using Exception::Exception;
};

// The text of errno `err` ("No such file or directory").
String SystemErrorText(int err);

// What an error says to the user: an Exception's own message, the text of any other
// standard exception, and a plain sentence for anything else. Every place that turns a
// caught error into a message (the run, its worker thread, qvrn, the windows) uses these.
String ErrorText(const std::exception& e);
String ErrorText(std::exception_ptr error);

// --- Numbers -----------------------------------------------------------------
// Decimal with optional sign, or hexadecimal with `$`, `x`, `X`, `0x` or `0X` after the
// optional sign. Leading and trailing blanks are not accepted.
bool TryStrToInt(StringView s, int32_t& value);
bool TryStrToInt64(StringView s, int64_t& value);
// Raises EConvertError "'%s' is not a valid integer value".
int32_t StrToInt(StringView s);
int64_t StrToInt64(StringView s);
int32_t StrToIntDef(StringView s, int32_t def);
int64_t StrToInt64Def(StringView s, int64_t def);
String IntToStr(int64_t value);
// Appends the decimal text of `value` to `out` without a temporary.
void AppendInt(String& out, int64_t value);
// The value of a hexadecimal digit (0-9, a-f, A-F), or -1.
constexpr int HexDigit(char16_t c) noexcept {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// --- Format --------------------------------------------------------------------
// One argument of Format: an integer, a text or a floating-point number.
using FormatArg = std::variant<int64_t, String, double>;
struct FmtArg {
  FormatArg value;
  FmtArg(int v) : value(static_cast<int64_t>(v)) {}
  FmtArg(unsigned v) : value(static_cast<int64_t>(v)) {}
  FmtArg(long v) : value(static_cast<int64_t>(v)) {}
  FmtArg(long long v) : value(static_cast<int64_t>(v)) {}
  FmtArg(unsigned long v) : value(static_cast<int64_t>(v)) {}
  FmtArg(double v) : value(v) {}
  FmtArg(const String& v) : value(v) {}
  FmtArg(StringView v) : value(String(v)) {}
  FmtArg(const char16_t* v) : value(String(v)) {}
};
// %s, %d, %u, %x, %f, %e/%g, %% with optional `-`, width and `.precision`
// ("%.2d" pads an integer with zeros to two digits, "%5s" right-aligns in five places).
// Raises EConvertError on a bad format or a missing or mismatched argument.
String Format(StringView fmt, std::initializer_list<FmtArg> args);

// --- Strings ---------------------------------------------------------------------
// Compares ignoring the case of ASCII letters: <0, 0 or >0.
int CompareText(StringView a, StringView b);
bool SameText(StringView a, StringView b);
// ASCII case mapping (other characters are left alone).
String UpperCase(StringView s);
String LowerCase(StringView s);
// Full Unicode simple upper-casing of each UTF-16 unit (length never changes).
String AnsiUpperCase(StringView s);
char16_t UnicodeUpper(char16_t c);

enum class TReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = int;
constexpr TReplaceFlags rfReplaceAll = 1;
constexpr TReplaceFlags rfIgnoreCase = 2;
String StringReplace(StringView s, StringView oldPattern, StringView newPattern,
                     TReplaceFlags flags);

// Removes characters at or below the blank from both ends / the left / the right.
String Trim(StringView s);
String TrimLeft(StringView s);
String TrimRight(StringView s);

// 1-based substring: an index below 1 counts as 1 and the
// count is cut at the end of the text.
String Copy(StringView s, int64_t index, int64_t count);

}  // namespace rtl
