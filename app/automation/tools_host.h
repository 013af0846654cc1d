// What the automation object needs of the program that serves it: the one calculator engine
// and the main window's state. The main window implements it; tests implement it with a
// window of plain fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/core/calculator_engine.h"

namespace kv::app::automation {

class ToolsHost {
 public:
  virtual ~ToolsHost() = default;

  // The engine whose script object every instance shares.
  virtual CalculatorEngine& calculator() = 0;

  // The main window.
  virtual bool windowVisible() const = 0;
  virtual void setWindowVisible(bool visible) = 0;
  virtual bool windowStayOnTop() const = 0;
  virtual void setWindowStayOnTop(bool stayOnTop) = 0;

  // The batch status label (hidden; its caption is the status).
  virtual std::string batchStatus() const = 0;
  virtual void setBatchStatus(std::string_view status) = 0;

  // A window of the desktop shown with a show-window code 0..10.
  virtual void showDesktopWindow(std::uint32_t window, int flag);
  // Lets the event loop run once.
  virtual void pumpMessages();
  // An instance was created for a client of another process (automation mode begins).
  virtual void clientObjectCreated() {}

  // Member calls in progress, each begun inside a pump of the one before (ToolsObject counts
  // them and refuses one beyond kMaxNestedCalls).
  int nestedCalls = 0;
};

// Calls nest while a run pumps messages (a second client's evaluation inside a batch, a third
// inside that one, ...); each level holds a part of the stack, so the depth is bounded.
inline constexpr int kMaxNestedCalls = 16;

}  // namespace kv::app::automation
