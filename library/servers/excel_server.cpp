/*
 * Serves the scriptable spreadsheet objects (application, workbooks, workbook, sheets, sheet,
 * range with its font, interior and borders, pictures) over the sheets store. ExcelApplication
 * owns the open books as shared OpenBook records. Every object below it holds a BookRef or
 * SheetRef (application, book, sheet pointer) and checks it at each use, so a closed book or
 * removed sheet faults instead of being touched. Members are static tables of a name, a getter and
 * an optional setter. Texts cross as CP1251 on the script side and UTF-8 in the store, and each
 * change goes through touched, which clears saved and refreshes a visible view.
 */
#include "library/servers/excel_server.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "engine/runtime/values/ole_registry.h"
#include "library/servers/cell_address.h"
#include "library/servers/sheet_view.h"
#include "library/servers/typed_entry.h"
#include "platform/cp1251.h"
#include "platform/cp1251_text.h"
#include "platform/file_io.h"
#include "platform/sheets/files.h"

namespace kv::lib::servers {

using namespace cp1251::literals;
using engine::IntrusivePtr;
using engine::makeIntrusive;

namespace {

// The one view installed by setSheetView, or null. Without it nothing is shown, AutoFit estimates
// widths, the replace-file question faults in saveAs and the save-changes question counts as no in
// close.
SheetView* gView = nullptr;

// The application's questions (quoted names go between the parts).
constexpr std::string_view kReplaceFile = "Файл "_cp1251;
constexpr std::string_view kReplaceFileEnd = " уже существует. Заменить его?"_cp1251;
constexpr std::string_view kSaveChanges = "Сохранить изменения в файле "_cp1251;

// ---- texts at the script's edge: CP1251 outside, UTF-8 in the store.
std::string utf8Of(std::string_view cp1251Text) {
  return cp1251::toUtf8(cp1251Text);
}
Variant scriptText(std::string_view utf8) {
  Variant v(cp1251::fromUtf8(utf8));
  v.markOleStr();
  return v;
}

// Colours: the script's layout has red in the low byte, the store's RGB in the high one.
std::uint32_t swapRedBlue(std::uint32_t c) {
  // Swaps the low and high bytes and keeps the middle one, so the same function converts both
  // ways: 0x0000FF becomes 0xFF0000 and back again.
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
std::uint32_t storeColour(const Variant& v) {
  const std::int64_t c = v.toInt64();
  // The range is checked before the swap, so -1 or 0x1000000 faults rather than being cut down to
  // 24 bits.
  if (c < 0 || c > 0xFFFFFF) fault("a colour outside 0..FFFFFF");
  return swapRedBlue(static_cast<std::uint32_t>(c));
}
// An absent colour reads as the given automatic value (black for fonts and borders, white for
// fills), swapped into the script's layout and answered as a double.
Variant scriptColour(const std::optional<std::uint32_t>& rgb, std::uint32_t automatic) {
  return Variant(static_cast<double>(swapRedBlue(rgb.value_or(automatic))));
}

// The error values of cells as the platform's error codes.
struct ErrorCode {
  std::string_view text;
  std::int32_t code;
};
// Searched in both directions: scriptValue maps a cell's error text to its code, storeValue maps a
// code back to its text. An unknown text reads as 2015 and an unknown code is stored as "#VALUE!".
constexpr ErrorCode kErrorCodes[] = {{"#NULL!", 2000}, {"#DIV/0!", 2007}, {"#VALUE!", 2015},
                                     {"#REF!", 2023},  {"#NAME?", 2029},  {"#NUM!", 2036},
                                     {"#N/A", 2042}};

// dates separates Value from Value2. Date cells come back as date Variants only when it is set,
// and as plain numbers otherwise. Bool cells keep their truth in number.
Variant scriptValue(const sheets::Value& v, bool dates) {
  using K = sheets::Value::Kind;
  switch (v.kind) {
    case K::Empty:
      return Variant();
    case K::Number:
      return Variant(v.number);
    case K::Text:
      return scriptText(v.text);
    case K::Bool:
      return Variant(v.number != 0);
    case K::Date:
      return dates ? Variant::fromDate(v.number) : Variant(v.number);
    case K::Error:
      for (const ErrorCode& e : kErrorCodes)
        if (e.text == v.text) return Variant::fromError(e.code);
      return Variant::fromError(2015);
  }
  return Variant();
}

// The order of the checks matters: strings first, then booleans, dates and errors, and plain
// numbers last, so a boolean is never stored as -1 or 1. Objects and anything else fault with a
// type mismatch.
sheets::Value storeValue(const Variant& v) {
  using engine::VarType;
  const VarType t = v.type();
  if (t == engine::varEmpty || t == engine::varNull) return sheets::Value::empty();
  // A string is entered as if typed: enterAsTyped decides, so "12" is stored as the number 12, and
  // only text that is neither number nor date stays text, converted to UTF-8.
  if (v.isString()) {
    const TypedEntry e = enterAsTyped(v.str());
    switch (e.kind) {
      case EntryKind::Empty:
        return sheets::Value::empty();
      case EntryKind::Number:
        return sheets::Value::ofNumber(e.number);
      case EntryKind::Date:
        return sheets::Value::ofDate(e.number);
      case EntryKind::Text:
        return sheets::Value::ofText(utf8Of(e.text));
    }
  }
  if (v.isBoolean()) return sheets::Value::ofBool(v.rawBool());
  if (t == engine::varDate) return sheets::Value::ofDate(v.rawDouble());
  if (t == engine::varError) {
    for (const ErrorCode& e : kErrorCodes)
      if (e.code == v.rawInt()) return sheets::Value::ofError(std::string(e.text));
    return sheets::Value::ofError("#VALUE!");
  }
  if (v.isInteger() || v.isFloat()) return sheets::Value::ofNumber(v.toDouble());
  fault("a value a cell cannot hold", engine::kOleTypeMismatch);
}

// Blocks larger than this are refused for values and formats (a whole-sheet Value would
// need gigabytes); whole rows and columns still work for widths and heights.
constexpr std::int64_t kMaxBlockCells = std::int64_t{1} << 22;

// 64-bit, because the whole sheet holds 1048576 × 16384 = 17179869184 cells, past int. The limit
// of 1 << 22 = 4194304 lets columns A:D (exactly 4194304 cells) through and refuses A:E.
std::int64_t cellCount(const CellBlock& b) {
  return std::int64_t{b.rows()} * b.columns();
}

}  // namespace

// Only one view is kept. A new one replaces the last, and nullptr removes it.
void setSheetView(SheetView* view) {
  gView = view;
}
SheetView* sheetView() {
  return gView;
}

// ---------------------------------------------------------------- Args

void answer(Variant* result, Variant&& v) {
  // result is null when the caller does not want a value, so each overload writes only when it is
  // given.
  if (result) *result = std::move(v);
}
void answer(Variant* result, bool v) {
  if (result) *result = Variant(v);
}
void answer(Variant* result, std::int32_t v) {
  if (result) *result = Variant(v);
}
void answer(Variant* result, double v) {
  if (result) *result = Variant(v);
}

int Args::integer(std::size_t i) const {
  return at(i).toInt();
}
double Args::number(std::size_t i) const {
  return at(i).toDouble();
}
bool Args::boolean(std::size_t i) const {
  return at(i).toBool();
}
std::string Args::text(std::size_t i) const {
  return engine::varToStr(at(i));
}

// Grows the per-sheet list on demand, filling new entries with (1, 1); a negative index counts as
// sheet 0. Asking for sheet 4 of an empty list gives five entries. The reference is valid only
// until the list grows again.
std::pair<int, int>& OpenBook::activeCell(int sheet) {
  if (sheet < 0) sheet = 0;
  if (activeCells.size() <= static_cast<std::size_t>(sheet))
    activeCells.resize(static_cast<std::size_t>(sheet) + 1, {1, 1});
  return activeCells[static_cast<std::size_t>(sheet)];
}

namespace {

using AppPtr = IntrusivePtr<ExcelApplication>;
using BookPtr = std::shared_ptr<OpenBook>;

// What every object below an application holds: the application and its workbook, checked
// at each use.
struct BookRef {
  AppPtr app;
  BookPtr book;
  // Quitting the application ends every object under it, not just those of closed books.
  bool gone() const { return app->hasQuit() || !book || book->closed; }
  OpenBook& get() const {
    if (gone()) fault("the workbook is closed");
    return *book;
  }
  // Any change marks the book unsaved and refreshes a visible view.
  void touched() const { app->touched(*book); }
};

struct SheetRef : BookRef {
  sheets::Sheet* sheet = nullptr;
  sheets::Sheet& get() const {
    OpenBook& b = BookRef::get();
    // A sheet removed from its book has index -1 even while the Sheet object still exists, so the
    // pointer is checked by looking it up, not trusted.
    if (b.book.indexOf(*sheet) < 0) fault("the sheet is gone");
    return *sheet;
  }
  // Reads book without checking it; gone checks BookRef::gone first, and members call get before
  // index.
  int index() const { return book->book.indexOf(*sheet); }
  bool gone() const { return BookRef::gone() || index() < 0; }
};

// What Count counts (columns, rows or cells) and how a range prints. Columns and Rows ranges come
// from the Columns, Rows and Entire members.
enum class RangeKind : std::uint8_t { Cells, Columns, Rows };

// An object that stands on a workbook or a sheet (Ref: BookRef, SheetRef), gone with it.
template <class T, class Ref>
class RefObject : public TableObject<T> {
 public:
  explicit RefObject(Ref ref) : ref_(std::move(ref)) {}
  bool gone() const { return ref_.gone(); }
  Ref ref_;
};

class RangeObject;
class SheetObject;
class WorkbookObject;

Variant rangeValue(const SheetRef& at, CellBlock block, RangeKind kind = RangeKind::Cells);
Variant sheetValue(const BookRef& book, sheets::Sheet& sheet);
Variant bookValue(const AppPtr& app, const BookPtr& book);

// ---------------------------------------------------------------- the sheets' collection

class SheetsObject : public RefObject<SheetsObject, BookRef> {
 public:
  using RefObject::RefObject;
  static std::span<const Member<SheetsObject>> members();

