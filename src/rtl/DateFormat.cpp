/*
 * Formats date and time values by walking a pattern of letter codes (y, m, d, h, n, s, z, t, c,
 * am/pm markers, quoted literals) over the parts Split yields, and reads dates and times back from
 * text shaped as year, month, day and hour, minute, optional second and fraction, optional am/pm.
 * TFormatSettings::Create fills names, am/pm texts, layouts and separators from the LC_TIME and
 * LC_NUMERIC locales the environment selects, turning the locale's strftime layouts into the same
 * code language through FromStrftime. DefaultFormatSettings builds those settings once and keeps
 * them for the process.
 */
#include "rtl/DateTime.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rtl/AsciiText.h"
#include "rtl/SysUtils.h"

namespace rtl {

using detail::Combine;
using detail::Split;
using detail::TParts;

namespace {

// Digits are collected backwards in buf and written reversed; the sign goes before the zero
// padding, and minDigits of 0 or 1 pads nothing.
void AppendNumber(String& out, int value, size_t minDigits) {
  if (value < 0) {
    out += u'-';
    value = -value;
  }
  char16_t buf[16];
  size_t n = 0;
  do {
    buf[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0 && n < sizeof buf / sizeof buf[0]);
  // Pads by minDigits less the digits used: 5 with minDigits 3 writes "00" then "5".
  for (size_t k = n; k < minDigits; ++k) out += u'0';
  while (n > 0) out += buf[--n];
}

// True when an `h` just before `rest` is to be shown on the 12-hour clock: the next
// unquoted `a` (before any further `h`) starts am/pm, a/p or ampm.
bool Uses12HourClock(StringView rest) {
  bool quoted = false;
  for (size_t i = 0; i < rest.size(); ++i) {
    const char16_t c = rest[i];
    // Either quote character toggles the quoted state, so markers inside quotes neither answer nor
    // end the search.
    if (c == u'\'' || c == u'"') {
      quoted = !quoted;
    } else if (!quoted && (c == u'a' || c == u'A')) {
      return AsciiTextAt(rest, i, u"am/pm") || AsciiTextAt(rest, i, u"a/p") ||
             AsciiTextAt(rest, i, u"ampm");
    } else if (!quoted && (c == u'h' || c == u'H')) {
      // Each h looks only as far as the next h, so in "hh:nn am/pm" only the last h run sees the
      // marker.
      return false;
    }
  }
  return false;
}

// Nested formats (ddddd, dddddd, t, tt, c) may themselves hold such codes; two
// levels are expanded, deeper ones are left out so a self-referring format ends.
constexpr int kMaxNesting = 2;

void AppendFormatted(String& out, StringView fmt, const TParts& p, const TFormatSettings& fs,
                     int level) {
  // Remembers the last letter code so an m after an h code means minutes: in "h:m" the ':' is no
  // letter, lastToken stays H and m becomes N, while "mm/dd" stays month.
  char16_t lastToken = u' ';
  size_t i = 0;
  const size_t n = fmt.size();
  // Consumes the run of the same letter in either case, moves i past it and returns its length:
  // "yyyy" gives 4.
  auto takeCount = [&](char16_t c) {
    const char16_t u = AsciiUpper(c);
    size_t j = i;
    while (j < n && AsciiUpper(fmt[j]) == u) ++j;
    const size_t count = j - i;
    i = j;
    return count;
  };
  // Beyond kMaxNesting the settings format is dropped and writes nothing.
  auto nested = [&](const String& sub) {
    if (level < kMaxNesting) AppendFormatted(out, sub, p, fs, level + 1);
  };
  while (i < n) {
    const char16_t c = fmt[i];
    char16_t token = AsciiUpper(c);
    if (token >= u'A' && token <= u'Z') {
      if (token == u'M' && lastToken == u'H') token = u'N';
      lastToken = token;
    }
    switch (token) {
      case u'Y': {
        const size_t count = takeCount(c);
        // The +100 keeps the remainder of a negative year nonnegative: year -5 gives
        // ((-5)+100)%100 = 95.
        if (count <= 2)
          AppendNumber(out, ((p.Year % 100) + 100) % 100, 2);
        else
          AppendNumber(out, p.Year, 4);
        break;
      }
      case u'M': {
        const size_t count = takeCount(c);
        if (count <= 2)
          AppendNumber(out, p.Month, count);
        else if (count == 3)
          out += fs.ShortMonthNames[p.Month - 1];
        else
          out += fs.LongMonthNames[p.Month - 1];
        break;
      }
      // Longer runs of n still pad to at most two digits.
      case u'N': AppendNumber(out, p.Minute, std::min<size_t>(takeCount(c), 2)); break;
      case u'D': {
        const size_t count = takeCount(c);
        if (count <= 2)
          AppendNumber(out, p.Day, count);
        else if (count == 3)
          out += fs.ShortDayNames[p.DayOfWeek - 1];
        else if (count == 4)
          out += fs.LongDayNames[p.DayOfWeek - 1];
        else if (count == 5)
          nested(fs.ShortDateFormat);
        else
          nested(fs.LongDateFormat);
        break;
      }
      case u'H': {
        const size_t count = takeCount(c);
        int h = p.Hour;
        // i already stands past the h run, so the lookahead sees only what follows; hour 0 shows
        // as 12, 15 as 3, and 12 stays 12.
        if (Uses12HourClock(fmt.substr(i))) {
          if (h == 0)
            h = 12;
          else if (h > 12)
            h -= 12;
        }
        AppendNumber(out, h, std::min<size_t>(count, 2));
        break;
      }
      case u'S': AppendNumber(out, p.Second, std::min<size_t>(takeCount(c), 2)); break;
      // Milliseconds pad to at most three digits: "zzz" with 5 ms writes "005".
      case u'Z': AppendNumber(out, p.MSec, std::min<size_t>(takeCount(c), 3)); break;
      case u'T': nested(takeCount(c) == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat); break;
      case u'C':
        // The run length is discarded, so "cc" acts as one c.
        takeCount(c);
        nested(fs.ShortDateFormat);
        // Midnight shows the date alone.
        if (p.Hour != 0 || p.Minute != 0 || p.Second != 0 || p.MSec != 0) {
          out += u' ';
          nested(fs.LongTimeFormat);
        }
        break;
      case u'A':
        if (AsciiTextAt(fmt, i, u"am/pm")) {
          // Written in the case the format uses: AM/PM, am/pm, Am/Pm...
          out += fmt.substr(p.Hour >= 12 ? i + 3 : i, 2);
          i += 5;
        } else if (AsciiTextAt(fmt, i, u"a/p")) {
          // Offset i + 2 skips "a/" to reach the p.
          out += fmt[p.Hour >= 12 ? i + 2 : i];
          i += 3;
        } else if (AsciiTextAt(fmt, i, u"ampm")) {
          out += p.Hour >= 12 ? fs.TimePMString : fs.TimeAMString;
          i += 4;
        } else {
          out += c;
          ++i;
        }
        break;
      case u'/':
        // A separator of 0 drops the slash from the output.
        if (fs.DateSeparator != 0) out += fs.DateSeparator;
        ++i;
        break;
      case u':':
        if (fs.TimeSeparator != 0) out += fs.TimeSeparator;
        ++i;
        break;
      case u'\'':
      case u'"': {
        // Text up to the next quote of the same kind is copied without the quotes; an unclosed
        // quote runs to the end of the format.
        const size_t close = fmt.find(c, i + 1);
        const size_t end = close == StringView::npos ? n : close;
        out.append(fmt.substr(i + 1, end - i - 1));
        i = close == StringView::npos ? n : close + 1;
        break;
      }
      // Characters with no case above, letters included, are copied as they stand.
      default:
        out += c;
        ++i;
        break;
    }
  }
}

// --- Locale -------------------------------------------------------------------------

String LocaleText(const char* bytes) {
  // Bytes that are valid UTF-8 decode as UTF-8, others go through Win1252ToString; null gives an
  // empty string.
  if (bytes == nullptr) return String();
  const std::string_view view(bytes);
  return IsValidUtf8(view) ? Utf8ToString(view) : Win1252ToString(view);
}

// The locale name the environment selects for `category` (LC_ALL, then the
// category's own variable, then LANG).
std::string EnvironmentLocale(const char* categoryVar) {
  // LC_ALL wins over the category variable, which wins over LANG; empty values are skipped, and
  // nothing set gives "C".
  for (const char* var : {"LC_ALL", categoryVar, "LANG"}) {
    const char* v = std::getenv(var);
    if (v != nullptr && *v != '\0') return v;
  }
  return "C";
}

bool IsPlainCLocale(const std::string& name) {
  // C, POSIX and any C.-prefixed name such as C.UTF-8 count as plain, so Create keeps its defaults
  // without opening a locale.
  return name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

}  // namespace

// The first literal that is no digit, space or ASCII letter becomes the separator, and each
// occurrence is written as placeholder for the formatter to replace: "%d.%m.%Y" with placeholder
// '/' gives "dd/mm/yyyy" and separator '.'.
String detail::FromStrftime(std::string_view bytes, char16_t placeholder, char16_t& separator) {
  // Decoded first, so a separator or literal outside ASCII stays one character.
  const String layout = LocaleText(std::string(bytes).c_str());
  String out;
  separator = 0;
  for (size_t i = 0; i < layout.size(); ++i) {
    const char16_t ch = layout[i];
    if (ch != u'%' || i + 1 >= layout.size()) {
      if (separator == 0 && !(ch >= u'0' && ch <= u'9') && ch != u' ' &&
          !((ch | 0x20) >= u'a' && (ch | 0x20) <= u'z')) {
        separator = ch;
      }
      if (ch == separator && separator != 0) {
        out += placeholder;
      } else if ((ch | 0x20) >= u'a' && (ch | 0x20) <= u'z') {
        // A literal letter would read as a code: quote it.
        out += u'\'';
        out += ch;
        out += u'\'';
      } else if (ch == u'\'' || ch == u'"') {
        // A quote is wrapped in the other quote kind so the formatter copies it literally.
        out += ch == u'\'' ? u'"' : u'\'';
        out += ch;
        out += ch == u'\'' ? u'"' : u'\'';
      } else {
        out += ch;
      }
      continue;
    }
    char16_t code = layout[++i];
    // Skips strftime modifiers and flag characters, so "%-d" and "%Ey" read as d and y.
    while ((code == u'E' || code == u'O' || code == u'-' || code == u'_' || code == u'0') &&
           i + 1 < layout.size())
      code = layout[++i];
    switch (code) {
      case 'd': out += u"dd"; break;
      case 'e': out += u"d"; break;
      case 'm': out += u"mm"; break;
      case 'b':
      case 'h': out += u"mmm"; break;
      case 'B': out += u"mmmm"; break;
      case 'a': out += u"ddd"; break;
      case 'A': out += u"dddd"; break;
      case 'y': out += u"yy"; break;
      case 'Y': out += u"yyyy"; break;
      case 'H':
      case 'I':
      case 'k':
      case 'l': out += u"hh"; break;
      case 'M': out += u"nn"; break;
      case 'S': out += u"ss"; break;
      case 'p':
      case 'P': out += u"ampm"; break;
      case 'F':
        // Composite codes write the placeholder themselves and supply a separator only when no
        // literal one was seen: "%F" alone gives "yyyy/mm/dd" with separator '-'.
        out += String(u"yyyy") + placeholder + u"mm" + placeholder + u"dd";
        if (separator == 0) separator = u'-';
        break;
      case 'D':
        out += String(u"mm") + placeholder + u"dd" + placeholder + u"yy";
        if (separator == 0) separator = u'/';
        break;
      case 'T':
        out += String(u"hh") + placeholder + u"nn" + placeholder + u"ss";
        if (separator == 0) separator = u':';
        break;
      case 'R':
        out += String(u"hh") + placeholder + u"nn";
        if (separator == 0) separator = u':';
        break;
      case 'r':
        out += String(u"hh") + placeholder + u"nn" + placeholder + u"ss ampm";
        if (separator == 0) separator = u':';
        break;
      case '%': out += u'%'; break;
      // Codes with no counterpart, such as %Z, add nothing.
      default: break;
    }
  }
  return out;
}

namespace {

// The short time format: the long one without its seconds.
String WithoutSeconds(const String& longTime) {
  // Removes the first "ss" and a ':' just before it: "hh:nn:ss" becomes "hh:nn", and "hh:nn:ss
  // ampm" becomes "hh:nn ampm".
  String out = longTime;
  const size_t s = out.find(u"ss");
  if (s == String::npos) return out;
  size_t from = s;
  if (from > 0 && out[from - 1] == u':') --from;
  out.erase(from, s + 2 - from);
  return out;
}

// --- Reading ------------------------------------------------------------------------

bool IsBlank(char16_t c) { return c <= u' '; }

// Every character up to and including space counts as blank, control characters too.
StringView TrimView(StringView s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Reads 1 to maxDigits ASCII digits at pos.
bool ReadNumber(StringView s, size_t& pos, size_t maxDigits, int& value, size_t& digits) {
  value = 0;
  digits = 0;
  // Stops at the first non-digit; a run longer than maxDigits fails instead of being cut, so
  // "12345" with maxDigits 4 is rejected.
  while (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9') {
    if (digits == maxDigits) return false;
    value = value * 10 + (s[pos] - u'0');
    ++digits;
    ++pos;
  }
  return digits > 0;
}

int CurrentYear() {
  int y, m, d;
  DecodeDate(Now(), y, m, d);
  return y;
}

bool ParseDate(StringView s, TDateTime& value, const TFormatSettings& fs) {
  s = TrimView(s);
  // The date is read only in year, month, day order, whatever ShortDateFormat says; '-' is used
  // when the settings have no separator.
  const char16_t sep = fs.DateSeparator != 0 ? fs.DateSeparator : u'-';
  size_t pos = 0, yd = 0, md = 0, dd = 0;
  int y = 0, m = 0, d = 0;
  if (!ReadNumber(s, pos, 4, y, yd) || pos >= s.size() || s[pos++] != sep) return false;
  if (!ReadNumber(s, pos, 2, m, md) || pos >= s.size() || s[pos++] != sep) return false;
  if (!ReadNumber(s, pos, 2, d, dd) || pos != s.size()) return false;
  // With window 50 and current year 2024 the threshold is 1974: 80 becomes 1980 and 30 becomes
  // 2030; with no window, 30 lands in the current century as 2030. A one-digit year is windowed
  // too.
  if (yd <= 2) {
    // A two-digit year lands in the century window around the current year.
    const int window = fs.TwoDigitYearCenturyWindow;
    const int current = CurrentYear();
    if (window > 0) {
      const int threshold = current - window;
      y += threshold / 100 * 100;
      if (y < threshold) y += 100;
    } else {
      y += current / 100 * 100;
    }
  }
  return TryEncodeDate(y, m, d, value);
}

bool MatchesMarker(StringView s, size_t pos, StringView marker) {
  // The marker must run exactly to the end of the text; an empty marker never matches, so empty
  // settings texts accept nothing.
  return !marker.empty() && s.size() - pos == marker.size() && AsciiTextAt(s, pos, marker);
}

bool ParseTime(StringView s, TDateTime& value, const TFormatSettings& fs) {
  s = TrimView(s);
  const char16_t sep = fs.TimeSeparator != 0 ? fs.TimeSeparator : u':';
  size_t pos = 0, digits = 0;
  int h = 0, n = 0, sec = 0, ms = 0;
  if (!ReadNumber(s, pos, 2, h, digits) || pos >= s.size() || s[pos++] != sep) return false;
  // Seconds are optional: "9:05" is a valid time.
  if (!ReadNumber(s, pos, 2, n, digits)) return false;
  if (pos < s.size() && s[pos] == sep) {
    ++pos;
    if (!ReadNumber(s, pos, 2, sec, digits)) return false;
    if (pos < s.size() && (s[pos] == u'.' || s[pos] == fs.DecimalSeparator)) {
      ++pos;
      // A fraction of a second: .5 is 500 ms, .05 is 50 ms.
      if (!ReadNumber(s, pos, 3, ms, digits)) return false;
      // Scales the fraction to milliseconds by its digit count: ".7" gives 700, ".123" stays 123.
      for (size_t k = digits; k < 3; ++k) ms *= 10;
    }
  }
  while (pos < s.size() && IsBlank(s[pos])) ++pos;
  if (pos < s.size()) {
    bool pm;
    if (MatchesMarker(s, pos, u"am") || MatchesMarker(s, pos, fs.TimeAMString))
      pm = false;
    else if (MatchesMarker(s, pos, u"pm") || MatchesMarker(s, pos, fs.TimePMString))
      pm = true;
    else
      return false;
    // With a marker, 12 am becomes 0, 12 pm stays 12 and 1 pm becomes 13; hours above 12 are
    // rejected.
    if (h > 12) return false;
    if (h == 12) h = 0;
    if (pm) h += 12;
  }
  return TryEncodeTime(h, n, sec, ms, value);
}

}  // namespace

// --- Format settings -----------------------------------------------------------------

TFormatSettings TFormatSettings::Invariant() { return TFormatSettings(); }

// Starts from the invariant defaults and replaces only what the locale supplies; a locale that
// fails to open leaves the defaults.
TFormatSettings TFormatSettings::Create() {
  TFormatSettings fs;
  const std::string timeName = EnvironmentLocale("LC_TIME");
  if (!IsPlainCLocale(timeName)) {
    locale_t loc = newlocale(LC_TIME_MASK, timeName.c_str(), static_cast<locale_t>(0));
    if (loc != static_cast<locale_t>(0)) {
      // The month and day items are read as consecutive from their first constants, days starting
      // at Sunday to match DayOfWeek.
      for (int k = 0; k < 12; ++k) {
        fs.ShortMonthNames[k] = LocaleText(nl_langinfo_l(ABMON_1 + k, loc));
        fs.LongMonthNames[k] = LocaleText(nl_langinfo_l(MON_1 + k, loc));
      }
      for (int k = 0; k < 7; ++k) {
        fs.ShortDayNames[k] = LocaleText(nl_langinfo_l(ABDAY_1 + k, loc));
        fs.LongDayNames[k] = LocaleText(nl_langinfo_l(DAY_1 + k, loc));
      }
      // Many locales have no AM/PM texts; the English ones keep "ampm" readable.
      const String am = LocaleText(nl_langinfo_l(AM_STR, loc));
      const String pm = LocaleText(nl_langinfo_l(PM_STR, loc));
      if (!am.empty() && !pm.empty()) {
        fs.TimeAMString = am;
        fs.TimePMString = pm;
      }
      char16_t sep = 0;
      // '/' and ':' are used as placeholders because those are the codes AppendFormatted replaces
      // with the separators; a layout is taken only with the separator found for it.
      const String shortDate = detail::FromStrftime(nl_langinfo_l(D_FMT, loc), u'/', sep);
      if (!shortDate.empty() && sep != 0) {
        fs.ShortDateFormat = shortDate;
        fs.DateSeparator = sep;
      }
      const String longTime = detail::FromStrftime(nl_langinfo_l(T_FMT, loc), u':', sep);
      if (!longTime.empty() && sep != 0) {
        fs.LongTimeFormat = longTime;
        fs.ShortTimeFormat = WithoutSeconds(longTime);
        fs.TimeSeparator = sep;
      }
      // The texts were already converted to String, since the nl_langinfo_l results belong to loc.
      freelocale(loc);
    }
  }
  const std::string numericName = EnvironmentLocale("LC_NUMERIC");
  if (!IsPlainCLocale(numericName)) {
    locale_t loc = newlocale(LC_NUMERIC_MASK, numericName.c_str(), static_cast<locale_t>(0));
    if (loc != static_cast<locale_t>(0)) {
      const String dec = LocaleText(nl_langinfo_l(RADIXCHAR, loc));
      const String thou = LocaleText(nl_langinfo_l(THOUSEP, loc));
      // Only a single UTF-16 unit fits the separator fields; empty or longer texts keep the
      // defaults.
      if (dec.size() == 1) fs.DecimalSeparator = dec[0];
      if (thou.size() == 1) fs.ThousandSeparator = thou[0];
      freelocale(loc);
    }
  }
  return fs;
}

const TFormatSettings& DefaultFormatSettings() {
  // Built on the first call; later changes to the environment are not seen.
  static const TFormatSettings settings = TFormatSettings::Create();
  return settings;
}

// --- Formatting ---------------------------------------------------------------------

String FormatDateTime(StringView format, TDateTime value, const TFormatSettings& settings) {
  String out;
  const TParts parts = Split(value);
  // An empty format shows the value as `c` does.
  AppendFormatted(out, format.empty() ? StringView(u"c") : format, parts, settings, 0);
  return out;
}

String FormatDateTime(StringView format, TDateTime value) {
  return FormatDateTime(format, value, DefaultFormatSettings());
}

// --- Reading ------------------------------------------------------------------------

bool TryStrToDate(StringView s, TDateTime& value, const TFormatSettings& settings) {
  return ParseDate(s, value, settings);
}

bool TryStrToTime(StringView s, TDateTime& value, const TFormatSettings& settings) {
  return ParseTime(s, value, settings);
}

bool TryStrToDateTime(StringView s, TDateTime& value, const TFormatSettings& settings) {
  s = TrimView(s);
  // The whole text is tried as a date, then as a time; otherwise it splits at the first blank into
  // date and time, as in "2024-01-05 14:30".
  if (ParseDate(s, value, settings) || ParseTime(s, value, settings)) return true;
  size_t blank = 0;
  while (blank < s.size() && !IsBlank(s[blank])) ++blank;
  if (blank == s.size()) return false;
  TDateTime date, time;
  if (!ParseDate(s.substr(0, blank), date, settings) || !ParseTime(s.substr(blank), time, settings))
    return false;
  // Combine subtracts the time for negative dates, keeping the magnitude of the fraction as the
  // time of day.
  value = Combine(date, time);
  return true;
}

// The Def variants return def whenever the Try form fails.
TDateTime StrToDateDef(StringView s, TDateTime def, const TFormatSettings& settings) {
  TDateTime v;
  return TryStrToDate(s, v, settings) ? v : def;
}

TDateTime StrToTimeDef(StringView s, TDateTime def, const TFormatSettings& settings) {
  TDateTime v;
  return TryStrToTime(s, v, settings) ? v : def;
}

TDateTime StrToDateTimeDef(StringView s, TDateTime def, const TFormatSettings& settings) {
  TDateTime v;
  return TryStrToDateTime(s, v, settings) ? v : def;
}

}  // namespace rtl
