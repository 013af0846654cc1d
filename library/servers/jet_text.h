// The texts that the workbook connection understands: its connection text and the one
// statement it runs. Nothing else is SQL here: a text outside this grammar is refused whole,
// so no other statement can ever run against a workbook.
//
//   connection: key=value pairs separated by ';' (keys case-blind, a value in double or
//               single quotes may hold ';', a doubled quote stands for one); the provider
//               must be Jet 4.0, "Data Source" names the file, "Extended Properties" must
//               name an Excel format.
//   statement:  insert into [Name$] [(col, ...)] values (literal, ...) [;]
//               keywords in any case; a column is a bare name or one in [brackets];
//               a literal is a number (sign, digits, '.' decimals, exponent), a text in
//               single quotes with '' for a quote, or NULL.
//
//   auto c = parseConnectionText("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"a.xls\";"
//                                "Extended Properties=Excel 8.0;");   // c->dataSource "a.xls"
//   auto s = parseInsert("insert into [Sheet1$] (A,B)  values (1,'x');");
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::lib::servers {

struct JetConnectionText {
  std::string provider;
  std::string dataSource;
  std::string extendedProperties;
};

// The parts of a connection text, or nullopt with the reason in error (CP1251 text of the
// caller's choosing is never echoed, only the reason).
std::optional<JetConnectionText> parseConnectionText(std::string_view text, std::string& error);

enum class LiteralKind : std::uint8_t { Number, Text, Null };

struct JetLiteral {
  LiteralKind kind = LiteralKind::Null;
  double number = 0;
  std::string text;
};

struct JetInsert {
  std::string sheet;                 // the name before '$', as written
  std::vector<std::string> columns;  // empty: the values go to the columns in order
  std::vector<JetLiteral> values;
};

// The statement, or nullopt with the reason in error. With a column list, names and values
// must be as many; names are unique (case-blind ASCII).
std::optional<JetInsert> parseInsert(std::string_view sql, std::string& error);

}  // namespace kv::lib::servers
