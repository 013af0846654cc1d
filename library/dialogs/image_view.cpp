/*
 * TDlg_ImageView owns the Canvas and shows it through ImageWidget, a child of Panel_Image that
 * paints the canvas image and can be dragged inside the panel. Each canvas change runs the handler
 * set in the constructor, which resizes that widget to the canvas's control size and repaints it.
 * The buttons on the bottom panel come from kButtons and call member functions through pointers.
 * Files are loaded and saved through the installed file dialogs and Qt's image reader and writer.
 * The drag state lives in the form's public fields, which ImageWidget reads and writes.
 */
#include "library/dialogs/image_view.h"

#include <QBuffer>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "library/base/user_messages.h"
#include "library/dialogs/form_widgets.h"
#include "library/files/file_dialogs.h"
#include "platform/cp1251.h"
#include "platform/cp1251_text.h"
#include "platform/file_io.h"
#include "platform/file_names.h"

namespace kv::lib {

using namespace kv::cp1251::literals;

namespace {

// The user texts are CP1251 byte strings, converted with toQt wherever Qt shows them.
constexpr std::string_view kCaption = "Графика"_cp1251;
constexpr std::string_view kNoBitmap = "В clipboard нет BMP ..."_cp1251;
constexpr std::string_view kBmpFilter = "BMP-файлы|*.bmp"_cp1251;
constexpr std::string_view kImageHint = "Левая кнопка мыши - двигать рисунок ..."_cp1251;

// OD1 and SD1: the installed file dialogs with the window's one filter, starting in the
// folder of the last file; '' when cancelled or none is installed.
std::string chooseFile(FileDialogRequest::Kind kind, const std::string& lastFile) {
  FileDialogs* dialogs = fileDialogs();
  // When no file dialogs are installed, the result is the same empty string as a cancel, which the
  // callers check.
  if (!dialogs) return {};
  FileDialogRequest request;
  request.kind = kind;
  request.initialDir = folderOf(lastFile);
  // Only saving suggests the last file's name; opening starts in its folder with no name.
  request.fileName =
      kind == FileDialogRequest::Kind::Save ? std::string(nameOf(lastFile)) : std::string();
  request.filter = std::string(kBmpFilter);
  return dialogs->selectFile(request).value_or(std::string());
}

// Pictures read from files are refused past this size (hostile headers).
constexpr int kAllocationLimitMb = 256;

// icon is a theme icon name, and fallback is the style icon used when the theme lacks it; click is
// the member function the button runs.
struct ButtonSpec {
  const char* objectName;
  std::string_view hint;
  const char* icon;
  QStyle::StandardPixmap fallback;
  void (TDlg_ImageView::*click)();
};

// ORDER: the bottom panel's buttons, left to right.
const ButtonSpec kButtons[] = {
    {"SB_Hide", "Закрыть"_cp1251, "window-close", QStyle::SP_DialogCloseButton,
     &TDlg_ImageView::SB_HideClick},
    {"SpeedButton1", "Новый"_cp1251, "document-new", QStyle::SP_FileIcon,
     &TDlg_ImageView::SpeedButton1Click},
    {"SpeedButton2", "Взять из Clipboard"_cp1251, "edit-paste", QStyle::SP_ArrowDown,
     &TDlg_ImageView::SpeedButton2Click},
    {"SpeedButton5", "Сохранить в Clipboard"_cp1251, "edit-copy", QStyle::SP_ArrowUp,
     &TDlg_ImageView::SpeedButton5Click},
    {"SpeedButton3", "Взять из BMP-файла"_cp1251, "document-open", QStyle::SP_DialogOpenButton,
     &TDlg_ImageView::SpeedButton3Click},
    {"SpeedButton6", "Сохранить в BMP-файл"_cp1251, "document-save", QStyle::SP_DialogSaveButton,
     &TDlg_ImageView::SpeedButton6Click},
};

}  // namespace

// The image control: paints the canvas at its own size and drags itself inside its panel.
class ImageWidget : public QWidget {
 public:
  // The references stay valid because the form owns the canvas and is an ancestor of this widget.
  ImageWidget(TDlg_ImageView& form, Canvas& canvas, QWidget* parent)
      : QWidget(parent), form_(form), canvas_(canvas) {
    setObjectName("Image");
    setToolTip(kv::toQt(kImageHint));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, canvas_.image());
  }
  void mousePressEvent(QMouseEvent* e) override {  // ImageMouseDown
    // Only the left button starts a drag, and any other press ends one. The press point is kept in
    // widget coordinates.
    form_.YesDragImage = e->button() == Qt::LeftButton;
    if (form_.YesDragImage) {
      form_.DragX = e->position().toPoint().x();
      form_.DragY = e->position().toPoint().y();
    }
  }
  void mouseMoveEvent(QMouseEvent* e) override {  // ImageMouseMove
    if (!form_.YesDragImage) return;
    const QPoint p = e->position().toPoint();
    // The widget moves by the distance between the current point and the press point, both in its
    // own coordinates, so the press point stays under the cursor: pressed at (10,10) and moved to
    // (15,12), it shifts by (5,2).
    move(x() + p.x() - form_.DragX, y() + p.y() - form_.DragY);
  }
  void mouseReleaseEvent(QMouseEvent*) override { form_.YesDragImage = false; }  // ImageMouseUp

