/*
 * Converts column types to and from the names a data set file writes, through one table of kinds
 * and names used both ways, so a name ColumnTypeName writes parses back to the same kind. Unknown
 * names are refused.
 */
#include "generator/ColumnType.h"

#include <array>

#include "rtl/AsciiText.h"
#include "rtl/SysUtils.h"

using rtl::String;
using rtl::StringView;

namespace {

struct TKindName {
  TColumnKind kind;
  StringView name;
};

constexpr std::array kKindNames = {
    TKindName{TColumnKind::Text, u"text"},           TKindName{TColumnKind::Integer, u"integer"},
    TKindName{TColumnKind::Numeric, u"numeric"},     TKindName{TColumnKind::Date, u"date"},
    TKindName{TColumnKind::Timestamp, u"timestamp"}, TKindName{TColumnKind::Uuid, u"uuid"},
    TKindName{TColumnKind::Boolean, u"boolean"},
};

constexpr int kMaxScale = 18;

}  // namespace

bool ParseColumnType(StringView AText, TColumnType& AType) {
  StringView name = AText;
  int scale = 0;
  const size_t open = AText.find(u'(');
  if (open != StringView::npos) {
    // Only numeric takes a scale: "numeric(2)".
    if (AText.size() < open + 3 || AText.back() != u')') return false;
    // For "numeric(2)" open is 7 and the size 10, so the digits are the single character at 8.
    const StringView digits = AText.substr(open + 1, AText.size() - open - 2);
    if (digits.empty() || digits.size() > 2) return false;
    for (char16_t d : digits) {
      if (d < u'0' || d > u'9') return false;
      scale = scale * 10 + (d - u'0');
    }
    if (scale > kMaxScale) return false;
    // The scale is read before the name is checked: any other name with parentheses is refused,
    // and "numeric(0)" gives scale 0, the same as "numeric".
    name = AText.substr(0, open);
    if (!rtl::SameAsciiText(name, u"numeric")) return false;
  }
  for (const TKindName& k : kKindNames) {
    if (rtl::SameAsciiText(name, k.name)) {
      AType = TColumnType{k.kind, scale};
      return true;
    }
  }
  return false;
}

String ColumnTypeName(const TColumnType& AType) {
  for (const TKindName& k : kKindNames) {
    if (k.kind != AType.kind) continue;
    String name(k.name);
    if (AType.kind == TColumnKind::Numeric && AType.scale > 0) {
      name += u'(';
      rtl::AppendInt(name, AType.scale);
      name += u')';
    }
    return name;
  }
  // Reached only for a kind missing from the table.
  return u"text";
}
