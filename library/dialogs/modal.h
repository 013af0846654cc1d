// Every modal run of the program's boxes and forms goes through one hook: exec() by default; a
// test installs a handler that gets the live form, acts on it by object name and returns the
// result, so the forms are driven without a display or an event loop of their own.
//
// A process without a display (Qt's offscreen platform, as the bus starts the server) has no
// user to close a box: with no handler installed, every run there returns at once as a closed
// box (QDialog::Rejected, which each caller takes as its cancel, "no" or neutral answer) and
// writes the box's caption and text to standard error, one line each.
#pragma once

#include <functional>
#include <string>

class QDialog;
class QString;

namespace kv::lib::dialogs {

// The result of a run: QDialog::Accepted or QDialog::Rejected (or a form's own code).
using ModalHandler = std::function<int(QDialog&)>;

// Installs the handler (an empty one restores the default); returns the previous one.
ModalHandler setModalHandler(ModalHandler handler);
// Runs the form modally through the handler.
int runModal(QDialog& dialog);

// Whether the process shows its windows to a user (any platform but offscreen and minimal).
bool hasDisplay();
// The handler that waits on the form's own event loop, whatever the display: for tests that
// drive a live box from a timer.
int execModal(QDialog& dialog);
// What a box without a display leaves on standard error: its caption and its text (a message
// box's text, an input box's prompt, a file dialog's folder, else a form's first label), one
// line each, as UTF-8.
std::string headlessReport(const QDialog& dialog);

// Every run first makes the form wide enough for its caption: the caption in bold, and room
// for the title bar's icon and buttons (kTitleBarFurniture pixels), at most the screen's width.
inline constexpr int kTitleBarFurniture = 128;
int captionWidth(const QString& caption);
void fitCaption(QDialog& dialog);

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
