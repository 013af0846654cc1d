// The script page: the speed buttons and the syntax box, the editor, the file list at its left
// and the message window under both, and the commands the window runs for them. The window's side
// of ScriptPageView stands here too, so that only this file needs it whole.
#include "app/main_window.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <string_view>

#include "app/core/language_list.h"
#include "app/core/script_file_list.h"
#include "app/core/ui_texts.h"
#include "app/dispatch/message_window.h"
#include "app/script_panels.h"
#include "engine/editor/memo_widget.h"
#include "library/base/message_pump.h"
#include "library/desktop/viewers.h"
#include "library/dialogs/form_widgets.h"
#include "platform/cp1251_text.h"
#include "platform/qt_text.h"

namespace kv::app {

// PageView answers the script page's view requests through the window's widgets and optional
// hooks. It keeps only a reference to the TForm1, so the window must outlive it.
class TForm1::PageView : public ScriptPageView {
 public:
  explicit PageView(TForm1& form) : form_(form) {}
  // If no showMessage hook is set, the text is dropped without any output.
  void ShowMessage(std::string_view text) override {
    if (form_.showMessage) form_.showMessage(text);
  }
  // If no ask hook is set, every question is answered with Cancel.
  lib::Answer Ask(std::string_view text, lib::QuestionButtons buttons) override {
    return form_.ask ? form_.ask(text, buttons) : lib::Answer::Cancel;
  }
  void SetWindowCaption(std::string_view caption) override { form_.setWindowTitle(toQt(caption)); }
  void SetScriptCaption(std::string_view caption) override {
    form_.GB_Script->setTitle(toQt(caption));
  }
  // Focus moves to the editor only while the window is shown. A hidden window is left alone.
  void FocusEditor() override {
    if (form_.isVisible()) form_.fsSyntaxMemo1->setFocus();
  }
  void PumpMessages() override { QCoreApplication::processEvents(); }
  // When a run ends, the message panel mirrors at once instead of waiting for its frame timer.
  // While a run is going, the window is an application-wide event filter. keysForwarded_ records
  // whether the filter is installed, so it is installed or removed once per change, and repeated
  // calls with the same value leave it alone. updateBusyActions runs on every call.
  void RunningChanged(bool running) override {
    if (!running && form_.GroupBox_WM) form_.GroupBox_WM->mirror();
    if (running != form_.keysForwarded_) {
      form_.keysForwarded_ = running;
      if (running)
        QCoreApplication::instance()->installEventFilter(&form_);
      else
        QCoreApplication::instance()->removeEventFilter(&form_);
    }
    form_.updateBusyActions();
  }
  // The file-list calls pass straight to fileList_, so fileList_ must exist before the script page
  // calls them.
  int SelectInFileLists(const std::string& name) override {
    return form_.fileList_->SelectFile(name);
  }
  void UnselectFileLists() override { form_.fileList_->Unselect(); }
  int AddToFileLists(const std::string& name) override { return form_.fileList_->AddFile(name); }

