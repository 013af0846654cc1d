// The controls' widgets, offscreen: what a script builds on its form shows, and freeing the
// form takes every widget with it.
#include "library/controls/qt_controls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/dispatch/script_host.h"
#include "engine/engine_init.h"
#include "engine/runtime/values/format_settings.h"
#include "engine/stdlib/functions.h"
#include "library/base/user_messages.h"
#include "library/controls/controls.h"
#include "library/dialogs/modal.h"
#include "tests/support/qt_application.h"

namespace kv::controls {
namespace {

using lib::StringGrid;

class ViewsEnvironment : public ::testing::Environment {
 public:
  // Runs once before any test: fixed format settings, an engine scope, then the Qt views, so every
  // control made afterwards gets a widget. TearDown undoes this in reverse, removing the views
  // before the engine goes.
  void SetUp() override {
    engine::setFormatSettings(engine::FormatSettings::fixed());
    engine_ = std::make_unique<engine::EngineScope>();
    installQtViews();
  }
  void TearDown() override {
    removeQtViews();
    engine_.reset();
  }

 private:
  std::unique_ptr<engine::EngineScope> engine_;
};

// Registering at static initialization hands the environment to gtest; the variable only forces
// that registration.
[[maybe_unused]] ::testing::Environment* const kViews =
    ::testing::AddGlobalTestEnvironment(new ViewsEnvironment);

// Forms appear as top-level QDialogs; this returns the first one with the given title, or nullptr.
// Untitled forms are found by "", so the tests that use "" expect no other untitled dialog at top
// level.
QDialog* formTitled(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->windowTitle() == title) return d;
  return nullptr;
}

TEST(QtControls, AScriptBuildsItsFormAndFreesIt) {
  app::ScriptHost host;
  // The host is reset before the script text is set, as is done again before the second script
  // below.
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
  // Lets queued events run, so the shown form's widgets reflect what the script set before they
  // are read.
  QCoreApplication::processEvents();

  // A QPointer becomes null once its widget is deleted, which the checks after freeing the form
  // rely on.
  QPointer<QDialog> form = formTitled("Script form");
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->width(), 400);
  QPointer<QTableView> table = form->findChild<QTableView*>();
  ASSERT_TRUE(table);
  // The table's row is the grid's second index: Cells[1,1] lands at index(1,1), and
  // StringGrid_Cells_Put(g, 2, 3, ...) lands at index(3,2).
  EXPECT_EQ(table->model()->rowCount(), 4);
  EXPECT_EQ(table->model()->index(1, 1).data().toString(), "one");
  EXPECT_EQ(table->model()->index(3, 2).data().toString(), "two");
  EXPECT_EQ(table->y(), 100);
  QGroupBox* box = form->findChild<QGroupBox*>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->title(), "Choice");
  // One button per item; ItemIndex 2 checks the third.
  const auto buttons = box->findChildren<QRadioButton*>();
  ASSERT_EQ(buttons.size(), 3);
  EXPECT_TRUE(buttons[2]->isChecked());

  // A click reaches the model.
  buttons[0]->click();
  // The script variable r holds the group's handle id, which the table resolves back to the model.
  auto* group = dynamic_cast<RadioGroup*>(
      HandleTable::instance().find(host.script().FindLocal("r")->GetValue().toInt()));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->itemIndex(), 0);

  // The Variant id was assigned the form, so it reads back as the form's handle id, which the
  // second script frees through TObject(...).Free.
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
  // The form has no caption yet, so it is the dialog titled "". The grid's widget is the
  // QTableView inside it.
  QPointer<QTableView> table = qobject_cast<QDialog*>(formTitled(""))->findChild<QTableView*>();
  ASSERT_TRUE(table);
  // Destroying the form deletes its dialog and the table view, while the stack grid lives on with
  // its parent reset.
  form.reset();
  EXPECT_FALSE(table);
  EXPECT_EQ(grid.parent(), nullptr);
  grid.setCell(1, 1, "still");  // no widget to show it: nothing happens
  EXPECT_EQ(grid.cell(1, 1), "still");

  Form again;
  again.setCaption("Again");
  // Reparenting to another form builds a new table that shows the cell kept in the model.
  grid.setParent(&again);
  QTableView* shown = formTitled("Again")->findChild<QTableView*>();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->model()->index(1, 1).data().toString(), "still");
}

