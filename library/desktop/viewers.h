// The list, text and grid viewers of the library. The routines prepare what a viewer shows
// (copies, labels, options), hand that state to the one installed Viewers implementation
// (the application's Qt forms, a recording one in tests and tools) for the modal run, and
// turn what the user left into the result. With none installed every viewer counts as
// cancelled. Every viewer state is made for one call and dropped at its end.
//
//   kv::lib::RecordingViewers rec;          // or the program's Qt viewers
//   auto previous = kv::lib::setViewers(&rec);
//   int i = kv::lib::Sel_from_List("Языки", &list, 0, sel);
//
// Texts are CP1251.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/sheets/string_grid.h"
#include "platform/line_list.h"

namespace kv::lib {

enum class ModalResult { Ok, Cancel };

// What the list viewer shows and what the user chose.
struct ListViewerState {
  enum class Mode { Show, Select };
  Mode mode = Mode::Show;
  std::string head;                // LabelHead, blank-trimmed
  std::string countLabel;          // Label_Count
  std::vector<std::string> lines;  // ListView: a copy of the list
  bool okVisible = true;
  bool cancelVisible = false;
  bool closeVisible = false;  // SpeedButton1, always hidden
  // In: the line selected at the start (-1 none); out: the line selected at the close.
  int selected = -1;
  // SelIndex and SelText: set by a click in the list and on OK.
  int selIndex = -1;
  std::string selText;

  // A click in the list, or OK: SelIndex := the selected line and SelText that line
  // blank-trimmed when there is one.
  void takeSelection();
};

// The text viewer's option keys and its state.
struct TextViewerState {
  std::string caption;             // the window caption ('' keeps the form's own)
  std::string head;                // Label_Head ('' keeps the form's own)
  std::vector<std::string> lines;  // RE_Text
  bool editChecked = false;        // CB_Edition
  bool editEnabled = true;
  int scroll = 0;  // RG_Scroll: 0 both, 1 vertical, 2 horizontal, 3 none
  bool okDefault = true;
  bool wordWrap = false;     // CB_YesWordWrap
  std::string openFileName;  // OD
  std::string openDir;
  std::string saveFileName;  // SD
  std::string saveDir;

