/*
 * Builds the fixed-size about dialog: a calculator icon painted in code, a shadowed title, labels
 * for version, maker and web address, a read-only description and an OK button. The constructor
 * places the labels by absolute geometry inside a sunken panel. A vertical layout stretches that
 * panel above the centred button. A click on the address label passes through the dialog's event
 * filter to Label3Click and then to openAddress, so a test can swap openAddress before any click.
 */
#include "app/about_box.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/product_info.h"
#include "library/desktop/net.h"
#include "library/dialogs/form_widgets.h"
#include "platform/cp1251.h"
#include "platform/cp1251_text.h"

namespace kv::app {

using namespace kv::cp1251::literals;

namespace {

// Held as CP1251 bytes by the _cp1251 literal and converted with kv::toQt when the Version label
// is made.
constexpr std::string_view kVersionDesign = "Версия 1.00 от 25.01.2007"_cp1251;

// The description, written for this build.
const char* const kDescription =
    "Kvoran — программируемый калькулятор со встроенным интерпретатором скриптов.\n"
    "\n"
    "Вычисляет простые и сложные выражения, например:\n"
    "   2+2\n"
    "   (1+2) / (3-1) +5.1\n"
    "   10 * sin(0.01) * (ln(12.2/3+0.5) - sqrt(2))\n"
    "\n"
    "Выполняет скрипты на четырёх языках: PascalScript, C++Script, JScript и BasicScript; "
    "скрипт, заданный параметром командной строки, загружается при запуске.\n"
    "\n"
    "Обменивается данными с таблицами баз данных, с электронными таблицами и с 1С:Предприятием "
    "7.7 через объекты автоматизации по мере того, как их мосты построены в этой сборке.\n"
    "\n"
    "Служит объектом автоматизации \"Kvoran.Tools\" на шине D-Bus сеанса пользователя.\n"
    "\n"
    "Страница \"Конвертировать\" переводит величины из одних единиц в другие по дереву "
    "выражений.\n"
    "\n"
    "Интерпретатор скриптов — собственная разработка проекта.\n"
    "\n"
    "Используемые библиотеки:\n"
    "   Qt 6 — LGPL 3\n"
    "   libcurl — лицензия curl (MIT/X)\n"
    "   PCRE2 — BSD\n"
    "   SQLite — общественное достояние\n"
    "   xcb — MIT\n"
    "   mimalloc — MIT\n"
    "   GoogleTest, Google Benchmark — BSD, Apache 2.0 (для проверки)\n";

}  // namespace

// Paints a new 57×81 pixmap on each call; the constructor calls it twice, once for the window icon
// and once for the label, which shows it at that same size.
QIcon programIcon() {
  // A calculator: a dark body, a display and a keypad.
  QPixmap pixmap(57, 81);
  // The transparent fill comes first so the corners outside the rounded body stay see-through.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(40, 52, 80));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(2, 2, 53, 77), 6, 6);
  p.setBrush(QColor(190, 220, 170));
  p.drawRect(QRectF(8, 8, 41, 16));
  p.setPen(QColor(30, 50, 30));
  QFont digits("DejaVu Sans Mono");
  digits.setPixelSize(12);
  digits.setBold(true);
  p.setFont(digits);
  // The text rectangle is two pixels narrower than the display, so the right-aligned digits keep a
  // small margin from its edge.
  p.drawText(QRectF(8, 8, 39, 16), Qt::AlignRight | Qt::AlignVCenter, "3.14");
  p.setPen(Qt::NoPen);
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 3; ++col) {
      // Twelve keys in four rows of three; only the bottom-right key gets the accent colour. For
      // example, row 3, col 2 sits at x = 8 + 2*14 = 36, y = 30 + 3*12 = 66.
      p.setBrush(row == 3 && col == 2 ? QColor(220, 120, 40) : QColor(200, 205, 215));
      p.drawRoundedRect(QRectF(8 + col * 14, 30 + row * 12, 11, 9), 2, 2);
    }
  // Painting ends before the pixmap is wrapped into the icon.
  p.end();
  return QIcon(pixmap);
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("About");
  setWindowIcon(programIcon());
  // The size is fixed because the children below are placed by absolute pixel geometry and would
  // not follow a resize.
  setFixedSize(249, 275);
  openAddress = [this](std::string_view address) {
    (void)this;
    lib::DOC_OpenHTML(1, address, 5);
  };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  auto* panel = new QFrame(this);
  panel->setObjectName("Panel1");
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // Stretch 1 gives the panel all the height the OK button leaves.
  layout->addWidget(panel, 1);

  auto* icon = new QLabel(panel);
  icon->setObjectName("ProgramIcon");
  icon->setGeometry(8, 8, 57, 81);
  icon->setScaledContents(true);
  icon->setPixmap(programIcon().pixmap(57, 81));

  QFont title;
  title.setPixelSize(19);
  title.setBold(true);
  // The shadowed title: a white copy one pixel off, under the plain one.
  auto* shadow = new QLabel("Kvoran", panel);
  shadow->setObjectName("ProductName");
  shadow->setFont(title);
  shadow->setStyleSheet("color: white;");
  shadow->setGeometry(81, 9, 140, 26);
  auto* name = new QLabel("Kvoran", panel);
  name->setObjectName("ProductName2");
  name->setFont(title);
  name->setGeometry(80, 8, 140, 26);

  // The labels and the memo in the platform's small dialog font (8 points at 96 dpi), so the
  // version line fits beside the icon.
  QFont small("Liberation Sans");
  small.setPixelSize(11);
  Version = new QLabel(kv::toQt(kVersionDesign), panel);
  Version->setObjectName("Version");
  Version->setFont(small);
  Version->setGeometry(80, 38, 148, 16);
  auto* maker = new QLabel(QString::fromUtf8("Разработчики Kvoran"), panel);
  maker->setObjectName("Copyright");
  maker->setFont(small);
  maker->setGeometry(80, 56, 148, 16);
  Label3 = new QLabel(QString::fromUtf8(kProductWebAddress.data(),
                                        static_cast<qsizetype>(kProductWebAddress.size())),
                      panel);
  Label3->setObjectName("Label3");
  Label3->setStyleSheet("color: blue;");
  Label3->setCursor(Qt::PointingHandCursor);
  Label3->setFont(small);
  Label3->setGeometry(80, 74, 148, 16);
  // A QLabel has no click signal, so this filter routes the label's mouse releases to Label3Click.
  Label3->installEventFilter(this);

  auto* memo = new QPlainTextEdit(panel);
  memo->setObjectName("Memo1");
  memo->setReadOnly(true);
  memo->setPlainText(QString::fromUtf8(kDescription));
  memo->setStyleSheet("background: silver;");
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setFont(small);
  memo->setGeometry(8, 96, 215, 120);

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OKButton");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
}

void TAboutBox::Label3Click() {
  // While openAddress is empty, a click does nothing.
  if (openAddress) openAddress(kProductWebAddress);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
  // A release of any mouse button over the label counts as a click; the event then still goes to
  // the base filter, whose answer decides what happens to it.
  if (watched == Label3 && event->type() == QEvent::MouseButtonRelease) Label3Click();
  return QDialog::eventFilter(watched, event);
}

}  // namespace kv::app
