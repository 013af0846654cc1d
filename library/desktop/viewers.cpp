/*
 * Implements the list, text and grid viewers in three steps each: a prepare function builds a
 * fresh state from the caller's data, the installed Viewers object runs the modal form over that
 * state, and a finish function turns the result and what the user left in the state into the
 * return value. The installed pointer lives in a function-local static that setViewers swaps.
 * While it is null every run counts as Cancel and the export dialog reports false. The grid
 * helpers for widths, the current record and export work on the viewer's own grid copy.
 * RecordingViewers answers runs from a queue and logs each form as text lines.
 */
#include "library/desktop/viewers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "library/base/user_messages.h"
#include "library/desktop/viewer_texts.h"
#include "library/sheets/grid_helpers.h"
#include "library/sheets/table_export.h"
#include "library/strings/dates.h"
#include "library/strings/lists.h"
#include "library/strings/str_basics.h"
#include "library/strings/str_convert.h"
#include "platform/file_io.h"
#include "platform/file_names.h"

namespace kv::lib {
namespace {

namespace vt = viewer_text;

// A function-local static is initialised before any caller reads it, whatever the order of static
// initialisation; returning a reference lets setViewers exchange it in place.
Viewers*& installed() {
  static Viewers* current = nullptr;
  return current;
}

// The key's value as an integer, with 0 passed to kvStrToInt as the fallback; callers test >= 1 or
// == 1, so the fallback counts as off.
int option(const LineList& options, std::string_view key) {
  return kvStrToInt(options.value(key), 0);
}

// The path stays in its CP1251 bytes and strerror's text is appended as the C library gives it.
std::string systemError(const std::string& cp1251Path, int error) {
  return "Cannot open file " + cp1251Path + ". " + std::strerror(error);
}

// Closes a descriptor at scope end.
struct Fd {
  // -1 marks nothing to close, so an Fd holding a failed open does nothing at scope end.
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

Viewers* setViewers(Viewers* next) {
  return std::exchange(installed(), next);
}

Viewers* viewers() {
  return installed();
}

// ---- The list viewer

void ListViewerState::takeSelection() {
  // An out-of-range selection, including the default -1, becomes -1 so lines is never indexed past
  // its end; e.g. selected 5 on a three-line list gives selIndex -1 and an empty selText.
  selIndex = selected >= 0 && selected < static_cast<int>(lines.size()) ? selected : -1;
  selText = selIndex >= 0 ? AllTrim(lines[static_cast<std::size_t>(selIndex)]) : std::string();
}

ListViewerState prepareShowList(std::string_view Head, const LineList& List,
                                bool YesVisibleCancel) {
  ListViewerState s;
  s.mode = ListViewerState::Mode::Show;
  s.okVisible = true;
  s.closeVisible = false;
  s.cancelVisible = YesVisibleCancel;
  s.head = AllTrim(Head);
  // The state gets a copy, so the caller's list is not changed by the viewer.
  s.lines = List.lines();
  s.countLabel = std::string(vt::kListCountPrefix) + std::to_string(List.count());
  return s;
}

bool finishShowList(ListViewerState& state, ModalResult result) {
  if (result != ModalResult::Ok) return false;
  state.takeSelection();
  return true;
}

ListViewerState prepareSelectFromList(std::string_view Head, const LineList& List, int IndDef) {
  ListViewerState s;
  s.mode = ListViewerState::Mode::Select;
  s.okVisible = true;
  s.cancelVisible = true;
  s.closeVisible = false;
  s.head = AllTrim(Head);
  s.countLabel = std::string(vt::kListCountEmpty);
  if (!List.empty()) {
    s.countLabel = std::string(vt::kListChoice);
    s.lines = List.lines();
    // An IndDef outside 0..count-1 keeps -1 and the form opens with nothing selected; e.g. IndDef
    // 3 on a three-line list.
    if (IndDef >= 0 && IndDef < List.count()) s.selected = IndDef;
  }
  return s;
}

int finishSelectFromList(ListViewerState& state, ModalResult result) {
  // Cancel returns -1 without reading the selection, so selIndex and selText keep their defaults.
  if (result != ModalResult::Ok) return -1;
  state.takeSelection();
  return state.selIndex;
}

bool List_View(const std::string& Head, const LineList* List, bool YesVisibleCancel) {
  if (List == nullptr) return false;
  ListViewerState state = prepareShowList(Head, *List, YesVisibleCancel);
  // With no viewer installed this counts as Cancel, so the call returns false and nothing is
  // shown.
  const ModalResult r = installed() ? installed()->runList(state) : ModalResult::Cancel;
  return finishShowList(state, r);
}

int Sel_from_List(const std::string& Head, const LineList* List, int IndDef, std::string& sSel) {
  sSel.clear();
  // sSel was cleared first, so every early return leaves it empty.
  if (List == nullptr || List->empty()) return -1;
  ListViewerState state = prepareSelectFromList(Head, *List, IndDef);
  const ModalResult r = installed() ? installed()->runList(state) : ModalResult::Cancel;
  const int result = finishSelectFromList(state, r);
  // sSel is set only for a real choice; OK with nothing selected returns -1 and leaves it empty.
  if (result >= 0) sSel = state.selText;
  return result;
}

// ---- The text viewer

void TextViewerState::applyEditMode() {
  // One flag drives three controls at once: Cancel shows, the new and load buttons enable, and the
  // text stops being read-only.
  cancelVisible = editChecked;
  editButtonsEnabled = editChecked;
  readOnly = !editChecked;
}

void TextViewerState::editionClicked() {
  applyEditMode();
  // The order matters: applyEditMode sets cancelVisible from the box, then Cancel is forced
  // visible even when the box was just unchecked.
  okDefault = false;
  cancelVisible = true;
}

std::optional<std::string> loadTextFile(const std::string& cp1251Path,
                                        std::vector<std::string>& lines) {
  // Opened without blocking and checked on the open descriptor, so that neither a FIFO nor a
  // file swapped in after a check can stop the GUI thread.
  Fd f{::open(osPath(cp1251Path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  // errno is read at once after the failed call, before anything else can overwrite it.
  if (f.fd < 0) return systemError(cp1251Path, errno);
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return systemError(cp1251Path, errno);
  if (S_ISDIR(st.st_mode)) return systemError(cp1251Path, EISDIR);
  // Folders give EISDIR and every other non-regular kind (FIFO, device, socket) gives EINVAL, so
  // only regular files are read.
  if (!S_ISREG(st.st_mode)) return systemError(cp1251Path, EINVAL);
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(f.fd, buf, sizeof buf);
    // A read interrupted by a signal is retried; any other error gives up with the caller's lines
    // untouched.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return systemError(cp1251Path, errno);
    // Zero is end of file; all bytes are gathered before splitting, so a line crossing a buffer
    // boundary stays whole.
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  LineList list;
  list.setText(bytes);
  // lines is replaced only after the whole read succeeded, so a failure midway leaves the caller's
  // lines as they were.
  lines = std::move(list.lines());
  return std::nullopt;
}

std::optional<std::string> saveTextFile(const std::string& cp1251Path,
                                        const std::vector<std::string>& lines) {
  const LineList list(lines);
  // errno is cleared first, so a failure that sets no errno is reported as EIO rather than a stale
  // code.
  errno = 0;
  if (writeFileAtomic(osPath(cp1251Path), list.text())) return std::nullopt;
  return "Cannot create file " + cp1251Path + ". " + std::strerror(errno ? errno : EIO);
}

TextViewerState prepareTextView(std::string_view Caption, std::string_view Head,
                                const LineList* Text, const LineList* ListInit) {
  TextViewerState s;
  s.okDefault = true;
  if (Text) s.lines = Text->lines();
  // Empty or all-blank texts leave head and caption empty, which keeps the form's own.
  if (const std::string head = AllTrim(Head); !head.empty()) s.head = head;
  if (const std::string caption = AllTrim(Caption); !caption.empty()) s.caption = caption;
  if (ListInit) {
    const LineList& o = *ListInit;
    // These true values are overwritten at once from the options, so a ListInit without the keys
    // ends with editing off and disabled.
    s.editChecked = true;
    s.editEnabled = true;
    s.editChecked = option(o, "YesEdit_Checked") >= 1;
    s.editEnabled = option(o, "YesEdit_Enabled") >= 1;
    s.scroll = 0;
    const int scroll = option(o, "ScrollBars");
    // Values outside 1..3 fall back to 0, both bars; e.g. ScrollBars=5 gives 0.
    s.scroll = scroll >= 1 && scroll <= 3 ? scroll : 0;
    s.okDefault = true;
    // Only exactly 1 turns the default off; 2 keeps OK as the default.
    if (option(o, "Not_OKBtn_Default") == 1) s.okDefault = false;
    const std::string fileName = AllTrim(o.value("FileName"));
    if (!fileName.empty()) {
      // The one name and its folder seed both the open and the save dialogs.
      s.openFileName = s.saveFileName = fileName;
      s.openDir = s.saveDir = folderOf(fileName);
      if (option(o, "LoadFromFile") >= 1) {
        struct stat st {};
        // stat only tests whether the file exists: an absent file may clear the text, while an
        // existing one goes through loadTextFile's checks, and a failed load is shown but keeps
        // the lines from Text.
        if (::stat(osPath(fileName).c_str(), &st) == 0) {
          if (auto error = loadTextFile(fileName, s.lines))
            showUserMessage(*error, MessageIcon::Error);
        } else if (option(o, "ClearIfNotFile") >= 1) {
          // Cleared only when the file is absent and ClearIfNotFile is set; otherwise the passed
          // text stays.
          s.lines.clear();
        }
      }
    }
  }
  // The derived controls are set last, so they follow the final editChecked.
  s.applyEditMode();
  return s;
}

bool finishTextView(const TextViewerState& state, ModalResult result, LineList* Text,
                    LineList* ListInit) {
  if (result != ModalResult::Ok) return false;
  // Text is written back only when both pointers are given and YesReturn_Text is at least 1;
  // without ListInit nothing returns to the caller.
  if (Text && ListInit && option(*ListInit, "YesReturn_Text") >= 1) Text->assignLines(state.lines);
  // SaveToFile is set on every OK, even when empty because no file name was given or chosen.
  if (ListInit) ListInit->setValue("SaveToFile", state.saveFileName);
  return true;
}

bool Text_View(const std::string& sCaption, const std::string& sHead, LineList* Text,
               LineList* ListInit) {
  TextViewerState state = prepareTextView(sCaption, sHead, Text, ListInit);
  const ModalResult r = installed() ? installed()->runText(state) : ModalResult::Cancel;
  return finishTextView(state, r, Text, ListInit);
}

// ---- The grid viewer

GridViewerState prepareGridView(std::string_view Caption, std::string_view Head,
                                const StringGrid& SG, bool YesVisibleCancel) {
  GridViewerState s;
  s.countLabel = std::string(vt::kGridCountPrefix) + "0";
  s.caption = Trim(Caption);
  s.head = Trim(Head);
  s.cancelVisible = YesVisibleCancel;
  StringGrid& g = s.grid;
  // The copy starts as a blank 2 by 2 grid with one fixed row and column; a source with no rows or
  // columns keeps it, so the label then reads 2.
  g.setDefaultRowHeight(18);
  g.setColCount(2);
  g.setRowCount(2);
  g.setFixedCols(1);
  g.setFixedRows(1);
  g.clearCells();
  // Only the size and cell texts are copied; the fixed counts stay at one whatever the source has.
  if (SG.colCount() >= 1 && SG.rowCount() >= 1) {
    g.setColCount(SG.colCount());
    g.setRowCount(SG.rowCount());
    for (int c = 0; c < SG.colCount(); ++c)
      for (int r = 0; r < SG.rowCount(); ++r) g.setCell(c, r, SG.cell(c, r));
  }
  s.countLabel = std::string(vt::kGridCountPrefix) + std::to_string(g.rowCount());
  return s;
}

bool finishGridView(const GridViewerState& state, ModalResult result) {
  const StringGrid& g = state.grid;
  // OK alone is not enough: a current cell in row 0 or column 0 lies in the fixed part and gives
  // false.
  return result == ModalResult::Ok && g.row() >= g.fixedRows() && g.col() >= g.fixedCols();
}

bool StringGrid_View(const std::string& Caption, const std::string& Head, const StringGrid* SG,
                     bool YesVisibleCancel) {
  if (SG == nullptr) return false;
  GridViewerState state = prepareGridView(Caption, Head, *SG, YesVisibleCancel);
  const ModalResult r = installed() ? installed()->runGrid(state) : ModalResult::Cancel;
  return finishGridView(state, r);
}

void autoFormatGridColumns(StringGrid& grid) {
  StringGrid_AutoResize(&grid, true, 0, 65, 0);
}

bool setFixedGridColumnWidths(StringGrid& grid, const std::string& widthText) {
  if (!IsNumber(widthText)) {
    showUserMessage(vt::kBadColumnWidth);
    return false;
  }
  // The spin edit has no limits; beyond a screen's worth of letters the width is scaled from
  // one letter rather than measured from a text of that length.
  constexpr double kMeasuredLetters = 1000;
  // Non-numbers were rejected above; the value is truncated and raised to at least 2, so "1.7"
  // gives 2 letters and "30" gives 30.
  const double n = std::max(2.0, std::trunc(kvStrToReal(widthText, 0)));
  const TextMeasurer& m = textMeasurer();
  // Up to 1000 letters a run of that many 'a' is measured; beyond that one 'a' is multiplied, e.g.
  // 5000 gives 5000 times one letter's width.
  const double width = n <= kMeasuredLetters
                           ? m.textWidth(grid.font(), std::string(static_cast<std::size_t>(n), 'a'))
                           : n * m.textWidth(grid.font(), "a");
  // Capped at 1e9 before the int cast, so a huge n cannot overflow int.
  const int w = static_cast<int>(std::min(width, 1e9));
  // The fixed columns keep their widths.
  for (int c = grid.fixedCols(); c < grid.colCount(); ++c) grid.setColWidth(c, w);
  return true;
}

std::optional<LineList> currentRecordLines(const StringGrid& grid) {
  const int row = grid.row();
  if (row < grid.fixedRows() || row >= grid.rowCount()) {
    showUserMessage(vt::kNoRowSelected);
    return std::nullopt;
  }
  LineList lines;
  for (int c = 0; c < grid.colCount(); ++c) {
    // Header names come from row 0 only when there is a fixed row; a blank name becomes COL_ plus
    // the column index, e.g. COL_2.
    std::string name = grid.fixedRows() > 0 ? Trim(grid.cell(c, 0)) : std::string();
    if (name.empty()) name = "COL_" + std::to_string(c);
    // Fixed columns are included; names are upper-cased and both sides trimmed.
    lines.add(UpCaseCyrLatStr(name) + "=" + Trim(grid.cell(c, row)));
  }
  return lines;
}

void showCurrentRecord(const StringGrid& grid) {
  if (auto lines = currentRecordLines(grid)) List_View(std::string(vt::kRecordHead), &*lines);
}

bool exportGrid(const GridViewerState& state) {
  // source wraps the state's grid and lives only for this call, so the request's pointer is valid
  // only during the dialog run.
  const GridTableSource source(state.grid);
  ExportRequest request;
  request.source = &source;
  // The owner keys the dialog's kept choices and matches the grid form's name.
  request.owner = "TDlgView_StringGrid_0";
  request.header = state.memo1;
  request.footer = state.memo2;
  return runExportDialog(request);
}

bool runExportDialog(const ExportRequest& request) {
  // False without an installed viewer; otherwise the implementation's own answer.
  return installed() && installed()->runExport(request);
}

bool runExportDialog(const TableSource& source, const std::string& FileName) {
  ExportRequest request;
  request.source = &source;
  request.owner = std::string(kMainExportOwner);
  request.fileName = FileName;
  return runExportDialog(request);
}

// ---- The recording viewers

ModalResult RecordingViewers::next() {
  // An empty queue answers OK, so unscripted runs proceed as confirmed.
  if (answers.empty()) return ModalResult::Ok;
  const ModalResult r = answers.front();
  // Answers are used in the order they were queued, one per run.
  answers.erase(answers.begin());
  return r;
}

void RecordingViewers::record(std::vector<std::string> lines) {
  // The sink sees each record before it is moved into the log.
  if (sink) sink(lines);
  log.push_back(std::move(lines));
}

namespace {

std::string flag(bool on) {
  return on ? "1" : "0";
}

}  // namespace

ModalResult RecordingViewers::runList(ListViewerState& state) {
  // selected is logged as it came in, before onList can change it.
  std::vector<std::string> r{
      "form: TDlgView_List_1",
      "caption: " + std::string(vt::kListCaption),
      "head: " + state.head,
      "count: " + state.countLabel,
      "buttons: ok=" + flag(state.okVisible) + " cancel=" + flag(state.cancelVisible),
      "selected: " + std::to_string(state.selected),
  };
  for (const auto& line : state.lines) r.push_back("| " + line);
  record(std::move(r));
  // The handler runs after recording, so its changes reach the state and the caller but not this
  // run's log.
  if (onList) onList(state);
  return next();
}

ModalResult RecordingViewers::runText(TextViewerState& state) {
  // An empty caption is logged as the form's default caption text.
  std::vector<std::string> r{
      "form: TDlg_TextView",
      "caption: " + (state.caption.empty() ? std::string(vt::kTextCaption) : state.caption),
      "head: " + state.head,
      "edit: checked=" + flag(state.editChecked) + " enabled=" + flag(state.editEnabled) +
          " readonly=" + flag(state.readOnly),
      "scroll: " + std::to_string(state.scroll) + " okdefault=" + flag(state.okDefault) +
          " cancel=" + flag(state.cancelVisible),
      "file: " + state.saveFileName,
  };
  for (const auto& line : state.lines) r.push_back("| " + line);
  record(std::move(r));
  if (onText) onText(state);
  return next();
}

ModalResult RecordingViewers::runGrid(GridViewerState& state) {
  const StringGrid& g = state.grid;
  std::vector<std::string> r{
      "form: TDlgView_StringGrid_0",
      "caption: " + state.caption,
      "head: " + state.head,
      "count: " + state.countLabel,
      "size: " + std::to_string(g.colCount()) + "x" + std::to_string(g.rowCount()) +
          " current=" + std::to_string(g.col()) + "," + std::to_string(g.row()),
  };
  // Every column's width, fixed ones included, on one line.
  std::string widths = "widths:";
  for (int c = 0; c < g.colCount(); ++c) widths += " " + std::to_string(g.colWidth(c));
  r.push_back(std::move(widths));
  for (int row = 0; row < g.rowCount(); ++row) {
    std::string line = "|";
    // Each cell is framed by spaces and closed by '|'; e.g. cells "a" and "b" print as "| a | b
    // |".
    for (int c = 0; c < g.colCount(); ++c) line += " " + g.cell(c, row) + " |";
    r.push_back(std::move(line));
  }
  record(std::move(r));
  if (onGrid) onGrid(state);
  return next();
}

bool RecordingViewers::runExport(const ExportRequest& request) {
  std::vector<std::string> r{"form: export", "owner: " + request.owner,
                             "file: " + request.fileName};
  for (const auto& line : request.header) r.push_back("header: " + line);
  for (const auto& line : request.footer) r.push_back("footer: " + line);
  // A request without a source logs no table line.
  if (request.source) {
    const TableSource& t = *request.source;
    r.push_back("table: " + std::to_string(t.columnCount()) + "x" + std::to_string(t.rowCount()));
  }
  record(std::move(r));
  // Always true: a recorded run counts as a dialog that ran.
  return true;
}

std::string RecordingViewers::print() const {
  std::string out;
  for (const auto& rec : log) {
    // This newline plus the one ending the previous record's last line leaves one empty line
    // between records.
    if (!out.empty()) out += '\n';
    for (const auto& line : rec) out += line + '\n';
  }
  return out;
}

}  // namespace kv::lib
