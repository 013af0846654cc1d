// The workbook store: sheets of cells with values, formulas and their cached results, cell
// formats, column widths, row heights and pictures. It knows nothing of scripts or of the
// automation servers built on it; files are read and written through files.h.
//
// Conventions:
// - Rows and columns are 1-based, rows 1..kMaxRows, columns 1..kMaxCols. A call with a cell
//   outside the grid changes nothing and reports false.
// - Texts (cell texts, sheet names, formulas, number formats) are UTF-8 as a file holds them;
//   converting to the script's code page is the caller's business.
// - Colours are 0xRRGGBB.
// - Border line styles and weights are the automation interface's numbers (see Border), so a
//   server can store what it is given and read back the same.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::sheets {

inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxCols = 16384;

constexpr bool validCell(int row, int col) {
  return row >= 1 && row <= kMaxRows && col >= 1 && col <= kMaxCols;
}

// Why an operation failed. The message is UTF-8 and names the file or the part at fault.
enum class Fault {
  None,
  Argument,     // a bad cell, sheet name, index or value given by the caller
  Io,           // the file could not be read, written, synced or renamed
  Format,       // the file is not a workbook the store can read (corrupt zip, malformed XML...)
  Limits,       // the file exceeds a limit (cells past the grid, a part too large when inflated)
  Picture,      // not a PNG, JPEG, GIF or BMP picture, or a damaged one
  KeptParts,    // saving over the source would drop parts the store does not hold
  NoConverter,  // ".xls" needs LibreOffice, which is not installed
  Converter,    // LibreOffice failed or ran past its time limit
  Stopped,      // the user stopped the run while LibreOffice was converting
};

class Status {
 public:
  Status() = default;
  static Status fail(Fault fault, std::string message) { return Status(fault, std::move(message)); }
  bool ok() const { return fault_ == Fault::None; }
  explicit operator bool() const { return ok(); }
  Fault fault() const { return fault_; }
  const std::string& message() const { return message_; }

 private:
  Status(Fault fault, std::string message) : fault_(fault), message_(std::move(message)) {}
  Fault fault_ = Fault::None;
  std::string message_;
};

// A cell's value, or the cached result of its formula.
struct Value {
  enum class Kind : std::uint8_t { Empty, Number, Text, Bool, Date, Error };
  Kind kind = Kind::Empty;
  double number = 0;  // Number; Bool as 0 or 1; Date as the day serial (days from 30.12.1899)
  std::string text;   // Text; Error as its code, e.g. "#DIV/0!"

  static Value empty() { return {}; }
  static Value ofNumber(double v) { return {Kind::Number, v, {}}; }
  static Value ofText(std::string utf8) { return {Kind::Text, 0, std::move(utf8)}; }
  static Value ofBool(bool v) { return {Kind::Bool, v ? 1.0 : 0.0, {}}; }
  static Value ofDate(double serial) { return {Kind::Date, serial, {}}; }
  static Value ofError(std::string code) { return {Kind::Error, 0, std::move(code)}; }

  bool isEmpty() const { return kind == Kind::Empty; }
  bool operator==(const Value&) const = default;
};

// One edge of a cell. lineStyle and weight are the automation numbers: line styles
// kLineNone (-4142), 1 continuous, -4115 dash, 4 dash-dot, 5 dash-dot-dot, -4118 dot,
// -4119 double, 13 slanted dash-dot; weights 1 hairline, 2 thin, -4138 medium, 4 thick.
// Other numbers are kept as given and written as the nearest file style.
struct Border {
  static constexpr int kLineNone = -4142;
  static constexpr int kContinuous = 1;
  static constexpr int kThin = 2;
  int lineStyle = kLineNone;
  int weight = kThin;
  std::optional<std::uint32_t> color;  // none: automatic
  bool present() const { return lineStyle != kLineNone; }
  auto operator<=>(const Border&) const = default;
};

enum class BorderEdge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

enum class HAlign : std::uint8_t {
  General,
  Left,
  Center,
  Right,
  Fill,
  Justify,
  CenterAcross,
  Distributed
};
enum class VAlign : std::uint8_t { Bottom, Top, Center, Justify, Distributed };

struct Font {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  double size = 0;                     // points; 0: the default (11)
  std::optional<std::uint32_t> color;  // none: automatic
  std::string name;                    // empty: the default (Calibri)
  auto operator<=>(const Font&) const = default;
};

struct Format {
  Font font;
  std::optional<std::uint32_t> fill;  // solid background; none: no fill
  std::array<Border, 4> borders{};    // indexed by BorderEdge
  std::string numberFormat;           // empty: General
  HAlign horizontal = HAlign::General;
  VAlign vertical = VAlign::Bottom;
  bool wrap = false;
  // Text rotation in degrees, -90..90; kStacked for letters stacked top to bottom.
  static constexpr int kStacked = 255;
  int rotation = 0;