TEST(QtControls, GridWithoutParentIsNotShown) {
  GridControl grid;
  ASSERT_NE(grid.view(), nullptr);
  // The grid has a view, yet no visible top-level table may appear for it.
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<QTableView*>(w) && w->isVisible());
}

TEST(QtControls, TheGridShowsFixedCellsAsHeadersEditsWithGoEditingAndSizesAnyColumn) {
  Form form;
  GridControl grid;
  grid.setParent(&form);
  grid.setColCount(2000);
  grid.setRowCount(3);
  grid.setColWidth(1500, 17);
  grid.setColWidth(3, 40);
  grid.setRowHeight(2, 33);
  grid.setCell(0, 0, "corner");
  QCoreApplication::processEvents();
  auto* table = qobject_cast<QDialog*>(formTitled(""))->findChild<QTableView*>();
  ASSERT_NE(table, nullptr);
  QAbstractItemModel& model = *table->model();
  EXPECT_EQ(table->horizontalHeader()->sectionSize(1500), 17) << "past any fixed limit";
  EXPECT_EQ(table->horizontalHeader()->sectionSize(3), 40);
  // A column never sized shows StringGrid::kDefaultColWidth.
  EXPECT_EQ(table->horizontalHeader()->sectionSize(4), StringGrid::kDefaultColWidth);
  EXPECT_EQ(table->verticalHeader()->sectionSize(2), 33);
  // A width set back to the default is shown so.
  grid.setColWidth(3, StringGrid::kDefaultColWidth);
  QCoreApplication::processEvents();
  EXPECT_EQ(table->horizontalHeader()->sectionSize(3), StringGrid::kDefaultColWidth);

  // Only a non-fixed cell of a grid with goEditing is edited; fixed cells are never chosen.
  struct Case {
    int options;
    int row, col;
    bool editable, selectable;
  };
  const int editing = StringGrid::kDefaultOptions | StringGrid::goEditing;
  // Row 0 and column 0 are fixed, so they are neither editable nor selectable. Without goEditing,
  // (1,1) is selectable only; with it, (1,1) is editable as well.
  const Case cases[] = {
      {StringGrid::kDefaultOptions, 0, 0, false, false},
      {StringGrid::kDefaultOptions, 0, 1, false, false},
      {StringGrid::kDefaultOptions, 1, 0, false, false},
      {StringGrid::kDefaultOptions, 1, 1, false, true},
      {editing, 0, 0, false, false},
      {editing, 0, 1, false, false},
      {editing, 1, 0, false, false},
      {editing, 1, 1, true, true},
  };
  for (const Case& c : cases) {
    grid.setOptions(c.options);
    QCoreApplication::processEvents();
    const Qt::ItemFlags flags = model.flags(model.index(c.row, c.col));
    EXPECT_EQ(bool(flags & Qt::ItemIsEditable), c.editable)
        << c.options << ": " << c.row << "," << c.col;
    EXPECT_EQ(bool(flags & Qt::ItemIsSelectable), c.selectable) << c.row << "," << c.col;
  }
  // An edit reaches the grid's model; a fixed cell refuses it.
  EXPECT_TRUE(model.setData(model.index(1, 1), "typed", Qt::EditRole));
  EXPECT_EQ(grid.cell(1, 1), "typed");
  EXPECT_FALSE(model.setData(model.index(0, 1), "no", Qt::EditRole));
  EXPECT_EQ(grid.cell(1, 0), "");

  // The fixed cell paints as a header: its pixels differ from an ordinary empty cell's; and
  // the cells painted after a header still show their texts.
  grid.setCell(2, 1, "MMMM");
  QCoreApplication::processEvents();
  // Resized so all three checked cells lie inside the viewport before the grab.
  table->resize(300, 120);
  const QImage shot = table->viewport()->grab().toImage();
  const QRect fixedCell = table->visualRect(model.index(0, 1));
  const QRect emptyCell = table->visualRect(model.index(2, 2));
  EXPECT_NE(shot.pixelColor(fixedCell.center()), shot.pixelColor(emptyCell.center()));
  const QRect textCell = table->visualRect(model.index(1, 2));
  // Counts pixels darker than lightness 100 in the text cell. Any such pixel means the text was
  // drawn.
  int dark = 0;
  for (int x = textCell.left(); x <= textCell.right(); ++x)
    for (int y = textCell.top(); y <= textCell.bottom(); ++y)
      dark += shot.pixelColor(x, y).lightness() < 100;
  EXPECT_GT(dark, 0) << "the text of a cell after the fixed ones";
}

