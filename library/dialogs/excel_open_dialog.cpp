/*
 * Builds the Qt controls of the Excel import settings form and binds them to the ExcelOpenDialog
 * logic it inherits. Each user signal goes through handle(): take() copies the controls into the
 * logic's fields of the same names, the logic's handler runs, and showState() writes the fields,
 * colours and field grid back. While showState() writes, syncing_ is raised so its own changes to
 * the controls do not start handlers again. RunModal() and PickFile() give the logic its modal run
 * and its file chooser.
 */
#include "library/dialogs/excel_open_dialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "library/dialogs/form_widgets.h"
#include "library/dialogs/modal.h"
#include "library/dialogs/spin_edit.h"
#include "platform/cp1251_text.h"

namespace kv::lib::dialogs {

using namespace kv::cp1251::literals;

namespace {

constexpr std::string_view kCaption =
    "Диалог выбора Excel-файла и настройки для импорта из него ..."_cp1251;
constexpr std::string_view kFilter = "Excel-файлы (*.xls);;Все файлы (*.*)"_cp1251;

// A spin edit carrying the form's object name and a tooltip converted from the form's cp1251 text.
SpinEdit* spinEdit(QWidget* parent, const char* name, std::string_view hint) {
  auto* s = new SpinEdit(parent);
  s->setObjectName(name);
  s->setToolTip(toQt(hint));
  return s;
}

QLabel* label(QWidget* parent, std::string_view text) {
  return new QLabel(toQt(text), parent);
}

void boldNavy(QLabel* l) {
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  l->setStyleSheet(QStringLiteral("color: #000080"));
}

// A colour of the system's layout as the control's background; the button face is the
// style's own.
void paint(QWidget* w, std::uint32_t color) {
  // The button face clears the style sheet, so the style's own background comes back instead of a
  // fixed colour.
  if (color == kClBtnFace) {
    w->setStyleSheet(QString());
    return;
  }
  // Red is the low byte, green the next and blue the third; the high byte is ignored, so
  // 0x00FF0000 becomes #0000ff.
  const QColor c(static_cast<int>(color & 0xFF), static_cast<int>(color >> 8 & 0xFF),
                 static_cast<int>(color >> 16 & 0xFF));
  w->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
}

}  // namespace

// Lays out the file and sheet rows, the import area, the field metadata and the buttons, then
// wires each control to its logic handler and shows the logic's starting state.
TDlg_Excel_Open::TDlg_Excel_Open(QWidget* parent) : QDialog(parent) {
  setObjectName("Dlg_Excel_Open");
  setWindowTitle(toQt(kCaption));
  auto* outer = new QVBoxLayout(this);
  auto* excel = new QGroupBox(toQt("Excel : "_cp1251), this);
  outer->addWidget(excel);
  auto* main = new QVBoxLayout(excel);

  // The file and the sheet.
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(label(excel, "Файл "_cp1251));
  Edit_Excel_FN_ = new QLineEdit(excel);
  Edit_Excel_FN_->setObjectName("Edit_Excel_FN");
  Edit_Excel_FN_->setToolTip(toQt("Имя Excel-файла"_cp1251));
  // Only a starting colour: showState() repaints the spin edits, the key field and the two edit
  // checkboxes, never this edit.
  paint(Edit_Excel_FN_, kClSilver);
  fileRow->addWidget(Edit_Excel_FN_, 1);
  SpeedButton4 = speedButton(excel, "SpeedButton4", "Выбрать Excel-файл"_cp1251,
                             QStyle::SP_DirOpenIcon, "...");
  SpeedButton5 =
      speedButton(excel, "SpeedButton5", "Открыть Excel-файл"_cp1251, QStyle::SP_DialogOpenButton);
  SpeedButton1 =
      speedButton(excel, "SpeedButton1", "Закрыть Excel-файл"_cp1251, QStyle::SP_DialogCloseButton);
  for (QToolButton* b : {SpeedButton4, SpeedButton5, SpeedButton1}) fileRow->addWidget(b);
  main->addLayout(fileRow);

  auto* sheetRow = new QHBoxLayout;
  sheetRow->addWidget(label(excel, "Лист "_cp1251));
  SE_ListNum_ =
      spinEdit(excel, "SE_ListNum", "Номер листа Excel, откуда импортируются данные"_cp1251);
  sheetRow->addWidget(SE_ListNum_);
  // Written only by showState() from the logic's ListExcel_Name; it has no handler and take() does
  // not read it.
  ListExcel_Name_ = new QLabel(excel);
  ListExcel_Name_->setObjectName("ListExcel_Name");
  boldNavy(ListExcel_Name_);
  sheetRow->addWidget(ListExcel_Name_, 1);
  main->addLayout(sheetRow);

  // The block of data.
  auto* area = new QGroupBox(toQt("Область импорта : "_cp1251), excel);
  auto* areaGrid = new QGridLayout(area);
  SE_ROW_1_ = spinEdit(area, "SE_ROW_1", "Номер начальной строки области данных"_cp1251);
  SE_ROW_2_ = spinEdit(area, "SE_ROW_2", "Номер конечной строки области данных"_cp1251);
  SE_COL_1_ = spinEdit(area, "SE_COL_1", "Номер начального столбца области данных"_cp1251);
  SE_COL_2_ = spinEdit(area, "SE_COL_2", "Номер конечного столбца области данных"_cp1251);
  areaGrid->addWidget(label(area, "Диапазон строк с данными"_cp1251), 0, 0);
  areaGrid->addWidget(SE_ROW_1_, 0, 1);
  areaGrid->addWidget(SE_ROW_2_, 0, 2);
  areaGrid->addWidget(label(area, "Диапазон столбцов с данными"_cp1251), 1, 0);
  areaGrid->addWidget(SE_COL_1_, 1, 1);
  areaGrid->addWidget(SE_COL_2_, 1, 2);
  main->addWidget(area);

  // The field names.
  auto* meta = new QGroupBox(toQt("Метаданные : "_cp1251), excel);
  auto* metaBox = new QVBoxLayout(meta);
  auto* namesRow = new QHBoxLayout;
  namesRow->addWidget(label(meta, "Строка с именами полей"_cp1251));
  SE_Row_0_ = spinEdit(meta, "SE_Row_0",
                       "Номер строки в листе Excel, где имена импортируемых полей"_cp1251);
  namesRow->addWidget(SE_Row_0_);
  SpeedButton6 =
      speedButton(meta, "SpeedButton6", "Прочитать имена полей"_cp1251, QStyle::SP_BrowserReload);
  namesRow->addWidget(SpeedButton6);
  namesRow->addStretch(1);
  metaBox->addLayout(namesRow);

  auto* keyRow = new QHBoxLayout;
  QLabel* keyLabel = label(meta, "Имя ключевого поля : "_cp1251);
  boldNavy(keyLabel);
  keyRow->addWidget(keyLabel);
  Edit_KeyField_ = new QLineEdit(meta);
  Edit_KeyField_->setObjectName("Edit_KeyField");
  Edit_KeyField_->setToolTip(toQt("Имя ключевого поля в таблице базы данных"_cp1251));
  QFont bold = Edit_KeyField_->font();
  bold.setBold(true);
  Edit_KeyField_->setFont(bold);
  keyRow->addWidget(Edit_KeyField_, 1);
  metaBox->addLayout(keyRow);

  auto* fieldsBox = new QGroupBox(toQt("Список полей для импорта в таблицу Б.Д. : "_cp1251), meta);
  auto* fieldsLayout = new QVBoxLayout(fieldsBox);
  fieldsLayout->addWidget(
      label(fieldsBox, "Двойной щелчок по таблице полей - изменить значение ..."_cp1251));
  SG_Fields_ = new QTableWidget(fieldsBox);
  SG_Fields_->setObjectName("SG_Fields");
  SG_Fields_->setToolTip(toQt("Двойной щелчок - изменить"_cp1251));
  // No editing in place: a double-click hands the cell to the logic's SG_FieldsDblClick, and
  // showState() then rebuilds the whole table from the logic's grid.
  SG_Fields_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SG_Fields_->verticalHeader()->hide();
  SG_Fields_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  fieldsLayout->addWidget(SG_Fields_, 1);
  auto* markRow = new QHBoxLayout;
  SpeedButton2 =
      speedButton(fieldsBox, "SpeedButton2", "Пометить ВСЕ"_cp1251, QStyle::SP_DialogYesButton);
  SpeedButton3 = speedButton(fieldsBox, "SpeedButton3", "Снять пометку везде"_cp1251,
                             QStyle::SP_DialogNoButton);
  SpeedButton7 = speedButton(fieldsBox, "SpeedButton7", "Инвертировать пометку"_cp1251,
                             QStyle::SP_BrowserReload);
  for (QToolButton* b : {SpeedButton2, SpeedButton3, SpeedButton7}) markRow->addWidget(b);
  markRow->addStretch(1);
  fieldsLayout->addLayout(markRow);
  metaBox->addWidget(fieldsBox, 1);

  auto* flagsRow = new QHBoxLayout;
  flagsRow->addWidget(label(meta, "Редактирование таблицы Б.Д. : "_cp1251));
  Yes_Insert_ = new QCheckBox(toQt("Добавлять новые строки"_cp1251), meta);
  Yes_Insert_->setObjectName("Yes_Insert");
  Yes_Insert_->setToolTip(
      toQt("Разрешить(запретить) добавление новых строк в таблицу базы данных"_cp1251));
  Yes_UpDate_ = new QCheckBox(toQt("Обновлять существующие"_cp1251), meta);
  Yes_UpDate_->setObjectName("Yes_UpDate");
  Yes_UpDate_->setToolTip(
      toQt("Разрешить(запретить) обновление существующих строк в таблице базы данных"_cp1251));
  flagsRow->addWidget(Yes_Insert_);
  flagsRow->addWidget(Yes_UpDate_);
  flagsRow->addStretch(1);
  metaBox->addLayout(flagsRow);
  main->addWidget(meta, 1);

  auto* buttons = new QHBoxLayout;
  // Has no handler; its state reaches the logic only through take().
  CB_YesCloseExcel_ = new QCheckBox(toQt("Закрывать Excel при закрытии диалога"_cp1251), excel);
  CB_YesCloseExcel_->setObjectName("CB_YesCloseExcel");
  buttons->addWidget(CB_YesCloseExcel_);
  buttons->addStretch(1);
  OKBtn = new QPushButton(QStringLiteral("OK"), excel);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), excel);
  CancelBtn->setObjectName("CancelBtn");
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  main->addLayout(buttons);
  resize(560, 600);

  // OK and Cancel close the dialog directly, not through handle(); RunModal() takes the controls
  // afterwards.
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // Connects a signal to a logic handler through handle(), and drops it while syncing_ is set, so
  // that showState()'s own writes to a control do not run the handler.
  const auto on = [this](auto* sender, auto signal, void (ExcelOpenDialog::*handler)()) {
    connect(sender, signal, this, [this, handler] {
      if (!syncing_) handle(handler);
    });
  };
  on(SpeedButton4, &QToolButton::clicked, &ExcelOpenDialog::SpeedButton4Click);
  on(SpeedButton5, &QToolButton::clicked, &ExcelOpenDialog::SpeedButton5Click);
  on(SpeedButton1, &QToolButton::clicked, &ExcelOpenDialog::SpeedButton1Click);
  on(SpeedButton6, &QToolButton::clicked, &ExcelOpenDialog::SpeedButton6Click);
  on(SpeedButton2, &QToolButton::clicked, &ExcelOpenDialog::SpeedButton2Click);
  on(SpeedButton3, &QToolButton::clicked, &ExcelOpenDialog::SpeedButton3Click);
  on(SpeedButton7, &QToolButton::clicked, &ExcelOpenDialog::SpeedButton7Click);
  // The sheet number acts on every text change and again when editing ends; the other spin edits
  // act only when editing ends.
  on(SE_ListNum_, &SpinEdit::textChanged, &ExcelOpenDialog::SE_ListNumChange);
  on(SE_ListNum_->lineEdit(), &QLineEdit::editingFinished, &ExcelOpenDialog::SE_ListNumExit);
  on(SE_Row_0_->lineEdit(), &QLineEdit::editingFinished, &ExcelOpenDialog::SE_Row_0Exit);
  on(SE_ROW_1_->lineEdit(), &QLineEdit::editingFinished, &ExcelOpenDialog::SE_ROW_1Exit);
  on(SE_ROW_2_->lineEdit(), &QLineEdit::editingFinished, &ExcelOpenDialog::SE_ROW_2Exit);
  on(SE_COL_1_->lineEdit(), &QLineEdit::editingFinished, &ExcelOpenDialog::SE_COL_1Exit);
  on(SE_COL_2_->lineEdit(), &QLineEdit::editingFinished, &ExcelOpenDialog::SE_COL_2Exit);
  // The key field's handler runs on every change of its text, not just when editing ends.
  on(Edit_KeyField_, &QLineEdit::textChanged, &ExcelOpenDialog::Edit_KeyFieldChange);
  on(Yes_Insert_, &QCheckBox::clicked, &ExcelOpenDialog::Yes_InsertClick);
  on(Yes_UpDate_, &QCheckBox::clicked, &ExcelOpenDialog::Yes_UpDateClick);
  // Dropped while showState() is writing; otherwise the clicked cell is put into the logic's grid
  // coordinates before its handler runs through handle().
  connect(SG_Fields_, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
    if (syncing_) return;
    take();
    SG_Fields.setRow(row + 1);  // the table shows the grid without its header row
    SG_Fields.setCol(col);
    handle(&ExcelOpenDialog::SG_FieldsDblClick);
  });
  // Shows the logic's initial values, so the controls start from them rather than from empty
  // widgets.
  showState();
}

