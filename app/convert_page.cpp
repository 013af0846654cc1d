/*
 * Builds and runs the conversion tab: an input field, a convert button, a read-only result,
 * rounding and precision controls, clipboard options, and a tree of conversion nodes read from a
 * file. Its settings live in one section of the program's INI file; each check box writes its own
 * key when it changes, and restoreSelection reads back the selected node and the last fields.
 * TN1Change compiles the conversion script and loads the tree, or offers to create the script from
 * a template when the script is missing; FirstTickTree and FirstTickOptions set the page up at
 * start. Convert gathers the fields, options and selected node and hands them to app::Convert or
 * WatchClipboard, with hooks that reach back into this page.
 */
#include "app/convert_page.h"

#include "app/elided_label.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <vector>

#include "app/core/calculator_engine.h"
#include "app/core/settings.h"
#include "engine/runtime/values/alloc_limits.h"
#include "library/base/clipboard.h"
#include "library/base/lib_error.h"
#include "library/files/files.h"
#include "library/files/ini_file.h"
#include "library/strings/str_basics.h"
#include "library/strings/str_convert.h"
#include "platform/file_io.h"
#include "platform/qt_text.h"
#include "platform/text_file.h"

namespace kv::app {

namespace {

// Each node's raw CP1251 bytes are kept beside its display text, so selectedNode returns the text
// exactly as it was read, not a round trip through Qt.
constexpr int kNodeTextRole = Qt::UserRole;  // the node's CP1251 text

// Sets a field's text shown from its start, as the platform's edit shows a text set by code.
void setFieldText(QLineEdit* edit, const QString& text) {
  edit->setText(text);
  // Moving the caret to the start keeps the beginning of a long value in view.
  edit->setCursorPosition(0);
}

// A field's whole text is its tooltip: a long number scrolls inside the field.
void tipTheText(QLineEdit* edit) {
  QObject::connect(edit, &QLineEdit::textChanged, edit,
                   [edit](const QString& text) { edit->setToolTip(text); });
}

QTreeWidgetItem* newItem(std::string_view text) {
  auto* item = new QTreeWidgetItem;
  item->setText(0, toQt(text));
  item->setData(0, kNodeTextRole, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  return item;
}

}  // namespace

ConvertPage::ConvertPage(std::string programDir, CalculatorEngine& engine, QCheckBox* loadFunc,
                         Hooks hooks, QWidget* parent)
    : QWidget(parent),
      Timer2(this),
      programDir_(std::move(programDir)),
      engine_(engine),
      CB_UM_YesLoadFunc(loadFunc),
      hooks_(std::move(hooks)) {
  setObjectName("TabSheet_Convert");
  auto* column = new QVBoxLayout(this);

  Label_UM_FuncName = new ElidedLabel(this);
  Label_UM_FuncName->setObjectName("Label_UM_FuncName");
  QPalette maroon = Label_UM_FuncName->palette();
  maroon.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
  Label_UM_FuncName->setPalette(maroon);
  column->addWidget(Label_UM_FuncName);

  auto* strip = new QHBoxLayout;
  Edit_UM_X = new QLineEdit("0", this);
  Edit_UM_X->setObjectName("Edit_UM_X");
  SB_Calc_UM = new QToolButton(this);
  SB_Calc_UM->setObjectName("SB_Calc_UM");
  SB_Calc_UM->setText(toQt(conv_text::kConvert));
  Edit_UM_Res = new QLineEdit("0", this);
  Edit_UM_Res->setObjectName("Edit_UM_Res");
  Edit_UM_Res->setReadOnly(true);
  QPalette silver = Edit_UM_Res->palette();
  silver.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
  Edit_UM_Res->setPalette(silver);
  CB_UM_YesRound = new QCheckBox(toQt(conv_text::kCbRound), this);
  CB_UM_YesRound->setObjectName("CB_UM_YesRound");
  CB_UM_YesRound->setChecked(true);
  SE_UM_Precis = new QSpinBox(this);
  SE_UM_Precis->setObjectName("SE_UM_Precis");
  SE_UM_Precis->setRange(kMinPrecision, kMaxPrecision);
  // 5 is also the value that SE_UM_PrecisExit restores when the precision text is not a number.
  SE_UM_Precis->setValue(5);
  Label1 = new QLabel(toQt(conv_text::kDigits), this);
  Label1->setObjectName("Label1");
  tipTheText(Edit_UM_X);
  tipTheText(Edit_UM_Res);
  strip->addWidget(Edit_UM_X, 1);
  strip->addWidget(SB_Calc_UM);
  strip->addWidget(Edit_UM_Res, 2);  // results are longer than inputs
  strip->addWidget(CB_UM_YesRound);
  strip->addWidget(SE_UM_Precis);
  strip->addWidget(Label1);
  column->addLayout(strip);

  auto* options = new QHBoxLayout;
  CB_UM_YesClipboard = new QCheckBox("Clipboard", this);
  CB_UM_YesClipboard->setObjectName("CB_UM_YesClipboard");
  CB_UM_YesClipboard_Auto = new QCheckBox(toQt(conv_text::kCbClipboardAuto), this);
  CB_UM_YesClipboard_Auto->setObjectName("CB_UM_YesClipboard_Auto");
  options->addWidget(CB_UM_YesClipboard);
  options->addWidget(CB_UM_YesClipboard_Auto);
  options->addStretch(1);
  column->addLayout(options);

  auto* group = new QGroupBox(toQt(conv_text::kGroupFunction), this);
  group->setObjectName("GroupBox_UM_Func");
  auto* groupLayout = new QVBoxLayout(group);
  TV_Func_UM = new QTreeWidget(group);
  TV_Func_UM->setObjectName("TV_Func_UM");
  TV_Func_UM->setHeaderHidden(true);
  TV_Func_UM->setSortingEnabled(false);  // the reader's order is the ruled one
  TV_Func_UM->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TV_Func_UM->setSelectionMode(QAbstractItemView::SingleSelection);
  // The selection stays visible without focus.
  QPalette tree = TV_Func_UM->palette();
  tree.setColor(QPalette::Inactive, QPalette::Highlight,
                tree.color(QPalette::Active, QPalette::Highlight));
  tree.setColor(QPalette::Inactive, QPalette::HighlightedText,
                tree.color(QPalette::Active, QPalette::HighlightedText));
  TV_Func_UM->setPalette(tree);
  groupLayout->addWidget(TV_Func_UM);
  column->addWidget(group, 1);

  Timer2.setObjectName("Timer2");
  // The timer runs only while the auto-watch box is checked, and each tick restarts it only after
  // its work is done.
  Timer2.setInterval(55);
  connect(&Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });

  // Wraps a handler so that a std::exception goes to the showError hook instead of escaping
  // through Qt's signal dispatch. If that hook is unset, the error is dropped.
  const auto guard = [this](auto f) {
    return [this, f] {
      try {
        f();
      } catch (const std::exception& e) {
        if (hooks_.showError) hooks_.showError(engine::ExceptionText(e));
      }
    };
  };
  connect(SB_Calc_UM, &QToolButton::clicked, this, guard([this] { SB_Calc_UMClick(); }));
  connect(TV_Func_UM, &QTreeWidget::itemDoubleClicked, this, guard([this] { SB_Calc_UMClick(); }));
  connect(CB_UM_YesClipboard_Auto, &QCheckBox::toggled, this,
          [this](bool on) { on ? Timer2.start() : Timer2.stop(); });
  connect(CB_UM_YesClipboard, &QCheckBox::clicked, this, [this] {
    lib::PutToINI_BooleanParamW(iniName(), ini::kUm, ini::kUmYesClipboard,
                                CB_UM_YesClipboard->isChecked());
  });
  connect(CB_UM_YesRound, &QCheckBox::toggled, this, [this](bool on) {
    lib::PutToINI_BooleanParamW(iniName(), ini::kUm, ini::kUmYesRound, on);
  });
  // The load-functions box comes from outside and may be null; every use checks it.
  if (CB_UM_YesLoadFunc)
    connect(CB_UM_YesLoadFunc, &QCheckBox::clicked, this, [this] {
      lib::PutToINI_BooleanParamW(iniName(), ini::kUm, ini::kUmYesLoadFunc,
                                  CB_UM_YesLoadFunc->isChecked());
    });
  connect(SE_UM_Precis, &QSpinBox::editingFinished, this, [this] { SE_UM_PrecisExit(); });
  // The two fields' double-clicks come to eventFilter, which copies the whole text.
  Edit_UM_X->installEventFilter(this);
  Edit_UM_Res->installEventFilter(this);
}

ConvertPage::~ConvertPage() = default;

std::string ConvertPage::iniName() const {
  return programFile(programDir_, files::kIni);
}

bool ConvertPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == Edit_UM_X) copyAll(Edit_UM_X);
    if (watched == Edit_UM_Res) copyAll(Edit_UM_Res);
  }
  // The event is still passed on, so the field's own double-click handling runs as well.
  return QWidget::eventFilter(watched, event);
}