// A form whose widget events raise the script's events: mouse, keys and their copy-back, and
// an error of a handler shown, not thrown through the event loop.
TEST(QtControls, WidgetEventsReachTheHandlers) {
  // Messages from failing handlers are captured here instead of shown; the hook is cleared at the
  // end.
  lib::RecordingUserMessages messages;
  lib::setUserMessages(&messages);
  auto* form = static_cast<Form*>(Create_Object_ByClassName("TForm", nullptr, nullptr));
  const auto formId = HandleTable::instance().idOf(form);
  form->setCaption("Mouse");
  form->show();
  std::vector<std::string> seen;
  // Builds a handler that logs its label, then button, shift and x,y from the EventArgs.
  const auto record = [&seen](std::string what) {
    return [&seen, what](Control&, EventArgs& a) {
      seen.push_back(what + " " + std::to_string(a.button) + " " + std::to_string(a.shift) + " " +
                     std::to_string(a.x) + "," + std::to_string(a.y));
    };
  };
  form->setHandler(ControlEvent::OnMouseDown, record("down"));
  form->setHandler(ControlEvent::OnMouseUp, record("up"));
  form->setHandler(ControlEvent::OnClick, record("click"));
  form->setHandler(ControlEvent::OnDblClick, record("dbl"));
  // Zeroing key for Q keeps the key press from following: the expected list has "key 81" but no
  // press for it.
  form->setHandler(ControlEvent::OnKeyDown, [&](Control&, EventArgs& a) {
    seen.push_back("key " + std::to_string(a.key));
    if (a.key == 'Q') a.key = 0;  // swallowed
  });
  form->setHandler(ControlEvent::OnKeyPress, [&](Control&, EventArgs& a) {
    seen.push_back(std::string("press ") + a.keyChar);
  });
  QDialog* dialog = formTitled("Mouse");
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 20));
  QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 4));
  QTest::mouseDClick(dialog, Qt::LeftButton, {}, QPoint(3, 4));  // the second press
  QTest::mouseRelease(dialog, Qt::LeftButton, {}, QPoint(3, 4));
  QTest::mouseClick(dialog, Qt::RightButton, {}, QPoint(5, 6));
  QTest::keyClick(dialog, Qt::Key_W);
  QTest::keyClick(dialog, Qt::Key_Q);
  // Click and double-click entries carry zeros for button, shift and position. The right button
  // gives down and up but no click. Key_W without modifiers arrives as the press "w".
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "down 0 9 10,20", "up 0 1 10,20", "click 0 0 0,0",
                      // a double click: the platform's press with ssDouble, no click after
                      "down 0 8 3,4", "up 0 0 3,4", "click 0 0 0,0", "dbl 0 0 0,0", "down 0 72 3,4",
                      "up 0 0 3,4",
                      // the right button clicks nothing
                      "down 1 16 5,6", "up 1 0 5,6", "key 87", "press w", "key 81"}));

  // A handler's error is shown as the platform's message handling shows it.
  form->setHandler(ControlEvent::OnClick,
                   [](Control&, EventArgs&) { throw std::runtime_error("handler failed"); });
  // The throw does not leave mouseClick: it becomes exactly one message carrying the exception's
  // text.
  QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_EQ(messages.log.size(), 1u);
  EXPECT_EQ(messages.log[0].text, "handler failed");

  // A handler that frees its form from the form's own click: the widget goes once the event
  // is done.
  QPointer<QDialog> watched = dialog;
  form->setHandler(ControlEvent::OnClick, [](Control& c, EventArgs&) {
    HandleTable::instance().release(HandleTable::instance().idOf(&c.component()));
  });
  QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(10, 10));
  // The table entry goes at once, but the dialog is deleted only when deferred deletions are
  // delivered, which sendPostedEvents forces.
  EXPECT_EQ(HandleTable::instance().find(formId), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(watched);
  lib::setUserMessages(nullptr);
}

