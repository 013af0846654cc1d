/*
 * Builds the test form and runs its buttons against one Kvoran.Tools object held in server_:
 * connect, hide and show the server's window through Visible, disconnect, list files, evaluate an
 * expression, and walk a catalogue reached through ConnectTo_1Cv7. addButton wraps every handler
 * and is the only place errors are caught and shown. Handlers reach the server through held, so
 * their reference outlives the call even if server_ is reset meanwhile. Returned text reaches the
 * list box through setLines, one item per line.
 */
#include "tform1.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include "dispatch_client.h"
#include "prompts.h"

namespace testclient {
namespace {

// createObject derives both the bus name and the factory path from this ProgID.
const QString kProgId = QStringLiteral("Kvoran.Tools");

// Calling a member of an unassigned variant.
[[noreturn]] void invalidOperation() {
  throw CallError(QStringLiteral("Invalid variant operation"));
}

// A reference of its own for the length of a call: a click handled while the call waits may
// release the form's.
std::shared_ptr<DispatchObject> held(const std::shared_ptr<DispatchObject>& object) {
  // A null object throws instead of being dereferenced; the copy returned holds its own reference.
  if (!object) invalidOperation();
  return object;
}

// These read the result value only and ignore argsAfter.
QString text(const CallResult& r) {
  return r.result.toText();
}
qint64 integer(const CallResult& r) {
  return r.result.toInteger();
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  // Objects are named after the handlers, so findChild in the screenshot program finds the buttons
  // by these names.
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Примеры вызова Kvoran, как OLE Automation server"));
  resize(370, 270);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 0);

  auto* start = new QGroupBox(QStringLiteral("Запуск : "), this);
  start->setObjectName(QStringLiteral("GroupBox1"));
  auto* startRow = new QHBoxLayout(start);
  startRow->addWidget(
      addButton(start, "SpeedButton1", QStringLiteral("Соединение"), &TForm1::SpeedButton1Click));
  startRow->addWidget(
      addButton(start, "SpeedButton4", QStringLiteral("Скрыть"), &TForm1::SpeedButton4Click));
  startRow->addWidget(
      addButton(start, "SpeedButton3", QStringLiteral("Показать"), &TForm1::SpeedButton3Click));
  startRow->addWidget(
      addButton(start, "SpeedButton5", QStringLiteral("Разъединить"), &TForm1::SpeedButton5Click));
  layout->addWidget(start);

  auto* functions = new QGroupBox(QStringLiteral("Функционал : "), this);
  functions->setObjectName(QStringLiteral("GroupBox2"));
  auto* functionsRow = new QHBoxLayout(functions);
  auto* splitter = new QSplitter(Qt::Horizontal, functions);
  splitter->setObjectName(QStringLiteral("Splitter1"));
  auto* column = new QWidget(splitter);
  auto* columnLayout = new QVBoxLayout(column);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  columnLayout->addWidget(
      addButton(column, "SpeedButton6", QStringLiteral("EvalExpr"), &TForm1::SpeedButton6Click));
  columnLayout->addWidget(
      addButton(column, "SpeedButton7", QStringLiteral("1C"), &TForm1::SpeedButton7Click));
  columnLayout->addWidget(addButton(column, "SpeedButton2", QStringLiteral("GetListFiles"),
                                    &TForm1::SpeedButton2Click));
  columnLayout->addStretch();
  // The list box takes the splitter's right pane and, with stretch factor 1, all extra width.
  ListBox1 = new QListWidget(splitter);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  splitter->addWidget(column);
  splitter->addWidget(ListBox1);
  splitter->setStretchFactor(1, 1);
  functionsRow->addWidget(splitter);
  layout->addWidget(functions, 1);

  auto* status = new QFrame(this);
  status->setObjectName(QStringLiteral("StatusBar1"));
  status->setFrameShape(QFrame::StyledPanel);
  auto* statusRow = new QHBoxLayout(status);
  statusRow->setContentsMargins(4, 1, 4, 1);
  // Hidden until a connection is made; SpeedButton1Click and SpeedButton5Click switch it.
  Label_YesConnect = new QLabel(QStringLiteral("Есть соединение"), status);
  Label_YesConnect->setObjectName(QStringLiteral("Label_YesConnect"));
  Label_YesConnect->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QPalette palette = Label_YesConnect->palette();
  palette.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
  Label_YesConnect->setPalette(palette);
  Label_YesConnect->setVisible(false);
  statusRow->addStretch();
  statusRow->addWidget(Label_YesConnect);
  // Keeps the status bar tall enough for the label while the label is hidden.
  status->setMinimumHeight(Label_YesConnect->sizeHint().height() + 2);
  layout->addWidget(status);

