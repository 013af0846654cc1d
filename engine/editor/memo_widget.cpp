/*
 * Connects SyntaxMemoModel to Qt. It turns key, input-method, mouse, wheel and tree-view drop
 * events into the model's own key codes and calls, and it implements MemoView so the model can ask
 * for repaints, the popup, the focus or search text. It paints the lines, gutter marks, caret and
 * status footer from the model's state. A font change goes through FontChanged, which sets the
 * model's cell size, refits the four looks to that grid and recomputes the visible rows and
 * columns. The scroll bar mirrors ScrollBarState, and a guard flag keeps those programmatic
 * updates from returning to the model as user scrolls.
 */
#include "engine/editor/memo_widget.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <utility>

#include "engine/editor/search_dialog.h"
#include "platform/cp1251.h"
#include "platform/qt_text.h"

namespace kv::editor {

namespace {

// The stock colours of the desktop the control was designed for.
const QColor kBtnFace(240, 240, 240);
const QColor kBtnHighlight(255, 255, 255);
const QColor kHighlight(51, 153, 255);
const QColor kHighlightText(255, 255, 255);
const QColor kWindow(255, 255, 255);
const QColor kWindowText(0, 0, 0);
const QColor kNavy(0, 0, 128);
const QColor kGreen(0, 128, 0);
const QColor kMaroon(128, 0, 0);

// Searched linearly by keyPressEvent; a Qt key that is not listed maps to 0. Backtab shares
// kKeyTab, and keyPressEvent adds Shift for it.
const std::array<std::pair<int, int>, 16> kKeyMap = {{
    {Qt::Key_Backspace, kKeyBackspace},
    {Qt::Key_Tab, kKeyTab},
    {Qt::Key_Backtab, kKeyTab},
    {Qt::Key_Return, kKeyEnter},
    {Qt::Key_Enter, kKeyEnter},
    {Qt::Key_PageUp, kKeyPageUp},
    {Qt::Key_PageDown, kKeyPageDown},
    {Qt::Key_End, kKeyEnd},
    {Qt::Key_Home, kKeyHome},
    {Qt::Key_Left, kKeyLeft},
    {Qt::Key_Up, kKeyUp},
    {Qt::Key_Right, kKeyRight},
    {Qt::Key_Down, kKeyDown},
    {Qt::Key_Insert, kKeyInsert},
    {Qt::Key_Delete, kKeyDelete},
    {Qt::Key_F3, kKeyF3},
}};

// With Shift held the key reports the shifted symbol; Ctrl+Shift+digit needs the digit.
int DigitOf(const QKeyEvent& e) {
  // The index of each symbol is the digit whose shifted form it is: Shift+2 reports '@', found at
  // index 2, which gives '2'.
  static constexpr std::string_view kShifted = ")!@#$%^&*(";
  const int key = e.key();
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;
  // Only ASCII key codes are narrowed to char for the lookup.
  if (key < 128) {
    if (auto at = kShifted.find(static_cast<char>(key)); at != std::string_view::npos)
      return '0' + static_cast<int>(at);
  }
  // X11 scan codes 10..19 are the digit row 1..9, 0.
  const quint32 scan = e.nativeScanCode();
  // Scan code 10 gives '1', 18 gives '9' and 19 gives '0'; the 0 returned below means no digit,
  // and the caller then sends no key.
  if (scan >= 10 && scan <= 19) return scan == 19 ? '0' : '1' + static_cast<int>(scan - 10);
  return 0;
}

// Meta and keypad modifiers are dropped; only these three reach the model.
unsigned ShiftOf(Qt::KeyboardModifiers mods) {
  unsigned shift = 0;
  if (mods & Qt::ShiftModifier) shift |= kShift;
  if (mods & Qt::ControlModifier) shift |= kCtrl;
  if (mods & Qt::AltModifier) shift |= kAlt;
  return shift;
}

}  // namespace

// QFont substitutes a missing family silently, so the resolved family is checked through QFontInfo
// before falling back to kCourierNewStandIn.
QFont editorFont(int pointSize) {
  QFont font("Courier New", pointSize);
  if (!QFontInfo(font).family().contains("Courier New", Qt::CaseInsensitive))
    font = QFont(kCourierNewStandIn, pointSize);
  font.setStyleHint(QFont::Monospace);
  return font;
}

// Converts between the model's CP1251 strings and the system clipboard's text with fromQt and
// toQt.
class TfsSyntaxMemo::Clipboard : public MemoClipboard {
 public:
  std::string GetText() const override { return fromQt(QGuiApplication::clipboard()->text()); }
  void SetText(std::string_view text) override {
    QGuiApplication::clipboard()->setText(toQt(text));
  }
};

// The four looks get their styles before FontChanged, which then copies the base family and size
// into them and sets the model's metrics. The model is attached last, with its events forwarded as
// the widget's signals.
TfsSyntaxMemo::TfsSyntaxMemo(QWidget* parent)
    : QWidget(parent),
      clipboard_(std::make_unique<Clipboard>()),
      vScrollBar_(new QScrollBar(Qt::Vertical, this)),
      editPopup_(new QMenu(this)) {
  setObjectName("TfsSyntaxMemo");
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::IBeamCursor);
  setAcceptDrops(true);
  setAttribute(Qt::WA_InputMethodEnabled);
  vScrollBar_->setFocusPolicy(Qt::NoFocus);  // the bar hands the focus back
  vScrollBar_->hide();
  // ScrollBarChanged sets scrollBarUpdating_ while it moves the bar, so only user moves reach
  // ScrollTo.
  connect(vScrollBar_, &QScrollBar::valueChanged, this, [this](int value) {
    if (!scrollBarUpdating_) model_.ScrollTo(value);
  });
  editPopup_->addAction("Cut", this, [this] { model_.CutToClipboard(); });
  editPopup_->addAction("Copy", this, [this] { model_.CopyToClipboard(); });
  editPopup_->addAction("Paste", this, [this] { model_.PasteFromClipboard(); });

