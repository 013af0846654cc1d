#include "app/automation/batch.h"

#include <array>

#include "app/dispatch/user_constants.h"
#include "library/base/message_pump.h"
#include "library/desktop/net.h"
#include "library/strings/str_basics.h"
#include "platform/file_io.h"
#include "platform/streams.h"
#include "platform/text_file.h"

namespace kv::app::automation {

void ToolsHost::showDesktopWindow(std::uint32_t window, int flag) {
  lib::SYS_ShowWindow(window, flag);
}

void ToolsHost::pumpMessages() {
  lib::pumpMessages();
}

std::string_view LanguageOfCode(int idLang) {
  // ORDER: the automation language codes 0..4.
  static constexpr std::array<std::string_view, 5> kLanguages = {
      "PascalScript", "PascalScript", "C++Script", "BasicScript", "JScript"};
  return idLang >= 0 && idLang < int(kLanguages.size()) ? kLanguages[std::size_t(idLang)]
                                                        : std::string_view();
}

ClientRunScope::ClientRunScope(ToolsHost& host, engine::TfsScript& script)
    : script_(script), ownPoll_(!script.OnPoll) {
  // Inside a run that polls already (the script page's, or a batch whose pump brought this
  // call) its handler serves.
  if (ownPoll_) script_.OnPoll = [&host] { host.pumpMessages(); };
}

ClientRunScope::~ClientRunScope() {
  if (ownPoll_) script_.OnPoll = nullptr;
}

namespace {

struct Status {
  ToolsHost& host;
  std::string& text;
  void operator=(std::string_view s) {
    text = s;
    host.setBatchStatus(text);
  }
};

}  // namespace

bool RunBatch(ToolsHost& host, int idLang, const LineList* lines, std::string& status,
              const LineList* consts) {
  Status st{host, status};
  CalculatorEngine& calc = host.calculator();
  if (calc.busy()) {
    st = kStatusBusy;
    return false;
  }
  // A calculator that the user started has not registered anything yet: the batch keeps the
  // parent, so it is set here.
  calc.RegisterIfNeeded();
  // Held from the first step: the pumps below may bring another client's batch.
  const auto holding = calc.batchScope();
  const ScriptWorkScope work;
  st = kStatusUnknown;
  engine::TfsScript& script = calc.script();
  calc.ResetAndRegisterKeepingParent();
  AddUserConstants(script, consts);
  host.pumpMessages();
  if (!lines) return false;
  if (lines->empty()) {
    st = kStatusTextEmpty;
    return false;
  }
  const std::string_view language = LanguageOfCode(idLang);
  if (language.empty()) {
    st = kStatusLanguageUnknown;
    return false;
  }
  host.pumpMessages();
  // Set after the pump, so that an EvalExpr handled there cannot change the language.
  script.SyntaxType = language;
  script.Lines.assignLines(lines->lines());
  if (!script.Compile()) {
    st = std::string(kStatusCompile) + script.ErrorMsg + std::string(kStatusAt) + script.ErrorPos;
    return false;
  }
  // The run-time status carries what the successful compile left (both empty); the message
  // itself travels with the exception.
  const std::string message = script.ErrorMsg;
  const std::string position = script.ErrorPos;
  try {
    const ClientRunScope running(host, script);
    script.Execute();
  } catch (...) {
    st = std::string(kStatusRealtime) + message + std::string(kStatusAt) + position;
    throw;
  }
  st = "";
  return true;
}

bool RunBatchFile(ToolsHost& host, int idLang, std::string_view fileName, std::string& status,
                  const LineList* consts) {
  Status st{host, status};
  if (host.calculator().busy()) {
    st = kStatusBusy;
    return false;
  }
  st = kStatusUnknown;
  const std::string name = lib::Trim(fileName);
  if (name.empty()) {
    st = kStatusFileNameEmpty;
    return false;
  }
  const std::string path = osPath(name);
  if (!isRegularFile(name)) {
    st = kStatusFileNotFound;
    return false;
  }
  const std::optional<TextFile> file = readTextFile(path);
  if (!file) throw StreamError(fileMessage(kCannotOpenFile, name));
  LineList lines;
  lines.setText(file->text);
  const bool ok = RunBatch(host, idLang, &lines, status, consts);
  host.setBatchStatus(status);
  return ok;
}

}  // namespace kv::app::automation
