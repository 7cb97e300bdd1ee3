// The CREATE TABLE of SQL text: each column's type and the keys in each quoting's dialect.
#include <gtest/gtest.h>

#include "run/RowFormat.h"

namespace {

using rtl::String;

// Paired with kTypes by position: id is Integer, amount Numeric with scale 2, and so on, down to
// whole, which is Numeric with scale 0.
const std::vector<String> kColumns = {u"id",   u"amount", u"born", u"seen",
                                      u"uuid", u"ok",     u"name", u"whole"};
// The second field is the scale; the expected texts always use a precision of 38, so {Numeric, 2}
// becomes NUMERIC(38,2) or DECIMAL(38,2).
const std::vector<TColumnType> kTypes = {{TColumnKind::Integer}, {TColumnKind::Numeric, 2},
                                         {TColumnKind::Date},    {TColumnKind::Timestamp},
                                         {TColumnKind::Uuid},    {TColumnKind::Boolean},
                                         {TColumnKind::Text},    {TColumnKind::Numeric, 0}};

// The quoting style picks the dialect. No quotes and double quotes share NUMERIC, TIMESTAMP, UUID
// and TEXT. Backticks use DECIMAL, DATETIME, CHAR(36) and LONGTEXT. Square brackets use DATETIME2,
// UNIQUEIDENTIFIER, BIT and NVARCHAR(MAX), and guard with IF OBJECT_ID in place of IF NOT EXISTS.
TEST(SQLCreateTableText, EachTypeInEachDialect) {
  struct Case {
    TSQLNameQuotes quotes;
    const char16_t* expected;
  } cases[] = {
      {qNone,
       u"CREATE TABLE IF NOT EXISTS s.t (id BIGINT, amount NUMERIC(38,2), born DATE, seen "
       u"TIMESTAMP, uuid UUID, ok BOOLEAN, name TEXT, whole NUMERIC(38,0));"},
      {qDoubleQuotes,
       u"CREATE TABLE IF NOT EXISTS \"s\".\"t\" (\"id\" BIGINT, \"amount\" NUMERIC(38,2), "
       u"\"born\" DATE, \"seen\" TIMESTAMP, \"uuid\" UUID, \"ok\" BOOLEAN, \"name\" TEXT, "
       u"\"whole\" NUMERIC(38,0));"},
      {qBackticks,
       u"CREATE TABLE IF NOT EXISTS `s`.`t` (`id` BIGINT, `amount` DECIMAL(38,2), `born` DATE, "
       u"`seen` DATETIME, `uuid` CHAR(36), `ok` BOOLEAN, `name` LONGTEXT, `whole` "
       u"DECIMAL(38,0));"},
      {qSquareBrackets,
       u"IF OBJECT_ID(N'[s].[t]', N'U') IS NULL CREATE TABLE [s].[t] ([id] BIGINT, [amount] "
       u"DECIMAL(38,2), [born] DATE, [seen] DATETIME2, [uuid] UNIQUEIDENTIFIER, [ok] BIT, "
       u"[name] NVARCHAR(MAX), [whole] DECIMAL(38,0));"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rtl::StringToUtf8(SQLCreateTableText(u"s.t", kColumns, c.quotes, kTypes)),
              rtl::StringToUtf8(c.expected));
  // Without types (or too few), every column is text.
  EXPECT_EQ(SQLCreateTableText(u"t", {u"a", u"b"}, qBackticks, {TColumnType{TColumnKind::Integer}}),
            u"CREATE TABLE IF NOT EXISTS `t` (`a` BIGINT, `b` LONGTEXT);");
  // With no type list at all, the one column is TEXT and the unquoted name is written as is.
  EXPECT_EQ(SQLCreateTableText(u"t", {u"a"}, qNone), u"CREATE TABLE IF NOT EXISTS t (a TEXT);");
}

// A primary key of two columns and two foreign keys; text in a key gets a type the server
// can index.
TEST(SQLCreateTableText, KeysFollowTheColumns) {
  const std::vector<String> columns = {u"order", u"line", u"product", u"code"};
  // The text column "code" is in a foreign key, so its type depends on the dialect.
  const std::vector<TColumnType> types = {
      {TColumnKind::Integer}, {TColumnKind::Integer}, {TColumnKind::Uuid}, {TColumnKind::Text}};
  // Each key lists column indexes of this table, the table it refers to (quoted per dot part) and
  // the columns there; {2, 3} maps product and code to products(id, code).
  const std::vector<TForeignKey> foreign = {{{0}, u"shop.orders", {u"id"}},
                                            {{2, 3}, u"products", {u"id", u"code"}}};
  struct Case {
    TSQLNameQuotes quotes;
    const char16_t* expected;
  } cases[] = {
      {qDoubleQuotes,
       u"CREATE TABLE IF NOT EXISTS \"lines\" (\"order\" BIGINT, \"line\" BIGINT, \"product\" "
       u"UUID, \"code\" TEXT, PRIMARY KEY (\"order\", \"line\"), FOREIGN KEY (\"order\") "
       u"REFERENCES \"shop\".\"orders\" (\"id\"), FOREIGN KEY (\"product\", \"code\") "
       u"REFERENCES \"products\" (\"id\", \"code\"));"},
      {qBackticks,
       u"CREATE TABLE IF NOT EXISTS `lines` (`order` BIGINT, `line` BIGINT, `product` "
       u"CHAR(36), `code` VARCHAR(255), PRIMARY KEY (`order`, `line`), FOREIGN KEY (`order`) "
       u"REFERENCES `shop`.`orders` (`id`), FOREIGN KEY (`product`, `code`) REFERENCES "
       u"`products` (`id`, `code`));"},
      {qSquareBrackets,
       u"IF OBJECT_ID(N'[lines]', N'U') IS NULL CREATE TABLE [lines] ([order] BIGINT, [line] "
       u"BIGINT, [product] UNIQUEIDENTIFIER, [code] NVARCHAR(450), PRIMARY KEY ([order], "
       u"[line]), FOREIGN KEY ([order]) REFERENCES [shop].[orders] ([id]), FOREIGN KEY "
       u"([product], [code]) REFERENCES [products] ([id], [code]));"},
  };
  // The primary key {0, 1} names order and line, and the keys follow all the columns in the given
  // order. code stays TEXT with double quotes but becomes VARCHAR(255) with backticks and
  // NVARCHAR(450) with brackets.
  for (const Case& c : cases)
    EXPECT_EQ(
        rtl::StringToUtf8(SQLCreateTableText(u"lines", columns, c.quotes, types, {0, 1}, foreign)),
        rtl::StringToUtf8(c.expected));
}

}  // namespace