  // Used only for the bookmark numbers in the gutter.
  markFont_.setBold(true);
  QFont italic = editorFont(), bold = editorFont(), regular = editorFont();
  italic.setItalic(true);
  bold.setBold(true);
  commentAttr_ = {italic, kNavy};
  keywordAttr_ = {bold, kWindowText};
  stringAttr_ = {regular, kNavy};
  textAttr_ = {regular, kWindowText};
  blockColor_ = kHighlight;
  blockFontColor_ = kHighlightText;
  color_ = kWindow;
  setFont(editorFont());
  FontChanged();

  model_.SetView(this);
  model_.SetClipboard(clipboard_.get());
  model_.SetShowGutter(true);
  model_.SetShowFooter(true);
  model_.OnChange = [this] { emit OnChange(); };
  model_.OnBookmarkAdd = [this](int n, int line) { emit OnBookmarkAdd(n, line); };
  model_.OnBookmarkDelete = [this](int n) { emit OnBookmarkDelete(n); };
  model_.OnBookmarkGoto = [this](int n) { emit OnBookmarkGoto(n); };
  model_.OnChangePOS = [this](int row, int col) { emit OnChangePOS(row, col); };
  resize(200, 200);
  UpdateGeometry();
}

// The model is a member that outlives this body, so the view and clipboard pointers are cleared
// before the widget parts it points to are torn down.
TfsSyntaxMemo::~TfsSyntaxMemo() {
  model_.SetView(nullptr);
  model_.SetClipboard(nullptr);
}

// The model recomputes its state first; update() then only schedules a paint.
void TfsSyntaxMemo::Redraw() {
  model_.Redraw();
  update();
}

// --- Look ---

void TfsSyntaxMemo::SetCommentAttr(const TextLook& a) {
  // A new font may advance by a different width, so each setter refits the letter spacing before
  // redrawing.
  commentAttr_ = a;
  FitToGrid();
  Redraw();
}
void TfsSyntaxMemo::SetKeywordAttr(const TextLook& a) {
  keywordAttr_ = a;
  FitToGrid();
  Redraw();
}
void TfsSyntaxMemo::SetStringAttr(const TextLook& a) {
  stringAttr_ = a;
  FitToGrid();
  Redraw();
}
void TfsSyntaxMemo::SetTextAttr(const TextLook& a) {
  textAttr_ = a;
  FitToGrid();
  Redraw();
}

