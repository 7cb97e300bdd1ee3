#include "generator/ValueTags.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <utility>

#include "generator/BuiltinLists.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"

namespace {

constexpr uint64_t kPow10[] = {1ull,
                               10ull,
                               100ull,
                               1000ull,
                               10000ull,
                               100000ull,
                               1000000ull,
                               10000000ull,
                               100000000ull,
                               1000000000ull,
                               10000000000ull,
                               100000000000ull,
                               1000000000000ull,
                               10000000000000ull,
                               100000000000000ull,
                               1000000000000000ull,
                               10000000000000000ull,
                               100000000000000000ull,
                               1000000000000000000ull};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

rtl::StringView TrimBlanks(rtl::StringView s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A decimal number as read: sign, the digits before and after the point.
struct Decimal {
  bool negative = false;
  rtl::StringView whole;
  rtl::StringView fraction;
};

// [+|-] digits [. digits], at least one digit in all; blanks around are ignored.
bool ReadDecimal(rtl::StringView s, bool allowSign, Decimal& d) {
  s = TrimBlanks(s);
  d = Decimal{};
  if (!s.empty() && allowSign && (s.front() == u'-' || s.front() == u'+')) {
    d.negative = s.front() == u'-';
    s.remove_prefix(1);
  }
  size_t i = 0;
  while (i < s.size() && IsDigit(s[i])) ++i;
  d.whole = s.substr(0, i);
  if (i < s.size() && s[i] == u'.') {
    const size_t start = ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    d.fraction = s.substr(start, i - start);
  }
  return i == s.size() && (!d.whole.empty() || !d.fraction.empty());
}

// The magnitude of d scaled by 10^scale (scale >= the digits after its point), or false
// when it exceeds `limit`.
bool ScaledMagnitude(const Decimal& d, int scale, uint64_t limit, uint64_t& out) {
  uint64_t v = 0;
  auto push = [&](char16_t c) {
    const uint64_t digit = static_cast<uint64_t>(c - u'0');
    if (v > (limit - digit) / 10) return false;
    v = v * 10 + digit;
    return true;
  };
  for (char16_t c : d.whole)
    if (!push(c)) return false;
  for (char16_t c : d.fraction)
    if (!push(c)) return false;
  for (int k = static_cast<int>(d.fraction.size()); k < scale; ++k)
    if (!push(u'0')) return false;
  out = v;
  return true;
}

bool ScaledSigned(const Decimal& d, int scale, int64_t& out) {
  // A negative bound may reach -2^63, a positive one 2^63 - 1.
  const uint64_t limit = d.negative ? (1ull << 63) : (1ull << 63) - 1;
  uint64_t m = 0;
  if (!ScaledMagnitude(d, scale, limit, m)) return false;
  out = d.negative ? static_cast<int64_t>(0 - m) : static_cast<int64_t>(m);
  return true;
}

void AppendDigits(uint64_t v, int minDigits, rtl::String& out) {
  char16_t buf[24];
  int n = 0;
  do {
    buf[n++] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n < minDigits) buf[n++] = u'0';
  while (n > 0) out.push_back(buf[--n]);
}

}  // namespace

bool ParseNumRange(rtl::StringView AParams, TNumRange& ARange) {
  const size_t comma = AParams.find(u',');
  if (comma == rtl::StringView::npos) return false;
  Decimal lo, hi;
  if (!ReadDecimal(AParams.substr(0, comma), true, lo) ||
      !ReadDecimal(AParams.substr(comma + 1), true, hi))
    return false;
  const size_t scale = std::max(lo.fraction.size(), hi.fraction.size());
  if (scale > static_cast<size_t>(kMaxNumScale)) return false;
  TNumRange r;
  r.Scale = static_cast<int>(scale);
  if (!ScaledSigned(lo, r.Scale, r.Min) || !ScaledSigned(hi, r.Scale, r.Max)) return false;
  if (r.Min > r.Max) std::swap(r.Min, r.Max);
  ARange = r;
  return true;
}

bool ParseNumTag(rtl::StringView AParams, TNumRange& ARange, rtl::String& AProblem) {
  AProblem.clear();
  rtl::StringView bounds, shapeText;
  if (!SplitShapeItem(AParams, bounds, shapeText)) return ParseNumRange(AParams, ARange);
  TNumRange r;
  if (!ParseNumRange(bounds, r)) {
    AProblem = u"has unreadable bounds";
    return false;
  }
  TRangeShapeText text;
  if (!ReadRangeShape(shapeText, text, AProblem)) return false;
  const uint64_t last = static_cast<uint64_t>(r.Max) - static_cast<uint64_t>(r.Min);
  // The shape's numbers in units of the last decimal; a position relative to Min.
  const double unit = static_cast<double>(kPow10[r.Scale]);
  const double min = static_cast<double>(r.Min);
  double first = 0, second = 0;
  const bool hasSecond =
      text.kind == TRangeShapeKind::Normal || text.kind == TRangeShapeKind::LogNormal;
  if (text.kind != TRangeShapeKind::Ordered &&
      (!ReadShapeNumber(text.first, first) ||
       (hasSecond && !ReadShapeNumber(text.second, second)))) {
    AProblem = u"has a shape parameter that is no number";
    return false;
  }
  bool made = true;
  switch (text.kind) {
    case TRangeShapeKind::Uniform: break;
    case TRangeShapeKind::Ordered: r.Shape = OrderedShape(last); break;
    case TRangeShapeKind::Normal:
      made = MakeNormalShape(first * unit - min, second * unit, last, r.Shape, AProblem);
      break;
    case TRangeShapeKind::LogNormal:
      made = MakeLogNormalShape(first * unit, second, min, last, r.Shape, AProblem);
      break;
    case TRangeShapeKind::Exponential:
      made = MakeExponentialShape(first * unit, last, r.Shape, AProblem);
      break;
    case TRangeShapeKind::Zipf:
      if (r.Scale != 0) {
        AProblem = u"draws ranks by zipf, which takes whole-number bounds";
        return false;
      }
      made = MakeZipfShape(first, last, r.Shape, AProblem);
      break;
  }
  if (!made) return false;
  ARange = r;
  return true;
}

void AppendScaled(int64_t AValue, int AScale, rtl::String& AOut) {
  const uint64_t magnitude =
      AValue < 0 ? 0 - static_cast<uint64_t>(AValue) : static_cast<uint64_t>(AValue);
  if (AValue < 0) AOut.push_back(u'-');
  if (AScale <= 0) {
    AppendDigits(magnitude, 1, AOut);
    return;
  }
  const uint64_t unit = kPow10[AScale];
  AppendDigits(magnitude / unit, 1, AOut);
  AOut.push_back(u'.');
  AppendDigits(magnitude % unit, AScale, AOut);
}

void AppendNum(const TNumRange& ARange, rtl::String& AOut, int64_t ARow, int64_t ARowCount) {
  if (ARange.Shape.kind != TRangeShapeKind::Uniform) {
    const uint64_t offset = DrawOffset(ARange.Shape, ARow, ARowCount);
    AppendScaled(static_cast<int64_t>(static_cast<uint64_t>(ARange.Min) + offset), ARange.Scale,
                 AOut);
    return;
  }
  // Offsets from Min in unsigned arithmetic: the span of the whole 64-bit range is 2^64 - 1.
  const uint64_t span = static_cast<uint64_t>(ARange.Max) - static_cast<uint64_t>(ARange.Min);
  uint64_t offset;
  if (span == std::numeric_limits<uint64_t>::max()) {
    // 2^64 values: two independent 32-bit halves.
    offset = (rtl::Random64(1ull << 32) << 32) | rtl::Random64(1ull << 32);
  } else {
    offset = rtl::Random64(span + 1);
  }
  AppendScaled(static_cast<int64_t>(static_cast<uint64_t>(ARange.Min) + offset), ARange.Scale,
               AOut);
}

bool ParseNullPercent(rtl::StringView AParams, TNullChance& AChance) {
  Decimal d;
  if (!ReadDecimal(AParams, false, d)) return false;
  // Digits past the ninth after the point are dropped.
  if (d.fraction.size() > 9) d.fraction = d.fraction.substr(0, 9);
  uint64_t threshold = 0;
  if (!ScaledMagnitude(d, 9, kNullDrawRange, threshold)) return false;
  AChance.Threshold = threshold;
  return true;
}

void AppendUuid(rtl::String& AOut) {
  // 122 random bits from two draws of 61 bits.
  const unsigned __int128 r =
      (static_cast<unsigned __int128>(rtl::Random64(1ull << 61)) << 61) | rtl::Random64(1ull << 61);
  const unsigned __int128 a = r >> 74;                                              // 48 bits
  const unsigned __int128 b = (r >> 62) & 0xFFF;                                    // 12 bits
  const unsigned __int128 c = r & ((static_cast<unsigned __int128>(1) << 62) - 1);  // 62 bits
  const unsigned __int128 u = (a << 80) | (static_cast<unsigned __int128>(4) << 76) | (b << 64) |
                              (static_cast<unsigned __int128>(2) << 62) | c;
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  for (int nibble = 31; nibble >= 0; --nibble) {
    AOut.push_back(kHex[static_cast<unsigned>(u >> (nibble * 4)) & 0xF]);
    // Dashes after 8, 12, 16 and 20 hexadecimal digits.
    if (nibble == 24 || nibble == 20 || nibble == 16 || nibble == 12) AOut.push_back(u'-');
  }
}

namespace {

// One item of a %%PICK%% tag as read: its value with the escapes undone, its weight text.
struct PickItem {
  rtl::String value;
  rtl::StringView weight;
  bool weighted = false;
};

// Splits the parameters into items; false when a backslash ends them.
bool ReadPickItems(rtl::StringView AParams, std::vector<PickItem>& AItems) {
  PickItem item;
  bool inWeight = false;
  size_t weightFrom = 0;
  for (size_t i = 0; i <= AParams.size(); ++i) {
    if (i == AParams.size() || (AParams[i] == u',')) {
      if (inWeight) item.weight = AParams.substr(weightFrom, i - weightFrom);
      AItems.push_back(std::move(item));
      item = PickItem{};
      inWeight = false;
      continue;
    }
    if (inWeight) {
      // A weight is a number: a backslash in it makes it no number, read below.
      continue;
    }
    const char16_t c = AParams[i];
    if (c == u'\\') {
      if (++i == AParams.size()) return false;
      item.value.push_back(AParams[i]);
    } else if (c == u'=') {
      inWeight = true;
      item.weighted = true;
      weightFrom = i + 1;
    } else {
      item.value.push_back(c);
    }
  }
  return true;
}

rtl::String Shown(rtl::StringView s) { return u"\"" + rtl::String(s) + u"\""; }

}  // namespace

bool ParsePick(rtl::StringView AParams, TPickTable& ATable, rtl::String& AProblem) {
  if (AParams.empty()) {
    AProblem = u"has no items";
    return false;
  }
  std::vector<PickItem> items;
  if (!ReadPickItems(AParams, items)) {
    AProblem = u"ends in a lone backslash";
    return false;
  }
  std::vector<rtl::StringView> weights(items.size());
  for (size_t i = 0; i < items.size(); ++i) weights[i] = items[i].weighted ? items[i].weight : u"1";
  TPickTable table;
  size_t bad = 0;
  if (!BuildPickWeights(weights, table, AProblem, bad)) return false;
  table.Values.reserve(items.size());
  for (PickItem& item : items) table.Values.push_back(std::move(item.value));
  ATable = std::move(table);
  return true;
}

bool BuildPickWeights(const std::vector<rtl::StringView>& AWeights, TPickTable& ATable,
                      rtl::String& AProblem, size_t& ABad) {
  ABad = rtl::StringView::npos;
  if (AWeights.empty()) {
    AProblem = u"has no items";
    return false;
  }
  // Each weight as digits before and after the point; the common scale is the most digits
  // after the point any weight has (at most kMaxPickWeightScale).
  std::vector<Decimal> weights(AWeights.size());
  size_t scale = 0;
  for (size_t i = 0; i < AWeights.size(); ++i) {
    Decimal& d = weights[i];
    if (!ReadDecimal(AWeights[i], true, d)) {
      AProblem = u"has a weight that is no number: " + Shown(AWeights[i]);
      ABad = i;
      return false;
    }
    if (d.negative && (d.whole.find_first_not_of(u'0') != rtl::StringView::npos ||
                       d.fraction.find_first_not_of(u'0') != rtl::StringView::npos)) {
      AProblem = u"has a negative weight: " + Shown(TrimBlanks(AWeights[i]));
      ABad = i;
      return false;
    }
    if (d.fraction.size() > kMaxPickWeightScale)
      d.fraction = d.fraction.substr(0, kMaxPickWeightScale);
    scale = std::max(scale, d.fraction.size());
  }
  const uint64_t count = AWeights.size();
  const uint64_t most = std::numeric_limits<uint64_t>::max() / count;
  std::vector<uint64_t> scaled(AWeights.size());
  uint64_t sum = 0;
  for (size_t i = 0; i < AWeights.size(); ++i) {
    if (!ScaledMagnitude(weights[i], static_cast<int>(scale), most, scaled[i]) ||
        scaled[i] > most - sum) {
      AProblem =
          u"has weights too large to draw exactly (their sum times the number of "
          u"items must stay below 2^64 at the finest decimal)";
      return false;
    }
    sum += scaled[i];
  }
  if (sum == 0) {
    AProblem = u"has only weights of zero";
    return false;
  }
  // Vose's alias method in whole numbers: each value's share Count * weight in columns of
  // Span = sum; a column short of Span is filled up from a value with more than Span.
  std::vector<uint64_t> keep(AWeights.size(), sum);
  std::vector<uint32_t> alias(AWeights.size());
  std::vector<uint64_t> share(AWeights.size());
  std::vector<uint32_t> small, large;
  for (size_t i = 0; i < AWeights.size(); ++i) {
    share[i] = scaled[i] * count;
    alias[i] = static_cast<uint32_t>(i);
    (share[i] < sum ? small : large).push_back(static_cast<uint32_t>(i));
  }
  while (!small.empty() && !large.empty()) {
    const uint32_t s = small.back();
    small.pop_back();
    const uint32_t l = large.back();
    keep[s] = share[s];
    alias[s] = l;
    share[l] -= sum - share[s];
    if (share[l] < sum) {
      large.pop_back();
      small.push_back(l);
    }
  }
  // Whole numbers leave no remainder: what is left fills its column exactly.
  ATable.Span = sum;
  ATable.Keep = std::move(keep);
  ATable.Alias = std::move(alias);
  return true;
}

size_t DrawPickIndex(const TPickTable& ATable) {
  const uint64_t count = ATable.Keep.size();
  const uint64_t draw = rtl::Random64(count * ATable.Span);
  const uint64_t column = draw / ATable.Span;
  const uint64_t point = draw % ATable.Span;
  return point < ATable.Keep[column] ? column : ATable.Alias[column];
}

void AppendPick(const TPickTable& ATable, rtl::String& AOut) {
  AOut += ATable.Values[DrawPickIndex(ATable)];
}

void TListValues::AppendDraw(rtl::String& AOut) const {
  if (Lines.Count() == 0 || !Problem.empty()) return;
  if (Weights.Keep.empty()) {
    // Each line equally likely, so a line written twice weighs twice.
    Lines.AppendLine(rtl::RandomInt(Lines.Count()), AOut);
    return;
  }
  Lines.AppendLine(static_cast<int>(DrawPickIndex(Weights)), AOut);
}

namespace {

// The text after the last TAB of a line, decoded (a weight is short); false without a TAB.
bool WeightOfLine(std::string_view ALine, size_t& ATab, rtl::String& AWeight) {
  ATab = ALine.rfind('\t');
  if (ATab == std::string_view::npos) return false;
  AWeight.clear();
  rtl::AppendUtf8ToString(ALine.substr(ATab + 1), AWeight);
  return true;
}

}  // namespace

void ReadListWeights(TListValues& AList) {
  rtl::TUtf8Lines& lines = AList.Lines;
  AList.Weights = TPickTable{};
  AList.Problem.clear();
  size_t tab = 0;
  rtl::String weight;
  Decimal first;
  if (lines.Count() == 0 || !WeightOfLine(lines.Utf8(0), tab, weight) ||
      !ReadDecimal(weight, true, first))
    return;
  const size_t count = static_cast<size_t>(lines.Count());
  std::vector<rtl::String> texts(count);
  std::vector<rtl::StringView> weights(count, u"1");
  std::vector<uint32_t> heads(count);
  for (size_t i = 0; i < count; ++i) {
    const std::string_view line = lines.Utf8(static_cast<int>(i));
    heads[i] = static_cast<uint32_t>(line.size());
    if (!WeightOfLine(line, tab, texts[i])) continue;
    heads[i] = static_cast<uint32_t>(tab);
    weights[i] = texts[i];
  }
  rtl::String problem;
  size_t bad = 0;
  if (!BuildPickWeights(weights, AList.Weights, problem, bad)) {
    AList.Problem = bad == rtl::StringView::npos
                        ? problem
                        : u"line " + rtl::IntToStr(static_cast<int64_t>(bad) + 1) + u" " + problem;
    return;
  }
  lines.ShortenLines(heads);
}

std::shared_ptr<const TListValues> ResolveListTag(rtl::StringView AName) {
  if (const rtl::TStringList* builtin = FindBuiltinList(AName)) {
    // The built-in lists never change once read: each is kept compactly once, for the rest
    // of the program, and shared.
    static std::mutex guard;
    static std::map<const rtl::TStringList*, std::shared_ptr<const TListValues>> compact;
    const std::lock_guard<std::mutex> lock(guard);
    std::shared_ptr<const TListValues>& list = compact[builtin];
    if (!list) {
      auto copy = std::make_shared<TListValues>();
      copy->Lines.Assign(*builtin);
      list = std::move(copy);
    }
    return list;
  }
  if (AName.empty()) throw rtl::EFileError(u"A %%LIST:Name%% tag names no list or file");
  auto list = std::make_shared<TListValues>();
  // Raises EFileError naming the file (and the limit, for a file past it).
  list->Lines.LoadFromFile(rtl::String(AName), rtl::kListFileLimit);
  ReadListWeights(*list);
  return list;
}

namespace {

// The name with each backslash escape undone ("sku\.txt" is "sku.txt").
rtl::String WithoutEscapes(rtl::StringView AName) {
  rtl::String plain;
  for (size_t i = 0; i < AName.size(); ++i) {
    if (AName[i] == u'\\' && i + 1 < AName.size()) ++i;
    plain.push_back(AName[i]);
  }
  return plain;
}

}  // namespace

bool NamesList(rtl::StringView AName) {
  if (AName.empty()) return false;
  if (IndexOfBuiltinList(AName) >= 0 || rtl::FileExists(rtl::String(AName))) return true;
  const rtl::String plain = WithoutEscapes(AName);
  return plain != AName && rtl::FileExists(plain);
}

namespace {

// The bytes of a list file's start read to tell whether it is weighted.
constexpr int64_t kListHeadBytes = 64 * 1024;

// Whether the file may be weighted: its start read, and its first line looked at as
// ReadListWeights does (true too when the first line runs past the start read).
bool MayBeWeighted(const rtl::String& AFileName) {
  std::string head(static_cast<size_t>(kListHeadBytes), '\0');
  int64_t got = 0;
  try {
    rtl::TFileStream in(AFileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    got = in.Read(head.data(), kListHeadBytes);
  } catch (const rtl::Exception&) {
    return false;  // unreadable: the run names the file
  }
  head.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
  TListValues start;
  start.Lines.SetBytes(std::move(head));
  if (start.Count() == 1 && got == kListHeadBytes) return true;
  ReadListWeights(start);
  return !start.Weights.Keep.empty() || !start.Problem.empty();
}

}  // namespace

rtl::String ListWeightsProblem(rtl::StringView AName) {
  if (AName.empty() || IndexOfBuiltinList(AName) >= 0) return {};
  rtl::String file(AName);
  if (!rtl::FileExists(file)) file = WithoutEscapes(AName);
  std::error_code error;
  const std::filesystem::path path(rtl::StringToUtf8(file));
  const auto size = std::filesystem::file_size(path, error);
  if (error) return {};
  const auto time = std::filesystem::last_write_time(path, error);
  if (error) return {};
  struct TSeen {
    uintmax_t size;
    std::filesystem::file_time_type time;
    rtl::String problem;
  };
  static std::mutex guard;
  static std::map<rtl::String, TSeen> seen;  // a few entries: the lists a user names
  {
    const std::lock_guard<std::mutex> lock(guard);
    const auto found = seen.find(file);
    if (found != seen.end() && found->second.size == size && found->second.time == time)
      return found->second.problem;
  }
  rtl::String problem;
  if (MayBeWeighted(file)) {
    try {
      problem = ResolveListTag(file)->Problem;
    } catch (const rtl::Exception&) {
      return {};
    }
  }
  const std::lock_guard<std::mutex> lock(guard);
  if (seen.size() >= 256) seen.clear();
  seen[file] = TSeen{size, time, problem};
  return problem;
}

const TListTag& TListTagSources::Resolve(rtl::StringView AParams) {
  const auto found = FLists.find(AParams);
  if (found != FLists.end()) return found->second;
  TListTag tag;
  const rtl::StringView name = SplitTextTransforms(AParams, NamesList, tag.Transforms);
  try {
    tag.Values = ResolveListTag(name);
  } catch (const rtl::EFileError&) {
    // A name escaped as if it were pattern text (sku\.txt, as a rotate line read as a
    // pattern is written) means the name without the escapes when no file has it as written.
    const rtl::String plain = WithoutEscapes(name);
    if (plain == name) throw;
    const std::exception_ptr asWritten = std::current_exception();
    try {
      tag.Values = ResolveListTag(plain);
    } catch (const rtl::EFileError&) {
      std::rethrow_exception(asWritten);
    }
  }
  return FLists.emplace(rtl::String(AParams), std::move(tag)).first->second;
}
