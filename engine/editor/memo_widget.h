// The script editor control: a Qt widget that paints the text model (coloured runs,
// selection, gutter with bookmarks, status line or message bar, vertical scroll bar) and
// turns Qt key, mouse, wheel and drop events into the model's commands.
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>
#include <memory>
#include <string>

#include "engine/editor/memo_model.h"

class QMenu;
class QScrollBar;
class QPainter;

namespace kv::editor {

// The installed fixed-pitch family that stands in for "Courier New" where the system lacks
// it (metric-compatible): the editor's default font and the help browser use it.
inline constexpr const char* kCourierNewStandIn = "Liberation Mono";

// The editor's font: "Courier New" when the system has it, else the stand-in; fixed pitch.
QFont editorFont(int pointSize = 10);

// The look of one kind of text: its font and colour.
struct TextLook {
  QFont font;
  QColor color;
};

class TfsSyntaxMemo : public QWidget, private MemoView {
  Q_OBJECT
 public:
  explicit TfsSyntaxMemo(QWidget* parent = nullptr);
  ~TfsSyntaxMemo() override;

  // --- What the host uses ---
  kv::LineList Lines() const { return model_.Lines(); }
  void SetLines(const kv::LineList& lines) { model_.SetLines(lines); }
  TSyntaxType SyntaxType() const { return model_.SyntaxType(); }
  void SetSyntaxType(TSyntaxType type) { model_.SetSyntaxType(type); }
  const std::string& Dir_KeyWords() const { return model_.Dir_KeyWords(); }
  void SetDir_KeyWords(std::string dir) { model_.SetDir_KeyWords(std::move(dir)); }
  TextPos GetPos() const { return model_.GetPos(); }
  void SetPos(int X, int Y) { model_.SetPos(X, Y); }
  std::string GetSelText() const { return model_.GetSelText(); }
  void Redraw();
  bool Modified() const { return model_.Modified(); }
  void SetModified(bool on) { model_.SetModified(on); }

  // Everything else (read-only switch, shift sizes, bookmarks, search state).
  SyntaxMemoModel& Model() { return model_; }
  const SyntaxMemoModel& Model() const { return model_; }

  // --- Look ---
  const TextLook& CommentAttr() const { return commentAttr_; }
  const TextLook& KeywordAttr() const { return keywordAttr_; }
  const TextLook& StringAttr() const { return stringAttr_; }
  const TextLook& TextAttr() const { return textAttr_; }
  void SetCommentAttr(const TextLook& a);
  void SetKeywordAttr(const TextLook& a);
  void SetStringAttr(const TextLook& a);
  void SetTextAttr(const TextLook& a);
  QColor BlockColor() const { return blockColor_; }
  void SetBlockColor(QColor c);
  QColor BlockFontColor() const { return blockFontColor_; }
  void SetBlockFontColor(QColor c);
  QColor Color() const { return color_; }
  void SetColor(QColor c);
  void SetShowGutter(bool on);
  void SetShowFooter(bool on);
  bool IsCourierNew() const { return isCourierNew_; }
  // Whether runs are drawn in one piece (Courier New, or a fixed-pitch font fitted to the
  // grid); otherwise each character is drawn into its own cell.
  bool DrawsRunsWhole() const { return isCourierNew_ || gridFonts_; }
  // A host menu shown on the right button in place of the built-in Cut/Copy/Paste menu.
  void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }
  QMenu* EditPopup() const { return editPopup_; }
  QScrollBar* VScrollBar() const { return vScrollBar_; }

 signals:
  // Before the editor acts on a key; a slot that sets *taken keeps the key from the editor.
  void OnKeyDown(int key, Qt::KeyboardModifiers modifiers, bool* taken);
  void OnChange();
  void OnBookmarkAdd(int number, int line);
  void OnBookmarkDelete(int number);
  void OnBookmarkGoto(int number);
  void OnChangePOS(int row, int col);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  // MemoView
  void Repaint() override { update(); }
  void CaretPlaced() override { update(); }
  void ScrollBarChanged() override;
  bool AskSearchText(std::string& text) override;
  void ShowEditPopup(int x, int y) override;
  void TakeFocus() override;

  void FontChanged();
  void FitToGrid();
  void UpdateGeometry();
  int ClientWidth() const;
  void ApplyAttrs(QPainter& p, unsigned flags);
  void DrawRun(QPainter& p, int x, int y, std::string_view text);
  void DrawFooter(QPainter& p);
  int StatusTextHeight() const;

  class Clipboard;
  SyntaxMemoModel model_;
  std::unique_ptr<Clipboard> clipboard_;
  QScrollBar* vScrollBar_;  // child widget
  QMenu* editPopup_;        // child widget
  QMenu* popupMenu_ = nullptr;
  TextLook commentAttr_, keywordAttr_, stringAttr_, textAttr_;
  QColor blockColor_, blockFontColor_, color_;
  bool isCourierNew_ = false;
  bool gridFonts_ = false;  // fixed-pitch fonts fitted to the cell: runs drawn in one piece
  bool scrollBarUpdating_ = false;
  int ascent_ = 0;
  QFont statusFont_{"Tahoma", 8};
  QFont markFont_{"Tahoma", 7};
  int wheelRemainder_ = 0;
  // The canvas state that runs leave behind for the next one.
  QFont runFont_;
  QColor runColor_, runBrush_;
};

}  // namespace kv::editor