void TfsSyntaxMemo::FitToGrid() {
  // Letter spacing makes every character of a fixed-pitch font advance by exactly one cell,
  // so a run drawn in one piece stays on the grid whatever the font's fractional advance.
  const qreal cell = model_.CharWidth();
  // gridFonts_ ends true only when the widget font and all four looks are fixed pitch.
  bool fixed = QFontInfo(font()).fixedPitch();
  for (TextLook* a : {&commentAttr_, &keywordAttr_, &stringAttr_, &textAttr_}) {
    // Spacing is reset to 0 first so that the measured advance is the font's own. With a cell of 8
    // and an advance of 7.8, the spacing becomes 0.2.
    a->font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    a->font.setLetterSpacing(QFont::AbsoluteSpacing,
                             cell - QFontMetricsF(a->font).horizontalAdvance('W'));
    fixed = fixed && QFontInfo(a->font).fixedPitch();
  }
  gridFonts_ = fixed;
}
// The colours affect only painting, so these setters schedule a paint without refitting or
// remeasuring.
void TfsSyntaxMemo::SetBlockColor(QColor c) {
  blockColor_ = c;
  update();
}
void TfsSyntaxMemo::SetBlockFontColor(QColor c) {
  blockFontColor_ = c;
  update();
}
void TfsSyntaxMemo::SetColor(QColor c) {
  color_ = c;
  update();
}
// The gutter and footer take space from the text area, so the visible counts are recomputed.
void TfsSyntaxMemo::SetShowGutter(bool on) {
  model_.SetShowGutter(on);
  UpdateGeometry();
}
void TfsSyntaxMemo::SetShowFooter(bool on) {
  model_.SetShowFooter(on);
  UpdateGeometry();
}

void TfsSyntaxMemo::FontChanged() {
  const QFont base = font();
  for (TextLook* a : {&commentAttr_, &keywordAttr_, &stringAttr_, &textAttr_}) {
    a->font.setFamily(base.family());
    // A font sized in pixels (the script page's 13) has no point size.
    if (base.pixelSize() > 0)
      a->font.setPixelSize(base.pixelSize());
    else
      a->font.setPointSizeF(base.pointSizeF());
  }
  QFont bold = base;
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  // The cell is measured on the bold form of the base font with 'W', and every look is fitted to
  // that width.
  model_.SetMetrics(metrics.horizontalAdvance('W'), metrics.height());
  ascent_ = metrics.ascent();
  // Together with gridFonts_, this decides whether DrawRun draws a run in one piece.
  isCourierNew_ = base.family().toUpper().contains("COURIER NEW");
  FitToGrid();
  UpdateGeometry();
  Redraw();
}

void TfsSyntaxMemo::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) FontChanged();
  QWidget::changeEvent(event);
}

// --- Geometry and the scroll bar ---

int TfsSyntaxMemo::ClientWidth() const {
  // A shown bar takes its hinted width plus a 4-pixel margin from the text area.
  return vScrollBar_->isHidden() ? width() : width() - vScrollBar_->sizeHint().width() - 4;
}

void TfsSyntaxMemo::UpdateGeometry() {
  const int barWidth = vScrollBar_->sizeHint().width();
  vScrollBar_->setGeometry(width() - barWidth - 4, 0, barWidth, std::max(0, height() - 4));
  model_.SetViewSize((ClientWidth() - model_.GutterWidth()) / model_.CharWidth(),
                     (height() - model_.FooterHeight()) / model_.LineHeight());
}

void TfsSyntaxMemo::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateGeometry();
}

void TfsSyntaxMemo::ScrollBarChanged() {
  const ScrollBarState s = model_.ScrollBar();
  scrollBarUpdating_ = true;
  // The range runs from 0 to maximum - page + 1, so 100 lines with a page of 11 give 0..90.
  vScrollBar_->setRange(0, std::max(0, s.maximum - s.page + 1));
  vScrollBar_->setPageStep(std::max(1, s.page));
  vScrollBar_->setSingleStep(1);
  vScrollBar_->setValue(s.position);
  const bool wasShown = !vScrollBar_->isHidden();
  vScrollBar_->setVisible(s.visible);
  scrollBarUpdating_ = false;
  // Showing or hiding the bar changes the width of the text area.
  if (wasShown != s.visible) UpdateGeometry();
}

// --- Painting ---