// The user's choice in a radio group or a grid whose handler frees the whole form: the widgets
// go once the event is done, and nothing reads the freed controls meanwhile (ASan).
TEST(QtControls, AChoiceWhoseHandlerFreesTheForm) {
  for (const char* kind : {"TRadioGroup", "TStringGrid"}) {
    auto* form = static_cast<Form*>(Create_Object_ByClassName("TForm", nullptr, nullptr));
    const auto formId = HandleTable::instance().idOf(form);
    form->setCaption(kind);
    // The control is owned and parented by the form, so freeing the form frees it too.
    HandleObject* made = Create_Object_ByClassName(kind, form, form);
    Control* control = controlOf(made);
    ASSERT_NE(control, nullptr);
    // A radio group needs items to get buttons. The grid keeps its own size, in which (2,2) is a
    // non-fixed cell.
    if (auto* group = dynamic_cast<RadioGroup*>(made)) group->items().assignLines({"a", "b"});
    // The handler captures only the id, not the control or the form, and frees the form through
    // the table.
    control->setHandler(ControlEvent::OnClick, [formId](Control&, EventArgs&) {
      HandleTable::instance().release(formId);
    });
    form->show();
    QCoreApplication::processEvents();
    QPointer<QDialog> dialog = formTitled(kind);
    ASSERT_TRUE(dialog);
    if (auto* table = dialog->findChild<QTableView*>()) {
      const QRect cell = table->visualRect(table->model()->index(2, 2));
      QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    } else {
      // value(1) gives nullptr when there are fewer than two buttons, which the ASSERT then
      // catches.
      QRadioButton* button = dialog->findChildren<QRadioButton*>().value(1);
      ASSERT_NE(button, nullptr);
      QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    EXPECT_EQ(HandleTable::instance().find(formId), nullptr) << kind;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog) << kind;
  }
}