  // A string argument is a sheet name (converted to UTF-8 for the lookup); anything else is a
  // 1-based number, so item(1) is sheet 0.
  Variant item(const Variant& which) {
    sheets::Workbook& book = ref_.get().book;
    if (which.isString()) {
      sheets::Sheet* s = book.findSheet(utf8Of(which.str()));
      if (!s) fault("no sheet of that name");
      return sheetValue(ref_, *s);
    }
    const int i = which.toInt();
    if (i < 1 || i > book.sheetCount()) fault("no sheet of that number");
    return sheetValue(ref_, book.sheet(i - 1));
  }
  Variant add(const Args& a);
};

// ---------------------------------------------------------------- a sheet

class SheetObject : public RefObject<SheetObject, SheetRef> {
 public:
  using RefObject::RefObject;
  static std::span<const Member<SheetObject>> members();
};

// ---------------------------------------------------------------- a range

class RangeObject : public RefObject<RangeObject, SheetRef> {
 public:
  // kind_ only changes Count and AutoFit; values and formats always use the whole block.
  RangeObject(SheetRef ref, CellBlock block, RangeKind kind)
      : RefObject(std::move(ref)), block_(block), kind_(kind) {}
  static std::span<const Member<RangeObject>> members();

  sheets::Sheet& sheet() const { return ref_.get(); }
  const SheetRef& ref() const { return ref_; }
  const CellBlock& block() const { return block_; }
  RangeKind kind() const { return kind_; }

  // Every cell of the block, refused when the block is too large.
  template <class F>
  void eachCell(F f) const {
    // The size is checked before the first cell is visited, so a refused block changes nothing.
    // Cells are visited row by row, left to right.
    if (cellCount(block_) > kMaxBlockCells) fault("the block is too large");
    for (int r = block_.first.row; r <= block_.last.row; ++r)
      for (int c = block_.first.column; c <= block_.last.column; ++c) f(r, c);
  }
  template <class F>
  void editFormats(F f) const {
    // touched runs once after every cell is edited, not once per cell.
    sheets::Sheet& s = sheet();
    eachCell([&](int r, int c) { s.editFormat(r, c, f); });
    ref_.touched();
  }
  // Formatting getters report only the top-left cell's format, whatever the rest of the block
  // holds.
  const sheets::Format& firstFormat() const {
    return sheet().format(block_.first.row, block_.first.column);
  }

  Variant value(bool dates) const;
  void setValue(const Variant& v) const;

 private:
  CellBlock block_;
  RangeKind kind_;
};

// A part of a range (its font, interior, borders), gone with the range.
template <class T>
class RangePartObject : public TableObject<T> {
 public:
  // Holds the range by intrusive pointer, so a Font or Borders object keeps its range alive and
  // stops working when the range's sheet or book goes.
  explicit RangePartObject(IntrusivePtr<RangeObject> range) : range_(std::move(range)) {}
  bool gone() const { return range_->gone(); }
  IntrusivePtr<RangeObject> range_;
};

// Font, Interior, Borders and Border of a range.
enum class FormatPart : std::uint8_t { Font, Interior, Borders };

class FontObject : public RangePartObject<FontObject> {
 public:
  using RangePartObject::RangePartObject;
  static std::span<const Member<FontObject>> members();
};

class InteriorObject : public RangePartObject<InteriorObject> {
 public:
  using RangePartObject::RangePartObject;
  static std::span<const Member<InteriorObject>> members();
};

// One edge, or all four (edge < 0).
class BorderObject : public RangePartObject<BorderObject> {
 public:
  BorderObject(IntrusivePtr<RangeObject> range, int edge)
      : RangePartObject(std::move(range)), edge_(edge) {}
  static std::span<const Member<BorderObject>> members();

  template <class F>
  void edit(F f) const {
    // Applies f to the chosen edge, or to each of the four when edge_ is negative.
    range_->editFormats([&](sheets::Format& fmt) {
      for (int e = 0; e < 4; ++e)
        if (edge_ < 0 || edge_ == e) f(fmt.borders[static_cast<std::size_t>(e)]);
    });
  }
  const sheets::Border& first() const {
    // For all four edges the getters read edge 0 of the top-left cell.
    return range_->firstFormat().borders[static_cast<std::size_t>(edge_ < 0 ? 0 : edge_)];
  }