void TfsSyntaxMemo::ApplyAttrs(QPainter& p, unsigned flags) {
  // The background is reset on every call. Later flags win (string over keyword over comment over
  // text); with no attribute flag the previous run's font and colour stay. Selection replaces the
  // brush and pen but keeps the font.
  runBrush_ = color_;
  const TextLook* attr = nullptr;
  if (flags & kFlagText) attr = &textAttr_;
  if (flags & kFlagComment) attr = &commentAttr_;
  if (flags & kFlagKeyword) attr = &keywordAttr_;
  if (flags & kFlagString) attr = &stringAttr_;
  if (attr) {
    runFont_ = attr->font;
    runColor_ = attr->color;
  }
  if (flags & kFlagSelected) {
    runBrush_ = blockColor_;
    runColor_ = blockFontColor_;
  }
  p.setFont(runFont_);
  p.setPen(runColor_);
}

void TfsSyntaxMemo::DrawRun(QPainter& p, int x, int y, std::string_view text) {
  const int cw = model_.CharWidth();
  const int n = static_cast<int>(text.size());
  // The background of all n cells is filled first, so both drawing paths leave skipped cells
  // blank.
  p.fillRect(x, y, n * cw, model_.LineHeight(), runBrush_);
  const int baseline = y + ascent_;
  if (isCourierNew_ || gridFonts_) {
    // One piece; control characters hold their cell as blanks.
    std::string shown(text);
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < 32) c = ' ';
    p.drawText(x, baseline, toQt(shown));
    return;
  }
  // Off the grid, each character is drawn at its own cell, and spaces and control codes are
  // skipped because their cells are already filled.
  for (int k = 0; k < n; ++k) {
    const auto c = static_cast<unsigned char>(text[static_cast<std::size_t>(k)]);
    if (c > 32) p.drawText(x + k * cw, baseline, QString(QChar(kv::cp1251::toUnicode(c))));
  }
}

int TfsSyntaxMemo::StatusTextHeight() const {
  return QFontMetrics(statusFont_).height();
}

void TfsSyntaxMemo::DrawFooter(QPainter& p) {
  if (model_.FooterHeight() <= 0) return;
  p.setFont(statusFont_);
  p.setPen(Qt::black);
  const TextPos caret = model_.GetPos();
  // Shows the caret's line before its column; the trailing spaces widen the filled box.
  const QString text = QString("%1 : %2    ").arg(caret.Y).arg(caret.X);
  const QFontMetrics m(statusFont_);
  const int top = height() - StatusTextHeight() - 5;
  p.fillRect(QRect(model_.GutterWidth() + 4, top, m.horizontalAdvance(text), m.height()), kBtnFace);
  p.drawText(model_.GutterWidth() + 4, top + m.ascent(), text);
}