 private:
  TDlg_ImageView& form_;
  Canvas& canvas_;
};

// The canvas starts at 300 by 200; FormCreate at the end replaces the picture with a white one the
// size of the panel.
TDlg_ImageView::TDlg_ImageView(QWidget* parent)
    : QDialog(parent), canvas_(std::make_unique<Canvas>(300, 200)) {
  setObjectName("Dlg_ImageView");
  setWindowTitle(kv::toQt(kCaption));
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // The window is non-modal, so ShowView uses show, which returns at once.
  setModal(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Panel_Image = new QFrame(this);
  Panel_Image->setObjectName("Panel_Image");
  Panel_Image->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel_Image->setMinimumSize(10, 10);
  layout->addWidget(Panel_Image, 1);
  // Image has no layout inside the panel, so move places it freely and the panel clips whatever
  // lies outside it.
  Image = new ImageWidget(*this, *canvas_, Panel_Image);

  // The button strip fits the 30 pixels that fitting allows below the image.
  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setFixedHeight(28);
  auto* buttons = new QHBoxLayout(Panel1);
  buttons->setContentsMargins(2, 1, 2, 1);
  buttons->setSpacing(2);
  for (const ButtonSpec& spec : kButtons) {
    auto* b = new QToolButton(Panel1);
    b->setObjectName(spec.objectName);
    b->setToolTip(kv::toQt(spec.hint));
    b->setIcon(QIcon::fromTheme(spec.icon, style()->standardIcon(spec.fallback)));
    b->setAutoRaise(true);
    b->setFixedSize(24, 24);
    // The member pointer is captured by value, so each button keeps its own target after the loop.
    connect(b, &QToolButton::clicked, this, [this, click = spec.click] { (this->*click)(); });
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  auto* ok = new QPushButton("OK", Panel1);
  ok->setObjectName("OKBtn");
  ok->setDefault(true);
  // The OK and Cancel buttons stay hidden; if clicked, they end the dialog with result 1 or 2.
  ok->hide();
  connect(ok, &QPushButton::clicked, this, [this] { done(1); });
  auto* cancel = new QPushButton("Cancel", Panel1);
  cancel->setObjectName("CancelBtn");
  cancel->hide();
  connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
  layout->addWidget(Panel1);

  // Each canvas change fits the widget to the canvas's control size and schedules a repaint.
  canvas_->setChangeHandler([this] {
    Image->resize(canvas_->controlWidth(), canvas_->controlHeight());
    Image->update();
  });
  resize(320, 260);
  FormCreate();
}

TDlg_ImageView::~TDlg_ImageView() {
  // The handler captures this; clearing it before the members are destroyed keeps a change raised
  // during teardown from reaching the widgets.
  canvas_->setChangeHandler({});
}

void TDlg_ImageView::FormCreate() {
  SpeedButton1Click();
}

bool TDlg_ImageView::ShowView() {
  // Each showing starts with no drag in progress, and the result is always true.
  YesDragImage = false;
  DragX = 0;
  DragY = 0;
  show();
  return true;
}

void TDlg_ImageView::fitView(bool width, bool height) {
  const QRect frame = frameGeometry();
  // The client size and the frame's extra width and height, each taken as frame minus client.
  WindowSize size{this->width(), this->height(), frame.width() - this->width(),
                  frame.height() - this->height()};
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const QSize screenSize = screen ? screen->size() : QSize(1024, 768);
  size = fitGraphicsWindow(size, canvas_->controlWidth(), canvas_->controlHeight(),
                           screenSize.width(), screenSize.height(), width, height);
  resize(size.clientWidth, size.clientHeight);
}

void TDlg_ImageView::SpeedButton1Click() {
  Image->move(0, 0);
  // The picture is at least 1 pixel each way, even when the panel is zero wide or high.
  const int w = std::max(1, Panel_Image->width());
  const int h = std::max(1, Panel_Image->height());
  canvas_->setControlSize(w, h);
  canvas_->setPictureSize(w, h);
  canvas_->setBrushColor(clWhite);
  canvas_->fillRect(0, 0, this->width(), this->height());
}

void TDlg_ImageView::SB_HideClick() {
  hide();
}

bool TDlg_ImageView::loadPicture(const std::string& fileName) {
  QImageReader reader(QString::fromStdString(kv::osPath(fileName)));
  // Qt's limit is in megabytes; a picture that needs more fails to read and reports the reader's
  // error.
  reader.setAllocationLimit(kAllocationLimitMb);
  const QImage picture = reader.read();
  if (picture.isNull() || !canvas_->setPicture(picture)) {
    // A read failure shows the reader's error text in CP1251; a picture that setPicture refuses is
    // reported as too large.
    const std::string reason = picture.isNull()
                                   ? cp1251::fromUtf8(reader.errorString().toStdString())
                                   : std::string("the picture is too large");
    showUserMessage(fileName + ": " + reason, MessageIcon::Error);
    return false;
  }
  Image->move(0, 0);
  return true;
}

bool TDlg_ImageView::savePicture(const std::string& fileName) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // The BMP is encoded in memory first, so a failed encoding leaves the file untouched; RGB888
  // gives 24 bits per pixel.
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "BMP");
  const bool encoded = writer.write(canvas_->image().convertToFormat(QImage::Format_RGB888));
  if (!encoded || !kv::writeFileAtomic(kv::osPath(fileName),
                                       std::string_view(bytes.constData(), bytes.size()))) {
    const std::string reason = encoded ? std::string("the file cannot be written")
                                       : cp1251::fromUtf8(writer.errorString().toStdString());
    showUserMessage(fileName + ": " + reason, MessageIcon::Error);
    return false;
  }
  return true;
}