  // Centres the window on its screen's available area; without a screen it keeps its default
  // position.
  if (const QScreen* s = screen()) {
    setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), s->availableGeometry()));
  }
}

TForm1::~TForm1() = default;

QPushButton* TForm1::addButton(QWidget* parent, const char* name, const QString& caption,
                               void (TForm1::*handler)()) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  button->setFlat(true);
  // Sized by the window, as speed buttons are, down to its caption and a little room: a push
  // button would otherwise keep the style's width and margins whole and widen the window
  // beyond its 370 pixels.
  button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  button->setMinimumWidth(button->fontMetrics().horizontalAdvance(caption) + 8);
  // The one place where errors of a handler are caught: the message is shown and the
  // handler has ended.
  connect(button, &QPushButton::clicked, this, [this, handler] {
    // A CallError shows its own text, and any other standard exception shows what().
    try {
      (this->*handler)();
    } catch (const CallError& e) {
      prompts().showError(e.text());
    } catch (const std::exception& e) {
      prompts().showError(QString::fromLocal8Bit(e.what()));
    }
  });
  return button;
}

bool TForm1::connected() const {
  return server_ != nullptr;
}

// Splits on any line ending and drops one trailing empty line: "a\r\nb\r\n" gives two items, and
// an empty text gives none.
void TForm1::setLines(const QString& text) {
  ListBox1->clear();
  QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  ListBox1->addItems(lines);
}

void TForm1::SpeedButton1Click() {
  // The old object is released before a new one is created, and the label stays hidden if
  // createObject throws.
  server_.reset();
  Label_YesConnect->setVisible(false);
  server_ = createObject(kProgId);
  if (connected()) {
    Label_YesConnect->setVisible(true);
  } else {
    prompts().showMessage(QStringLiteral("Нет соединения"));
  }
}

void TForm1::SpeedButton4Click() {
  // Visible is written as an Integer: 0 here hides the server's window, and 1 in SpeedButton3Click
  // shows it.
  if (connected()) held(server_)->put(QStringLiteral("Visible"), Value::integer(0));
}

void TForm1::SpeedButton3Click() {
  if (connected()) held(server_)->put(QStringLiteral("Visible"), Value::integer(1));
}

void TForm1::SpeedButton5Click() {
  server_.reset();
  Label_YesConnect->setVisible(false);
}

void TForm1::SpeedButton2Click() {
  // The list is cleared even when not connected.
  ListBox1->clear();
  if (!connected()) return;
  setLines(text(held(server_)->call(QStringLiteral("GetListFiles"),
                                    {Value::text(QStringLiteral("C:\\*.*"))})));
}

void TForm1::SpeedButton6Click() {
  if (!connected()) return;
  const std::optional<QString> answer =
      prompts().inputQuery(QStringLiteral("Вычислить"), QStringLiteral("Введите выражение"),
                           QStringLiteral("7+(5+3)/(12.5-3.35)"));
  // Cancel or a blank answer does nothing. Otherwise the answer is sent untrimmed, with the
  // Integer 1 as the second argument.
  if (!answer || answer->trimmed().isEmpty()) return;
  // The form may have let its object go while the box was open.
  const CallResult r =
      held(server_)->call(QStringLiteral("EvalExpr"), {Value::text(*answer), Value::integer(1)});
  prompts().showMessage(QStringLiteral("Result=") + text(r).trimmed());
}

