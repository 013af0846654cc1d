// Batch runs for automation clients: a script text or file compiled and run on the shared
// script object, with the client's constants added after the program's own. The status of
// every step goes to the host's batch status label.
//
//   std::string status;
//   LineList text({"var x: Integer;", "begin x := 2 end."});
//   if (!RunBatch(host, 1, &text, status, nullptr)) report(status);
//   // fs_GetVal and EvalExpr now see x
#pragma once

#include <string>
#include <string_view>

#include "app/automation/tools_host.h"
#include "engine/runtime/run_poll_nesting.h"
#include "engine/runtime/script.h"
#include "platform/line_list.h"

namespace kv::app::automation {

inline constexpr std::string_view kStatusUnknown = "err: unknown";
inline constexpr std::string_view kStatusBusy = "err: busy";
inline constexpr std::string_view kStatusTextEmpty = "err: text is empty";
inline constexpr std::string_view kStatusLanguageUnknown = "err: language is unknown";
inline constexpr std::string_view kStatusFileNameEmpty = "err: FileName is empty";
inline constexpr std::string_view kStatusFileNotFound = "err: file not found";
inline constexpr std::string_view kStatusCompile = "err: compile -> ";
inline constexpr std::string_view kStatusRealtime = "err: realtime -> ";
inline constexpr std::string_view kStatusAt = " at ";

// A client's script code running on the shared script object: it pumps the host's messages
// while it runs (a loop that calls nothing still lets other clients be answered and its own
// stop arrive), also when it began inside the pump of another run.
class ClientRunScope {
 public:
  ClientRunScope(ToolsHost& host, engine::TfsScript& script);
  ~ClientRunScope();
  ClientRunScope(const ClientRunScope&) = delete;
  ClientRunScope& operator=(const ClientRunScope&) = delete;

 private:
  engine::TfsScript& script_;
  bool ownPoll_;
  engine::run_poll::NestedRun nested_;
};

// The language of an automation code: 0 and 1 "PascalScript", 2 "C++Script", 3
// "BasicScript", 4 "JScript"; '' for any other code.
std::string_view LanguageOfCode(int idLang);

// Resets and registers the script object (its parent kept), adds consts (nil: none), then
// compiles lines (nil: missing) in the language of idLang and runs them. True when the run
// ended normally (status ''); false with the reason in status. A run-time error sets the
// realtime status and leaves as the exception. While the engine is busy (a run, an
// evaluation, a registration or another batch) nothing is done: false, "err: busy".
bool RunBatch(ToolsHost& host, int idLang, const LineList* lines, std::string& status,
              const LineList* consts);
// The same for a script file (a CP1251 name, trimmed of blanks and control characters).
bool RunBatchFile(ToolsHost& host, int idLang, std::string_view fileName, std::string& status,
                  const LineList* consts);

}  // namespace kv::app::automation
