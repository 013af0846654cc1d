/*
 * Keeps each sheet's cells as a map from row number to a vector of cells sorted by column, and
 * erases a cell as soon as it holds no value, formula or style, and a row as soon as it holds no
 * cell. Writes go through rowForWrite and cellForWrite, which remember the row written last
 * (lastRow_) so filling a sheet row by row skips the map search; every path that erases a row
 * resets that iterator first. Cells hold only an index into the workbook's FormatTable, where each
 * distinct Format is stored once. The Workbook owns the sheets, defined names, active index and
 * source information, and re-points every sheet's back pointer when it is moved.
 */
#include "platform/sheets/workbook.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/sheets/text_utf8.h"

namespace kv::sheets {

// The workbook's formats, each once; index 0 is the default.
class FormatTable {
 public:
  // Interning the default first makes index 0 the default Format.
  FormatTable() { intern(Format{}); }
  std::uint32_t intern(const Format& f) {
    // A Format already present returns its existing index; a new one gets the next index.
    auto [it, added] = index_.try_emplace(f, static_cast<std::uint32_t>(list_.size()));
    // std::map nodes do not move on insertion, so these pointers to keys stay valid.
    if (added) list_.push_back(&it->first);
    return it->second;
  }
  // An unknown index falls back to the default format rather than failing.
  const Format& at(std::uint32_t i) const { return i < list_.size() ? *list_[i] : *list_[0]; }
  std::size_t size() const { return list_.size(); }

