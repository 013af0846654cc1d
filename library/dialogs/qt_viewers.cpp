/*
 * Implements the library's viewer interface with Qt forms. Each run builds a form over the active
 * window, loads the state into it, runs it through runModal, stores the state back and maps the
 * result to Ok or Cancel. Text measurement for grids uses Qt font metrics, and the screen size
 * comes from the primary screen; installQtViewers registers all three.
 */
#include "library/dialogs/qt_viewers.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QScreen>

#include "library/dialogs/export_dialog.h"
#include "library/dialogs/form_widgets.h"
#include "library/dialogs/grid_viewer.h"
#include "library/dialogs/list_viewer.h"
#include "library/dialogs/modal.h"
#include "library/dialogs/text_viewer.h"
#include "platform/screen_size.h"

namespace kv::lib::dialogs {
namespace {

ModalResult resultOf(int code) {
  // Any code other than Accepted counts as Cancel, a form's own result codes included.
  return code == QDialog::Accepted ? ModalResult::Ok : ModalResult::Cancel;
}

// Forms open over the window the user is in.
QWidget* owner() {
  // This is null when no window of the application is active; the form is then a top-level window.
  return QApplication::activeWindow();
}

// Shows a state in a new form, runs it and takes the state back.
template <class Form, class State>
ModalResult run(State& state) {
  Form form(owner());
  form.load(state);
  const int code = runModal(form);
  // store runs whatever the result was, so the caller tells OK from Cancel only by the returned
  // value.
  form.store(state);
  return resultOf(code);
}

}  // namespace

ModalResult QtViewers::runList(ListViewerState& state) {
  return run<TDlgView_List_1>(state);
}

ModalResult QtViewers::runText(TextViewerState& state) {
  return run<TDlg_TextView>(state);
}

ModalResult QtViewers::runGrid(GridViewerState& state) {
  return run<TDlgView_StringGrid_0>(state);
}

bool QtViewers::runExport(const ExportRequest& request) {
  return dialogs::runExport(request, owner());
}

int QtTextMeasurer::textWidth(const GridFont& font, std::string_view text) const {
  return QFontMetrics(toQFont(font)).horizontalAdvance(toQt(text));
}

int QtTextMeasurer::textHeight(const GridFont& font, std::string_view text) const {
  return QFontMetrics(toQFont(font)).boundingRect(toQt(text)).height();
}

void installQtViewers() {
  // Function-local statics live until the process ends, so the pointers given to setViewers and
  // setTextMeasurer stay valid.
  static QtViewers viewers;
  static QtTextMeasurer measurer;
  setViewers(&viewers);
  setTextMeasurer(&measurer);
  installQtScreenSize();
}

void installQtScreenSize() {
  kv::setScreenSizeProvider([] {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen the provider returns a default-constructed ScreenSize.
    if (!screen) return kv::ScreenSize{};
    const QSize size = screen->size();
    return kv::ScreenSize{size.width(), size.height()};
  });
}

}  // namespace kv::lib::dialogs