  int edge_;
};

class PicturesObject : public RefObject<PicturesObject, SheetRef> {
 public:
  using RefObject::RefObject;
  static std::span<const Member<PicturesObject>> members();
};

class PictureObject : public RefObject<PictureObject, SheetRef> {
 public:
  PictureObject(SheetRef ref, std::size_t index) : RefObject(std::move(ref)), index_(index) {}
  static std::span<const Member<PictureObject>> members();
  // index_ is a position in the sheet's current picture list. It faults once the list is shorter
  // than that position.
  const sheets::Picture& get() const {
    const auto& all = ref_.get().pictures();
    if (index_ >= all.size()) fault("the picture is gone");
    return all[index_];
  }
  std::size_t index_;
};

class WorkbooksObject : public TableObject<WorkbooksObject> {
 public:
  explicit WorkbooksObject(AppPtr app) : app_(std::move(app)) {}
  static std::span<const Member<WorkbooksObject>> members();
  // Ends only with the application; each member also calls checkRunning itself.
  bool gone() const { return app_->hasQuit(); }
  AppPtr app_;
};

class WorkbookObject : public RefObject<WorkbookObject, BookRef> {
 public:
  using RefObject::RefObject;
  static std::span<const Member<WorkbookObject>> members();
};

Variant rangeValue(const SheetRef& at, CellBlock block, RangeKind kind) {
  // Each call makes a new object, so two lookups of one address give two objects on the same sheet
  // and block.
  return Variant(engine::DispatchPtr(makeIntrusive<RangeObject>(at, block, kind)));
}
Variant sheetValue(const BookRef& book, sheets::Sheet& sheet) {
  SheetRef ref;
  ref.app = book.app;
  ref.book = book.book;
  ref.sheet = &sheet;
  return Variant(engine::DispatchPtr(makeIntrusive<SheetObject>(std::move(ref))));
}
Variant bookValue(const AppPtr& app, const BookPtr& book) {
  return Variant(engine::DispatchPtr(makeIntrusive<WorkbookObject>(BookRef{app, book})));
}

// ---------------------------------------------------------------- shared member bodies

// A block of a sheet named by the arguments of Range: an address text, a range, or two
// corners (texts or ranges) spanning the block.
CellBlock blockOf(const SheetRef& at, const Variant& v) {
  // An address text goes through parseAddress, so "$B$2", "b2" and "A:C" are all taken. A
  // sheet-qualified address is refused.
  if (v.isString()) {
    auto b = parseAddress(v.str());
    if (!b) fault("not a cell address");
    return *b;
  }
  if (auto* r = dynamic_cast<RangeObject*>(v.dispatch())) {
    // Sheets are compared by pointer, so a range from another sheet or another book is refused,
    // not reinterpreted.
    if (r->ref().sheet != at.sheet) fault("a range of another sheet");
    return r->block();
  }
  fault("not an address or a range", engine::kOleTypeMismatch);
}

Variant rangeOf(const SheetRef& at, const Args& a) {
  a.atMost(2);
  if (!a.given(0)) fault("Range needs an address", engine::kOleBadParamCount);
  CellBlock b = blockOf(at, a.at(0));
  // A second argument widens the block to hold both. Range("B2:C3", "A5") gives rows 2..5 and
  // columns 1..3, because the mins give (2, 1) and the maxes give (5, 3).
  if (a.given(1)) {
    const CellBlock c = blockOf(at, a.at(1));
    b = {{std::min(b.first.row, c.first.row), std::min(b.first.column, c.first.column)},
         {std::max(b.last.row, c.last.row), std::max(b.last.column, c.last.column)}};
  }
  return rangeValue(at, b);
}

CellRef cellAt(int row, int column) {
  // Also called only for its check, by linesOf, before a computed index is used.
  if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
    fault("a cell outside the sheet");
  return {row, column};
}

// Cells(r, c), Cells(n) and Cells of a block whose top-left cell is origin.
Variant cellsOf(const SheetRef& at, const CellBlock& within, const Args& a) {
  a.atMost(2);
  // With no argument the block itself comes back. Indexes are relative to its top-left cell and
  // may reach past it, since only the sheet's bounds are checked.
  if (!a.given(0)) return rangeValue(at, within);
  int r = 0, c = 0;
  if (a.given(1)) {
    r = a.integer(0);
    // A column given as letters gets "1" appended and is parsed as a cell, so "AB" becomes "AB1"
    // and column 28. Letters that do not parse fault.
    c = a.at(1).isString()
            ? (parseAddress(a.text(1) + "1") ? parseAddress(a.text(1) + "1")->first.column : 0)
            : a.integer(1);
    if (c == 0 && a.at(1).isString()) fault("not a column");
  } else {
    // One index counts along the rows of the block.
    const int n = a.integer(0);
    if (n < 1) fault("a cell outside the sheet");
    // For a block 3 columns wide, Cells(5) gives (4 / 3) + 1 = row 2 and (4 % 3) + 1 = column 2,
    // counted from the block's corner.
    r = (n - 1) / within.columns() + 1;
    c = (n - 1) % within.columns() + 1;
  }
  const CellRef cell = cellAt(within.first.row + r - 1, within.first.column + c - 1);
  return rangeValue(at, {cell, cell});
}

// Columns(n), Columns("B"), Columns("B:D") and Rows(n) of a block.
Variant linesOf(const SheetRef& at, const CellBlock& within, const Args& a, RangeKind kind) {
  a.atMost(1);
  // Text arguments name absolute sheet columns or rows, while numbers count from the block's first
  // column or row. Range("B2:D5").Columns(2) is C2:C5.
  if (!a.given(0)) return rangeValue(at, within, kind);
  CellBlock b = within;
  if (a.at(0).isString()) {
    std::string t = a.text(0);
    // A single name is doubled ("B" becomes "B:B") so parseAddress reads it as a whole column.
    if (t.find(':') == std::string::npos) t += ":" + t;
    auto parsed = parseAddress(t);
    if (!parsed) fault("not a column or row address");
    // Only the whole-line form passes: "B2:B5" parses, but it spans fewer than every row, so
    // Columns refuses it.
    const bool whole =
        kind == RangeKind::Columns ? parsed->rows() == kMaxRows : parsed->columns() == kMaxColumns;
    if (!whole) fault("not a column or row address");
    b = *parsed;
  } else {
    const int n = a.integer(0);
    if (kind == RangeKind::Columns) {
      // The block keeps its rows (or columns) and narrows to one column (or row). The cellAt call
      // faults when that line lies off the sheet.
      const int c = within.first.column + n - 1;
      cellAt(1, c);
      b.first.column = b.last.column = c;
    } else {
      const int r = within.first.row + n - 1;
      cellAt(r, 1);
      b.first.row = b.last.row = r;
    }
  }
  return rangeValue(at, b, kind);
}

CellBlock wholeSheet() {
  return {{1, 1}, {kMaxRows, kMaxColumns}};
}

// ---------------------------------------------------------------- Range values

Variant RangeObject::value(bool dates) const {
  // A single cell gives a scalar (Empty when not stored); a larger block gives a 1-based
  // two-dimensional array. dateStyles caches per style whether its number format shows dates: -1
  // unknown, 0 no, 1 yes. So with dates, numbers under a date format read as dates.
  sheets::Sheet& s = sheet();
  // Whether a style shows dates, asked once per style.
  std::vector<std::int8_t> dateStyles;
  auto one = [&](const sheets::Cell& cell) {
    if (dates && cell.value.kind == sheets::Value::Kind::Number) {
      if (cell.style >= dateStyles.size()) dateStyles.resize(cell.style + 1, -1);
      std::int8_t& isDate = dateStyles[cell.style];
      if (isDate < 0)
        isDate = sheets::isDateFormat(s.workbook().formatAt(cell.style).numberFormat) ? 1 : 0;
      if (isDate) return Variant::fromDate(cell.value.number);
    }
    return scriptValue(cell.value, dates);
  };
  if (block_.rows() == 1 && block_.columns() == 1) {
    const sheets::Cell* cell = s.cell(block_.first.row, block_.first.column);
    return cell ? one(*cell) : Variant();
  }
  // Checked before the array is made, since a whole-sheet array could not be allocated.
  if (cellCount(block_) > kMaxBlockCells) fault("the block is too large");
  Variant out =
      Variant::createArray({{1, block_.rows()}, {1, block_.columns()}}, engine::varVariant);
  // Storage order: the first index (the row) varies fastest. Cells not stored stay Empty.
  std::span<Variant> cells = out.mutableArrayElements();
  const std::size_t rows = static_cast<std::size_t>(block_.rows());
  s.forEachCellIn({block_.first.row, block_.first.column, block_.last.row, block_.last.column},
                  [&](int r, int c, const sheets::Cell& cell) {
                    // The array is column-major. In a 3-row block the cell one row and two columns
                    // from the corner goes to 2 * 3 + 1 = 7.
                    cells[static_cast<std::size_t>(c - block_.first.column) * rows +
                          static_cast<std::size_t>(r - block_.first.row)] = one(cell);
                  });
  return out;
}

void RangeObject::setValue(const Variant& v) const {
  sheets::Sheet& s = sheet();
  const sheets::Range block{block_.first.row, block_.first.column, block_.last.row,
                            block_.last.column};
  // Arrays are mapped cell by cell; any other value is converted once and written to every cell of
  // the block.
  if (v.isArray()) {
    if (cellCount(block_) > kMaxBlockCells) fault("the block is too large");
    // Convert everything first, so a bad element leaves the sheet as it was.
    std::vector<sheets::Value> values;
    values.reserve(static_cast<std::size_t>(cellCount(block_)));
    const int dims = v.arrayDimCount();
    // A one-dimensional array is one row copied down the block: Array(1, 2) into A1:C2 gives 1, 2
    // and #N/A in both rows.
    if (dims > 2) fault("an array of more than two dimensions", engine::kOleTypeMismatch);
    const int low1 = v.arrayLowBound(1), high1 = v.arrayHighBound(1);
    const int low2 = dims == 2 ? v.arrayLowBound(2) : 0,
              high2 = dims == 2 ? v.arrayHighBound(2) : 0;
    // Storage order: the first index varies fastest.
    const std::span<const Variant> items = v.arrayElements();
    const std::size_t n1 = static_cast<std::size_t>(high1 - low1 + 1);
    const sheets::Value notAvailable = sheets::Value::ofError("#N/A");
    for (int r = 0; r < block_.rows(); ++r)
      for (int c = 0; c < block_.columns(); ++c) {
        // A one-dimensional array is one row, repeated down the block.
        const int i = dims == 2 ? low1 + r : low1 + c;
        // Unused when the array has one dimension.
        const int j = low2 + c;
        const bool inside = dims == 2 ? i <= high1 && j <= high2 : i <= high1;
        if (!inside) {
          // Cells past the array's bounds get #N/A, as a spreadsheet fills an oversized target.
          values.push_back(notAvailable);
          continue;
        }
        // Element (i, j) lies at (i - low1) + (j - low2) * n1 in column-major storage.
        const std::size_t at = static_cast<std::size_t>(i - low1) +
                               (dims == 2 ? static_cast<std::size_t>(j - low2) * n1 : 0);
        values.push_back(storeValue(items[at]));
      }
    s.setValues(block, std::move(values));
  } else {
    // A value that cannot be stored faults here, before any cell changes.
    const sheets::Value value = storeValue(v);
    eachCell([&](int r, int c) { s.setValue(r, c, value); });
  }
  ref_.touched();
}

// ---------------------------------------------------------------- alignment tables

// The interface's alignment numbers and the store's: the named constants and the short
// numbers of the older interface (1 general, 2 left, 3 centre, 4 right...), which scripts use.
struct HAlignCode {
  int code;
  sheets::HAlign align;
};
// Getters return the first code listed for an alignment, so Left set with 2 reads back as -4131.
constexpr HAlignCode kHAligns[] = {
    {1, sheets::HAlign::General},      {-4131, sheets::HAlign::Left},
    {-4108, sheets::HAlign::Center},   {-4152, sheets::HAlign::Right},
    {5, sheets::HAlign::Fill},         {-4130, sheets::HAlign::Justify},
    {7, sheets::HAlign::CenterAcross}, {-4117, sheets::HAlign::Distributed},
    {2, sheets::HAlign::Left},         {3, sheets::HAlign::Center},
    {4, sheets::HAlign::Right},        {6, sheets::HAlign::Justify},
    {8, sheets::HAlign::Distributed}};
struct VAlignCode {
  int code;
  sheets::VAlign align;
};
constexpr VAlignCode kVAligns[] = {
    {-4160, sheets::VAlign::Top},         {-4108, sheets::VAlign::Center},
    {-4107, sheets::VAlign::Bottom},      {-4130, sheets::VAlign::Justify},
    {-4117, sheets::VAlign::Distributed}, {1, sheets::VAlign::Top},
    {2, sheets::VAlign::Center},          {3, sheets::VAlign::Bottom},
    {4, sheets::VAlign::Justify},         {5, sheets::VAlign::Distributed}};

// Border indexes: 1..4 left, right, top, bottom, and the edge constants 7..10.
int edgeOf(int index) {
  // Any index other than these eight faults, so Borders(5) is refused.
  switch (index) {
    case 1:
    case 7:
      return static_cast<int>(sheets::BorderEdge::Left);
    case 2:
    case 10:
      return static_cast<int>(sheets::BorderEdge::Right);
    case 3:
    case 8:
      return static_cast<int>(sheets::BorderEdge::Top);
    case 4:
    case 9:
      return static_cast<int>(sheets::BorderEdge::Bottom);
    default:
      fault("no such border");
  }
}

constexpr int kHorizontal = -4128, kVertical = -4166, kUpward = -4171, kDownward = -4170;

// The named orientations map to rotations; other numbers pass through as degrees. The named codes
// all lie below -90 and cannot clash with them.
int rotationOf(int orientation) {
  switch (orientation) {
    case kHorizontal:
      return 0;
    case kVertical:
      return sheets::Format::kStacked;
    case kUpward:
      return 90;
    case kDownward:
      return -90;
    default:
      if (orientation < -90 || orientation > 90) fault("an orientation outside -90..90");
      return orientation;
  }
}

// ---------------------------------------------------------------- member tables

using A = const Args&;

std::span<const Member<RangeObject>> RangeObject::members() {
  static const Member<RangeObject> table[] = {
      {"Value",
       [](RangeObject& r, A a, Variant* out) {
         // Accepts one argument and ignores it. Value reads dates as dates and Value2 as numbers,
         // and both set the same way.
         a.atMost(1);
         answer(out, r.value(true));
       },
       [](RangeObject& r, A, const Variant& v) { r.setValue(v); }},
      {"Value2", [](RangeObject& r, A, Variant* out) { answer(out, r.value(false)); },
       [](RangeObject& r, A, const Variant& v) { r.setValue(v); }},
      {"Formula",
       [](RangeObject& r, A, Variant* out) {
         const sheets::Sheet& s = r.sheet();
         const std::string& f = s.formula(r.block().first.row, r.block().first.column);
         // Reads the top-left cell only: its formula with '=' prefixed, or else its value as text.
         if (!f.empty())
           answer(out, scriptText("=" + f));
         else
           answer(out, Variant::fromOleStr(engine::varToStr(r.value(false))));
       },
       [](RangeObject& r, A, const Variant& v) {
         // The same formula text goes into every cell, unadjusted. A lone "=" or any other value
         // is stored as a value.
         if (v.isString() && v.str().size() > 1 && v.str()[0] == '=') {
           sheets::Sheet& s = r.sheet();
           const std::string f = utf8Of(v.str().substr(1));
           r.eachCell([&](int row, int c) { s.setFormula(row, c, f); });
           r.ref().touched();
         } else {
           r.setValue(v);
         }
       }},
      {"Text",
       [](RangeObject& r, A, Variant* out) {
         const Variant v = r.value(true);
         // An array, which comes back for a block larger than one cell, reads as empty text.
         answer(out, Variant::fromOleStr(v.isArray() ? std::string() : engine::varToStr(v)));
       }},
      {"Cells",
       [](RangeObject& r, A a, Variant* out) { answer(out, cellsOf(r.ref(), r.block(), a)); }},
      {"Item",
       [](RangeObject& r, A a, Variant* out) { answer(out, cellsOf(r.ref(), r.block(), a)); }},
      {"Range",
       [](RangeObject& r, A a, Variant* out) {
         // An address relative to the range's top-left cell.
         const Variant whole = rangeOf(r.ref(), a);
         // The address is resolved as if on the sheet and then shifted by this range's corner, so
         // Range("B2") of C3:E9 is D4. A result off the sheet faults.
         auto* inner = static_cast<RangeObject*>(whole.dispatch());
         const CellBlock b = inner->block();
         const CellRef first = cellAt(r.block().first.row + b.first.row - 1,
                                      r.block().first.column + b.first.column - 1);
         const CellRef last = cellAt(r.block().first.row + b.last.row - 1,
                                     r.block().first.column + b.last.column - 1);
         answer(out, rangeValue(r.ref(), {first, last}));
       }},
      {"Columns",
       [](RangeObject& r, A a, Variant* out) {
         answer(out, linesOf(r.ref(), r.block(), a, RangeKind::Columns));
       }},
      {"Rows", [](RangeObject& r, A a,
                  Variant* out) { answer(out, linesOf(r.ref(), r.block(), a, RangeKind::Rows)); }},
      {"EntireColumn",
       [](RangeObject& r, A, Variant* out) {
         answer(out, rangeValue(r.ref(),
                                {{1, r.block().first.column}, {kMaxRows, r.block().last.column}},
                                RangeKind::Columns));
       }},
      {"EntireRow",
       [](RangeObject& r, A, Variant* out) {
         answer(out,
                rangeValue(r.ref(), {{r.block().first.row, 1}, {r.block().last.row, kMaxColumns}},
                           RangeKind::Rows));
       }},
      {"Row", [](RangeObject& r, A, Variant* out) { answer(out, r.block().first.row); }},
      {"Column", [](RangeObject& r, A, Variant* out) { answer(out, r.block().first.column); }},
      {"Count",
       [](RangeObject& r, A, Variant* out) {
         const CellBlock& b = r.block();
         const std::int64_t n = r.kind() == RangeKind::Columns ? b.columns()
                                : r.kind() == RangeKind::Rows  ? b.rows()
                                                               : cellCount(b);
         // Answered as a double, since a whole-sheet range has 17179869184 cells.
         answer(out, static_cast<double>(n));
       }},
      {"Address",
       [](RangeObject& r, A a, Variant* out) {
         // Absolute unless the first argument is false: "$A$1:$C$4" or "A1:C4".
         const bool absolute = !a.given(0) || a.boolean(0);
         answer(out, Variant::fromOleStr(addressText(r.block(), absolute)));
       }},
      {"Font",
       [](RangeObject& r, A, Variant* out) {
         // The part shares the range's reference count through the intrusive pointer made from
         // this.
         answer(out, Variant(engine::DispatchPtr(
                         makeIntrusive<FontObject>(IntrusivePtr<RangeObject>(&r)))));
       }},
      {"Interior",
       [](RangeObject& r, A, Variant* out) {
         answer(out, Variant(engine::DispatchPtr(
                         makeIntrusive<InteriorObject>(IntrusivePtr<RangeObject>(&r)))));
       }},
      {"Borders",
       [](RangeObject& r, A a, Variant* out) {
         a.atMost(1);
         const int edge = a.given(0) ? edgeOf(a.integer(0)) : -1;
         answer(out, Variant(engine::DispatchPtr(
                         makeIntrusive<BorderObject>(IntrusivePtr<RangeObject>(&r), edge))));
       }},
      {"ColumnWidth",
       [](RangeObject& r, A, Variant* out) {
         // Reads the first column only; an unset width reads as the sheet's default.
         answer(out, r.sheet()
                         .columnWidth(r.block().first.column)
                         .value_or(sheets::Sheet::kDefaultColumnWidth));
       },
       [](RangeObject& r, A, const Variant& v) {
         const double w = v.toDouble();
         // Every column of the block is set, so an EntireRow range sets all 16384 columns.
         if (w < 0 || w > 255) fault("a column width outside 0..255");
         sheets::Sheet& s = r.sheet();
         for (int c = r.block().first.column; c <= r.block().last.column; ++c)
           s.setColumnWidth(c, w);
         r.ref().touched();
       }},
      {"RowHeight",
       [](RangeObject& r, A, Variant* out) {
         answer(
             out,
             r.sheet().rowHeight(r.block().first.row).value_or(sheets::Sheet::kDefaultRowHeight));
       },
       [](RangeObject& r, A, const Variant& v) {
         const double h = v.toDouble();
         if (h < 0 || h > 409) fault("a row height outside 0..409");
         // More than 65536 rows is refused, so a whole-column range (1048576 rows) cannot set
         // heights.
         if (r.block().rows() > 65536) fault("too many rows for a height");
         sheets::Sheet& s = r.sheet();
         for (int row = r.block().first.row; row <= r.block().last.row; ++row)
           s.setRowHeight(row, h);
         r.ref().touched();
       }},
      {"AutoFit",
       [](RangeObject& r, A, Variant* out) {
         if (r.kind() != RangeKind::Rows) {
           sheets::Sheet& s = r.sheet();
           const sheets::Range used = s.usedRange();
           // Columns past the last used one are skipped, so fitting A:XFD visits only used
           // columns; on an empty sheet none are. A Rows range changes nothing but still answers
           // true.
           const int last = std::min(r.block().last.column, used.empty() ? 0 : used.lastCol);
           // Measured by the installed view's fonts; estimated from the characters without.
           sheets::TextWidth measure;
           if (gView)
             measure = [](std::string_view text, const sheets::Font& font) {
               return gView->textWidth(text, font);
             };
           for (int c = r.block().first.column; c <= last; ++c) s.fitColumn(c, measure);
           r.ref().touched();
         }
         answer(out, true);
       }},
      {"WrapText", [](RangeObject& r, A, Variant* out) { answer(out, r.firstFormat().wrap); },
       [](RangeObject& r, A, const Variant& v) {
         const bool on = v.toBool();
         r.editFormats([on](sheets::Format& f) { f.wrap = on; });
       }},
      {"HorizontalAlignment",
       [](RangeObject& r, A, Variant* out) {
         for (const HAlignCode& h : kHAligns)
           if (h.align == r.firstFormat().horizontal) return answer(out, h.code);
       },
       [](RangeObject& r, A, const Variant& v) {
         const int code = v.toInt();
         for (const HAlignCode& h : kHAligns)
           if (h.code == code)
             return r.editFormats([&](sheets::Format& f) { f.horizontal = h.align; });
         fault("no such alignment");
       }},
      {"VerticalAlignment",
       [](RangeObject& r, A, Variant* out) {
         for (const VAlignCode& h : kVAligns)
           if (h.align == r.firstFormat().vertical) return answer(out, h.code);
       },
       [](RangeObject& r, A, const Variant& v) {
         const int code = v.toInt();
         for (const VAlignCode& h : kVAligns)
           if (h.code == code)
             return r.editFormats([&](sheets::Format& f) { f.vertical = h.align; });
         fault("no such alignment");
       }},
      {"Orientation",
       [](RangeObject& r, A, Variant* out) {
         const int rot = r.firstFormat().rotation;
         // Stacked reads as the vertical code and 0 as horizontal; other rotations, 90 included,
         // read back as degrees, not as the upward or downward codes.
         answer(out, rot == sheets::Format::kStacked ? kVertical : rot == 0 ? kHorizontal : rot);
       },
       [](RangeObject& r, A, const Variant& v) {
         const int rot = rotationOf(v.toInt());
         r.editFormats([rot](sheets::Format& f) { f.rotation = rot; });
       }},
      {"NumberFormat",
       [](RangeObject& r, A, Variant* out) {
         const std::string& nf = r.firstFormat().numberFormat;
         answer(out, scriptText(nf.empty() ? "General" : nf));
       },
       [](RangeObject& r, A, const Variant& v) {
         std::string nf = utf8Of(engine::varToStr(v));
         // "General" in any case is stored as an empty format, which the getter reads back as
         // "General".
         if (cp1251::sameTextAscii(nf, "General")) nf.clear();
         r.editFormats([&](sheets::Format& f) { f.numberFormat = nf; });
       }},
      {"Select",
       [](RangeObject& r, A, Variant* out) {
         OpenBook& b = r.ref().BookRef::get();
         // Called only for its check that the sheet still exists. The top-left cell becomes the
         // sheet's active cell, which Pictures.Insert and ActiveCell use. Activate does the same.
         r.sheet();
         b.book.setActiveSheet(r.ref().index());
         b.activeCell(r.ref().index()) = {r.block().first.row, r.block().first.column};
         answer(out, true);
       }},
      {"Activate",
       [](RangeObject& r, A, Variant* out) {
         OpenBook& b = r.ref().BookRef::get();
         r.sheet();
         b.book.setActiveSheet(r.ref().index());
         b.activeCell(r.ref().index()) = {r.block().first.row, r.block().first.column};
         answer(out, true);
       }},
      {"SpecialCells",
       [](RangeObject& r, A a, Variant* out) {
         a.atMost(2);
         constexpr int kLastCell = 11;
         // Only the last cell is served, and it comes from the whole sheet's used range, whatever
         // range this is; an empty sheet gives A1.
         if (a.integer(0) != kLastCell) fault("only the last cell (11) is served");
         const sheets::Range used = r.sheet().usedRange();
         const CellRef last = used.empty() ? CellRef{1, 1} : CellRef{used.lastRow, used.lastCol};
         answer(out, rangeValue(r.ref(), {last, last}));
       }},
      {"ClearContents",
       [](RangeObject& r, A, Variant* out) {
         sheets::Sheet& s = r.sheet();
         r.eachCell([&](int row, int c) { s.clearContents(row, c); });
         r.ref().touched();
         answer(out, true);
       }},
      {"Clear",
       [](RangeObject& r, A, Variant* out) {
         sheets::Sheet& s = r.sheet();
         r.eachCell([&](int row, int c) {
           s.clearContents(row, c);
           // Clear also resets each cell to a default Format; ClearContents keeps formats.
           s.setFormat(row, c, sheets::Format{});
         });
         r.ref().touched();
         answer(out, true);
       }},
      {"Worksheet",
       [](RangeObject& r, A, Variant* out) { answer(out, sheetValue(r.ref(), r.sheet())); }},
      {"Parent",
       [](RangeObject& r, A, Variant* out) { answer(out, sheetValue(r.ref(), r.sheet())); }},
      {"Application", [](RangeObject& r, A,
                         Variant* out) { answer(out, Variant(engine::DispatchPtr(r.ref().app))); }},
  };
  return table;
}

std::span<const Member<FontObject>> FontObject::members() {
  static const Member<FontObject> table[] = {
      {"Bold",
       [](FontObject& f, A, Variant* out) { answer(out, f.range_->firstFormat().font.bold); },
       [](FontObject& f, A, const Variant& v) {
         const bool on = v.toBool();
         f.range_->editFormats([on](sheets::Format& fmt) { fmt.font.bold = on; });
       }},
      {"Italic",
       [](FontObject& f, A, Variant* out) { answer(out, f.range_->firstFormat().font.italic); },
       [](FontObject& f, A, const Variant& v) {
         const bool on = v.toBool();
         f.range_->editFormats([on](sheets::Format& fmt) { fmt.font.italic = on; });
       }},
      {"Underline",
       [](FontObject& f, A, Variant* out) {
         // xlUnderlineStyleSingle 2, xlUnderlineStyleNone -4142
         answer(out, f.range_->firstFormat().font.underline ? 2 : -4142);
       },
       [](FontObject& f, A, const Variant& v) {
         // True means single (2), false none. A number other than -4142 or 0 underlines, and the
         // getter reads only 2 or -4142.
         const int u = v.isBoolean() ? (v.rawBool() ? 2 : -4142) : v.toInt();
         f.range_->editFormats(
             [u](sheets::Format& fmt) { fmt.font.underline = u != -4142 && u != 0; });
       }},
      {"Size",
       [](FontObject& f, A, Variant* out) {
         const double s = f.range_->firstFormat().font.size;
         // A size of 0 or less means unset and reads as 11.
         answer(out, s > 0 ? s : 11.0);
       },
       [](FontObject& f, A, const Variant& v) {
         const double s = v.toDouble();
         if (!(s >= 1 && s <= 409)) fault("a font size outside 1..409");
         f.range_->editFormats([s](sheets::Format& fmt) { fmt.font.size = s; });
       }},
      {"Name",
       [](FontObject& f, A, Variant* out) {
         const std::string& n = f.range_->firstFormat().font.name;
         answer(out, scriptText(n.empty() ? "Calibri" : n));
       },
       [](FontObject& f, A, const Variant& v) {
         const std::string n = utf8Of(engine::varToStr(v));
         f.range_->editFormats([&](sheets::Format& fmt) { fmt.font.name = n; });
       }},
      {"Color",
       [](FontObject& f, A, Variant* out) {
         answer(out, scriptColour(f.range_->firstFormat().font.color, 0));
       },
       [](FontObject& f, A, const Variant& v) {
         const std::uint32_t c = storeColour(v);
         f.range_->editFormats([c](sheets::Format& fmt) { fmt.font.color = c; });
       }},
  };
  return table;
}

std::span<const Member<InteriorObject>> InteriorObject::members() {
  static const Member<InteriorObject> table[] = {
      {"Color",
       [](InteriorObject& i, A, Variant* out) {
         // A cell without fill reads as white (0xFFFFFF).
         answer(out, scriptColour(i.range_->firstFormat().fill, 0xFFFFFF));
       },
       [](InteriorObject& i, A, const Variant& v) {
         const std::uint32_t c = storeColour(v);
         i.range_->editFormats([c](sheets::Format& fmt) { fmt.fill = c; });
       }},
      {"ColorIndex",
       [](InteriorObject& i, A, Variant* out) {
         // Any fill reads as 1; the index of the actual colour is not worked out.
         answer(out, i.range_->firstFormat().fill ? 1 : -4142);
       },
       [](InteriorObject& i, A, const Variant& v) {
         // Only "no fill" (xlNone) is served; the palette of indexes is not.
         if (v.toInt() != -4142 && v.toInt() != 0)
           fault("colour indexes other than none are not served");
         i.range_->editFormats([](sheets::Format& fmt) { fmt.fill.reset(); });
       }},
  };
  return table;
}

std::span<const Member<BorderObject>> BorderObject::members() {
  static const Member<BorderObject> table[] = {
      {"LineStyle", [](BorderObject& b, A, Variant* out) { answer(out, b.first().lineStyle); },
       [](BorderObject& b, A, const Variant& v) {
         const int style = v.toInt();
         b.edit([style](sheets::Border& e) {
           // 0 is stored as the store's no-line style; any other number is stored as given.
           e.lineStyle = style == 0 ? sheets::Border::kLineNone : style;
         });
       }},
      {"Weight", [](BorderObject& b, A, Variant* out) { answer(out, b.first().weight); },
       [](BorderObject& b, A, const Variant& v) {
         const int w = v.toInt();
         b.edit([w](sheets::Border& e) {
           e.weight = w;
           // Giving a weight to an edge with no line also makes it continuous, so Weight alone
           // draws the border.
           if (!e.present()) e.lineStyle = sheets::Border::kContinuous;
         });
       }},
      {"Color",
       [](BorderObject& b, A, Variant* out) { answer(out, scriptColour(b.first().color, 0)); },
       [](BorderObject& b, A, const Variant& v) {
         const std::uint32_t c = storeColour(v);
         b.edit([c](sheets::Border& e) { e.color = c; });
       }},
      {"Item",
       [](BorderObject& b, A a, Variant* out) {
         answer(out, Variant(engine::DispatchPtr(
                         makeIntrusive<BorderObject>(b.range_, edgeOf(a.integer(0))))));
       }},
      {"Count", [](BorderObject&, A, Variant* out) { answer(out, 4); }},
  };
  return table;
}

std::span<const Member<PictureObject>> PictureObject::members() {
  static const Member<PictureObject> table[] = {
      {"Name", [](PictureObject& p, A, Variant* out) { answer(out, scriptText(p.get().name)); }},
      {"Width",
       [](PictureObject& p, A, Variant* out) {
         const sheets::Picture& pic = p.get();
         // A 200-pixel picture at scale 1 gives 200 * 1 * 0.75 = 150 points.
         answer(out, pic.info.width * pic.scaleX * 0.75);  // pixels to points
       }},
      {"Height",
       [](PictureObject& p, A, Variant* out) {
         const sheets::Picture& pic = p.get();
         answer(out, pic.info.height * pic.scaleY * 0.75);
       }},
  };
  return table;
}

std::span<const Member<PicturesObject>> PicturesObject::members() {
  static const Member<PicturesObject> table[] = {
      {"Insert",
       [](PicturesObject& p, A a, Variant* out) {
         a.atMost(2);
         sheets::Sheet& s = p.ref_.get();
         // Goes in at the sheet's active cell, as set by Range Select or Activate, (1, 1) by
         // default. The new picture is last in the list, and the returned object points there.
         if (!isRegularFile(a.text(0))) fault("no such picture file");
         const std::string path = osPath(a.text(0));
         const auto [row, col] = p.ref_.book->activeCell(p.ref_.index());
         if (const sheets::Status st = s.insertPicture(row, col, path); !st) fault(st.message());
         p.ref_.touched();
         answer(out, Variant(engine::DispatchPtr(
                         makeIntrusive<PictureObject>(p.ref_, s.pictures().size() - 1))));
       }},
      {"Count",
       [](PicturesObject& p, A, Variant* out) {
         answer(out, static_cast<std::int32_t>(p.ref_.get().pictures().size()));
       }},
      {"Item",
       [](PicturesObject& p, A a, Variant* out) {
         const int i = a.integer(0);
         if (i < 1 || static_cast<std::size_t>(i) > p.ref_.get().pictures().size())
           fault("no such picture");
         answer(out, Variant(engine::DispatchPtr(
                         makeIntrusive<PictureObject>(p.ref_, static_cast<std::size_t>(i - 1)))));
       }},
  };
  return table;
}

std::span<const Member<SheetObject>> SheetObject::members() {
  static const Member<SheetObject> table[] = {
      {"Name",
       [](SheetObject& s, A, Variant* out) { answer(out, scriptText(s.ref_.get().name())); },
       [](SheetObject& s, A, const Variant& v) {
         s.ref_.get();
         // get is called first so a closed book or removed sheet faults before index is used. The
         // store refuses names it does not accept, and its message is passed on.
         const sheets::Status st =
             s.ref_.book->book.renameSheet(s.ref_.index(), utf8Of(engine::varToStr(v)));
         if (!st) fault(st.message());
         s.ref_.touched();
       }},
      {"Index",
       [](SheetObject& s, A, Variant* out) {
         s.ref_.get();
         answer(out, s.ref_.index() + 1);
       }},
      {"Cells",
       [](SheetObject& s, A a, Variant* out) {
         s.ref_.get();
         answer(out, cellsOf(s.ref_, wholeSheet(), a));
       }},
      {"Range",
       [](SheetObject& s, A a, Variant* out) {
         s.ref_.get();
         answer(out, rangeOf(s.ref_, a));
       }},
      {"Columns",
       [](SheetObject& s, A a, Variant* out) {
         s.ref_.get();
         answer(out, linesOf(s.ref_, wholeSheet(), a, RangeKind::Columns));
       }},
      {"Rows",
       [](SheetObject& s, A a, Variant* out) {
         s.ref_.get();
         answer(out, linesOf(s.ref_, wholeSheet(), a, RangeKind::Rows));
       }},
      {"UsedRange",
       [](SheetObject& s, A, Variant* out) {
         const sheets::Range u = s.ref_.get().usedRange();
         // An empty sheet reports A1, not an empty range.
         const CellBlock b = u.empty()
                                 ? CellBlock{{1, 1}, {1, 1}}
                                 : CellBlock{{u.firstRow, u.firstCol}, {u.lastRow, u.lastCol}};
         answer(out, rangeValue(s.ref_, b));
       }},
      {"Pictures",
       [](SheetObject& s, A a, Variant* out) {
         s.ref_.get();
         auto pictures = makeIntrusive<PicturesObject>(s.ref_);
         // With a number, the picture at that 1-based position comes back instead of the
         // collection.
         if (a.given(0)) {
           const int i = a.integer(0);
           if (i < 1 || static_cast<std::size_t>(i) > s.ref_.get().pictures().size())
             fault("no such picture");
           return answer(out, Variant(engine::DispatchPtr(makeIntrusive<PictureObject>(
                                  s.ref_, static_cast<std::size_t>(i - 1)))));
         }
         answer(out, Variant(engine::DispatchPtr(pictures)));
       }},
      {"Activate",
       [](SheetObject& s, A, Variant* out) {
         s.ref_.get();
         // Sheet Activate and Select only change the active sheet; the active cell stays as it
         // was.
         s.ref_.book->book.setActiveSheet(s.ref_.index());
         answer(out, true);
       }},
      {"Select",
       [](SheetObject& s, A, Variant* out) {
         s.ref_.get();
         s.ref_.book->book.setActiveSheet(s.ref_.index());
         answer(out, true);
       }},
      {"Parent",
       [](SheetObject& s, A, Variant* out) {
         s.ref_.get();
         answer(out, bookValue(s.ref_.app, s.ref_.book));
       }},
      {"Application", [](SheetObject& s, A,
                         Variant* out) { answer(out, Variant(engine::DispatchPtr(s.ref_.app))); }},
  };
  return table;
}

// The first "ЛистN" that no sheet of the workbook has.
std::string freeSheetName(sheets::Workbook& book) {
  // Counts up from one past the number of sheets, so with three sheets the first try is number 4,
  // then 5 if 4 is taken.
  for (int n = book.sheetCount() + 1;; ++n) {
    std::string name = "Лист" + std::to_string(n);
    if (!book.findSheet(name)) return name;
  }
}

Variant SheetsObject::add(const Args& a) {
  OpenBook& b = ref_.get();
  // Up to four arguments (Before, After, Count and a fourth that is not read).
  a.atMost(4);
  // Before or After name a sheet; without either the new sheet goes before the active one.
  int position = b.book.activeSheet();
  for (std::size_t i : {std::size_t{0}, std::size_t{1}}) {
    if (!a.given(i)) continue;
    auto* s = dynamic_cast<SheetObject*>(a.at(i).dispatch());
    if (!s || s->ref_.book != ref_.book) fault("Before and After take a sheet of this workbook");
    // Before gives the named sheet's index and After one past it; when both are given, After wins
    // because it is read second.
    position = s->ref_.index() + static_cast<int>(i);
  }
  const int count = a.given(2) ? a.integer(2) : 1;
  if (count < 1 || count > 255) fault("a count of sheets outside 1..255");
  sheets::Sheet* made = nullptr;
  // Each new sheet is added at the same position, so later ones go in ahead of earlier ones. The
  // last one made becomes active and is returned.
  for (int k = 0; k < count; ++k) {
    sheets::Status st;
    made = b.book.addSheet(freeSheetName(b.book), position, &st);
    if (!made) fault(st.message());
  }
  b.book.setActiveSheet(b.book.indexOf(*made));
  ref_.touched();
  return sheetValue(ref_, *made);
}

std::span<const Member<SheetsObject>> SheetsObject::members() {
  static const Member<SheetsObject> table[] = {
      {"Count",
       [](SheetsObject& s, A, Variant* out) { answer(out, s.ref_.get().book.sheetCount()); }},
      {"Item",
       [](SheetsObject& s, A a, Variant* out) {
         // Exactly one argument: a name or a 1-based number, as item takes it.
         a.exactly(1);
         answer(out, s.item(a.at(0)));
       }},
      {"Add", [](SheetsObject& s, A a, Variant* out) { answer(out, s.add(a)); }},
      {"Parent",
       [](SheetsObject& s, A, Variant* out) {
         s.ref_.get();
         answer(out, bookValue(s.ref_.app, s.ref_.book));
       }},
  };
  return table;
}

// Worksheets / Sheets of a workbook: the collection, or with an argument its item.
void sheetsMember(const BookRef& ref, const Args& a, Variant* out) {
  // A closed book faults before the collection is made.
  ref.get();
  a.atMost(1);
  auto sheets = makeIntrusive<SheetsObject>(ref);
  if (a.given(0)) return answer(out, sheets->item(a.at(0)));
  answer(out, Variant(engine::DispatchPtr(sheets)));
}

Variant activeSheetOf(const BookRef& ref) {
  OpenBook& b = ref.get();
  if (b.book.sheetCount() == 0) return Variant();
  // An active index out of range is clamped: with three sheets an active index of 5 gives the
  // third. A book without sheets gives Empty.
  return sheetValue(ref,
                    b.book.sheet(std::clamp(b.book.activeSheet(), 0, b.book.sheetCount() - 1)));
}

std::string fileNameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

std::span<const Member<WorkbookObject>> WorkbookObject::members() {
  static const Member<WorkbookObject> table[] = {
      {"Worksheets", [](WorkbookObject& w, A a, Variant* out) { sheetsMember(w.ref_, a, out); }},
      {"Sheets", [](WorkbookObject& w, A a, Variant* out) { sheetsMember(w.ref_, a, out); }},
      {"ActiveSheet",
       [](WorkbookObject& w, A, Variant* out) { answer(out, activeSheetOf(w.ref_)); }},
      {"Name",
       [](WorkbookObject& w, A, Variant* out) { answer(out, scriptText(w.ref_.get().name)); }},
      {"FullName",
       [](WorkbookObject& w, A, Variant* out) {
         const OpenBook& b = w.ref_.get();
         // A new book without a file answers its name; Path answers empty text for it.
         answer(out, scriptText(b.path.empty() ? b.name : b.path));
       }},
      {"Path",
       [](WorkbookObject& w, A, Variant* out) {
         const OpenBook& b = w.ref_.get();
         answer(out,
                scriptText(b.path.empty() ? std::string()
                                          : std::filesystem::path(b.path).parent_path().string()));
       }},
      {"Saved", [](WorkbookObject& w, A, Variant* out) { answer(out, w.ref_.get().saved); },
       [](WorkbookObject& w, A, const Variant& v) { w.ref_.get().saved = v.toBool(); }},
      {"SaveAs",
       [](WorkbookObject& w, A a, Variant* out) {
         // Text of blanks alone is refused before any file is touched. The path is converted with
         // osPath before saveAs.
         if (!a.given(0)) fault("SaveAs needs a file name", engine::kOleBadParamCount);
         const std::string name = a.text(0);
         if (name.find_first_not_of(" \t") == std::string::npos) fault("an empty file name");
         w.ref_.app->saveAs(w.ref_.get(), osPath(name));
         answer(out, true);
       }},
      {"Save",
       [](WorkbookObject& w, A, Variant* out) {
         OpenBook& b = w.ref_.get();
         // A book without a path faults. saved is set only after a successful save, since
         // fileFault leaves the member early.
         if (b.path.empty()) fault("a new workbook has no file to save to");
         const sheets::Status st = sheets::saveWorkbook(b.book, b.path, pumpWhileConverting);
         if (!st) fileFault(st);
         b.saved = true;
         answer(out, true);
       }},
      {"Close",
       [](WorkbookObject& w, A a, Variant* out) {
         OpenBook& b = w.ref_.get();
         a.atMost(3);
         // Close(True, name) saves under the new name first. The close then saves again to that
         // path, because save is 1.
         if (a.given(1) && a.given(0) && a.boolean(0)) w.ref_.app->saveAs(b, osPath(a.text(1)));
         // 1 saves, 0 discards and -1 leaves it to close, which may ask.
         const int save = a.given(0) ? (a.boolean(0) ? 1 : 0) : -1;
         w.ref_.app->close(w.ref_.book, save);
         answer(out, true);
       }},
      {"Activate",
       [](WorkbookObject& w, A, Variant* out) {
         w.ref_.get();
         w.ref_.app->activate(w.ref_.book);
         answer(out, true);
       }},
      {"Application", [](WorkbookObject& w, A,
                         Variant* out) { answer(out, Variant(engine::DispatchPtr(w.ref_.app))); }},
  };
  return table;
}

void checkRunning(const ExcelApplication& app) {
  if (app.hasQuit()) fault("the application has quit");
}

std::span<const Member<WorkbooksObject>> WorkbooksObject::members() {
  static const Member<WorkbooksObject> table[] = {
      {"Count",
       [](WorkbooksObject& w, A, Variant* out) {
         checkRunning(*w.app_);
         answer(out, static_cast<std::int32_t>(w.app_->books().size()));
       }},
      {"Item",
       [](WorkbooksObject& w, A a, Variant* out) {
         checkRunning(*w.app_);
         a.exactly(1);
         const auto& books = w.app_->books();
         // A name is compared case-blind after the stored UTF-8 name is converted to CP1251.
         if (a.at(0).isString()) {
           for (const BookPtr& b : books)
             if (cp1251::sameText(cp1251::fromUtf8(b->name), a.text(0)))
               return answer(out, bookValue(w.app_, b));
           fault("no workbook of that name");
         }
         const int i = a.integer(0);
         if (i < 1 || static_cast<std::size_t>(i) > books.size())
           fault("no workbook of that number");
         answer(out, bookValue(w.app_, books[static_cast<std::size_t>(i - 1)]));
       }},
      {"Add",
       [](WorkbooksObject& w, A a, Variant* out) {
         checkRunning(*w.app_);
         a.atMost(1);
         // A template argument faults; without one the new book gets three empty sheets.
         if (a.given(0)) fault("templates are not served");
         answer(out, bookValue(w.app_, w.app_->addBook()));
       }},
      {"Open",
       [](WorkbooksObject& w, A a, Variant* out) {
         checkRunning(*w.app_);
         if (!a.given(0)) fault("Open needs a file name", engine::kOleBadParamCount);
         answer(out, bookValue(w.app_, w.app_->openBook(osPath(a.text(0)))));
       }},
      {"Close",
       [](WorkbooksObject& w, A, Variant* out) {
         checkRunning(*w.app_);
         // A copy of the list, because close erases each book from books_ while the loop runs.
         const auto books = w.app_->books();
         for (const BookPtr& b : books) w.app_->close(b, -1);
         answer(out, true);
       }},
  };
  return table;
}

// The application's members that reach into the active workbook or sheet.
BookRef activeBookRef(ExcelApplication& app) {
  checkRunning(app);
  // The application is taken by raw pointer into an intrusive pointer, which shares its existing
  // count.
  BookPtr book = app.activeBook();
  if (!book) fault("no workbook is open");
  return BookRef{AppPtr(&app), book};
}
SheetRef activeSheetRef(ExcelApplication& app) {
  const BookRef ref = activeBookRef(app);
  // Goes through activeSheetOf so the same clamping and the empty-book case apply.
  const Variant sheet = activeSheetOf(ref);
  auto* s = dynamic_cast<SheetObject*>(sheet.dispatch());
  if (!s) fault("the workbook has no sheet");
  return s->ref_;
}

}  // namespace

// ---------------------------------------------------------------- the application

ExcelApplication::ExcelApplication() = default;
ExcelApplication::~ExcelApplication() = default;

std::shared_ptr<OpenBook> ExcelApplication::activeBook() const {
  // A closed book is never reported as active, even while active_ still points to it.
  return active_ && !active_->closed ? active_ : nullptr;
}

void ExcelApplication::activate(const std::shared_ptr<OpenBook>& book) {
  active_ = book;
  // A view refresh happens only while the application is visible, as in touched.
  if (gView && visible_) gView->changed(*this);
}

void ExcelApplication::touched(OpenBook& book) {
  book.saved = false;
  if (gView && visible_) gView->changed(*this);
}

void ExcelApplication::setVisible(bool on) {
  checkRunning(*this);
  const bool was = visible_;
  visible_ = on;
  // The view is told only when visibility actually changes.
  if (!gView || was == on) return;
  if (on)
    gView->show(*this);
  else
    gView->hide(*this);
}

std::shared_ptr<OpenBook> ExcelApplication::addBook() {
  auto book = std::make_shared<OpenBook>();
  for (int i = 1; i <= 3; ++i) book->book.addSheet("Лист" + std::to_string(i));
  // Book names are numbered from newBooks_, which counts up with each added book.
  book->name = "Книга" + std::to_string(++newBooks_);
  books_.push_back(book);
  activate(book);
  return book;
}

std::shared_ptr<OpenBook> ExcelApplication::openBook(const std::string& path) {
  std::error_code ec;
  auto book = std::make_shared<OpenBook>();
  // The book is loaded before it is listed, so a failed load adds nothing and faults.
  if (const sheets::Status st = sheets::loadWorkbook(path, book->book, {}, pumpWhileConverting);
      !st)
    fileFault(st);
  // The path is made absolute and normalised; if that fails the given path is kept. The name is
  // the last part of the given path.
  book->path = std::filesystem::absolute(path, ec).lexically_normal().string();
  if (ec) book->path = path;
  book->name = fileNameOf(path);
  books_.push_back(book);
  activate(book);
  return book;
}

void ExcelApplication::saveAs(OpenBook& book, const std::string& path, bool ask) {
  std::error_code ec;
  // The question comes only when asked for, when alerts are on and when the file exists. Without a
  // view, or on a no, the file is left untouched and the call faults.
  if (ask && displayAlerts_ && std::filesystem::exists(path, ec)) {
    const std::string question = std::string(kReplaceFile) + '"' + cp1251::fromUtf8(path) + '"' +
                                 std::string(kReplaceFileEnd);
    if (!gView || !gView->askYesNo(*this, question)) fault("the user kept the existing file");
  }
  if (const sheets::Status st = sheets::saveWorkbook(book.book, path, pumpWhileConverting); !st)
    fileFault(st);
  std::string absolute = std::filesystem::absolute(path, ec).lexically_normal().string();
  // Path, name and source change only after a successful save, so a failure keeps the book's old
  // file.
  book.path = ec ? path : absolute;
  book.name = fileNameOf(path);
  book.book.setSource(book.path, {});
  book.saved = true;
  if (gView && visible_) gView->changed(*this);
}

void ExcelApplication::close(const std::shared_ptr<OpenBook>& book, int saveChanges) {
  if (!book || book->closed) return;
  // Asks only for an unsaved book with alerts on and no decision given. Without a view the answer
  // is no.
  if (saveChanges < 0 && !book->saved && displayAlerts_) {
    const std::string question =
        std::string(kSaveChanges) + '"' + cp1251::fromUtf8(book->name) + "\"?";
    saveChanges = gView && gView->askYesNo(*this, question) ? 1 : 0;
  }
  // A new book without a path is not saved even when save is 1.
  if (saveChanges == 1 && !book->path.empty()) {
    if (const sheets::Status st = sheets::saveWorkbook(book->book, book->path, pumpWhileConverting);
        !st)
      fileFault(st);
  }
  book->closed = true;
  std::erase(books_, book);
  // The last book in the list becomes active, or none.
  if (active_ == book) active_ = books_.empty() ? nullptr : books_.back();
  if (gView && visible_) gView->changed(*this);
}

void ExcelApplication::doQuit() {
  if (quit_) return;
  // Works on a copy because close erases books. quit_ is set after the closes, so the questions
  // can still be answered; afterwards every object below reports gone.
  const auto books = books_;
  for (const BookPtr& b : books) close(b, -1);
  quit_ = true;
  const bool was = visible_;
  visible_ = false;
  if (gView && was) gView->hide(*this);
}

std::span<const Member<ExcelApplication>> ExcelApplication::members() {
  using App = ExcelApplication;
  // ScreenUpdating, Interactive and UserControl answer fixed values and accept any setting without
  // effect. Name and Version are fixed texts.
  static const Member<App> table[] = {
      {"Visible", [](App& app, A, Variant* out) { answer(out, app.visible()); },
       [](App& app, A, const Variant& v) { app.setVisible(v.toBool()); }},
      {"DisplayAlerts", [](App& app, A, Variant* out) { answer(out, app.displayAlerts()); },
       [](App& app, A, const Variant& v) { app.setDisplayAlerts(v.toBool()); }},
      {"ScreenUpdating", [](App&, A, Variant* out) { answer(out, true); },
       [](App&, A, const Variant&) {}},
      {"Interactive", [](App&, A, Variant* out) { answer(out, true); },
       [](App&, A, const Variant&) {}},
      {"UserControl", [](App&, A, Variant* out) { answer(out, false); },
       [](App&, A, const Variant&) {}},
      {"Name", [](App&, A, Variant* out) { answer(out, Variant::fromOleStr("Microsoft Excel")); }},
      {"Version", [](App&, A, Variant* out) { answer(out, Variant::fromOleStr("11.0")); }},
      {"Workbooks",
       [](App& app, A a, Variant* out) {
         checkRunning(app);
         auto books = makeIntrusive<WorkbooksObject>(AppPtr(&app));
         // With an argument the call goes through the collection's own Item member, so names and
         // numbers follow its rules, and a failure faults with Item's status.
         if (a.given(0)) {
           Variant item;
           Variant arg = a.at(0);
           engine::DispId id = 0;
           books->lookup("Item", id);
           const engine::OleStatus s =
               books->invoke(id, engine::kDispatchMethod, std::span<Variant>(&arg, 1), 0, &item);
           if (engine::OleFailed(s)) fault("no such workbook", s);
           return answer(out, item);
         }
         answer(out, Variant(engine::DispatchPtr(books)));
       }},
      {"ActiveWorkbook",
       [](App& app, A, Variant* out) {
         checkRunning(app);
         const BookPtr book = app.activeBook();
         answer(out, book ? bookValue(AppPtr(&app), book) : Variant());
       }},
      {"ActiveSheet",
       [](App& app, A, Variant* out) {
         checkRunning(app);
         // With no active book the answer is Empty, not a fault.
         if (!app.activeBook()) return answer(out, Variant());
         answer(out, activeSheetOf(activeBookRef(app)));
       }},
      {"Worksheets", [](App& app, A a, Variant* out) { sheetsMember(activeBookRef(app), a, out); }},
      {"Sheets", [](App& app, A a, Variant* out) { sheetsMember(activeBookRef(app), a, out); }},
      {"Cells", [](App& app, A a,
                   Variant* out) { answer(out, cellsOf(activeSheetRef(app), wholeSheet(), a)); }},
      {"Range", [](App& app, A a, Variant* out) { answer(out, rangeOf(activeSheetRef(app), a)); }},
      {"Columns",
       [](App& app, A a, Variant* out) {
         answer(out, linesOf(activeSheetRef(app), wholeSheet(), a, RangeKind::Columns));
       }},
      {"Rows",
       [](App& app, A a, Variant* out) {
         answer(out, linesOf(activeSheetRef(app), wholeSheet(), a, RangeKind::Rows));
       }},
      {"ActiveCell",
       [](App& app, A, Variant* out) {
         const SheetRef ref = activeSheetRef(app);
         // ActiveCell and Selection both give the single active cell of the active sheet; a
         // selection is never more than one cell.
         const auto [row, col] = ref.book->activeCell(ref.index());
         answer(out, rangeValue(ref, {{row, col}, {row, col}}));
       }},
      {"Selection",
       [](App& app, A, Variant* out) {
         const SheetRef ref = activeSheetRef(app);
         const auto [row, col] = ref.book->activeCell(ref.index());
         answer(out, rangeValue(ref, {{row, col}, {row, col}}));
       }},
      {"Quit",
       [](App& app, A, Variant* out) {
         app.doQuit();
         answer(out, Variant());
       }},
      {"Application",
       [](App& app, A, Variant* out) { answer(out, Variant(engine::DispatchPtr(&app))); }},
  };
  return table;
}

engine::DispatchPtr makeExcelApplication() {
  // Each call makes a new application with no books.
  return engine::DispatchPtr(makeIntrusive<ExcelApplication>());
}

}  // namespace kv::lib::servers