TDlg_Excel_Open::~TDlg_Excel_Open() = default;

// If the handler throws, showState() still shows whatever state the logic reached, and the
// exception goes on to the caller unchanged.
void TDlg_Excel_Open::handle(void (ExcelOpenDialog::*handler)()) {
  take();
  try {
    (this->*handler)();
  } catch (...) {
    showState();
    throw;
  }
  showState();
}

// Spin edits pass their raw text and checkboxes their checked state. The field grid and the sheet
// name label are not read: the grid is only output here, its double-clicks passed on separately.
void TDlg_Excel_Open::take() {
  Edit_Excel_FN = fromQt(Edit_Excel_FN_->text());
  SE_ListNum = fromQt(SE_ListNum_->text());
  SE_Row_0 = fromQt(SE_Row_0_->text());
  SE_ROW_1 = fromQt(SE_ROW_1_->text());
  SE_ROW_2 = fromQt(SE_ROW_2_->text());
  SE_COL_1 = fromQt(SE_COL_1_->text());
  SE_COL_2 = fromQt(SE_COL_2_->text());
  Edit_KeyField = fromQt(Edit_KeyField_->text());
  Yes_Insert = Yes_Insert_->isChecked();
  Yes_UpDate = Yes_UpDate_->isChecked();
  CB_YesCloseExcel = CB_YesCloseExcel_->isChecked();
}

