// The dispatcher of the calculator's script functions: the one call event of all registered
// routines. It finds the routine by its upper-cased name, converts the arguments, calls the
// library routine (or does the work itself), writes by-reference values back into the
// parameter array and returns the script value.
//
// The main window owns one dispatcher; so do the command-line runner and the tests. It holds
// no state between calls beyond the dynamic-library slots.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/dispatch/binding.h"
#include "app/dispatch/dll_slots.h"
#include "app/dispatch/function_table.h"
#include "app/dispatch/message_box.h"
#include "engine/runtime/values/variant.h"

namespace kv::engine {
class TfsScript;
struct TfsPositionalCall;
}  // namespace kv::engine

namespace kv::app {

class MessageWindow;

class ScriptDispatcher {
 public:
  ScriptDispatcher();
  ScriptDispatcher(const ScriptDispatcher&) = delete;
  ScriptDispatcher& operator=(const ScriptDispatcher&) = delete;
  virtual ~ScriptDispatcher() = default;

  // MethodName is the routine's name upper-cased (ASCII letters); Params the parameter array
  // (0..n-1, one element per declared parameter). A name that is not registered gives the
  // integer 0. A routine whose implementation is not built raises "<name>: not available".
  // Conversion errors and the library's own errors are raised as the engine's run-time
  // errors.
  engine::Variant DispatchScriptCall(std::string_view methodName, engine::Variant& params);

  // The same on a plain argument list (tests, tools).
  engine::Variant call(std::string_view methodName, std::span<engine::Variant> params);
  // The routine at that registration index, on its arguments in declaration order.
  engine::Variant callAt(std::size_t index, std::span<engine::Variant> params);
  // The call event of the routine at that registration index, by position: the script calls it
  // without a parameter array or a name lookup.
  engine::TfsPositionalCall positionalCall(std::size_t index) const;

  // Whether the routine of that registered name is carried out.
  static bool isWired(std::string_view name);
  // The registered names that are carried out, in registration order.
  static std::vector<std::string_view> wiredFunctions();
  // The binding of a registered name (exact spelling); an empty one when not wired.
  static Binding bindingOf(std::string_view name);

  // RandomN from the process-wide generator (platform/random.h): a whole number r with
  // 0 <= r < n (n > 0), n < r <= 0 (n < 0), 0 for n = 0.
  double randomBelow(std::int32_t n);

  // Shows a message box and answers the modal result of the button that closed it
  // (kModalCancel for the close box). The main window shows the platform's box; without one
  // (the command-line runner, tests) MessageDlg raises "MessageDlg: not available".
  virtual int showMessageBox(const MessageBoxRequest& request);

  // The screen's size in pixels (platform/screen_size.h), which the grids' column limit
  // shares; 0 x 0 without a screen (the command-line runner).
  struct ScreenSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
  };
  virtual ScreenSize screenSize();

  // The handle id of the main window's component of that name (compared case-blind), 0 when
  // there is none or no main window. The id is borrowed: the component's wrapper dies with it.
  virtual std::int32_t findComponent(std::string_view name);

  // The dynamic-library slots; their libraries are freed with the dispatcher.
  DllSlots& dllSlots() { return dllSlots_; }

  // The script object whose items the introspection functions list (not owned): the one the
  // dispatcher's routines were last registered into. nullptr lists nothing.
  engine::TfsScript* script() const { return script_; }
  void setScript(engine::TfsScript* script) { script_ = script; }

  // The message window the message functions write to (not owned); without one they raise
  // "<name>: not available".
  MessageWindow* messageWindow() const { return messageWindow_; }
  void setMessageWindow(MessageWindow* window) { messageWindow_ = window; }

 private:
  // What a positional call hands back: this dispatcher and the routine's index.
  struct RoutineSlot {
    ScriptDispatcher* dispatcher = nullptr;
    std::size_t index = 0;
  };
  static engine::Variant callSlot(const void* slot, std::string_view methodName,
                                  std::span<engine::Variant> params);
  std::array<RoutineSlot, kScriptFunctionCount> slots_;

  engine::TfsScript* script_ = nullptr;
  MessageWindow* messageWindow_ = nullptr;
  DllSlots dllSlots_;
};

}  // namespace kv::app