  Border& border(BorderEdge e) { return borders[static_cast<std::size_t>(e)]; }
  const Border& border(BorderEdge e) const { return borders[static_cast<std::size_t>(e)]; }
  bool isDefault() const { return *this == Format{}; }
  auto operator<=>(const Format&) const = default;
  bool operator==(const Format&) const = default;
};

// True when a number format shows dates or times (d, m, y, h, s outside quotes and brackets,
// or one of the built-in date formats' texts).
bool isDateFormat(std::string_view numberFormat);

struct Cell {
  Value value;              // the value, or the cached result when formula is not empty
  std::string formula;      // without the leading '=', as a file holds it; empty: none
  std::uint32_t style = 0;  // index into the workbook's format table; 0 is the default format
  bool hasFormula() const { return !formula.empty(); }
};

enum class PictureType : std::uint8_t { Png, Jpeg, Gif, Bmp };

struct PictureInfo {
  PictureType type = PictureType::Png;
  int width = 0;  // pixels
  int height = 0;
};

// The type and size of a picture from its bytes; Fault::Picture for anything else.
Status identifyPicture(std::string_view bytes, PictureInfo& info);

struct Picture {
  int row = 1;  // the cell of the top-left corner
  int col = 1;
  PictureInfo info;
  std::string data;  // the file's bytes
  std::string name;  // file name shown as its description (UTF-8)
  double scaleX = 1, scaleY = 1;
};

// A block of cells, both corners included. An empty range has lastRow < firstRow.
struct Range {
  int firstRow = 1, firstCol = 1, lastRow = 0, lastCol = 0;
  bool empty() const { return lastRow < firstRow || lastCol < firstCol; }
  bool operator==(const Range&) const = default;
};

// An array formula: one formula entered over a block, held by the block's top-left cell; the
// block's cells hold its cached results.
struct ArrayFormula {
  Range block;
  std::string formula;  // without the leading '=', as the top-left cell holds it
  bool operator==(const ArrayFormula&) const = default;
};

// The width of a text as a cell shows it in a font, in column-width units (characters of the
// default font), the cell's margins included: a program with fonts measures it.
using TextWidth = std::function<double(std::string_view shownUtf8, const Font& font)>;

class FormatTable;
class Workbook;

class Sheet {
 public:
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;
  ~Sheet();

  const std::string& name() const { return name_; }
  // A hidden sheet is saved hidden, unless it is the active one.
  bool hidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }

  // Cells. cell() is null where nothing is stored.
  const Cell* cell(int row, int col) const;
  Value value(int row, int col) const;
  const std::string& formula(int row, int col) const;  // empty: no formula
  // A value replaces the cell's formula; the format stays.
  bool setValue(int row, int col, Value value);
  // Formula without the leading '='; the cached result is what readers see until some
  // spreadsheet program recalculates.
  bool setFormula(int row, int col, std::string formula, Value cached = {});
  // Value and formula go, the format stays.
  bool clearContents(int row, int col);
  // Stores a whole cell; its style must be an index of this workbook's format table.
  bool setCell(int row, int col, Cell cell);
  // Puts a block of values at once, row by row (values.size() is the block's cell count):
  // the same as setValue for each cell, so formulas go, formats stay, an empty value clears.
  bool setValues(const Range& block, std::vector<Value> values);

  // Formats.
  const Format& format(int row, int col) const;
  bool setFormat(int row, int col, const Format& format);
  // Reads the cell's format, lets edit change it and stores the result.
  bool editFormat(int row, int col, const std::function<void(Format&)>& edit);

  // Column widths in characters of the default font, row heights in points; none: default.
  std::optional<double> columnWidth(int col) const;
  bool setColumnWidth(int col, double width);
  std::optional<double> rowHeight(int row) const;
  bool setRowHeight(int row, double height);
  // Sets the width of a column to fit the longest text shown in it (the default width when
  // the column is empty): measured when a measure is given, else estimated from the number
  // of characters and the font's size and weight.
  bool fitColumn(int col, const TextWidth& measure = {});
  static constexpr double kDefaultColumnWidth = 8.43;
  static constexpr double kDefaultRowHeight = 15;

  // Array formulas. setArrayFormula enters formula over the block (inside the grid) in its
  // top-left cell with cached as that cell's result; the block's other cells keep their
  // values as their results, and an array formula the block overlaps goes. An array formula
  // holds while its top-left cell keeps its formula: another value or formula there ends it.
  bool setArrayFormula(const Range& block, std::string formula, Value cached = {});
  // The array formulas that hold, in the order they were entered.
  std::vector<ArrayFormula> arrayFormulas() const;

  // Pictures. insertPicture reads and checks the file (an operating-system path) at once.
  Status insertPicture(int row, int col, const std::string& path);
  Status insertPictureData(int row, int col, std::string bytes, std::string name);
  // Stores a picture as given (its info is taken from its data, which is checked).
  Status addPicture(Picture picture);
  const std::vector<Picture>& pictures() const { return pictures_; }

  // The smallest block holding every cell with a value, a formula or a format other than the
  // default; empty for an empty sheet. Its last row and column are the "last cell".
  Range usedRange() const;
  std::size_t cellCount() const;

  // Every stored cell, row by row, columns ascending.
  void forEachCell(const std::function<void(int row, int col, const Cell&)>& visit) const;
  // The stored cells inside a block, in the same order.
  void forEachCellIn(const Range& block,
                     const std::function<void(int row, int col, const Cell&)>& visit) const;
  const std::map<int, double>& columnWidths() const { return colWidths_; }
  const std::map<int, double>& rowHeights() const { return rowHeights_; }

  Workbook& workbook() { return *book_; }
  const Workbook& workbook() const { return *book_; }

 private:
  friend class Workbook;
  Sheet(Workbook& book, std::string name);
  Cell* cellForWrite(int row, int col);
  void dropIfBare(int row, int col);

  using Row = std::vector<std::pair<int, Cell>>;  // sorted by column
  using Rows = std::map<int, Row>;
  Row* rowForWrite(int row);
  void dropIfBare(Rows::iterator at, Row::iterator cell);

  Workbook* book_;
  std::string name_;
  Rows rows_;
  // The row written last: filling a sheet row by row finds it without a search. Reset
  // whenever a row is erased.
  Rows::iterator lastRow_ = rows_.end();
  std::map<int, double> colWidths_;
  std::map<int, double> rowHeights_;
  std::vector<Picture> pictures_;
  std::vector<ArrayFormula> arrays_;
  bool hidden_ = false;
};

