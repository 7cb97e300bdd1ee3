#include "run/RowWriter.h"

#include "rtl/SysUtils.h"

rtl::String QuoteSQLName(const rtl::String& Name, TSQLNameQuotes Quotes) {
  (void)Quotes;
  return Name;
}

void AppendQuotedValue(rtl::String& AOut, rtl::StringView AValue, bool AQuote,
                       const rtl::String& ASQuote, const rtl::String& ADoubleQuote) {
  (void)AQuote; (void)ASQuote; (void)ADoubleQuote;
  AOut.append(AValue);
}

bool IsWrittenColumn(rtl::StringView AName, bool AAliasSymbol, const rtl::String& ASymbol) {
  return !AAliasSymbol || AName.substr(0, ASymbol.size()) != ASymbol;
}

void GenerateRows(TGenerateRowsSettings&, TQuorvane&, TProgress&) {
  throw rtl::Exception(u"GenerateRows is not available yet");
}
