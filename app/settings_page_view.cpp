// The settings page: the start choices, each pair exclusive and written at once, and the
// result's alignment.
#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "app/core/settings.h"
#include "app/core/ui_texts.h"
#include "app/main_window.h"
#include "platform/qt_text.h"

namespace kv::app {

// Builds the settings page. Each connected checkbox's click runs its handler through guarded.
QWidget* TForm1::buildSettingsPage() {
  auto* page = new QWidget;
  page->setObjectName("TabSheet_Settings");
  auto* layout = new QVBoxLayout(page);

  auto* start = new QGroupBox(toQt(text::kGroupStart), page);
  start->setObjectName("GroupBox_Start");
  auto* startLayout = new QVBoxLayout(start);
  // A null handler leaves the box unconnected. The boxes go into the group in call order.
  const auto box = [&](QCheckBox*& target, std::string_view caption, const char* name,
                       void (TForm1::*handler)()) {
    target = new QCheckBox(toQt(caption), start);
    target->setObjectName(name);
    startLayout->addWidget(target);
    if (handler)
      connect(target, &QCheckBox::clicked, this,
              [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
  };
  box(CB_YesMaximized, text::kCbMaximized, "CB_YesMaximized", &TForm1::CB_YesMaximizedClick);
  box(CB_YesRestoreHW, text::kCbRestore, "CB_YesRestoreHW", &TForm1::CB_YesRestoreHWClick);
  box(CB_GoTo_Scripts, text::kCbGoToScripts, "CB_GoTo_Scripts", &TForm1::CB_GoTo_ScriptsClick);
  box(CB_GoTo_Last, text::kCbGoToLast, "CB_GoTo_Last", &TForm1::CB_GoTo_LastClick);
  // This box is checked, disabled and hidden, and has no handler, so the user can neither see nor
  // change it.
  box(CB_UM_YesLoadFunc, text::kCbLoadFunc, "CB_UM_YesLoadFunc", nullptr);
  CB_UM_YesLoadFunc->setChecked(true);
  CB_UM_YesLoadFunc->setEnabled(false);
  CB_UM_YesLoadFunc->setVisible(false);
  layout->addWidget(start);

  auto* eval = new QGroupBox(toQt(text::kGroupEval), page);
  eval->setObjectName("GroupBox_Eval");
  auto* evalLayout = new QVBoxLayout(eval);
  CB_EvalResAlign = new QCheckBox(toQt(text::kCbEvalResAlign), eval);
  CB_EvalResAlign->setObjectName("CB_EvalResAlign");
  connect(CB_EvalResAlign, &QCheckBox::clicked, this,
          [this] { guarded([this] { CB_EvalResAlignClick(); }); });
  evalLayout->addWidget(CB_EvalResAlign);
  layout->addWidget(eval);
  layout->addStretch(1);
  return page;
}

// Ticking one box of a pair unticks the other and writes the pair with the ticked key first.
// Unticking a box returns early: nothing is written and the other box is unchanged, so both boxes
// can end up unticked. setChecked raises no clicked signal, so the other box's handler does not
// run.
void TForm1::CB_YesMaximizedClick() {
  if (!CB_YesMaximized->isChecked()) return;
  CB_YesRestoreHW->setChecked(false);
  WriteExclusivePair(iniName(), ini::kYesMaximized, ini::kYesRestore);
}

void TForm1::CB_YesRestoreHWClick() {
  if (!CB_YesRestoreHW->isChecked()) return;
  CB_YesMaximized->setChecked(false);
  WriteExclusivePair(iniName(), ini::kYesRestore, ini::kYesMaximized);
}

// The same exclusive pair rule applies to the two start-page boxes, CB_GoTo_Scripts and
// CB_GoTo_Last.
void TForm1::CB_GoTo_ScriptsClick() {
  if (!CB_GoTo_Scripts->isChecked()) return;
  CB_GoTo_Last->setChecked(false);
  WriteExclusivePair(iniName(), ini::kGoToScripts, ini::kGoToLast);
}

void TForm1::CB_GoTo_LastClick() {
  if (!CB_GoTo_Last->isChecked()) return;
  CB_GoTo_Scripts->setChecked(false);
  WriteExclusivePair(iniName(), ini::kGoToLast, ini::kGoToScripts);
}

}  // namespace kv::app
