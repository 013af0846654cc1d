// What the script page shows, through the window's widgets and hooks: the window's side of
// ScriptPageView. Only the window's own files include it.
#pragma once

#include <QCoreApplication>
#include <QGroupBox>
#include <string>
#include <string_view>

#include "app/core/script_file_list.h"
#include "app/main_window.h"
#include "app/script_panels.h"
#include "engine/editor/memo_widget.h"
#include "platform/qt_text.h"

namespace kv::app {

// PageView serves ScriptPageView through the window. It keeps a reference to TForm1, so the window
// must outlive it.
class TForm1::PageView : public ScriptPageView {
 public:
  explicit PageView(TForm1& form) : form_(form) {}
  void ShowMessage(std::string_view text) override {
    if (form_.showMessage) form_.showMessage(text);
  }
  lib::Answer Ask(std::string_view text, lib::QuestionButtons buttons) override {
    // If no ask hook is set, the answer is Cancel.
    return form_.ask ? form_.ask(text, buttons) : lib::Answer::Cancel;
  }
  void SetWindowCaption(std::string_view caption) override { form_.setWindowTitle(toQt(caption)); }
  void SetScriptCaption(std::string_view caption) override {
    form_.GB_Script->setTitle(toQt(caption));
  }
  void FocusEditor() override {
    // The editor gets focus only while the window is visible.
    if (form_.isVisible()) form_.fsSyntaxMemo1->setFocus();
  }
  void PumpMessages() override { QCoreApplication::processEvents(); }
  // A finished run mirrors the message panel at once. The window's application event filter is
  // installed or removed only when running differs from keysForwarded_. updateBusyActions runs on
  // every call.
  void RunningChanged(bool running) override {
    if (!running && form_.GroupBox_WM) form_.GroupBox_WM->mirror();
    if (running != form_.keysForwarded_) {
      form_.keysForwarded_ = running;
      if (running)
        QCoreApplication::instance()->installEventFilter(&form_);
      else
        QCoreApplication::instance()->removeEventFilter(&form_);
    }
    form_.updateBusyActions();
  }
  int SelectInFileLists(const std::string& name) override {
    return form_.fileList_->SelectFile(name);
  }
  void UnselectFileLists() override { form_.fileList_->Unselect(); }
  int AddToFileLists(const std::string& name) override { return form_.fileList_->AddFile(name); }

 private:
  TForm1& form_;
};

}  // namespace kv::app