void ConvertPage::copyAll(QLineEdit* edit) {
  edit->selectAll();
  lib::clipboard().setText(fromQt(edit->text()));
}

std::string ConvertPage::precisionText() const {
  return fromQt(SE_UM_Precis->cleanText());
}

// Numeric text is saved trimmed. Otherwise rounding is switched off, which through the toggled
// connection also writes the rounding key as false, and the precision returns to 5.
void ConvertPage::SE_UM_PrecisExit() {
  const std::string t = precisionText();
  if (lib::IsNumber(t)) {
    lib::PutToINI_StringParamW(iniName(), ini::kUm, ini::kUmResPrecis, lib::AllTrim(t));
  } else {
    CB_UM_YesRound->setChecked(false);
    SE_UM_Precis->setValue(5);
  }
}

void ConvertPage::clearTree(std::string_view firstNode) {
  TV_Func_UM->clear();
  TV_Func_UM->addTopLevelItem(newItem(firstNode));
}

// Messages are pumped before and after the build. A missing file throws before the tree is
// cleared; a load that stopped partway shows the nodes it read and throws its error only
// afterwards.
void ConvertPage::loadTree(const std::string& fileName) {
  if (hooks_.pumpMessages) hooks_.pumpMessages();
  std::optional<ConversionTreeLoad> load = LoadConversionTreeFile(fileName);
  if (!load) throw lib::LibraryError("Cannot open file " + fileName);
  load->tree.sort();
  TV_Func_UM->clear();
  // Built in display order without recursion; parents come before their children.
  std::vector<QTreeWidgetItem*> items(static_cast<std::size_t>(load->tree.count()), nullptr);
  QList<QTreeWidgetItem*> top;
  for (int id : load->tree.preorder()) {
    const ConversionTree::Node& n = load->tree.node(id);
    QTreeWidgetItem* item = newItem(n.text);
    items[static_cast<std::size_t>(id)] = item;
    if (n.parent < 0)
      top.append(item);
    else
      items[static_cast<std::size_t>(n.parent)]->addChild(item);
  }
  TV_Func_UM->addTopLevelItems(top);
  if (hooks_.pumpMessages) hooks_.pumpMessages();
  if (load->error) throw lib::LibraryError(*load->error);
}

void ConvertPage::restoreSelection() {
  // The saved index counts every node in pre-order, collapsed ones included. A positive index
  // expands the whole tree first, 0 selects the first node without expanding, and a negative index
  // selects nothing. The fields are restored only when a node at that index exists.
  const lib::IniReads settings(iniName());  // one reading for the four keys
  const int i = settings.getInteger(ini::kUm, ini::kUmTreeSelectedIndex, 0);
  if (i > 0) TV_Func_UM->expandAll();
  if (i < 0) return;
  int n = 0;
  for (QTreeWidgetItemIterator it(TV_Func_UM); *it; ++it, ++n) {
    if (n != i) continue;
    TV_Func_UM->setCurrentItem(*it);
    Label_UM_FuncName->setText(toQt(settings.getString(ini::kUm, ini::kUmFuncName, "", false)));
    Edit_UM_X->setText(toQt(settings.getString(ini::kUm, ini::kUmX, "0", false)));
    setFieldText(Edit_UM_Res, toQt(settings.getString(ini::kUm, ini::kUmRes, "0", false)));
    return;
  }
}

