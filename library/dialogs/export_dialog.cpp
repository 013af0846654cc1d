/*
 * Exports a table through the export dialog. ModelTableSource reads a Qt item model's headers and
 * edit-role values as typed export values. TExportDialog proposes format, file and options from
 * the choices last saved for the request's owner, writes through writeExport() on OK, and saves
 * the choices only after that succeeds. The runExport overloads run the dialog modally, the second
 * wrapping a model in a source that lives for the run.
 */
#include "library/dialogs/export_dialog.h"

#include <sys/stat.h>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>

#include "library/base/user_messages.h"
#include "library/desktop/viewer_texts.h"
#include "library/dialogs/form_widgets.h"
#include "library/dialogs/modal.h"
#include "platform/date_serial.h"
#include "platform/file_io.h"
#include "platform/file_names.h"

namespace kv::lib::dialogs {

namespace vt = viewer_text;

// ---- ModelTableSource

int ModelTableSource::columnCount() const {
  return model_.columnCount();
}

int ModelTableSource::rowCount() const {
  return model_.rowCount();
}

// A column with an empty header is named after its index, as COL_3 for the fourth.
std::string ModelTableSource::columnName(int col) const {
  std::string name = fromQt(model_.headerData(col, Qt::Horizontal, Qt::DisplayRole).toString());
  return name.empty() ? "COL_" + std::to_string(col) : name;
}

namespace {

// Days counted from 1899-12-30: that date gives 0, and 1900-01-01 gives 2.
double daySerial(const QDate& d) {
  return static_cast<double>(d.toJulianDay() - QDate(1899, 12, 30).toJulianDay());
}

}  // namespace

// Reads the edit role, which carries the typed value. An invalid or null variant is Null, a
// boolean becomes 1 or 0, the numeric types a double, a date a day serial, and anything else its
// text.
ExportValue ModelTableSource::value(int row, int col) const {
  using K = ExportValue::Kind;
  const QVariant v = model_.data(model_.index(row, col), Qt::EditRole);
  if (!v.isValid() || v.isNull()) return {K::Null, "", 0};
  switch (v.typeId()) {
    case QMetaType::Bool:
      return {K::Boolean, "", v.toBool() ? 1.0 : 0.0};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
      return {K::Number, "", v.toDouble()};
    case QMetaType::QDate:
      return {K::Date, "", daySerial(v.toDate())};
    case QMetaType::QDateTime: {
      const QDateTime t = v.toDateTime();
      // The time of day is added as a fraction of a day: noon on 1900-01-01 gives 2.5.
      return {K::Date, "", daySerial(t.date()) + t.time().msecsSinceStartOfDay() / 86400000.0};
    }
    default:
      return {K::Text, fromQt(v.toString()), 0};
  }
}

// ---- The dialog

ExportChoices& exportChoices(const std::string& owner) {
  // One entry per owner, created with ExportChoices' default values the first time an owner is
  // asked for and kept until the program ends.
  static std::map<std::string, ExportChoices> choices;
  return choices[owner];
}

namespace {

// The file name with the format's extension in place of its own, unless its own is one of
// the format's ("x.htm" stays for HTML).
std::string withExtension(const std::string& fileName, ExportFormat format) {
  // An empty name stays empty. Otherwise the name's own extension, as extensionOf() measures it,
  // is cut off and the format's extension appended.
  if (fileName.empty() || exportFormatTakes(format, fileName)) return fileName;
  return fileName.substr(0, fileName.size() - extensionOf(fileName).size()) +
         std::string(exportFormatInfo(format).extension);
}

}  // namespace

TExportDialog::TExportDialog(const ExportRequest& request, QWidget* parent)
    : QDialog(parent),
      request_(request),
      CB_Format(new QComboBox(this)),
      E_FileName(new QLineEdit(this)),
      SB_Browse(new QToolButton(this)),
      CB_CaptionRow(new QCheckBox(toQt(vt::kExportCaptionRow), this)),
      CB_UTF8(new QCheckBox(toQt(vt::kExportUtf8), this)),
      Memo_Header(new QPlainTextEdit(this)),
      Memo_Footer(new QPlainTextEdit(this)),
      OKBtn(new QPushButton("OK", this)),
      CancelBtn(new QPushButton("Cancel", this)) {
  setObjectName("TExportDialog");
  setWindowTitle(toQt(vt::kExportCaption));
  resize(520, 380);
  CB_Format->setObjectName("CB_Format");
  for (const auto& f : kExportFormats) CB_Format->addItem(toQt(f.name));
  E_FileName->setObjectName("E_FileName");
  SB_Browse->setObjectName("SB_Browse");
  SB_Browse->setText(toQt(vt::kExportBrowse));
  CB_CaptionRow->setObjectName("CB_CaptionRow");
  CB_UTF8->setObjectName("CB_UTF8");
  Memo_Header->setObjectName("Memo_Header");
  Memo_Footer->setObjectName("Memo_Footer");
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  CancelBtn->setObjectName("CancelBtn");

  const ExportChoices& c = exportChoices(request.owner);
  // A proposed file of a format on offer selects that format; any other keeps the last one
  // used and takes its extension.
  const ExportFormat format = exportFormatOfFile(request.fileName).value_or(c.format);
  CB_Format->setCurrentIndex(static_cast<int>(format));
  CB_CaptionRow->setChecked(c.captionRow);
  CB_UTF8->setChecked(c.utf8);
  // An empty proposed name falls back to the last file saved for this owner.
  const std::string proposed = request.fileName.empty() ? c.fileName : request.fileName;
  E_FileName->setText(toQt(withExtension(proposed, format)));
  // The header and footer come from the request; the ones saved in the choices are not read back
  // here.
  setLines(*Memo_Header, request.header);
  setLines(*Memo_Footer, request.footer);
  // Called by hand once, before the signal is connected, to set the encoding box and the file
  // extension for the starting format.
  formatChanged(CB_Format->currentIndex());

  auto* file = new QHBoxLayout;
  file->addWidget(E_FileName, 1);
  file->addWidget(SB_Browse);
  auto* form = new QFormLayout;
  form->addRow(toQt(vt::kExportFormat), CB_Format);
  form->addRow(toQt(vt::kExportFile), file);
  form->addRow(CB_CaptionRow);
  form->addRow(CB_UTF8);
  form->addRow(toQt(vt::kExportHeader), Memo_Header);
  form->addRow(toQt(vt::kExportFooter), Memo_Footer);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);

