// The expression page: the result line, the expression editor and the "=" strip, and its
// commands (evaluate, the last expression, the result's copy and alignment).
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/expression_page.h"
#include "app/core/ui_texts.h"
#include "app/elided_label.h"
#include "app/main_window.h"
#include "library/base/clipboard.h"
#include "library/strings/str_basics.h"
#include "platform/qt_text.h"

namespace kv::app {

// The result line: a label that reports a double click; a long result is cut inside it.
class ResultLabel : public ElidedLabel {
 public:
  using ElidedLabel::ElidedLabel;
  // Set by buildExpressionPage. While it is empty, a double click does nothing.
  std::function<void()> onDoubleClick;

 protected:
  // The label's own double-click handling does not run, because QLabel's handler is not called
  // here.
  void mouseDoubleClickEvent(QMouseEvent*) override {
    if (onDoubleClick) onDoubleClick();
  }
};

// Label_Res must exist before applyResultAlignment runs, because it reads the label directly.
// CB_EvalResAlign may not exist yet at that point, which is why that method tests it for null.
QWidget* TForm1::buildExpressionPage() {
  auto* page = new QWidget;
  page->setObjectName("TabSheet_Eval");
  auto* layout = new QVBoxLayout(page);

  Label_Res = new ResultLabel(page);
  Label_Res->setObjectName("Label_Res");
  Label_Res->setAutoFillBackground(true);
  QPalette palette = Label_Res->palette();
  palette.setColor(QPalette::Window, Qt::white);
  Label_Res->setPalette(palette);
  QFont bold = Label_Res->font();
  bold.setBold(true);
  bold.setPixelSize(15);
  Label_Res->setFont(bold);
  Label_Res->setText(toQt("0  "));
  Label_Res->setHint(toQt(text::kResHint));
  Label_Res->setTextInteractionFlags(Qt::NoTextInteraction);
  // The double click runs through guarded, just like the "=" button below.
  Label_Res->onDoubleClick = [this] { guarded([this] { Label_ResDblClick(); }); };
  layout->addWidget(Label_Res);
  applyResultAlignment();

  auto* group = new QGroupBox(toQt(text::kGroupExpr), page);
  group->setObjectName("GroupBox_EvalExpr");
  auto* groupLayout = new QVBoxLayout(group);
  RE_EvalExpr = new QPlainTextEdit(group);
  RE_EvalExpr->setObjectName("RE_EvalExpr");
  RE_EvalExpr->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette silver = RE_EvalExpr->palette();
  silver.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
  RE_EvalExpr->setPalette(silver);
  // The sample expression spans two editor lines, which setExpressionLines joins with a newline.
  setExpressionLines(kv::LineList({"10 * sin(0.01) * (ln(12.2/3+0.5) - ", "sqrt(2))"}));
  groupLayout->addWidget(RE_EvalExpr);
  // The stretch of 1 gives the editor all the spare height, while the result line and the strip
  // keep their own height.
  layout->addWidget(group, 1);

  auto* strip = new QHBoxLayout;
  SpeedButton1 = new QToolButton(page);
  SpeedButton1->setObjectName("SpeedButton1");
  SpeedButton1->setText("=");
  SpeedButton1->setToolTip(toQt(text::kMenuEvaluate));
  connect(SpeedButton1, &QToolButton::clicked, this,
          [this] { guarded([this] { SpeedButton1Click(); }); });
  CheckBox1 = new QCheckBox(toQt(text::kCbClear), page);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setChecked(true);
  CheckBox2 = new QCheckBox(toQt(text::kCbToClipboard), page);
  CheckBox2->setObjectName("CheckBox2");
  strip->addWidget(SpeedButton1);
  strip->addWidget(CheckBox1);
  strip->addWidget(CheckBox2);
  strip->addStretch(1);
  layout->addLayout(strip);
  return page;
}

kv::LineList TForm1::expressionLines() const {
  kv::LineList lines;
  // The raw text: the plain-text export turns a no-break space into a blank.
  QString text = RE_EvalExpr->document()->toRawText();
  // toRawText keeps Qt's paragraph separator (U+2029) and line separator (U+2028) where line
  // breaks were. Both become '\n' so that setText splits the text into the same lines the user
  // sees.
  text.replace(QChar::ParagraphSeparator, u'\n');
  text.replace(QChar::LineSeparator, u'\n');
  lines.setText(fromQt(text));
  return lines;
}

// The lines are joined with '\n' and no trailing newline: {"a", "b"} becomes "a\nb", and an empty
// list empties the editor.
void TForm1::setExpressionLines(const kv::LineList& lines) {
  std::string text;
  for (int i = 0; i < lines.count(); ++i) {
    if (i) text += '\n';
    text += lines[i];
  }
  RE_EvalExpr->setPlainText(toQt(text));
}

std::string TForm1::resultText() const {
  return fromQt(Label_Res->text());
}

void TForm1::setResultText(std::string_view text) {
  Label_Res->setText(toQt(text));
}

void TForm1::applyResultAlignment() {
  // If the check box does not exist yet, the result is aligned right. Once it exists, checked
  // means left and unchecked means right.
  Label_Res->setAlignment(
      Qt::AlignVCenter |
      (CB_EvalResAlign && CB_EvalResAlign->isChecked() ? Qt::AlignLeft : Qt::AlignRight));
}

void TForm1::SpeedButton1Click() {
  // A run-time error leaves here: the label keeps its text and nothing below runs.
  engine::Variant result;
  // If busyCommand returns false, the page is left as it was and neither the save, the clear nor
  // the clipboard runs.
  if (!busyCommand([&] {
        engine_.context().currentScriptFile = page_->CurrentScriptFile;
        result = engine_.EvaluateExpression(PrepareExpressionText(expressionLines()));
      }))
    return;
  // The caption is set first, because the saved result and the clipboard both read it back from
  // the label through resultText().
  setResultText(ResultCaption(result));
  if (CheckBox1->isChecked()) {
    // The lines are read before clear(), which would otherwise leave nothing to save.
    kv::LineList lines = expressionLines();
    SaveLastExpression(programDir_, lines, resultText());
    RE_EvalExpr->clear();
  }
  // The clipboard gets the result trimmed at both ends, which is the same text a double click on
  // the result copies.
  if (CheckBox2->isChecked()) lib::clipboard().setText(lib::AllTrim(resultText()));
  RE_EvalExpr->setFocus();
}

void TForm1::N5Click() {
  // When there is no saved expression, the editor, the label and cappedExpression_ all stay as
  // they were.
  if (auto last = LoadLastExpression(programDir_)) {
    setExpressionLines(last->lines);
    setResultText(last->result);
    cappedExpression_.reset();
    // The text is read back from the editor after setExpressionLines, so the stored text is what
    // the editor holds, not the file's raw lines.
    if (last->capped) cappedExpression_ = expressionLines().text();
  }
}

void TForm1::Label_ResDblClick() {
  lib::clipboard().setText(lib::AllTrim(resultText()));
}

void TForm1::CB_EvalResAlignClick() {
  applyResultAlignment();
}

}  // namespace kv::app
