/*
 * Tests the xlsx package on disk and in memory. saveWorkbook and loadWorkbook are checked through
 * round trips of a workbook holding every kind of stored content, and readXlsx through zips built
 * from fixture parts, standing in for files other programs write. Bad, damaged or oversized input
 * must fail with a Fault class and leave the target Workbook as it was, and a failed save must
 * leave the old file and its folder untouched. Parts the store cannot keep are listed after
 * loading, and they block saving over the source file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/date_serial.h"
#include "platform/sheets/files.h"
#include "platform/sheets/workbook.h"
#include "tests/platform/sheets/sheet_fixtures.h"
#include "tests/support/temp_dir.h"

namespace kv::sheets {
namespace {

using kv::lib::test::TempDir;
using test::minimalParts;
using test::Parts;
using test::sheetXml;
using test::zipOf;

// Every kind of content the store holds, on two sheets.
Workbook richBook() {
  Workbook book;
  Sheet& s = *book.addSheet("Данные");
  s.setValue(1, 1, Value::ofText("Привет, мир"));
  // Text outside any single-byte code page must come back unchanged, and so must the padded text,
  // the tab and newline, and text already shaped like the format's _xHHHH_ escape.
  s.setValue(1, 2, Value::ofText("日本語 ✓ € 𝄞"));  // outside the single-byte code pages
  s.setValue(2, 1, Value::ofNumber(-1234.5678));
  s.setValue(2, 2, Value::ofBool(true));
  s.setValue(2, 3, Value::ofBool(false));
  s.setValue(3, 1, Value::ofDate(*kv::date::encodeDate(2024, 3, 1)));
  // The unit is days, so adding 0.5 gives the same date at noon.
  s.setValue(3, 2, Value::ofDate(*kv::date::encodeDate(2024, 3, 1) + 0.5));
  s.setValue(3, 3, Value::ofError("#DIV/0!"));
  // The formula keeps its cached result, which the file stores next to it.
  s.setFormula(4, 1, "A2*2", Value::ofNumber(-2469.1356));
  s.setFormula(4, 2, "A1&\"!\"", Value::ofText("Привет, мир!"));
  s.setValue(5, 1, Value::ofText("  padded  "));
  s.setValue(6, 1, Value::ofText("line1\nline2\ttab"));
  s.setValue(7, 1, Value::ofText("_x0041_ stays"));
  s.editFormat(1, 1, [](Format& f) {
    f.font.bold = true;
    f.font.italic = true;
    f.font.underline = true;
    f.font.size = 14;
    f.font.color = 0x123456;
    f.font.name = "Arial";
    f.fill = 0xFFCC00;
    f.horizontal = HAlign::Left;
    f.vertical = VAlign::Top;
    f.wrap = true;
  });
  s.editFormat(2, 1, [](Format& f) {
    f.numberFormat = "0.00";
    f.border(BorderEdge::Left) = {Border::kContinuous, 2, 0xFF0000};
    f.border(BorderEdge::Right) = {-4115, -4138, std::nullopt};  // medium dashes
    f.border(BorderEdge::Top) = {-4119, 4, std::nullopt};        // double
    f.border(BorderEdge::Bottom) = {Border::kContinuous, 4, 0x0000FF};
    f.rotation = 45;
  });
  s.editFormat(8, 4, [](Format& f) { f.rotation = -30; });
  s.editFormat(9, 4, [](Format& f) { f.rotation = Format::kStacked; });
  s.setColumnWidth(1, 30);
  s.setColumnWidth(5, 2);
  s.setRowHeight(1, 25.5);
  // This picture's bytes and file name must come back after the round trip.
  EXPECT_TRUE(s.insertPictureData(10, 2, test::tinyPng(), "dot.png"));
  Sheet& t = *book.addSheet("Second sheet");
  t.setValue(100, 200, Value::ofNumber(7));
  // Column GR is 7 × 26 + 18 = 200, the cell set on the second sheet. The sheet index -1 scopes
  // the name to the workbook and 0 to the first sheet.
  book.names().push_back({"Total", "'Second sheet'!$GR$100", -1});
  book.names().push_back({"Local", "Данные!$A$2", 0});
  book.addSheet("Hidden")->setHidden(true);
  book.setActiveSheet(1);
  return book;
}

TEST(Xlsx, WhatIsWrittenReadsBack) {
  TempDir dir;
  Workbook book = richBook();
  ASSERT_TRUE(saveWorkbook(book, dir / "rich.xlsx"));
  Workbook back;
  Status s = loadWorkbook(dir / "rich.xlsx", back);
  ASSERT_TRUE(s) << s.message();
  EXPECT_EQ(back.sourcePath(), dir / "rich.xlsx");
  EXPECT_TRUE(back.droppedParts().empty()) << back.droppedParts()[0];
  ASSERT_EQ(back.sheetCount(), 3);
  EXPECT_EQ(back.sheet(0).name(), "Данные");
  EXPECT_EQ(back.sheet(1).name(), "Second sheet");
  EXPECT_TRUE(back.sheet(2).hidden());
  EXPECT_FALSE(back.sheet(1).hidden());
  EXPECT_EQ(back.activeSheet(), 1);
  const Sheet& a = book.sheet(0);
  const Sheet& b = back.sheet(0);
  // Values and formulas, cell by cell.
  a.forEachCell([&](int r, int c, const Cell& cell) {
    SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
    EXPECT_EQ(b.value(r, c), cell.value);
    EXPECT_EQ(b.formula(r, c), cell.formula);
    const Format& want = a.format(r, c);
    const Format& got = b.format(r, c);
    EXPECT_EQ(got.font, want.font);
    EXPECT_EQ(got.fill, want.fill);
    EXPECT_EQ(got.borders, want.borders);
    EXPECT_EQ(got.horizontal, want.horizontal);
    EXPECT_EQ(got.vertical, want.vertical);
    EXPECT_EQ(got.wrap, want.wrap);
    EXPECT_EQ(got.rotation, want.rotation);
    // Number formats are compared only where one was set, because writing gives dates a format of
    // their own.
    if (!want.numberFormat.empty()) {
      EXPECT_EQ(got.numberFormat, want.numberFormat);
    }
  });
  EXPECT_EQ(b.cellCount(), a.cellCount());
  // A date written without a number format was given one.
  EXPECT_EQ(b.format(3, 1).numberFormat, "dd.mm.yyyy");
  EXPECT_EQ(b.format(3, 2).numberFormat, "dd.mm.yyyy hh:mm:ss");
  EXPECT_NEAR(*b.columnWidth(1), 30, 0.01);
  EXPECT_NEAR(*b.columnWidth(5), 2, 0.01);
  // Column 2 never had a width, so none is written or read.
  EXPECT_FALSE(b.columnWidth(2));
  EXPECT_NEAR(*b.rowHeight(1), 25.5, 0.01);
  ASSERT_EQ(b.pictures().size(), 1u);
  EXPECT_EQ(b.pictures()[0].row, 10);
  EXPECT_EQ(b.pictures()[0].col, 2);
  EXPECT_EQ(b.pictures()[0].data, test::tinyPng());
  EXPECT_EQ(b.pictures()[0].name, "dot.png");
  EXPECT_NEAR(b.pictures()[0].scaleX, 1, 0.01);
  EXPECT_EQ(back.sheet(1).value(100, 200), Value::ofNumber(7));
  EXPECT_EQ(back.sheet(1).usedRange(), (Range{100, 200, 100, 200}));
  ASSERT_EQ(back.names().size(), 2u);
  // Each written name must be found somewhere among the names read back.
  for (const DefinedName& n : book.names())
    EXPECT_NE(std::find(back.names().begin(), back.names().end(), n), back.names().end()) << n.name;
  // Saving the read workbook over its source is allowed: nothing was dropped.
  EXPECT_TRUE(saveWorkbook(back, dir / "rich.xlsx"));
}

// The sheet part of a file, inflated.
std::string sheetPart(const std::string& path) {
  int err = 0;
  // Opened read-only and closed with zip_discard, so the archive is never rewritten; a missing
  // archive or entry gives an empty string.
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
  if (!z) return {};
  std::string out;
  if (zip_file_t* f = zip_fopen(z, "xl/worksheets/sheet1.xml", 0)) {
    char buf[4096];
    zip_int64_t n;
    while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    zip_fclose(f);
  }
  zip_discard(z);
  return out;
}

TEST(Xlsx, DaysBeforeMarch1900CountTheDayThatNeverWas) {
  TempDir dir;
  Workbook book;
  Sheet& s = *book.addSheet("S");
  s.setValue(1, 1, Value::ofDate(*kv::date::encodeDate(1900, 2, 1)));  // day 32 in files
  // The file's day count includes a day that never existed, so before March 1900 the written
  // number is one off from the in-memory value, while 1 March and later agree.
  s.setValue(1, 2, Value::ofDate(*kv::date::encodeDate(1900, 3, 1)));  // 61 both ways
  // A value below one, a time of day alone, is written unchanged.
  s.setValue(1, 3, Value::ofDate(0.75));                               // a time of day alone
  ASSERT_TRUE(saveWorkbook(book, dir / "d.xlsx"));
  const std::string xml = sheetPart(dir / "d.xlsx");
  EXPECT_NE(xml.find("<v>32</v>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<v>61</v>"), std::string::npos);
  EXPECT_NE(xml.find("<v>0.75</v>"), std::string::npos);
  Workbook back;
  ASSERT_TRUE(loadWorkbook(dir / "d.xlsx", back));
  // Reading undoes the offset, so all three values equal what was set.
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(back.sheet(0).value(1, c), s.value(1, c)) << c;
}

TEST(Xlsx, AnEmptyWorkbookGetsOneSheet) {
  TempDir dir;
  // The workbook has no sheets at all, yet one empty sheet is what reads back.
  ASSERT_TRUE(saveWorkbook(Workbook{}, dir / "empty.xlsx"));
  Workbook back;
  ASSERT_TRUE(loadWorkbook(dir / "empty.xlsx", back));
  EXPECT_EQ(back.sheetCount(), 1);
  EXPECT_TRUE(back.sheet(0).usedRange().empty());
}

TEST(Xlsx, CellTypesOtherProgramsWrite) {
  TempDir dir;
  // A1 points at shared string 0. The inline string joins its two runs into inline, and the ISO
  // date at 06:00 adds a quarter day. A str cell keeps both its formula and its text result.
  const std::string data =
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" "
      "t=\"inlineStr\"><is><t>in</t><t>line</t></is></c>"
      "<c r=\"C1\" t=\"b\"><v>1</v></c><c r=\"D1\" t=\"e\"><v>#N/A</v></c>"
      "<c r=\"E1\" t=\"d\"><v>2024-03-01T06:00:00</v></c><c r=\"F1\" "
      "t=\"str\"><f>A1</f><v>один</v></c></row>"
      // Rows and cells without r follow the previous ones.
      "<row><c><v>1</v></c><c><v>2.5E3</v></c></row>"
      // A shared formula copied down.
      "<row r=\"5\"><c r=\"A5\"><f t=\"shared\" ref=\"A5:A7\" "
      "si=\"0\">B5*2+$C$1</f><v>0</v></c></row>"
      "<row r=\"6\"><c r=\"A6\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row>"
      "<row r=\"7\"><c r=\"A7\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row>";
  const std::string bytes = zipOf(minimalParts(sheetXml(data)), dir / "t.zip");
  Workbook book;
  Status s = readXlsx(bytes, book);
  ASSERT_TRUE(s) << s.message();
  const Sheet& sh = book.sheet(0);
  EXPECT_EQ(sh.value(1, 1), Value::ofText("один"));
  EXPECT_EQ(sh.value(1, 2), Value::ofText("inline"));
  EXPECT_EQ(sh.value(1, 3), Value::ofBool(true));
  EXPECT_EQ(sh.value(1, 4), Value::ofError("#N/A"));
  EXPECT_EQ(sh.value(1, 5), Value::ofDate(*kv::date::encodeDate(2024, 3, 1) + 0.25));
  EXPECT_EQ(sh.value(1, 6), Value::ofText("один"));
  EXPECT_EQ(sh.formula(1, 6), "A1");
  EXPECT_EQ(sh.value(2, 1), Value::ofNumber(1));
  EXPECT_EQ(sh.value(2, 2), Value::ofNumber(2500));
  EXPECT_EQ(sh.formula(5, 1), "B5*2+$C$1");
  EXPECT_EQ(sh.formula(6, 1), "B6*2+$C$1");
  EXPECT_EQ(sh.formula(7, 1), "B7*2+$C$1");
}

TEST(Xlsx, ArrayFormulasStayArrayFormulas) {
  TempDir dir;
  Workbook book;
  Sheet& s = *book.addSheet("S");
  s.setValue(1, 1, Value::ofNumber(1));
  s.setValue(1, 2, Value::ofNumber(2));
  s.setValue(2, 1, Value::ofNumber(3));
  s.setValue(2, 2, Value::ofNumber(4));
  // A single-cell block at A4; as with setFormula, the leading '=' is not stored.
  ASSERT_TRUE(s.setArrayFormula({4, 1, 4, 1}, "=SUM(A1:B1*A2:B2)", Value::ofNumber(11)));
  ASSERT_TRUE(s.setArrayFormula({1, 4, 2, 4}, "TRANSPOSE(A1:B1)", Value::ofNumber(1)));
  // A value put in a cell of the block other than its top-left cell leaves the array formula in
  // place.
  s.setValue(2, 4, Value::ofNumber(2));
  // The first row, 3, lies below the last, 2, so the block holds no cells.
  EXPECT_FALSE(s.setArrayFormula({3, 3, 2, 3}, "A1")) << "an empty block";
  const std::vector<ArrayFormula> arrays = {{{4, 1, 4, 1}, "SUM(A1:B1*A2:B2)"},
                                            {{1, 4, 2, 4}, "TRANSPOSE(A1:B1)"}};
  EXPECT_EQ(s.arrayFormulas(), arrays);
  ASSERT_TRUE(saveWorkbook(book, dir / "a.xlsx"));
  Workbook back;
  ASSERT_TRUE(loadWorkbook(dir / "a.xlsx", back));
  const Sheet& b = back.sheet(0);
  // Read back in row order, so the D1:D2 block, which starts in row 1, comes before the one at A4.
  EXPECT_EQ(b.arrayFormulas(), (std::vector<ArrayFormula>{arrays[1], arrays[0]}))
      << "read in the sheet's order";
  EXPECT_EQ(b.value(4, 1), Value::ofNumber(11));
  EXPECT_EQ(b.value(1, 4), Value::ofNumber(1));
  EXPECT_EQ(b.value(2, 4), Value::ofNumber(2)) << "the block's other cells keep their results";

  // Another value in the top-left cell ends the array formula; a block over another replaces it.
  s.setValue(4, 1, Value::ofNumber(5));
  // D2:D3 overlaps the D1:D2 block and replaces it, and the value written at A4 has already ended
  // the other one.
  ASSERT_TRUE(s.setArrayFormula({2, 4, 3, 4}, "A1:A2", Value::ofNumber(2)));
  EXPECT_EQ(s.arrayFormulas(), (std::vector<ArrayFormula>{{{2, 4, 3, 4}, "A1:A2"}}));

  // Written by other programs; a block that does not start at its cell is a plain formula.
  const std::string data =
      "<row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"A1:B1\">C1:D1</f><v>7</v></c>"
      "<c r=\"B1\"><v>8</v></c><c r=\"E1\"><f t=\"array\" ref=\"A9\">C1</f><v>7</v></c>"
      "<c r=\"F1\"><f t=\"array\" ref=\"F1\">C1*2</f><v>14</v></c></row>";
  Workbook other;
  ASSERT_TRUE(readXlsx(zipOf(minimalParts(sheetXml(data)), dir / "t.zip"), other));
  EXPECT_EQ(other.sheet(0).arrayFormulas(),
            (std::vector<ArrayFormula>{{{1, 1, 1, 2}, "C1:D1"}, {{1, 6, 1, 6}, "C1*2"}}));
  EXPECT_EQ(other.sheet(0).formula(1, 5), "C1");
  EXPECT_EQ(other.sheet(0).value(1, 2), Value::ofNumber(8));
}

TEST(Xlsx, BadInputIsAnErrorAndChangesNothing) {
  TempDir dir;
  auto sheet = [](const std::string& data) { return minimalParts(sheetXml(data)); };
  // A document type with nested entities, each level ten references to the one below; reading it
  // must fail with Format.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
      "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
      "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
      "<worksheet><sheetData><row><c "
      "t=\"inlineStr\"><is><t>&lol3;</t></is></c></row></sheetData></worksheet>";
  Parts noWorkbook = sheet("");
  // Removing entry [1], the workbook part, leaves the package relationship pointing at nothing.
  noWorkbook.erase(noWorkbook.begin() + 1);
  Parts badName = sheet("");
  badName[1].second =
      std::string("<workbook xmlns=\"") + test::kMainNs + "\" xmlns:r=\"" + test::kRelNs +
      "\"><sheets><sheet name=\"a:b\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  struct Case {
    const char* what;
    Parts parts;
    Fault fault;
  };
  const Case cases[] = {
      {"shared string index out of range", sheet("<row><c r=\"A1\" t=\"s\"><v>1</v></c></row>"),
       Fault::Format},
      {"negative shared string index", sheet("<row><c r=\"A1\" t=\"s\"><v>-1</v></c></row>"),
       Fault::Format},
      {"column past the grid", sheet("<row><c r=\"XFE1\"><v>1</v></c></row>"), Fault::Limits},
      {"row past the grid", sheet("<row><c r=\"A1048577\"><v>1</v></c></row>"), Fault::Limits},
      {"row number past the grid", sheet("<row r=\"1048577\"/>"), Fault::Limits},
      {"huge row number", sheet("<row><c r=\"A99999999999999999999\"><v>1</v></c></row>"),
       Fault::Limits},
      {"row zero", sheet("<row><c r=\"A0\"><v>1</v></c></row>"), Fault::Limits},
      {"a reference without a row", sheet("<row><c r=\"AB\"><v>1</v></c></row>"), Fault::Format},
      {"a bad number", sheet("<row><c r=\"A1\"><v>12abc</v></c></row>"), Fault::Format},
      {"a bad date", sheet("<row><c r=\"A1\" t=\"d\"><v>2024-13-45</v></c></row>"), Fault::Format},
      {"a style out of range", sheet("<row><c r=\"A1\" s=\"7\"><v>1</v></c></row>"), Fault::Format},
      {"an unknown cell type", sheet("<row><c r=\"A1\" t=\"zz\"><v>1</v></c></row>"),
       Fault::Format},
      {"malformed XML", sheet("<row><c r=\"A1\"><v>1</v></row>"), Fault::Format},
      {"entity expansion", minimalParts(laughs), Fault::Format},
      {"no workbook part", noWorkbook, Fault::Format},
      {"a bad sheet name", badName, Fault::Format},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workbook book;
    // Each case starts from a book with one sheet holding 42, which must survive the failed read
    // unchanged.
    book.addSheet("kept")->setValue(1, 1, Value::ofNumber(42));
    Status s = readXlsx(zipOf(c.parts, dir / "case.zip"), book);
    EXPECT_FALSE(s);
    EXPECT_EQ(s.fault(), c.fault) << s.message();
    ASSERT_EQ(book.sheetCount(), 1);
    EXPECT_EQ(book.sheet(0).value(1, 1), Value::ofNumber(42));
  }
}

TEST(Xlsx, DamagedZipsAreErrors) {
  TempDir dir;
  ASSERT_TRUE(saveWorkbook(richBook(), dir / "rich.xlsx"));
  const std::string good = *TempDir::read(dir / "rich.xlsx");
  // Truncated anywhere, or with bytes changed in the middle.
  for (std::size_t len : {std::size_t{0}, std::size_t{4}, std::size_t{30}, good.size() / 3,
                          good.size() / 2, good.size() - 23, good.size() - 1}) {
    Workbook book;
    Status s = readXlsx(good.substr(0, len), book);
    EXPECT_FALSE(s) << len;
    // A failed read into an empty book leaves it with no sheets at all.
    EXPECT_EQ(book.sheetCount(), 0);
  }
  // Sixteen bytes flipped with 0x5A at about seven evenly spaced offsets; the result is ignored,
  // and only a return without a crash is checked.
  for (std::size_t at = 40; at < good.size(); at += good.size() / 7) {
    std::string bad = good;
    for (std::size_t k = at; k < std::min(at + 16, bad.size()); ++k)
      bad[k] = static_cast<char>(bad[k] ^ 0x5A);
    Workbook book;
    readXlsx(bad, book);  // an error or, where only slack bytes changed, a workbook: no crash
  }
  Workbook book;
  EXPECT_EQ(readXlsx("not a zip at all", book).fault(), Fault::Format);
}

TEST(Xlsx, AnEntryHeldTwiceIsNamed) {
  TempDir dir;
  Parts parts = minimalParts(sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
  parts.emplace_back("xl/worksheets/sheet2.xml", sheetXml(""));
  std::string zip = zipOf(parts, dir / "twice.zip");
  // The second sheet's name, in its local and central headers, made the first one's.
  const std::string second = "xl/worksheets/sheet2.xml";
  std::size_t renamed = 0;
  for (std::size_t p = zip.find(second); p != std::string::npos; p = zip.find(second, p + 1))
    zip[p + second.size() - 5] = '1', ++renamed;
  ASSERT_EQ(renamed, 2u);
  Workbook book;
  const Status s = readXlsx(zip, book);
  EXPECT_EQ(s.fault(), Fault::Format);
  // The message names the duplicated entry, and the book gains no sheet.
  EXPECT_EQ(s.message(), "not a workbook (zip): the package holds xl/worksheets/sheet1.xml twice");
  EXPECT_EQ(book.sheetCount(), 0);
}

// The declared size of the sheet part, in its local and central headers, set below its real size.
std::string understate(std::string zip, const std::string& part, std::uint32_t size) {
  // Writes size as four little-endian bytes at the given offset.
  auto patch = [&](std::size_t at) {
    for (int i = 0; i < 4; ++i)
      zip[at + static_cast<std::size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xFF);
  };
  for (std::size_t p = zip.find("PK\x03\x04"); p != std::string::npos;
       p = zip.find("PK\x03\x04", p + 4))
    if (zip.compare(p + 30, part.size(), part) == 0) patch(p + 22);
  for (std::size_t p = zip.find("PK\x01\x02"); p != std::string::npos;
       p = zip.find("PK\x01\x02", p + 4))
    if (zip.compare(p + 46, part.size(), part) == 0) patch(p + 24);
  return zip;
}

TEST(Xlsx, PartsLargerThanAllowed) {
  TempDir dir;
  std::string rows;
  // About 40 bytes per row gives a sheet part of roughly 8000 bytes holding 200 cells.
  for (int r = 1; r <= 200; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) +
            "\"><v>1</v></c></row>";
  const std::string good = zipOf(minimalParts(sheetXml(rows)), dir / "big.zip");
  Workbook book;
  ASSERT_TRUE(readXlsx(good, book));
  EXPECT_EQ(book.sheet(0).cellCount(), 200u);
  // Inflating past the size the entry declares.
  Workbook other;
  // The entry claims 100 bytes but inflates to far more, so the read must stop and fail, adding no
  // sheet.
  Status s = readXlsx(understate(good, "xl/worksheets/sheet1.xml", 100), other);
  EXPECT_FALSE(s);
  EXPECT_EQ(other.sheetCount(), 0);
  // Past the reader's limits.
  ReadLimits small;
  small.maxPartBytes = 1000;
  // maxPartBytes 1000 is below the sheet part's size, and maxCells 150 is below its 200 cells.
  EXPECT_EQ(readXlsx(good, other, small).fault(), Fault::Limits);
  ReadLimits few;
  few.maxCells = 150;
  EXPECT_EQ(readXlsx(good, other, few).fault(), Fault::Limits);
  EXPECT_EQ(other.sheetCount(), 0);
  // One long shared string in many cells: the copies count.
  std::string refs;
  for (int r = 1; r <= 100; ++r) refs += "<row><c t=\"s\"><v>0</v></c></row>";
  // 100 cells each holding a copy of the 10000-byte string make 1,000,000 bytes of text: a limit
  // of 500000 fails, and a limit of exactly 1000000 passes.
  const std::string copies =
      zipOf(minimalParts(sheetXml(refs), "<si><t>" + std::string(10000, 'x') + "</t></si>"),
            dir / "copies.zip");
  ReadLimits text;
  text.maxTextBytes = 500000;
  EXPECT_EQ(readXlsx(copies, other, text).fault(), Fault::Limits);
  text.maxTextBytes = 1000000;
  EXPECT_TRUE(readXlsx(copies, other, text));
}

TEST(Xlsx, PartsTheStoreDoesNotKeepAreListed) {
  TempDir dir;
  Parts parts =
      minimalParts(sheetXml("<row><c r=\"A1\"><v>1</v></c></row>", "",
                            "<mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells>"));
  parts.push_back({"xl/charts/chart1.xml", "<chartSpace/>"});
  parts.push_back({"xl/vbaProject.bin", "macros"});
  parts.push_back({"docProps/app.xml", "<Properties/>"});  // harmless
  const std::string path = dir / "with_chart.xlsx";
  kv::writeFileBytes(path, zipOf(parts, dir / "tmp.zip"));
  const std::string before = *TempDir::read(path);
  Workbook book;
  ASSERT_TRUE(loadWorkbook(path, book));
  const auto& dropped = book.droppedParts();
  auto listed = [&](std::string_view what) {
    return std::any_of(dropped.begin(), dropped.end(),
                       [&](const std::string& d) { return d.find(what) != std::string::npos; });
  };
  EXPECT_TRUE(listed("xl/charts/chart1.xml"));
  EXPECT_TRUE(listed("xl/vbaProject.bin"));
  // A dropped feature inside a kept part is listed by description, not by path, and docProps is
  // not listed.
  EXPECT_TRUE(listed("merged cells"));
  EXPECT_FALSE(listed("docProps"));
  // Not over its source, also through another name for the same file; any other name works.
  book.sheet(0).setValue(2, 2, Value::ofNumber(5));
  Status s = saveWorkbook(book, path);
  // The refusal names the dropped chart part.
  EXPECT_EQ(s.fault(), Fault::KeptParts);
  EXPECT_NE(s.message().find("xl/charts/chart1.xml"), std::string::npos);
  std::filesystem::create_symlink(path, dir / "link.xlsx");
  // The link resolves to the same file, so it is refused too, and the source keeps its bytes.
  EXPECT_EQ(saveWorkbook(book, dir / "link.xlsx").fault(), Fault::KeptParts);
  EXPECT_EQ(*TempDir::read(path), before);
  EXPECT_TRUE(saveWorkbook(book, dir / "copy.xlsx"));
}

TEST(Xlsx, AFailedSaveKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir / "book.xlsx";
  ASSERT_TRUE(saveWorkbook(richBook(), path));
  const std::string before = *TempDir::read(path);
  const std::size_t entries = dir.entries();
  Workbook tooLong;
  // A 40000-character text fails the save with Limits, after the old file at path already exists.
  tooLong.addSheet("S")->setValue(1, 1, Value::ofText(std::string(40000, 'x')));
  Status s = saveWorkbook(tooLong, path);
  EXPECT_EQ(s.fault(), Fault::Limits);
  EXPECT_EQ(*TempDir::read(path), before);
  // Same bytes and same number of entries: no temporary file is left behind.
  EXPECT_EQ(dir.entries(), entries);  // no temporary file left behind
  // A folder in the way of the rename.
  dir.subdir("folder.xlsx");
  EXPECT_EQ(saveWorkbook(richBook(), dir / "folder.xlsx").fault(), Fault::Io);
  EXPECT_EQ(saveWorkbook(richBook(), dir / "no/such/dir/x.xlsx").fault(), Fault::Io);
  // An empty path is refused as an Argument fault, not an Io one.
  EXPECT_EQ(saveWorkbook(richBook(), "").fault(), Fault::Argument);
}

TEST(Xlsx, LoadingFailuresLeaveTheWorkbookAlone) {
  TempDir dir;
  Workbook book;
  book.addSheet("kept");
  EXPECT_EQ(loadWorkbook(dir / "missing.xlsx", book).fault(), Fault::Io);
  dir.subdir("folder.xlsx");
  // A missing file and a folder both fail as Io, and a file that is not a zip fails as Format with
  // its name in the message.
  EXPECT_EQ(loadWorkbook(dir / "folder.xlsx", book).fault(), Fault::Io);
  dir.file("text.xlsx", "plain text");
  Status s = loadWorkbook(dir / "text.xlsx", book);
  EXPECT_EQ(s.fault(), Fault::Format);
  EXPECT_NE(s.message().find("text.xlsx"), std::string::npos);
  // After all three failures the book still has its one sheet, kept.
  ASSERT_EQ(book.sheetCount(), 1);
  EXPECT_EQ(book.sheet(0).name(), "kept");
}

TEST(Xlsx, FileFormatFollowsTheName) {
  // The .xls ending counts in any letter case, but only in the final name: a bare .xls, a folder
  // named d.xls and .xlsm all give false.
  for (auto [name, xls] : {std::pair{"a.xls", true},
                           {"/d/A.XLS", true},
                           {"a.xlsx", false},
                           {".xls", false},
                           {"/d.xls/a", false},
                           {"a.xlsm", false}})
    EXPECT_EQ(isXlsName(name), xls) << name;
}

}  // namespace
}  // namespace kv::sheets
