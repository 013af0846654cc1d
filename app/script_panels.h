// The script page's two side panels: the file list at the left of the editor (GroupBox_Files
// with ListFiles_Short and its pop-up menu) and the message window under it (GroupBox_WM with
// RE_MSG and its pop-up menu). Both show models that live without widgets; the message
// window's text is mirrored at most once per frame, and at once when a run ends.
#pragma once

#include <QGroupBox>
#include <QTimer>
#include <functional>
#include <string_view>

#include "app/core/script_file_list.h"
#include "app/dispatch/message_window.h"
#include "library/base/user_messages.h"

class QListWidget;
class QPlainTextEdit;
class QSplitter;

namespace kv::app {

class FileListPanel : public QGroupBox, public ScriptFileList::Observer {
 public:
  FileListPanel(ScriptFileList& list, std::function<void(const std::function<void()>&)> guarded,
                QWidget* parent);
  void listChanged() override;
  QListWidget* list() const { return ListFiles_Short; }

 private:
  ScriptFileList& model_;
  std::function<void(const std::function<void()>&)> guarded_;
  QListWidget* ListFiles_Short = nullptr;
  bool filling_ = false;
};

class MessagePanel : public QGroupBox, public MessageWindow::Observer {
 public:
  MessagePanel(MessageWindow& window, QWidget* parent);
  ~MessagePanel() override;

  // The show and hide commands (N47, N48): the group and its splitter handle.
  std::function<void()> showCommand;
  std::function<void()> hideCommand;
  // The clear command's question (OK and Cancel); true for OK.
  std::function<bool(std::string_view)> confirm;

  void N40Click();         // clear, after the question
  void Clipboard2Click();  // copy the selection
  void Clipboard1Click();  // copy everything
  void N44Click();         // save everything through SD2

  // Mirrors the model into the widget now.
  void mirror();
  QPlainTextEdit* text() const { return RE_MSG; }
  // SD2's file name between uses.
  std::string sd2FileName;

  // MessageWindow::Observer
  void changed() override;
  bool shown() const override { return !isHidden(); }
  void show() override;

 private:
  MessageWindow& model_;
  QPlainTextEdit* RE_MSG = nullptr;
  QTimer frame_;
  unsigned mirroredEdits_ = 0;
  int mirroredLines_ = 0;
};

}  // namespace kv::app