void TForm1::SpeedButton7Click() {
  if (!connected()) return;
  // An empty string for each argument leaves the choice to the server's defaults.
  const QString none;
  // 1. The connection, with the server's defaults.
  const CallResult connection = held(server_)->call(
      QStringLiteral("ConnectTo_1Cv7"), {Value::text(none), Value::text(none), Value::text(none)});
  const Value conn = connection.result;
  if (!conn.isObject()) {
    prompts().showMessage(QStringLiteral("Ошибка при подключении к 1С"));
    return;
  }
  // A Dispatch value sharing conn's object, passed as the connection argument of every later call.
  const Value connRef{Value::Dispatch, {}, conn.object, {}};

  // 2. 1C's window, shown and hidden again.
  const qint64 h =
      integer(held(server_)->call(QStringLiteral("FindAndShow_1Cv7"), {Value::text(none)}));
  // A non-zero result is passed back to SYS_ShowWindow as an Integer, with command 3 and then 0,
  // and a message box waiting between them.
  if (h != 0) {
    const Value handle = Value::integer(static_cast<qint32>(h));
    held(server_)->call(QStringLiteral("SYS_ShowWindow"), {handle, Value::integer(3)});
    prompts().showMessage(QStringLiteral("Окно 1С должно быть видимо"));
    held(server_)->call(QStringLiteral("SYS_ShowWindow"), {handle, Value::integer(0)});
    prompts().showMessage(QStringLiteral("Окно 1С должно исчезнуть"));
  } else {
    prompts().showMessage(QStringLiteral("Окно 1С не найдено в памяти компьютера"));
  }

  // 3. The catalogues.
  setLines(text(held(server_)->call(QStringLiteral("Get_SbCnts_to_List_1Cv7"), {connRef})));
  prompts().showMessage(QStringLiteral(
      "Если список справочников - не пуст, то прочитаем свойства 1-го (в списке) справочника"));
  // An empty catalogue list ends the handler here.
  if (ListBox1->count() == 0) return;

  // 4. The first catalogue's properties and attributes.
  const QString s = ListBox1->item(0)->text();
  // s, the first catalogue's name, is used for the rest of the handler.
  setLines(text(held(server_)->call(QStringLiteral("Get_InfoSbcnt_to_List_1Cv7"),
                                    {connRef, Value::text(s)})));
  prompts().showMessage(
      QStringLiteral("Сейчас прочитаем список реквизитов для этого же справочника"));
  setLines(text(held(server_)->call(QStringLiteral("Get_AttrOfSbcnt_to_List_1Cv7"),
                                    {connRef, Value::text(s)})));
  prompts().showMessage(QStringLiteral(
      "Если список реквизитов - не пуст, то прочитаем свойства 1-го (в списке) реквизита"));
  if (ListBox1->count() > 0) {
    const QString a = ListBox1->item(0)->text();
    setLines(text(held(server_)->call(QStringLiteral("Get_InfoAttrOfSbcnt_to_List_1Cv7"),
                                      {connRef, Value::text(s), Value::text(a)})));
  }

  // 5. The catalogue object, made by 1C itself.
  prompts().showMessage(QStringLiteral("Сейчас прочитаем список элементов этого же справочника"));
  // Called on conn's object directly rather than through held: the local conn keeps its own
  // reference for the whole handler.
  const Value o =
      conn.object
          ->call(QStringLiteral("CreateObject"), {Value::text(QStringLiteral("Справочник.") + s)})
          .result;
  if (!o.isObject()) {
    prompts().showMessage(QStringLiteral("Ошибка создания справочника ") + s);
    return;
  }

  // 6. Its elements, groups left out.
  ListBox1->clear();
  // This reference stays valid because o holds the object until the handler returns.
  DispatchObject& catalogue = *o.object;
  catalogue.call(QStringLiteral("ПорядокКодов"));
  // The loop runs while ПолучитьЭлемент returns above 0. Entries where ЭтоГруппа is above 0 are
  // skipped, and every other entry adds its Код and Наименование, joined by two spaces.
  if (integer(catalogue.call(QStringLiteral("ВыбратьЭлементы"), {Value::integer(0)})) > 0) {
    while (integer(catalogue.call(QStringLiteral("ПолучитьЭлемент"), {Value::integer(1)})) > 0) {
      if (integer(catalogue.call(QStringLiteral("ЭтоГруппа"))) > 0) continue;
      ListBox1->addItem(text(catalogue.call(QStringLiteral("Код"))) + QStringLiteral("  ") +
                        text(catalogue.call(QStringLiteral("Наименование"))));
      // Lets the list repaint as items arrive; a click handled here cannot free the catalogue,
      // because o holds it.
      QCoreApplication::processEvents();
    }
  }
  // 7. conn and o are released as they go out of scope.
}

}  // namespace testclient