// Paints in layers: the background, the gutter and footer panels, the separator lines, then each
// visible line, the caret and lastly the message bar or footer.
void TfsSyntaxMemo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int W = width(), H = height();
  const int G = model_.GutterWidth(), F = model_.FooterHeight();
  const int lh = model_.LineHeight(), cw = model_.CharWidth();
  p.fillRect(rect(), color_);
  p.fillRect(QRect(0, 0, std::max(0, G - 2), H - F), kBtnFace);
  p.fillRect(QRect(0, H - F, W, F), kBtnFace);
  p.setPen(kBtnHighlight);
  p.drawLine(G - 4, 0, G - 4, H - F + 1);
  if (F > 0) p.drawLine(G - 4, H - F + 1, W, H - F + 1);

  const int top = model_.TopLine(), left = model_.LeftCol();
  const int visibleCols = model_.VisibleCols();
  runFont_ = textAttr_.font;
  runColor_ = textAttr_.color;
  // i counts lines from 0 (as BookmarkOnLine expects), while line counts from 1 for the model.
  for (int i = top; i < top + model_.VisibleLines() && i < model_.LineCount(); ++i) {
    const int y = (i - top) * lh;
    const int line = i + 1;
    const std::string& raw = model_.Line(line);
    const int rawLength = static_cast<int>(raw.size());
    p.save();
    // The clip keeps text out of the gutter, the scroll bar and the footer.
    p.setClipRect(QRect(G, 0, ClientWidth() - G, H - F));
    int x = G;
    // Runs of equal attributes over the visible columns; one cell more shows a partial one.
    const int lastCol = std::min({rawLength, left + visibleCols + 1, kMaxLineLength});
    // When no run is drawn (an empty line or one scrolled past), the fill below uses the
    // attributes one past the line's end.
    unsigned lastFlags = model_.CharAttrs(rawLength + 1, line);
    for (int col = left + 1; col <= lastCol;) {
      const unsigned flags = model_.CharAttrs(col, line);
      const int start = col;
      while (col <= lastCol && model_.CharAttrs(col, line) == flags) ++col;
      ApplyAttrs(p, flags);
      DrawRun(p, x, y,
              std::string_view(raw).substr(static_cast<std::size_t>(start - 1),
                                           static_cast<std::size_t>(col - start)));
      x += (col - start) * cw;
      lastFlags = flags;
    }
    if (model_.IsSelected({1, line})) {
      // A selected line shows the selection colour to the right edge.
      const int blanks = visibleCols - rawLength - left + 3;
      if (blanks > 0) {
        ApplyAttrs(p, lastFlags);
        p.fillRect(x, y, blanks * cw, lh, runBrush_);
      }
    }
    p.restore();
    if (model_.ShowGutter()) {
      // A set bookmark draws a black square with a green face offset one pixel over it, holding
      // the number; otherwise the square area is cleared.
      const int mark = model_.BookmarkOnLine(i);
      if (mark >= 0) {
        p.fillRect(QRect(QPoint(3, y + 1), QPoint(12, y + 11)), Qt::black);
        p.fillRect(QRect(QPoint(2, y + 2), QPoint(11, y + 12)), kGreen);
        p.setFont(markFont_);
        p.setPen(Qt::white);
        p.drawText(QRect(4, y + 2, 8, 10), Qt::AlignLeft | Qt::AlignTop, QString::number(mark));
      } else {
        p.fillRect(QRect(QPoint(2, y + 2), QPoint(12, y + 12)), kBtnFace);
      }
    }
  }

  // The caret: two pixels wide, one line high, while the control has the focus.
  if (hasFocus()) {
    const TextPos caret = model_.GetPos();
    // Caret column 5 with left 0, a cell of 8 and a gutter of 20 gives x = 52; a caret scrolled
    // out of view is not drawn.
    const int cx = (caret.X - left - 1) * cw + G;
    const int cy = (caret.Y - top - 1) * lh;
    if (cx >= G && cy >= 0 && cy < H - F) p.fillRect(cx, cy, 2, lh, kWindowText);
  }

  if (!model_.MessageText().empty()) {
    QFont f = statusFont_;
    f.setBold(true);
    p.setFont(f);
    const int h = StatusTextHeight();
    // A message replaces the footer with a maroon bar across the whole width.
    p.fillRect(QRect(0, H - h - 6, W, h + 6), kMaroon);
    p.setPen(Qt::white);
    p.drawText(6, H - h - 5 + QFontMetrics(f).ascent(), toQt(model_.MessageText()));
  } else {
    DrawFooter(p);
  }
}

// --- Keys ---

bool TfsSyntaxMemo::focusNextPrevChild(bool) {
  return false;
}  // Tab is a key of the text

void TfsSyntaxMemo::keyPressEvent(QKeyEvent* event) {
  // The host sees every key first and may take it for itself.
  bool taken = false;
  // Handlers connected directly run before the model sees the key and can set taken to stop it.
  emit OnKeyDown(event->key(), event->modifiers(), &taken);
  if (taken) {
    event->accept();
    return;
  }
  const unsigned shift = ShiftOf(event->modifiers());
  const bool ctrl = shift & kCtrl, alt = shift & kAlt;
  int key = 0;
  for (auto [qt, ours] : kKeyMap)
    if (event->key() == qt) key = ours;
  unsigned keyShift = shift;
  // Qt reports Shift+Tab as Backtab, so Shift is added to keep it a shifted Tab for the model.
  if (event->key() == Qt::Key_Backtab) keyShift |= kShift;
  // Qt::Key_A..Key_Z equal 'A'..'Z', the model's letter codes.
  if (key == 0 && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z) key = event->key();
  // Digits are looked for only with Ctrl held, through DigitOf so that a shifted symbol still
  // gives its digit.
  if (key == 0 && ctrl) key = DigitOf(*event);
  if (key != 0) model_.KeyDown(key, keyShift);

  // Character input: Ctrl+letter gives its control code; printable text is typed, but not
  // for the editing and moving keys, nor while Ctrl or Alt alone is held.
  if (ctrl && !alt) {
    if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
      model_.KeyPress(static_cast<unsigned char>(event->key() - Qt::Key_A + 1));
  } else if (ctrl == alt && key < kKeyBackspace && !event->text().isEmpty()) {
    for (char c : fromQt(event->text())) model_.KeyPress(static_cast<unsigned char>(c));
  }
  // The event is accepted whatever the model returned, so keys are not passed to the parent.
  event->accept();
}