std::string readFile(const std::string& path) {
  // Reads the whole file as bytes. A path that cannot be opened yields an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the user does with the script's form while its ShowModal runs: picks the second item,
// clicks cell (2, 1), types "abc" into it (the first key goes to the grid, the rest to the
// cell's editor) and closes the form twice.
void actOn(const QString& title, std::vector<std::string>& problems) {
  QDialog* form = formTitled(title);
  // Runs from a timer inside the modal loop. With no visible form it records the problem and
  // rejects any form found, so its modal loop can return.
  if (!form || !form->isVisible()) {
    problems.push_back("no modal form");
    if (form) form->reject();
    return;
  }
  auto* table = form->findChild<QTableView*>();
  const auto buttons = form->findChildren<QRadioButton*>();
  if (!table || buttons.size() != 3) {
    problems.push_back("the form's controls are missing");
    // Two closes, like the normal path: the script refuses the first and accepts the second.
    form->close();
    form->close();
    return;
  }
  // On the button's mark, where a click takes.
  QTest::mouseClick(buttons[1], Qt::LeftButton, {}, QPoint(6, buttons[1]->height() / 2));
  // Row 1, column 2 in the model is the script's cell 2,1, matching "cell 2,1" in the expected
  // trace.
  const QModelIndex cell = table->model()->index(1, 2);
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
  // The first key starts editing on the table itself; the remaining keys go to the QLineEdit
  // editor that opens.
  QTest::keyClick(table, Qt::Key_A, Qt::NoModifier);
  if (auto* editor = table->findChild<QLineEdit*>()) {
    QTest::keyClicks(editor, "bc");
    // No Enter: the cell takes the text as it is typed.
  } else {
    problems.push_back("typing opened no editor");
  }
  form->close();  // refused by the script's OnCloseQuery
  // Checking between the two closes shows that the first was refused.
  if (!form->isVisible()) problems.push_back("the refused close closed the form");
  form->close();
}

// language is the script's SyntaxType, and file a script under KVORAN_CONTROL_SCRIPTS.
struct LanguageCase {
  const char* language;
  const char* file;
};

class ScriptForms : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(ScriptForms, AScriptAnswersTheUserOfItsForm) {
  const LanguageCase& c = GetParam();
  std::vector<std::string> shown;
  // The script reports its own failed checks through ShowMessage, so anything collected here fails
  // the test.
  engine::SetShowMessageHook([&shown](std::string_view t) { shown.emplace_back(t); });
  lib::RecordingUserMessages messages;  // an error of a handler would be shown here
  lib::setUserMessages(&messages);

  app::ScriptHost host;
  host.reset();
  host.script().SyntaxType = c.language;
  host.script().Lines.setText(readFile(std::string(KVORAN_CONTROL_SCRIPTS) + "/" + c.file));
  ASSERT_TRUE(host.script().Compile())
      << host.script().ErrorMsg << " at " << host.script().ErrorPos;
  std::vector<std::string> problems;
  const QString title = QString("Events ") + c.language;
  // The user acts on the form in its own modal loop.
  lib::dialogs::ScopedModalHandler live(lib::dialogs::execModal);
  QTimer::singleShot(0, [&] { actOn(title, problems); });
  std::string error;
  // An exception from Execute is caught so the hooks are cleared before the assertions.
  try {
    host.script().Execute();
  } catch (const std::exception& e) {
    error = e.what();
  }
  engine::SetShowMessageHook(nullptr);
  lib::setUserMessages(nullptr);

  EXPECT_EQ(error, "");
  EXPECT_EQ(problems, std::vector<std::string>{});
  EXPECT_EQ(shown, std::vector<std::string>{}) << "the script's own checks";
  // gtest evaluates the streamed message only on failure, so front() is read only when the log is
  // not empty.
  EXPECT_TRUE(messages.log.empty()) << messages.log.front().text;
  EXPECT_EQ(host.script().FindLocal("failures")->GetValue().toInt(), 0);
  // The trace the script builds from its handlers: the refused query and the accepted one, then
  // close and hide.
  EXPECT_EQ(host.script().FindLocal("seen")->GetValue().toString(),
            "show;pick 1;cell 2,1;query;query;close 1;hide;");
  EXPECT_EQ(formTitled(title), nullptr) << "the script freed its form";
}

INSTANTIATE_TEST_SUITE_P(Languages, ScriptForms,
                         ::testing::Values(LanguageCase{"PascalScript", "form_events.pas"},
                                           LanguageCase{"C++Script", "form_events.cpp"},
                                           LanguageCase{"JScript", "form_events.js"},
                                           LanguageCase{"BasicScript", "form_events.vb"}),
                         [](const auto& info) {
                           // gtest names may hold only letters, digits and underscores, so each
                           // '.' becomes '_': form_events.pas gives form_events_pas.
                           std::string name = info.param.file;
                           for (char& ch : name)
                             if (ch == '.') ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace kv::controls
