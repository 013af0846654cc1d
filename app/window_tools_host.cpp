/*
 * Answers the automation host's requests from the main window: its engine, its visibility, its
 * stay-on-top flag, and the text of the Label_EB_Err label, which is found by object name.
 */
#include "app/window_tools_host.h"

#include <QLabel>

#include "app/core/command_line.h"
#include "app/main_window.h"
#include "library/dialogs/form_widgets.h"

namespace kv::app {

CalculatorEngine& WindowToolsHost::calculator() {
  return form_.engine();
}

bool WindowToolsHost::windowVisible() const {
  return form_.isVisible();
}

void WindowToolsHost::setWindowVisible(bool visible) {
  form_.setVisible(visible);
}

bool WindowToolsHost::windowStayOnTop() const {
  return form_.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void WindowToolsHost::setWindowStayOnTop(bool stayOnTop) {
  // If the flag already has the requested value, nothing changes and the window is not shown
  // again.
  if (windowStayOnTop() == stayOnTop) return;
  // Changing the flags hides the window: a shown one is shown again.
  const bool shown = form_.isVisible();
  form_.setWindowFlag(Qt::WindowStaysOnTopHint, stayOnTop);
  if (shown) {
    form_.show();
    form_.raise();
    form_.activateWindow();
  }
}

std::string WindowToolsHost::batchStatus() const {
  // If the label is not found, the status reads as an empty string, and setBatchStatus does
  // nothing.
  const auto* label = form_.findChild<QLabel*>(QStringLiteral("Label_EB_Err"));
  return label ? kv::fromQt(label->text()) : std::string();
}

void WindowToolsHost::setBatchStatus(std::string_view status) {
  if (auto* label = form_.findChild<QLabel*>(QStringLiteral("Label_EB_Err")))
    label->setText(kv::toQt(status));
}

void WindowToolsHost::clientObjectCreated() {
  SetYesOLEAutomation();
  // Before the first tick is done, the label is not shown from here.
  if (!form_.firstTickDone()) return;
  if (auto* label = form_.findChild<QLabel*>(QStringLiteral("Label_YesOLEAutomation")))
    label->show();
}

}  // namespace kv::app