// A defined name: refersTo is a formula without '=' (e.g. "Лист1!$A$1:$B$2"); sheet is the
// 0-based index of the sheet it is local to, or -1 for the whole workbook.
struct DefinedName {
  std::string name;
  std::string refersTo;
  int sheet = -1;
  bool operator==(const DefinedName&) const = default;
};

class Workbook {
 public:
  Workbook();
  ~Workbook();
  Workbook(Workbook&&) noexcept;
  Workbook& operator=(Workbook&&) noexcept;

  // Sheets, 0-based here.
  int sheetCount() const { return static_cast<int>(sheets_.size()); }
  Sheet& sheet(int index) { return *sheets_.at(static_cast<std::size_t>(index)); }
  const Sheet& sheet(int index) const { return *sheets_.at(static_cast<std::size_t>(index)); }
  Sheet* findSheet(std::string_view name);  // case-insensitive, as sheet names compare
  const Sheet* findSheet(std::string_view name) const;
  int indexOf(const Sheet& sheet) const;  // -1 when not in this workbook
  // Adds a sheet at position (the end when out of range). Names: 1..31 characters, none of
  // : \ / ? * [ ], not starting or ending with an apostrophe, unique regardless of case.
  // Null with error set when the name is not allowed.
  Sheet* addSheet(std::string_view name, int position = -1, Status* error = nullptr);
  Status renameSheet(int index, std::string_view name);
  Status checkSheetName(std::string_view name, int exceptIndex = -1) const;
  bool removeSheet(int index);
  int activeSheet() const { return active_; }
  void setActiveSheet(int index);

  std::vector<DefinedName>& names() { return names_; }
  const std::vector<DefinedName>& names() const { return names_; }

  // The interned formats; index 0 is the default format.
  const Format& formatAt(std::uint32_t style) const;
  std::uint32_t intern(const Format& format);
  std::size_t formatCount() const;

  // Where the workbook was read from (empty for a new one) and the parts of that file the
  // store did not keep (charts, comments, macros...), by part name. Saving over the source
  // is refused while this list is not empty.
  const std::string& sourcePath() const { return sourcePath_; }
  const std::vector<std::string>& droppedParts() const { return droppedParts_; }
  void setSource(std::string path, std::vector<std::string> droppedParts);

 private:
  std::vector<std::unique_ptr<Sheet>> sheets_;
  std::unique_ptr<FormatTable> formats_;
  std::vector<DefinedName> names_;
  int active_ = 0;
  std::string sourcePath_;
  std::vector<std::string> droppedParts_;
};

}  // namespace kv::sheets