void TDlg_ImageView::SpeedButton3Click() {
  const std::string chosen = chooseFile(FileDialogRequest::Kind::Open, lastFile_);
  if (chosen.empty()) return;
  // The folder is remembered even when the load then fails.
  lastFile_ = chosen;
  loadPicture(chosen);
}

void TDlg_ImageView::SpeedButton6Click() {
  std::string chosen = chooseFile(FileDialogRequest::Kind::Save, lastFile_);
  if (chosen.empty()) return;
  // The extension is added only when the name has no dot: "pic" becomes "pic.bmp", while "pic.old"
  // stays as chosen.
  if (nameOf(chosen).find('.') == std::string::npos)
    chosen += ".bmp";  // the dialogs' default extension
  lastFile_ = chosen;
  savePicture(chosen);
}

void TDlg_ImageView::SpeedButton2Click() {
  const QClipboard* board = QGuiApplication::clipboard();
  const QMimeData* data = board ? board->mimeData() : nullptr;
  // With no clipboard, or no image on it, the user is told and nothing changes.
  if (!data || !data->hasImage()) {
    showUserMessage(kNoBitmap, MessageIcon::Information);
    return;
  }
  // The picture is moved to the corner only when setPicture accepts it.
  if (canvas_->setPicture(board->image())) Image->move(0, 0);
}

void TDlg_ImageView::SpeedButton5Click() {
  if (QClipboard* board = QGuiApplication::clipboard()) board->setImage(canvas_->image());
}

}  // namespace kv::lib
