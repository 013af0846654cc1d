// The controls' widgets, offscreen: what a script builds on its form shows, and freeing the
// form takes every widget with it.
#include "library/controls/qt_controls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QPointer>
#include <QRadioButton>
#include <QTableView>
#include <memory>

#include "app/dispatch/script_host.h"
#include "engine/runtime/engine_init.h"
#include "engine/runtime/format_settings.h"
#include "library/controls/controls.h"

namespace kv::controls {
namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "library_qt_controls_tests";
    static char* argv[] = {name, nullptr};
    application_ = std::make_unique<QApplication>(argc, argv);
    engine::setFormatSettings(engine::FormatSettings::fixed());
    engine_ = std::make_unique<engine::EngineScope>();
    installQtViews();
  }
  void TearDown() override {
    removeQtViews();
    engine_.reset();
    application_.reset();
  }

 private:
  std::unique_ptr<QApplication> application_;
  std::unique_ptr<engine::EngineScope> engine_;
};

[[maybe_unused]] ::testing::Environment* const kQt =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

QDialog* formTitled(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->windowTitle() == title) return d;
  return nullptr;
}

TEST(QtControls, AScriptBuildsItsFormAndFreesIt) {
  app::ScriptHost host;
  host.reset();
  host.script().Lines.setText(R"(var f: TForm; g: TStringGrid; r: TRadioGroup; id: Variant;
begin
  f := TForm.Create(nil);
  f.Caption := 'Script form';
  f.Width := 400; f.Height := 300;
  g := fs_Create_StringGrid(f, f);
  g.ColCount := 3; g.RowCount := 4;
  g.Cells[1, 1] := 'one';
  StringGrid_Cells_Put(g, 2, 3, 'two', False);
  g.Top := 100;
  r := fs_Create_RadioGroup(f, f);
  r.Caption := 'Choice';
  r.Items.Add('a'); r.Items.Add('b'); r.Items.Add('c');
  r.Columns := 2;
  r.ItemIndex := 2;
  f.Show;
  id := f;
end.)");
  ASSERT_TRUE(host.script().Compile()) << host.script().ErrorMsg;
  host.script().Execute();
  QCoreApplication::processEvents();

  QPointer<QDialog> form = formTitled("Script form");
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->width(), 400);
  QPointer<QTableView> table = form->findChild<QTableView*>();
  ASSERT_TRUE(table);
  EXPECT_EQ(table->model()->rowCount(), 4);
  EXPECT_EQ(table->model()->index(1, 1).data().toString(), "one");
  EXPECT_EQ(table->model()->index(3, 2).data().toString(), "two");
  EXPECT_EQ(table->y(), 100);
  QGroupBox* box = form->findChild<QGroupBox*>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->title(), "Choice");
  const auto buttons = box->findChildren<QRadioButton*>();
  ASSERT_EQ(buttons.size(), 3);
  EXPECT_TRUE(buttons[2]->isChecked());

  // A click reaches the model.
  buttons[0]->click();
  auto* group = dynamic_cast<RadioGroup*>(
      HandleTable::instance().find(host.script().FindLocal("r")->GetValue().toInt()));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->itemIndex(), 0);

  const auto formId = host.script().FindLocal("id")->GetValue().toInt();
  host.reset();
  host.script().Lines.setText("begin TObject(" + std::to_string(formId) + ").Free; end.");
  ASSERT_TRUE(host.script().Compile()) << host.script().ErrorMsg;
  host.script().Execute();
  EXPECT_FALSE(form) << "the form's widget is gone";
  EXPECT_FALSE(table) << "and its children's";
  EXPECT_EQ(HandleTable::instance().find(formId), nullptr);
}

TEST(QtControls, AWidgetDeletedWithItsParentLeavesAWorkingControl) {
  auto form = std::make_unique<Form>();
  GridControl grid;
  grid.setParent(form.get());
  QPointer<QTableView> table = qobject_cast<QDialog*>(formTitled(""))->findChild<QTableView*>();
  ASSERT_TRUE(table);
  form.reset();
  EXPECT_FALSE(table);
  EXPECT_EQ(grid.parent(), nullptr);
  grid.setCell(1, 1, "still");  // no widget to show it: nothing happens
  EXPECT_EQ(grid.cell(1, 1), "still");

  Form again;
  again.setCaption("Again");
  grid.setParent(&again);
  QTableView* shown = formTitled("Again")->findChild<QTableView*>();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->model()->index(1, 1).data().toString(), "still");
}

TEST(QtControls, GridWithoutParentIsNotShown) {
  GridControl grid;
  ASSERT_NE(grid.view(), nullptr);
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<QTableView*>(w) && w->isVisible());
}

}  // namespace
}  // namespace kv::controls