void ConvertPage::TN1Change() {
  // ResetAndRegister and the tree rebuild are skipped entirely while the engine is busy.
  if (engine_.busy()) return;  // the page stays as it is
  engine_.ResetAndRegister();
  clearTree(conv_text::kNodeTreeNotFound);
  const std::string script = programFile(programDir_, files::kUmScript);
  if (kv::isRegularFile(script)) {
    engine::TfsScript& s = engine_.script();
    // The script may have been saved by an editor in UTF-8, as the script page reads it.
    if (const std::optional<TextFile> file = readTextFile(osPath(script)))
      s.Lines.setText(file->text);
    bool compiled = false;
    std::string error;
    // A false return and a thrown exception both leave their text in error.
    try {
      compiled = s.Compile();
      if (!compiled) error = s.ErrorMsg;
    } catch (const std::exception& e) {
      error = engine::ExceptionText(e);  // an unknown language or an unreadable used file
    }
    // On a failed compile, loading functions is switched off in the box and in the INI file. So
    // when the box exists the tree is then not loaded; without a box it still is.
    if (!compiled) {
      if (CB_UM_YesLoadFunc) CB_UM_YesLoadFunc->setChecked(false);
      lib::PutToINI_BooleanParamW(iniName(), ini::kUm, ini::kUmYesLoadFunc, false);
      if (hooks_.showMessage) hooks_.showMessage(ScriptErrorMessage(error));
    }
    const std::string tree = programFile(programDir_, files::kUmTree);
    if ((!CB_UM_YesLoadFunc || CB_UM_YesLoadFunc->isChecked()) && kv::isRegularFile(tree)) {
      loadTree(tree);
      restoreSelection();
    }
    // An error from loadTree leaves this method uncaught, unlike in FirstTickTree.
    return;
  }
  // This node follows the "tree not found" node that clearTree added.
  TV_Func_UM->addTopLevelItem(newItem(conv_text::kNodeScriptNotFound));
  if (!lib::ThisDiskIsWritable(programDir_)) return;
  // Creation needs a writable program directory and a confirm hook that answers yes. The time text
  // is empty when no nowText hook is set.
  if (!hooks_.confirm || !hooks_.confirm(conv_text::kAskCreateScript)) return;
  const std::optional<std::string> failed =
      WriteConversionScriptTemplate(script, hooks_.nowText ? hooks_.nowText() : std::string());
  if (hooks_.showMessage)
    hooks_.showMessage(failed ? *failed : std::string(conv_text::kScriptCreated));
}

// Load errors are shown and swallowed here, and restoreSelection runs either way.
void ConvertPage::FirstTickTree() {
  clearTree(conv_text::kNodeTreeNotFound);
  const std::string tree = programFile(programDir_, files::kUmTree);
  try {
    if ((!CB_UM_YesLoadFunc || CB_UM_YesLoadFunc->isChecked()) && kv::isRegularFile(tree))
      loadTree(tree);
  } catch (const std::exception& e) {
    // The start goes on; the nodes read before the error stay.
    if (hooks_.showError) hooks_.showError(engine::ExceptionText(e));
  }
  restoreSelection();
}

void ConvertPage::FirstTickOptions(bool yesClipboard, bool yesRound, const std::string& precision) {
  CB_UM_YesClipboard->setChecked(yesClipboard);
  CB_UM_YesRound->setChecked(yesRound);
  SE_UM_Precis->setValue(PrecisionValue(precision));
}

// Only the current node's expanded state and a numeric precision are written here.
void ConvertPage::SaveAtClose(lib::IniWrites& writes) {
  if (QTreeWidgetItem* item = TV_Func_UM->currentItem())
    writes.putBoolean(ini::kUm, ini::kUmTreeExpanded, item->isExpanded());
  const std::string t = precisionText();
  if (lib::IsNumber(t)) writes.putString(ini::kUm, ini::kUmResPrecis, lib::AllTrim(t));
}

