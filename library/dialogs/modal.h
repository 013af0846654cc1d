// Every modal run of the library's forms goes through one hook: exec() by default; a test
// installs a handler that gets the live form, acts on it by object name and returns the
// result, so the forms are driven without a display or an event loop of their own.
#pragma once

#include <functional>

class QDialog;

namespace kv::lib::dialogs {

// The result of a run: QDialog::Accepted or QDialog::Rejected (or a form's own code).
using ModalHandler = std::function<int(QDialog&)>;

// Installs the handler (an empty one restores exec()); returns the previous one.
ModalHandler setModalHandler(ModalHandler handler);
// Runs the form modally through the handler.
int runModal(QDialog& dialog);

// Installs a handler for one scope and puts the previous one back.
class ScopedModalHandler {
 public:
  explicit ScopedModalHandler(ModalHandler handler)
      : previous_(setModalHandler(std::move(handler))) {}
  ~ScopedModalHandler() { setModalHandler(std::move(previous_)); }
  ScopedModalHandler(const ScopedModalHandler&) = delete;
  ScopedModalHandler& operator=(const ScopedModalHandler&) = delete;

 private:
  ModalHandler previous_;
};

}  // namespace kv::lib::dialogs