  connect(CB_Format, &QComboBox::currentIndexChanged, this, &TExportDialog::formatChanged);
  connect(SB_Browse, &QToolButton::clicked, this, &TExportDialog::browse);
  // The dialog closes only when exportNow() succeeds; a missing name, a refused replace or a
  // failed write keeps it open.
  connect(OKBtn, &QPushButton::clicked, this, [this] {
    if (exportNow()) accept();
  });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

ExportOptions TExportDialog::options() const {
  ExportOptions o;
  // The combo's index is the format, because its items were added in kExportFormats order.
  o.format = static_cast<ExportFormat>(CB_Format->currentIndex());
  o.captionRow = CB_CaptionRow->isChecked();
  o.utf8 = CB_UTF8->isChecked();
  o.header = linesOf(*Memo_Header);
  o.footer = linesOf(*Memo_Footer);
  o.title = request_.owner;
  return o;
}

std::string TExportDialog::fileName() const {
  return fromQt(E_FileName->text().trimmed());
}

void TExportDialog::formatChanged(int index) {
  const auto format = static_cast<ExportFormat>(index);
  // The encoding is a choice of the text formats only.
  CB_UTF8->setEnabled(format == ExportFormat::Csv || format == ExportFormat::Txt ||
                      format == ExportFormat::Sql);
  // Each format change rewrites the typed name's extension, as the constructor does for the
  // proposed name.
  E_FileName->setText(toQt(withExtension(fileName(), format)));
}

void TExportDialog::browse() {
  QFileDialog d(this);
  d.setObjectName("SD");
  d.setOption(QFileDialog::DontUseNativeDialog);
  d.setAcceptMode(QFileDialog::AcceptSave);
  // The replacing is asked on OK, once.
  d.setOption(QFileDialog::DontConfirmOverwrite);
  const ExportFormatInfo& info = exportFormatInfo(options().format);
  // The filter is split at '|': the name before " (" and the patterns after it, with ';' turned
  // into spaces, make one Qt filter. For "CSV (*.csv)|*.csv;*.txt" that gives "CSV (*.csv *.txt)".
  const QStringList filter = toQt(info.filter).split('|');
  d.setNameFilter(filter.value(0).section(" (", 0, 0) + " (" + filter.value(1).replace(';', ' ') +
                  ")");
  // Names go to the chooser through osPath() and come back through fromOsPath().
  if (!fileName().empty()) d.selectFile(QString::fromStdString(osPath(fileName())));
  if (runModal(d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return;
  E_FileName->setText(toQt(fromOsPath(d.selectedFiles().first().toStdString())));
}

bool TExportDialog::exportNow() {
  const std::string file = fileName();
  if (file.empty()) {
    showUserMessage(vt::kExportNoFile, MessageIcon::Warning);
    return false;
  }
  // Any path that exists, a directory included, needs a yes before the export goes on.
  struct stat st {};
  if (::stat(osPath(file).c_str(), &st) == 0 &&
      askUser(vt::kExportReplace, QuestionButtons::YesNo) != Answer::Yes)
    return false;
  const ExportOptions o = options();
  // Without a source nothing is written, yet the choices are still saved and the dialog accepts.
  if (request_.source) {
    if (auto error = writeExport(*request_.source, o, file)) {
      showUserMessage(*error, MessageIcon::Error);
      return false;
    }
  }
  // Saved only here, after success, so a cancelled or failed export leaves this owner's last
  // choices as they were.
  ExportChoices& c = exportChoices(request_.owner);
  c.format = o.format;
  c.captionRow = o.captionRow;
  c.utf8 = o.utf8;
  c.fileName = file;
  c.header = o.header;
  c.footer = o.footer;
  return true;
}

// The dialog's result is not passed on: true comes back whether the user exported or cancelled.
bool runExport(const ExportRequest& request, QWidget* parent) {
  TExportDialog dialog(request, parent);
  runModal(dialog);
  return true;
}

bool runExport(const QAbstractItemModel& model, const std::string& owner,
               const std::vector<std::string>& header, const std::vector<std::string>& footer,
               const std::string& fileName, QWidget* parent) {
  // The source lives in this stack frame and the request only points at it, so it lasts exactly as
  // long as the modal run.
  const ModelTableSource source(model);
  ExportRequest request;
  request.source = &source;
  request.owner = owner;
  request.header = header;
  request.footer = footer;
  request.fileName = fileName;
  return runExport(request, parent);
}

}  // namespace kv::lib::dialogs