// syncing_ stays set for the whole write, so every signal the controls emit meanwhile is ignored
// by the handlers.
void TDlg_Excel_Open::showState() {
  syncing_ = true;
  // A text is written only when it differs, so an edit the logic left unchanged keeps its cursor
  // position and undo history, which setText() would reset.
  const auto text = [](QLineEdit* e, const std::string& s) {
    if (fromQt(e->text()) != s) e->setText(toQt(s));
  };
  const auto spin = [](SpinEdit* e, const std::string& s) {
    if (fromQt(e->text()) != s) e->setText(toQt(s));
  };
  text(Edit_Excel_FN_, Edit_Excel_FN);
  spin(SE_ListNum_, SE_ListNum);
  spin(SE_Row_0_, SE_Row_0);
  spin(SE_ROW_1_, SE_ROW_1);
  spin(SE_ROW_2_, SE_ROW_2);
  spin(SE_COL_1_, SE_COL_1);
  spin(SE_COL_2_, SE_COL_2);
  text(Edit_KeyField_, Edit_KeyField);
  ListExcel_Name_->setText(toQt(ListExcel_Name));
  Yes_Insert_->setChecked(Yes_Insert);
  Yes_UpDate_->setChecked(Yes_UpDate);
  CB_YesCloseExcel_->setChecked(CB_YesCloseExcel);
  // Whether closing Excel can be chosen at all is the logic's decision.
  CB_YesCloseExcel_->setEnabled(CB_YesCloseExcelEnabled);
  paint(SE_Row_0_, colorSE_Row_0);
  paint(SE_ROW_1_, colorSE_ROW_1);
  paint(SE_ROW_2_, colorSE_ROW_2);
  paint(SE_COL_1_, colorSE_COL_1);
  paint(SE_COL_2_, colorSE_COL_2);
  paint(Edit_KeyField_, colorEdit_KeyField);
  paint(Yes_Insert_, colorYes_Insert);
  paint(Yes_UpDate_, colorYes_UpDate);

  // The grid: row 0 is the header.
  const int rows = std::max(SG_Fields.rowCount() - 1, 0);
  SG_Fields_->setColumnCount(SG_Fields.colCount());
  SG_Fields_->setRowCount(rows);
  for (int c = 0; c < SG_Fields.colCount(); ++c) {
    // cell() takes the column first, then the row. Every header and cell item is replaced and the
    // widths come from the logic, so after each call the table matches the logic's grid.
    SG_Fields_->setHorizontalHeaderItem(c, new QTableWidgetItem(toQt(SG_Fields.cell(c, 0))));
    SG_Fields_->setColumnWidth(c, SG_Fields.colWidth(c));
    for (int r = 1; r <= rows; ++r)
      SG_Fields_->setItem(r - 1, c, new QTableWidgetItem(toQt(SG_Fields.cell(c, r))));
  }
  syncing_ = false;
}

// The controls show the logic before the run and are taken back after it whatever the outcome, so
// a cancelled run still leaves its edits in the logic; only Accepted returns true.
bool TDlg_Excel_Open::RunModal() {
  showState();
  const int result = runModal(*this);
  take();
  return result == QDialog::Accepted;
}

// Asks for one existing file, preselecting start when it is given; cancelling or selecting nothing
// yields no value.
std::optional<std::string> TDlg_Excel_Open::PickFile(std::string_view start) {
  QFileDialog od(this);
  od.setObjectName("OpenDialog1");
  od.setAcceptMode(QFileDialog::AcceptOpen);
  od.setFileMode(QFileDialog::ExistingFile);
  od.setDefaultSuffix(QStringLiteral("XLS"));
  od.setNameFilter(toQt(kFilter));
  od.setOption(QFileDialog::ReadOnly, false);
  od.setSizeGripEnabled(true);
  if (!start.empty()) od.selectFile(toQt(start));
  if (runModal(od) != QDialog::Accepted || od.selectedFiles().isEmpty()) return std::nullopt;
  return fromQt(od.selectedFiles().first());
}

}  // namespace kv::lib::dialogs