std::optional<SelectedNode> ConvertPage::selectedNode() const {
  QTreeWidgetItem* current = TV_Func_UM->currentItem();
  if (!current || !current->isSelected()) return std::nullopt;
  int n = 0;
  // The index uses the same pre-order count that restoreSelection walks.
  for (QTreeWidgetItemIterator it(TV_Func_UM); *it; ++it, ++n)
    if (*it == current) break;
  const QByteArray text = current->data(0, kNodeTextRole).toByteArray();
  return SelectedNode{std::string(text.constData(), static_cast<std::size_t>(text.size())), n};
}

ConvertFields ConvertPage::fields() const {
  ConvertFields f;
  f.precision = precisionText();
  f.input = fromQt(Edit_UM_X->text());
  f.label = fromQt(Label_UM_FuncName->text());
  f.result = fromQt(Edit_UM_Res->text());
  return f;
}

void ConvertPage::showFields(const ConvertFields& f) {
  // The precision comes from the fields only when the spin box's own text is not a number.
  if (!lib::IsNumber(precisionText())) SE_UM_Precis->setValue(PrecisionValue(f.precision));
  // The input keeps the user's caret while its text stays.
  const QString input = toQt(f.input);
  if (Edit_UM_X->text() != input) setFieldText(Edit_UM_X, input);
  Label_UM_FuncName->setText(toQt(f.label));
  setFieldText(Edit_UM_Res, toQt(f.result));
}

ConvertHooks ConvertPage::convertHooks() {
  ConvertHooks h;
  h.clipboardText = [this] { return clipboard_.text(lib::clipboard()); };
  h.setClipboardText = [](std::string_view text) { lib::clipboard().setText(text); };
  // Shows the fields partway through a conversion and lets pending events run.
  h.pump = [this](const ConvertFields& f) {
    showFields(f);
    if (hooks_.pumpMessages) hooks_.pumpMessages();
  };
  h.evaluate = [this](std::string_view expression) {
    const ScriptWorkScope work;
    bool compiled = false;
    const engine::Variant v = engine_.script().Evaluate(expression, compiled);
    std::string text;
    // An empty or null result gives an empty text.
    if (!v.isEmpty() && !v.isNull()) text = v.toString();
    return Evaluation{std::move(text), compiled};
  };
  return h;
}

void ConvertPage::Convert(bool fromWatch) {
  ConvertFields f = fields();
  const ConvertOptions options{CB_UM_YesRound->isChecked(), CB_UM_YesClipboard->isChecked()};
  const std::optional<SelectedNode> node = selectedNode();
  // The destructor writes the fields back even when the conversion throws, so partial results
  // still reach the page.
  struct Show {
    ConvertPage& page;
    ConvertFields& f;
    ~Show() { page.showFields(f); }
  } show{*this, f};
  if (fromWatch)
    WatchClipboard(f, options, node, iniName(), convertHooks());
  else
    app::Convert(f, options, node, iniName(), convertHooks());
}

void ConvertPage::SB_Calc_UMClick() {
  Convert(false);
  // Focus returns to the input only when the page is visible.
  if (isVisible()) Edit_UM_X->setFocus();
}

void ConvertPage::Timer2Timer() {
  // Stopping the timer for the whole tick keeps events pumped during a conversion from starting
  // another tick inside this one. Errors land in the result field, and the timer restarts only if
  // auto-watch is still checked.
  Timer2.stop();
  try {
    if (CB_UM_YesClipboard_Auto->isChecked() && CB_UM_YesClipboard->isChecked() && !engine_.busy())
      Convert(true);
  } catch (const std::exception& e) {
    setFieldText(Edit_UM_Res, toQt(engine::ExceptionText(e)));
  }
  if (CB_UM_YesClipboard_Auto->isChecked()) Timer2.start();
}

}  // namespace kv::app
