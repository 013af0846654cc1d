// The export dialog: the user picks a format (CSV, TXT, HTML, XML, XLSX, SQL), a file, the
// caption row and the text's encoding, edits the header and footer lines, and the table is
// written (library/sheets/table_export.h). Its choices last per owner for the run. Any item model
// can be the table: a grid's, a query's records (ModelTableSource).
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "library/desktop/viewers.h"
#include "library/sheets/table_export.h"

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace kv::lib::dialogs {

// A model's rows as a table: the horizontal header gives the names, the edit role the values
// (null, numbers, dates, booleans and texts keep their kinds).
class ModelTableSource : public TableSource {
 public:
  explicit ModelTableSource(const QAbstractItemModel& model) : model_(model) {}
  int columnCount() const override;
  int rowCount() const override;
  std::string columnName(int col) const override;
  ExportValue value(int row, int col) const override;

 private:
  const QAbstractItemModel& model_;
};

// What the dialog keeps per owner between its runs.
struct ExportChoices {
  ExportFormat format = ExportFormat::Csv;
  bool captionRow = true;
  bool utf8 = false;
  std::string fileName;  // CP1251
  std::vector<std::string> header;
  std::vector<std::string> footer;
};
// The owner's choices as the last run left them (defaults for a new owner).
ExportChoices& exportChoices(const std::string& owner);

class TExportDialog : public QDialog {
  Q_OBJECT
 public:
  TExportDialog(const ExportRequest& request, QWidget* parent = nullptr);

  // OK: checks the file name, asks before replacing a file, writes; false (the dialog stays)
  // when the user declined or the write failed, which is shown.
  bool exportNow();
  ExportOptions options() const;
  std::string fileName() const;

 private:
  void browse();
  void formatChanged(int index);

  ExportRequest request_;
  QComboBox* CB_Format;
  QLineEdit* E_FileName;
  QToolButton* SB_Browse;
  QCheckBox* CB_CaptionRow;
  QCheckBox* CB_UTF8;
  QPlainTextEdit* Memo_Header;
  QPlainTextEdit* Memo_Footer;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
};

// Runs the dialog for the request; true once it has run.
bool runExport(const ExportRequest& request, QWidget* parent = nullptr);
// The same over a model.
bool runExport(const QAbstractItemModel& model, const std::string& owner,
               const std::vector<std::string>& header, const std::vector<std::string>& footer,
               const std::string& fileName, QWidget* parent = nullptr);

}  // namespace kv::lib::dialogs