  // What ApplyEditMode derives from editChecked.
  bool cancelVisible = false;       // CancelBtn
  bool editButtonsEnabled = false;  // "Новый" and the two loads
  bool readOnly = true;
  void applyEditMode();
  // A click on CB_Edition (after the box changed): the edit mode, OK no longer the default,
  // Cancel visible.
  void editionClicked();
};

// What the grid viewer shows: its own copy of the grid and its extra texts.
struct GridViewerState {
  std::string caption;  // trimmed
  std::string head;     // Label_Head, trimmed
  std::string countLabel;
  bool cancelVisible = false;
  StringGrid grid;                    // the viewer's copy, one fixed row and column
  std::vector<std::string> memo1;     // "Текст перед таблицей : "
  std::vector<std::string> memo2;     // "Текст после таблицы : "
  bool fixedWidthChecked = false;     // CB_Yes_COL_DispW
  std::string fixedWidthText = "30";  // SE_COL_DispW, raw
};

// Where a grid, query or dataset goes out through the export dialog (defined with the writers).
class TableSource;
struct ExportRequest {
  const TableSource* source = nullptr;
  std::string owner;  // whose choices the dialog keeps for the run
  std::vector<std::string> header;
  std::vector<std::string> footer;
  std::string fileName;  // proposed (CP1251), '' for none
};

class Viewers {
 public:
  virtual ~Viewers() = default;
  // The modal runs. Each gets the prepared state, lets the user act on it and leaves what the
  // user left in it.
  virtual ModalResult runList(ListViewerState& state) = 0;
  virtual ModalResult runText(TextViewerState& state) = 0;
  virtual ModalResult runGrid(GridViewerState& state) = 0;
  // The export dialog; true once it has run.
  virtual bool runExport(const ExportRequest& request) = 0;
};

// The installed implementation (not owned), nullptr when none; returns the previous one.
Viewers* setViewers(Viewers* viewers);
Viewers* viewers();

// ---- The four routines and their library callers.

// False when List is nil (no dialog); otherwise True on OK.
bool List_View(const std::string& Head, const LineList* List, bool YesVisibleCancel = false);
// sSel := '' and -1; nil or empty List: that, without a dialog. Otherwise the chosen index
// (-1 on Cancel or OK without a choice) and sSel its line blank-trimmed.
int Sel_from_List(const std::string& Head, const LineList* List, int IndDef, std::string& sSel);
// The text viewer over Text (nil: empty) with the option lines ListInit (nil: read-only, OK
// only). True on OK; Text is written back only with "YesReturn_Text", ListInit gets
// "SaveToFile".
bool Text_View(const std::string& sCaption, const std::string& sHead, LineList* Text,
               LineList* ListInit);
// False for nil SG; otherwise True on OK with the current cell outside the fixed ones. SG
// itself is not changed.
bool StringGrid_View(const std::string& Caption, const std::string& Head, const StringGrid* SG,
                     bool YesVisibleCancel = false);

// ---- The forms' steps without the forms (shared by every Viewers implementation).

ListViewerState prepareShowList(std::string_view Head, const LineList& List, bool YesVisibleCancel);
bool finishShowList(ListViewerState& state, ModalResult result);
ListViewerState prepareSelectFromList(std::string_view Head, const LineList& List, int IndDef);
int finishSelectFromList(ListViewerState& state, ModalResult result);

// Steps 1 to 4 of the text viewer: caption, head, text and the options in their order.
// Loading the "FileName" file may fail: the error goes to the user's message sink.
TextViewerState prepareTextView(std::string_view Caption, std::string_view Head,
                                const LineList* Text, const LineList* ListInit);
bool finishTextView(const TextViewerState& state, ModalResult result, LineList* Text,
                    LineList* ListInit);
// Loads a text file into lines (any bytes, CR, LF or CR LF ends). Regular files only: a
// folder, FIFO, device or unreadable file gives the system's error text and leaves the lines.
std::optional<std::string> loadTextFile(const std::string& cp1251Path,
                                        std::vector<std::string>& lines);
// Saves lines with CR LF ends, atomically; the system's error text on failure.
std::optional<std::string> saveTextFile(const std::string& cp1251Path,
                                        const std::vector<std::string>& lines);

// The grid viewer's steps 1 to 4 and its result rule.
GridViewerState prepareGridView(std::string_view Caption, std::string_view Head,
                                const StringGrid& SG, bool YesVisibleCancel);
bool finishGridView(const GridViewerState& state, ModalResult result);
// "Автоформатирование колонок по ширине".
void autoFormatGridColumns(StringGrid& grid);
// "Установить фиксированную ширину колонок": false with the message "Некорректная ширина
// колонок" when the text is not a number; otherwise every non-fixed column gets the width of
// max(n, 2) letters "a".
bool setFixedGridColumnWidths(StringGrid& grid, const std::string& widthText);
// "Прочитать в список значения полей текущей записи": the NAME=value lines of the current
// row, nullopt (with the message "Строка таблицы не выбрана") when no row is current.
std::optional<LineList> currentRecordLines(const StringGrid& grid);
// The same, shown by List_View with its head.
void showCurrentRecord(const StringGrid& grid);
// "Интерактивно (в разные форматы)": the export dialog over the grid, header and footer from
// the memos.
bool exportGrid(const GridViewerState& state);

// Hands a table to the installed export dialog; false when none is installed.
bool runExportDialog(const ExportRequest& request);
// The main window's export dialog, as DB_SQL_ExportTo uses it: the open query's records with
// FileName proposed; true once the dialog has run, whatever the user chose.
bool runExportDialog(const TableSource& source, const std::string& FileName);
// The owner whose choices that dialog keeps.
inline constexpr std::string_view kMainExportOwner = "TForm1";

// Records every viewer as it opens and answers each run from a queue of results (OK when the
// queue is empty), leaving the form as it opened unless a handler acts on it. print() gives each
// run in one fixed format.
class RecordingViewers : public Viewers {
 public:
  ModalResult runList(ListViewerState& state) override;
  ModalResult runText(TextViewerState& state) override;
  ModalResult runGrid(GridViewerState& state) override;
  bool runExport(const ExportRequest& request) override;

  // One record per run: the form's name, then its lines.
  std::vector<std::vector<std::string>> log;
  std::vector<ModalResult> answers;  // taken from the front
  // Called with the live state after it is recorded and before the answer, to act as the
  // user (select a line, edit, run a command).
  std::function<void(ListViewerState&)> onList;
  std::function<void(TextViewerState&)> onText;
  std::function<void(GridViewerState&)> onGrid;
  // Each record's lines, CP1251, joined with LF; records separated by an empty line.
  std::string print() const;
  // When set, each record is also passed here as it is made (scriptrun prints as it goes).
  std::function<void(const std::vector<std::string>&)> sink;

 private:
  ModalResult next();
  void record(std::vector<std::string> lines);
};

}  // namespace kv::lib
