// The main window as the automation object's host: its engine, its visibility and form style,
// and the hidden batch status label.
#pragma once

#include "app/automation/tools_host.h"

namespace kv::app {

class TForm1;

class WindowToolsHost : public automation::ToolsHost {
 public:
  explicit WindowToolsHost(TForm1& form) : form_(form) {}

  CalculatorEngine& calculator() override;
  bool windowVisible() const override;
  void setWindowVisible(bool visible) override;
  bool windowStayOnTop() const override;
  void setWindowStayOnTop(bool stayOnTop) override;
  std::string batchStatus() const override;
  void setBatchStatus(std::string_view status) override;
  // Automation mode begins; the red label shows once the first tick is over (before it, the
  // first tick shows it).
  void clientObjectCreated() override;

 private:
  TForm1& form_;
};

}  // namespace kv::app