void TfsSyntaxMemo::inputMethodEvent(QInputMethodEvent* event) {
  // Text composed by an input method arrives here instead of as key presses.
  for (char c : fromQt(event->commitString())) model_.KeyPress(static_cast<unsigned char>(c));
  event->accept();
}

// --- Mouse ---

namespace {
// Any other button is treated as the left one.
MouseButton ButtonOf(Qt::MouseButton b) {
  if (b == Qt::RightButton) return MouseButton::Right;
  if (b == Qt::MiddleButton) return MouseButton::Middle;
  return MouseButton::Left;
}
}  // namespace

void TfsSyntaxMemo::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // The model learns whether the host set a popup menu; for a right click, the host's menu is
  // shown here at the global position.
  model_.MouseDown(ButtonOf(event->button()), at.x(), at.y(), popupMenu_ != nullptr);
  if (event->button() == Qt::RightButton && popupMenu_)
    popupMenu_->popup(event->globalPosition().toPoint());
}

void TfsSyntaxMemo::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  model_.MouseMove(at.x(), at.y());
}

void TfsSyntaxMemo::mouseReleaseEvent(QMouseEvent*) {
  model_.MouseUp();
}

void TfsSyntaxMemo::mouseDoubleClickEvent(QMouseEvent* event) {
  model_.DblClick();
  // The press that comes with a double click; the model skips it.
  const QPoint at = event->position().toPoint();
  model_.MouseDown(ButtonOf(event->button()), at.x(), at.y(), popupMenu_ != nullptr);
}

void TfsSyntaxMemo::wheelEvent(QWheelEvent* event) {
  // The wheel delta is accumulated in units of 120 per notch. Two 60-unit events make one notch,
  // and -200 gives -1 notch with -80 kept.
  wheelRemainder_ += event->angleDelta().y();
  const int notches = wheelRemainder_ / 120;
  wheelRemainder_ -= notches * 120;
  if (notches != 0) model_.Wheel(notches);
  event->accept();
}

void TfsSyntaxMemo::ShowEditPopup(int x, int y) {
  // The model passes widget coordinates, which are mapped to screen coordinates for the menu.
  editPopup_->popup(mapToGlobal(QPoint(x, y)));
}

void TfsSyntaxMemo::TakeFocus() {
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
}

void TfsSyntaxMemo::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // Updates the status line and fires OnChangePOS; update() then draws the caret, which is painted
  // only with focus.
  model_.UpdateCaret();
  update();
}

void TfsSyntaxMemo::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  // Repaints so the caret disappears.
  update();
}

// --- Drops from a tree view ---

namespace {
QTreeView* TreeSource(QDropEvent* event) {
  // Only drags whose source is a QTreeView in this application qualify; a source outside it gives
  // null and the drag is refused.
  return qobject_cast<QTreeView*>(event->source());
}
}  // namespace

void TfsSyntaxMemo::dragEnterEvent(QDragEnterEvent* event) {
  if (TreeSource(event)) event->acceptProposedAction();
}

void TfsSyntaxMemo::dragMoveEvent(QDragMoveEvent* event) {
  if (TreeSource(event)) event->acceptProposedAction();
}

void TfsSyntaxMemo::dropEvent(QDropEvent* event) {
  QTreeView* tree = TreeSource(event);
  if (!tree) return;
  const QPoint at = event->position().toPoint();
  // The inserted text is the display data of the tree's current index, not the drag's mime data.
  model_.DropText(at.x(), at.y(), fromQt(tree->currentIndex().data().toString()));
  event->acceptProposedAction();
}

// --- Search dialog ---

bool TfsSyntaxMemo::AskSearchText(std::string& text) {
  TfsSynMemoSearch dialog(this);
  dialog.Edit1()->setText(toQt(text));
  if (const QScreen* screen = this->screen()) {
    QRect frame = dialog.frameGeometry();
    // Centres the dialog on the available area of the widget's screen.
    frame.moveCenter(screen->availableGeometry().center());
    dialog.move(frame.topLeft());
  }
  const bool accepted = dialog.exec() == QDialog::Accepted;
  // The text is written back even when the dialog is cancelled; the return value tells the caller
  // whether to use it.
  text = fromQt(dialog.Edit1()->text());
  return accepted;
}

}  // namespace kv::editor