 private:
  std::map<Format, std::uint32_t> index_;
  std::vector<const Format*> list_;  // into index_'s keys, which never move
};

namespace {

// Static objects so that format() and formula() can return references for cells that are not
// stored.
const Format& defaultFormat() {
  static const Format f;
  return f;
}

const std::string& noText() {
  static const std::string s;
  return s;
}

// The text a cell shows, for fitting a column: dates as digits of their shown length (digits
// are as wide as each other).
std::string shownText(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Empty:
      return {};
    case Value::Kind::Text:
    case Value::Kind::Error:
      return v.text;
    case Value::Kind::Bool:
      return v.number != 0 ? "TRUE" : "FALSE";
    case Value::Kind::Date:
      // Whole serials show as a date only, others with a time; only the length matters for
      // fitting.
      return std::floor(v.number) == v.number ? "00.00.0000" : "00.00.0000 00:00:00";
    case Value::Kind::Number: {
      char buf[40];
      // Up to ten significant digits: 1234.5 gives "1234.5", 1e20 gives "1e+20".
      int n = std::snprintf(buf, sizeof buf, "%.10g", v.number);
      return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    }
  }
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Sheet

Sheet::Sheet(Workbook& book, std::string name) : book_(&book), name_(std::move(name)) {}
Sheet::~Sheet() = default;

Value Sheet::value(int row, int col) const {
  const Cell* c = cell(row, col);
  return c ? c->value : Value{};
}

const std::string& Sheet::formula(int row, int col) const {
  const Cell* c = cell(row, col);
  return c ? c->formula : noText();
}

namespace {

// A cell with nothing worth storing; such cells are erased.
bool bare(const Cell& c) {
  return c.value.isEmpty() && c.formula.empty() && c.style == 0;
}

template <typename Cells>
auto columnAt(Cells& cells, int col) {
  // Binary search in a column-sorted row: the first cell at or after col.
  return std::lower_bound(cells.begin(), cells.end(), col,
                          [](const auto& p, int c) { return p.first < c; });
}

}  // namespace

const Cell* Sheet::cell(int row, int col) const {
  // The remembered row is tried first to avoid the map lookup.
  auto r = lastRow_ != rows_.end() && lastRow_->first == row ? Rows::const_iterator(lastRow_)
                                                             : rows_.find(row);
  if (r == rows_.end()) return nullptr;
  auto it = columnAt(r->second, col);
  return it != r->second.end() && it->first == col ? &it->second : nullptr;
}

// Finds or creates the row and makes it the remembered one.
Sheet::Row* Sheet::rowForWrite(int row) {
  if (lastRow_ != rows_.end() && lastRow_->first == row) return &lastRow_->second;
  // Rows mostly come in order: the next one goes right after the last.
  if (lastRow_ != rows_.end() && lastRow_->first < row &&
      (std::next(lastRow_) == rows_.end() || std::next(lastRow_)->first >= row)) {
    // The hint makes insertion cheap; when the next row already has this number, try_emplace
    // returns it.
    lastRow_ = rows_.try_emplace(std::next(lastRow_), row);
  } else {
    lastRow_ = rows_.try_emplace(row).first;
  }
  return &lastRow_->second;
}

Cell* Sheet::cellForWrite(int row, int col) {
  if (!validCell(row, col)) return nullptr;
  Row& cells = *rowForWrite(row);
  // Columns written in ascending order append without a search. Inserting into the row vector can
  // move its other cells, so pointers to them do not survive the call.
  if (cells.empty() || cells.back().first < col) return &cells.emplace_back(col, Cell{}).second;
  auto it = columnAt(cells, col);
  if (it != cells.end() && it->first == col) return &it->second;
  return &cells.emplace(it, col, Cell{})->second;
}

void Sheet::dropIfBare(Rows::iterator at, Row::iterator cell) {
  if (!bare(cell->second)) return;
  at->second.erase(cell);
  if (!at->second.empty()) return;
  // The remembered iterator is cleared before the erase so it never points at a freed node.
  if (lastRow_ == at) lastRow_ = rows_.end();
  rows_.erase(at);
}

void Sheet::dropIfBare(int row, int col) {
  auto r = lastRow_ != rows_.end() && lastRow_->first == row ? lastRow_ : rows_.find(row);
  if (r == rows_.end()) return;
  auto it = columnAt(r->second, col);
  if (it != r->second.end() && it->first == col) dropIfBare(r, it);
}

bool Sheet::setValue(int row, int col, Value value) {
  if (!validCell(row, col)) return false;
  // Clearing a cell that is not stored creates nothing.
  if (value.isEmpty() && !cell(row, col)) return true;
  Cell* c = cellForWrite(row, col);
  c->value = std::move(value);
  c->formula.clear();
  // A cell left with no value and the default style is erased.
  if (bare(*c)) dropIfBare(row, col);
  return true;
}

bool Sheet::setValues(const Range& block, std::vector<Value> values) {
  if (block.empty() || !validCell(block.firstRow, block.firstCol) ||
      !validCell(block.lastRow, block.lastCol))
    return false;
  const auto cols = static_cast<std::size_t>(block.lastCol - block.firstCol + 1);
  // values must fill the block exactly: B2:D3 has 3 columns and 2 rows, so 6 values.
  if (values.size() / cols != static_cast<std::size_t>(block.lastRow - block.firstRow + 1) ||
      values.size() % cols != 0)
    return false;
  auto from = values.begin();
  for (int row = block.firstRow; row <= block.lastRow;
       ++row, from += static_cast<std::ptrdiff_t>(cols)) {
    const auto to = from + static_cast<std::ptrdiff_t>(cols);
    // lower_bound also gives the insertion hint when the row is new.
    auto r = rows_.lower_bound(row);
    const bool exists = r != rows_.end() && r->first == row;
    // A new row whose values are all empty is not created.
    if (!exists && std::all_of(from, to, [](const Value& v) { return v.isEmpty(); })) continue;
    if (!exists) r = rows_.try_emplace(r, row);
    Row& old = r->second;
    // The row again: its cells before the block, the block, its cells after the block.
    Row merged;
    merged.reserve(old.size() + cols);
    auto at = old.begin();
    for (; at != old.end() && at->first < block.firstCol; ++at) merged.push_back(std::move(*at));
    int col = block.firstCol;
    for (auto v = from; v != to; ++v, ++col) {
      Cell cell;
      // A cell already there keeps its style; only value and formula are replaced.
      if (at != old.end() && at->first == col) cell = std::move((at++)->second);
      cell.value = std::move(*v);
      cell.formula.clear();
      if (!bare(cell)) merged.emplace_back(col, std::move(cell));
    }
    for (; at != old.end(); ++at) merged.push_back(std::move(*at));
    // A row left with no cells is erased, clearing the remembered iterator first.
    if (merged.empty()) {
      if (lastRow_ == r) lastRow_ = rows_.end();
      rows_.erase(r);
    } else {
      old = std::move(merged);
      lastRow_ = r;
    }
  }
  return true;
}

bool Sheet::setFormula(int row, int col, std::string formula, Value cached) {
  if (!validCell(row, col)) return false;
  // Only one leading '=' is removed.
  if (!formula.empty() && formula.front() == '=') formula.erase(0, 1);
  // An empty formula, or just "=", stores cached as a plain value.
  if (formula.empty()) return setValue(row, col, std::move(cached));
  Cell* c = cellForWrite(row, col);
  c->formula = std::move(formula);
  c->value = std::move(cached);
  return true;
}

bool Sheet::setArrayFormula(const Range& block, std::string formula, Value cached) {
  if (block.empty() || !validCell(block.firstRow, block.firstCol) ||
      !validCell(block.lastRow, block.lastCol))
    return false;
  if (!formula.empty() && formula.front() == '=') formula.erase(0, 1);
  if (formula.empty()) return false;
  // Two blocks overlap when their row spans and their column spans both intersect.
  const auto overlaps = [&](const ArrayFormula& a) {
    return a.block.firstRow <= block.lastRow && block.firstRow <= a.block.lastRow &&
           a.block.firstCol <= block.lastCol && block.firstCol <= a.block.lastCol;
  };
  // Overlapping array formulas are removed before the new one is entered.
  std::erase_if(arrays_, overlaps);
  // formula is passed as a copy here because it is moved into arrays_ afterwards.
  if (!setFormula(block.firstRow, block.firstCol, formula, std::move(cached))) return false;
  arrays_.push_back({block, std::move(formula)});
  return true;
}

std::vector<ArrayFormula> Sheet::arrayFormulas() const {
  std::vector<ArrayFormula> out;
  for (const ArrayFormula& a : arrays_)
    if (formula(a.block.firstRow, a.block.firstCol) == a.formula) out.push_back(a);
  return out;
}

bool Sheet::clearContents(int row, int col) {
  return setValue(row, col, Value{});
}

bool Sheet::setCell(int row, int col, Cell cell) {
  // The style must be an existing index of the format table.
  if (!validCell(row, col) || cell.style >= book_->formatCount()) return false;
  if (!cell.formula.empty() && cell.formula.front() == '=') cell.formula.erase(0, 1);
  Cell* c = cellForWrite(row, col);
  *c = std::move(cell);
  if (bare(*c)) dropIfBare(row, col);
  return true;
}

const Format& Sheet::format(int row, int col) const {
  const Cell* c = cell(row, col);
  // A cell that is not stored shows the default format.
  return c ? book_->formatAt(c->style) : defaultFormat();
}

bool Sheet::setFormat(int row, int col, const Format& format) {
  if (!validCell(row, col)) return false;
  // Interning returns 0 for the default format, so a cell that is not stored needs no entry.
  std::uint32_t style = book_->intern(format);
  if (style == 0 && !cell(row, col)) return true;
  Cell* c = cellForWrite(row, col);
  c->style = style;
  if (bare(*c)) dropIfBare(row, col);
  return true;
}

bool Sheet::editFormat(int row, int col, const std::function<void(Format&)>& edit) {
  if (!validCell(row, col)) return false;
  // A copy of the current format, the default one for a cell that is not stored.
  Format f = format(row, col);
  edit(f);
  return setFormat(row, col, f);
}

std::optional<double> Sheet::columnWidth(int col) const {
  auto it = colWidths_.find(col);
  if (it == colWidths_.end()) return std::nullopt;
  return it->second;
}

bool Sheet::setColumnWidth(int col, double width) {
  // !(width >= 0) also rejects NaN; widths range over 0..255.
  if (col < 1 || col > kMaxCols || !(width >= 0) || width > 255) return false;
  colWidths_[col] = width;
  return true;
}

std::optional<double> Sheet::rowHeight(int row) const {
  auto it = rowHeights_.find(row);
  if (it == rowHeights_.end()) return std::nullopt;
  return it->second;
}

bool Sheet::setRowHeight(int row, double height) {
  // Heights range over 0..409 points, NaN rejected the same way.
  if (row < 1 || row > kMaxRows || !(height >= 0) || height > 409) return false;
  rowHeights_[row] = height;
  return true;
}

bool Sheet::fitColumn(int col, const TextWidth& measure) {
  if (col < 1 || col > kMaxCols) return false;
  double widest = 0;
  for (const auto& [row, cells] : rows_) {
    auto it = std::lower_bound(cells.begin(), cells.end(), col,
                               [](const auto& p, int c) { return p.first < c; });
    if (it == cells.end() || it->first != col) continue;
    const Cell& c = it->second;
    const Format& f = book_->formatAt(c.style);
    const std::string shown = shownText(c.value);
    if (shown.empty()) continue;
    // A caller's measure replaces the estimate entirely.
    if (measure) {
      widest = std::max(widest, measure(shown, f.font));
      continue;
    }
    const double len = static_cast<double>(utf8Length(shown));
    double scale = (f.font.size > 0 ? f.font.size / 11.0 : 1.0) * (f.font.bold ? 1.1 : 1.0);
    // Characters times font scale plus a margin: "Hello" in 11-point bold gives 5 × 1.1 + 0.75 =
    // 6.25.
    widest = std::max(widest, len * scale + 0.75);
  }
  // No shown text anywhere removes the width, so the column returns to the default.
  if (widest == 0) {
    colWidths_.erase(col);
  } else {
    colWidths_[col] = std::min(widest, 255.0);
  }
  return true;
}

Status Sheet::insertPicture(int row, int col, const std::string& path) {
  if (!validCell(row, col)) return Status::fail(Fault::Argument, "cell outside the sheet");
  std::string bytes;
  // Files over 64 MiB (64 << 20 bytes) or not regular files are refused.
  if (!readWholeFile(path, bytes, 64ull << 20))
    return Status::fail(Fault::Io, "cannot read the picture " + path);
  return insertPictureData(row, col, std::move(bytes),
                           std::filesystem::path(path).filename().string());
}

Status Sheet::insertPictureData(int row, int col, std::string bytes, std::string name) {
  Picture p;
  p.row = row;
  p.col = col;
  p.data = std::move(bytes);
  p.name = std::move(name);
  return addPicture(std::move(p));
}

Status Sheet::addPicture(Picture p) {
  if (!validCell(p.row, p.col)) return Status::fail(Fault::Argument, "cell outside the sheet");
  // identifyPicture fills p.info from the bytes; the error names the picture.
  if (Status s = identifyPicture(p.data, p.info); !s)
    return Status::fail(Fault::Picture, p.name + ": " + s.message());
  // Both scales go back to 1 when either is NaN, not positive, or above 100.
  if (!(p.scaleX > 0) || !(p.scaleY > 0) || p.scaleX > 100 || p.scaleY > 100)
    p.scaleX = p.scaleY = 1;
  pictures_.push_back(std::move(p));
  return {};
}

Range Sheet::usedRange() const {
  Range r;
  if (rows_.empty()) return r;
  r.firstRow = rows_.begin()->first;
  r.lastRow = rows_.rbegin()->first;
  // Starts from the widest possible bounds and narrows; rows are never empty, so front and back
  // exist.
  r.firstCol = kMaxCols;
  r.lastCol = 0;
  for (const auto& [row, cells] : rows_) {
    r.firstCol = std::min(r.firstCol, cells.front().first);
    r.lastCol = std::max(r.lastCol, cells.back().first);
  }
  return r;
}

std::size_t Sheet::cellCount() const {
  std::size_t n = 0;
  for (const auto& [row, cells] : rows_) n += cells.size();
  return n;
}

void Sheet::forEachCell(const std::function<void(int row, int col, const Cell&)>& visit) const {
  for (const auto& [row, cells] : rows_)
    for (const auto& [col, c] : cells) visit(row, col, c);
}

void Sheet::forEachCellIn(const Range& block,
                          const std::function<void(int row, int col, const Cell&)>& visit) const {
  if (block.empty()) return;
  // Rows start from the first one at or after the block's top; cells from the block's first
  // column.
  for (auto r = rows_.lower_bound(block.firstRow); r != rows_.end() && r->first <= block.lastRow;
       ++r)
    for (auto c = columnAt(r->second, block.firstCol);
         c != r->second.end() && c->first <= block.lastCol; ++c)
      visit(r->first, c->first, c->second);
}

// ---------------------------------------------------------------------------------------------
// Workbook

Workbook::Workbook() : formats_(std::make_unique<FormatTable>()) {}
Workbook::~Workbook() = default;

Workbook::Workbook(Workbook&& other) noexcept
    : sheets_(std::move(other.sheets_)),
      formats_(std::move(other.formats_)),
      names_(std::move(other.names_)),
      active_(other.active_),
      sourcePath_(std::move(other.sourcePath_)),
      droppedParts_(std::move(other.droppedParts_)) {
  // Sheets keep a pointer to their workbook, which must follow the move.
  for (auto& s : sheets_) s->book_ = this;
  // The moved-from workbook gets a fresh table with its default format, so it stays usable.
  other.formats_ = std::make_unique<FormatTable>();
  other.active_ = 0;
}

Workbook& Workbook::operator=(Workbook&& other) noexcept {
  if (this == &other) return *this;
  sheets_ = std::move(other.sheets_);
  formats_ = std::move(other.formats_);
  names_ = std::move(other.names_);
  active_ = other.active_;
  sourcePath_ = std::move(other.sourcePath_);
  droppedParts_ = std::move(other.droppedParts_);
  for (auto& s : sheets_) s->book_ = this;
  // The moved-from vector is cleared so it holds no sheets in a known state.
  other.sheets_.clear();
  other.formats_ = std::make_unique<FormatTable>();
  other.active_ = 0;
  return *this;
}

Sheet* Workbook::findSheet(std::string_view name) {
  // A linear search comparing folded names, so "Sheet1" finds "SHEET1".
  std::string key = foldCase(name);
  for (auto& s : sheets_)
    if (foldCase(s->name()) == key) return s.get();
  return nullptr;
}

const Sheet* Workbook::findSheet(std::string_view name) const {
  // The non-const version changes nothing, which makes the cast harmless here.
  return const_cast<Workbook*>(this)->findSheet(name);
}

int Workbook::indexOf(const Sheet& sheet) const {
  for (std::size_t i = 0; i < sheets_.size(); ++i)
    if (sheets_[i].get() == &sheet) return static_cast<int>(i);
  return -1;
}

Status Workbook::checkSheetName(std::string_view name, int exceptIndex) const {
  // Validity comes first, since the unit count below treats bad bytes as one unit each.
  if (!validUtf8(name)) return Status::fail(Fault::Argument, "a sheet name must be UTF-8 text");
  std::size_t units = utf16Length(name);
  // Length counts UTF-16 units, so an emoji counts as two of the 31.
  if (units == 0 || units > 31)
    return Status::fail(Fault::Argument, "a sheet name has 1 to 31 characters");
  if (name.find_first_of(":\\/?*[]") != std::string_view::npos)
    return Status::fail(Fault::Argument, "a sheet name cannot hold : \\ / ? * [ or ]");
  // The length check above guarantees name is not empty here.
  if (name.front() == '\'' || name.back() == '\'')
    return Status::fail(Fault::Argument, "a sheet name cannot start or end with an apostrophe");
  // In UTF-8 only ASCII control characters have bytes below 0x20.
  for (unsigned char ch : name)
    if (ch < 0x20)
      return Status::fail(Fault::Argument, "a sheet name cannot hold control characters");
  std::string key = foldCase(name);
  // exceptIndex lets renameSheet change only the case of a sheet's own name.
  for (std::size_t i = 0; i < sheets_.size(); ++i)
    if (static_cast<int>(i) != exceptIndex && foldCase(sheets_[i]->name()) == key)
      return Status::fail(Fault::Argument,
                          "a sheet named " + std::string(name) + " already exists");
  return {};
}

Sheet* Workbook::addSheet(std::string_view name, int position, Status* error) {
  if (Status s = checkSheetName(name); !s) {
    if (error) *error = s;
    return nullptr;
  }
  // new is used because Sheet's constructor is private to Workbook.
  auto sheet = std::unique_ptr<Sheet>(new Sheet(*this, std::string(name)));
  Sheet* raw = sheet.get();
  if (position < 0 || position >= sheetCount()) {
    sheets_.push_back(std::move(sheet));
  } else {
    sheets_.insert(sheets_.begin() + position, std::move(sheet));
    // Inserting at or before the active sheet shifts its index so the same sheet stays active.
    if (active_ >= position && sheetCount() > 1) ++active_;
  }
  // On success error is reset to an ok Status.
  if (error) *error = {};
  return raw;
}

Status Workbook::renameSheet(int index, std::string_view name) {
  if (index < 0 || index >= sheetCount()) return Status::fail(Fault::Argument, "no such sheet");
  if (Status s = checkSheetName(name, index); !s) return s;
  sheets_[static_cast<std::size_t>(index)]->name_ = std::string(name);
  return {};
}

bool Workbook::removeSheet(int index) {
  if (index < 0 || index >= sheetCount()) return false;
  sheets_.erase(sheets_.begin() + index);
  // Names local to the removed sheet go; names of later sheets shift down by one.
  std::erase_if(names_, [index](const DefinedName& n) { return n.sheet == index; });
  for (auto& n : names_)
    if (n.sheet > index) --n.sheet;
  // With three sheets and active 2, removing sheet 2 makes sheet 1 active; an empty workbook gets
  // 0.
  if (active_ >= sheetCount())
    active_ = std::max(0, sheetCount() - 1);
  else if (active_ > index)
    --active_;
  return true;
}

void Workbook::setActiveSheet(int index) {
  // An index out of range is ignored.
  if (index >= 0 && index < sheetCount()) active_ = index;
}

const Format& Workbook::formatAt(std::uint32_t style) const {
  return formats_->at(style);
}
std::uint32_t Workbook::intern(const Format& format) {
  return formats_->intern(format);
}
std::size_t Workbook::formatCount() const {
  return formats_->size();
}

void Workbook::setSource(std::string path, std::vector<std::string> droppedParts) {
  sourcePath_ = std::move(path);
  droppedParts_ = std::move(droppedParts);
}

}  // namespace kv::sheets