 private:
  TForm1& form_;
};

// std::default_delete needs PageView as a complete type, which is visible here. A header can
// therefore hold the pointer while PageView is still incomplete there.
void TForm1::PageViewDeleter::operator()(PageView* view) const {
  std::default_delete<PageView>()(view);
}

// make_unique builds the view with a std::default_delete pointer. release then hands the raw
// pointer to the PageViewDeleter type, because the two unique_ptr types differ in their deleter.
std::unique_ptr<TForm1::PageView, TForm1::PageViewDeleter> TForm1::makePageView() {
  return std::unique_ptr<PageView, PageViewDeleter>(std::make_unique<PageView>(*this).release());
}

using namespace kv::cp1251::literals;

// Builds the page from top to bottom: the tool bar, the editor group, the two splitters and the
// hidden status label. The models come after the widgets: ScriptPage and ScriptFileList both need
// the editor's model and the page view. The method ends by giving the engine's dispatcher the
// message window.
QWidget* TForm1::buildScriptPage() {
  auto* page = new QWidget;
  page->setObjectName("TabSheet_Run");
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(2, 2, 2, 2);

  auto* bar = new QHBoxLayout;
  bar->setSpacing(1);
  // Each handler runs through guarded. A null handler leaves the button unconnected. The buttons
  // go into the bar in call order, so the calls below set the bar's order from left to right.
  const auto button = [&](QToolButton*& target, const char* name, std::string_view hint,
                          QStyle::StandardPixmap icon, std::function<void()> handler) {
    target = lib::dialogs::speedButton(page, name, hint, icon);
    target->setAutoRaise(true);
    if (handler)
      connect(target, &QToolButton::clicked, this,
              [this, handler = std::move(handler)] { guarded(handler); });
    bar->addWidget(target);
  };
  button(SpeedButton6, "SpeedButton6", text::kHintNew, QStyle::SP_FileIcon, [this] { N9Click(); });
  button(SpeedButton2, "SpeedButton2", text::kHintOpen, QStyle::SP_DialogOpenButton,
         [this] { N7Click(); });
  button(SpeedButton3, "SpeedButton3", text::kHintSave, QStyle::SP_DialogSaveButton,
         [this] { N15Click(); });
  CB_syntax = new QComboBox(page);
  CB_syntax->setObjectName("CB_syntax");
  CB_syntax->setToolTip(toQt(text::kHintSyntax));
  // Item i of the combo box is SyntaxComboItem(i), for i from 0 to kSyntaxCount - 1.
  for (int i = 0; i < kSyntaxCount; ++i) CB_syntax->addItem(toQt(SyntaxComboItem(i)));
  // Only the user's choice writes the setting; an index set by code does not.
  connect(CB_syntax, &QComboBox::activated, this,
          [this](int index) { guarded([this, index] { page_->CB_syntaxChange(index); }); });
  bar->addWidget(CB_syntax);
  button(SpeedButton5, "SpeedButton5", text::kHintCheck, QStyle::SP_DialogApplyButton,
         [this] { SpeedButton5Click(); });
  button(SpeedButton4, "SpeedButton4", text::kHintRun, QStyle::SP_MediaPlay,
         [this] { SpeedButton4Click(); });
  button(SpeedButton_Stop, "SpeedButton_Stop", text::kHintStop, QStyle::SP_MediaStop,
         [this] { StopScriptClick(); });
  // The help browser connects itself to SpeedButton7.
  button(SpeedButton7, "SpeedButton7", text::kHintHelp, QStyle::SP_DialogHelpButton,
         [this] { ShowHelpBrowser({}); });
  bar->addStretch(1);
  layout->addLayout(bar);

  GB_Script = new QGroupBox(toQt(text::kScriptCaptionDesign), page);
  GB_Script->setObjectName("GB_Script");
  auto* groupLayout = new QVBoxLayout(GB_Script);
  groupLayout->setContentsMargins(2, 2, 2, 2);
  fsSyntaxMemo1 = new editor::TfsSyntaxMemo(GB_Script);
  fsSyntaxMemo1->setObjectName("fsSyntaxMemo1");
  QFont courier = editor::editorFont();
  // The editor's font is editorFont() set to a 13-pixel size.
  courier.setPixelSize(13);
  fsSyntaxMemo1->setFont(courier);
  fsSyntaxMemo1->SetShowGutter(true);
  fsSyntaxMemo1->SetShowFooter(true);
  editor::TextLook look = fsSyntaxMemo1->CommentAttr();
  look.color = QColor(0, 128, 128);  // teal
  fsSyntaxMemo1->SetCommentAttr(look);
  look = fsSyntaxMemo1->KeywordAttr();
  look.font.setBold(true);
  fsSyntaxMemo1->SetKeywordAttr(look);
  look = fsSyntaxMemo1->StringAttr();
  look.color = QColor(0, 0, 255);  // blue
  fsSyntaxMemo1->SetStringAttr(look);
  // Syntax type and highlight colours are set before SetLines loads the starting text.
  fsSyntaxMemo1->Model().SetShiftSizeForShiftSelected(1);
  fsSyntaxMemo1->SetSyntaxType(editor::TSyntaxType::stPascal);
  // The starting text is a short Pascal sample, with text::kSampleResult spliced into its string
  // literal.
  fsSyntaxMemo1->SetLines(kv::LineList({
      "procedure ShowThis(S: String);",
      "begin",
      "  ShowMessage(Trim(S));",
      "end;",
      "",
      "begin",
      "  ShowThis('" + std::string(text::kSampleResult) + "' + FloatToStr(2.5 * 4));",
      "end.",
  }));
  groupLayout->addWidget(fsSyntaxMemo1);
  // The file list at the left of the editor, the message window under both.
  Splitter_WM = new QSplitter(Qt::Vertical, page);
  Splitter_WM->setObjectName("Splitter_WM");
  Splitter_Files = new QSplitter(Qt::Horizontal, Splitter_WM);
  Splitter_Files->setObjectName("Splitter_Files");
  // Both splitters get 3-pixel navy handles and cannot collapse a pane to zero size.
  for (QSplitter* splitter : {Splitter_WM, Splitter_Files}) {
    splitter->setChildrenCollapsible(false);
    splitter->setStyleSheet("QSplitter::handle { background: navy; }");
    splitter->setHandleWidth(3);
  }
  // The editor group goes in first. The file list is inserted at index 0 later, which leaves the
  // editor at index 1. The stretch factor and the sizes {120, 400} below depend on this order.
  Splitter_Files->addWidget(GB_Script);
  Splitter_WM->addWidget(Splitter_Files);
  layout->addWidget(Splitter_WM, 1);

  Label_EB_Err = new QLabel(page);
  Label_EB_Err->setObjectName("Label_EB_Err");
  Label_EB_Err->hide();
  layout->addWidget(Label_EB_Err);

  // pageView_ must exist before page_ and fileList_, because both keep references to it.
  pageView_ = makePageView();
  page_ = std::make_unique<ScriptPage>(programDir_, fsSyntaxMemo1->Model(), engine_, *pageView_);

  fileList_ =
      std::make_unique<ScriptFileList>(programDir_, *page_, fsSyntaxMemo1->Model(), *pageView_);
  // The panel's guarded parameter forwards each of the panel's commands through the window's
  // guarded.
  GroupBox_Files = new FileListPanel(
      *fileList_, [this](const std::function<void()>& handler) { guarded(handler); }, page);
  Splitter_Files->insertWidget(0, GroupBox_Files);
  Splitter_Files->setStretchFactor(1, 1);
  Splitter_Files->setSizes({120, 400});
  messageWindow_ = std::make_unique<MessageWindow>();
  GroupBox_WM = new MessagePanel(*messageWindow_, page);
  // The panel's show and hide go through N47Click and N48Click, so the splitter handle above the
  // panel appears and disappears with it.
  GroupBox_WM->showCommand = [this] { N47Click(); };
  GroupBox_WM->hideCommand = [this] { N48Click(); };
  // If the window has no confirm hook, clearing the message window goes ahead without a question.
  GroupBox_WM->confirm = [this](std::string_view question) {
    return !confirm || confirm(question);
  };
  // The default save name is programDir_ joined directly to KvoranWM_001.txt, with no separator
  // added.
  GroupBox_WM->sd2FileName = programDir_ + "KvoranWM_001.txt";
  Splitter_WM->addWidget(GroupBox_WM);
  // The message panel sits at index 1 of Splitter_WM. Index 0, the file and editor splitter, takes
  // any extra height, starting from a 300:100 split.
  Splitter_WM->setStretchFactor(0, 1);
  Splitter_WM->setSizes({300, 100});
  // The dispatcher gets a raw pointer. messageWindow_ owns the message window.
  engine_.dispatcher().setMessageWindow(messageWindow_.get());
  return page;
}

void TForm1::LoadScriptIntoEditor(const std::string& fileName) {
  page_->LoadScriptIntoEditor(fileName);
}

bool TForm1::scriptModified() const {
  return fsSyntaxMemo1->Modified();
}

// The combo box shows page_->syntaxIndex() after the call, not the index passed in, so it follows
// whatever the page keeps. setCurrentIndex raises no activated signal, so CB_syntaxChange is not
// run from here.
void TForm1::setSyntaxCombo(int index) {
  page_->setSyntaxIndex(index);
  CB_syntax->setCurrentIndex(page_->syntaxIndex());
}

void TForm1::N9Click() {
  page_->N9Click();
}

void TForm1::N7Click() {
  page_->N7Click();
}

void TForm1::N15Click() {
  page_->N15Click();
}

void TForm1::N8Click() {
  page_->N8Click();
}

// Check and run are wrapped in busyCommand. The file commands above call the page directly.
void TForm1::SpeedButton5Click() {
  busyCommand([this] { page_->SpeedButton5Click(); });
}

void TForm1::SpeedButton4Click() {
  busyCommand([this] { page_->SpeedButton4Click(); });
}

void TForm1::StopScriptClick() {
  page_->StopScript();
}

// The engine receives the page's current script file before it is reset and registered again.
void TForm1::ResetScriptEngine() {
  engine_.context().currentScriptFile = page_->CurrentScriptFile;
  engine_.ResetAndRegister();
}

bool TForm1::fileListVisible() const {
  // isHidden tests the panel's own hidden flag, so the answer holds even while the whole window is
  // not shown.
  return !GroupBox_Files->isHidden();
}

// N21 and N22 act as a pair: each one sets fileListVisible_, shows or hides the panel, and checks
// itself while unchecking the other.
void TForm1::N21Click() {
  fileListVisible_ = true;
  GroupBox_Files->show();
  lib::pumpMessages();
  N21->setChecked(true);
  N22->setChecked(false);
}

void TForm1::N22Click() {
  fileListVisible_ = false;
  GroupBox_Files->hide();
  N21->setChecked(false);
  N22->setChecked(true);
}

// Handle 1 is the handle between the file and editor splitter and the message panel.
// QGroupBox::show is called by name because MessagePanel::show would call showCommand, which leads
// back into this method.
void TForm1::N47Click() {
  Splitter_WM->handle(1)->show();
  GroupBox_WM->QGroupBox::show();
  lib::pumpMessages();
}

// The panel is hidden, and its handle with it, so the upper pane takes the whole height.
void TForm1::N48Click() {
  GroupBox_WM->hide();
  Splitter_WM->handle(1)->hide();
}

void TForm1::N52Click() {
  constexpr std::string_view kHead = "Поддерживаемые языки программирования"_cp1251;
  // SupportedLanguages supplies the lines, and List_View shows them under the heading kHead.
  const kv::LineList languages = SupportedLanguages();
  lib::List_View(std::string(kHead), &languages, false);
}

}  // namespace kv::app
