// The failures of an automation call, each with the OLE status code its caller sees. The bus
// gives each its own error name (see docs/automation.md).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/runtime/values/errors.h"

namespace kv::app::automation {

enum class OleStatus : std::uint32_t {
  Exception = 0x80020009,       // the member raised: the message is the exception's
  UnknownName = 0x80020006,     // no member of that name
  BadParamCount = 0x8002000E,   // wrong number of arguments
  TypeMismatch = 0x80020005,    // an argument or value of the wrong kind
  MemberNotFound = 0x80020003,  // no such id, or not with that call kind
  Unavailable = 0x800401E3,     // no running object
  AccessDenied = 0x80070005,    // a caller of another user
  Disconnected = 0x800706BE,    // no reply: the server went away
  Busy = 0x80010001,            // refused: too many calls in progress, each inside another's pump
  LimitsExceeded = 0x8007000E,  // a call or a reply larger than the service takes
};

// ORDER: the bus error name of each status, one row each; a server replies with the name and
// a client reads the status back from it.
struct BusErrorName {
  OleStatus status;
  const char* name;
};
inline constexpr BusErrorName kBusErrorNames[] = {
    {OleStatus::Exception, "Kvoran.Error.Exception"},
    {OleStatus::UnknownName, "Kvoran.Error.UnknownName"},
    {OleStatus::BadParamCount, "Kvoran.Error.BadParamCount"},
    {OleStatus::TypeMismatch, "Kvoran.Error.TypeMismatch"},
    {OleStatus::MemberNotFound, "Kvoran.Error.MemberNotFound"},
    {OleStatus::Unavailable, "Kvoran.Error.Unavailable"},
    {OleStatus::AccessDenied, "org.freedesktop.DBus.Error.AccessDenied"},
    {OleStatus::Disconnected, "org.freedesktop.DBus.Error.NoReply"},
    {OleStatus::Busy, "Kvoran.Error.Busy"},
    {OleStatus::LimitsExceeded, "org.freedesktop.DBus.Error.LimitsExceeded"},
};

// Raised by members and the value codec; a ScriptError, so a script sees the message.
class AutomationError : public engine::ScriptError {
 public:
  AutomationError(OleStatus status, const std::string& message)
      : engine::ScriptError(message), status_(status) {}
  OleStatus status() const { return status_; }

 private:
  OleStatus status_;
};

}  // namespace kv::app::automation
