// The bus client for objects that other programs serve: the ProgID registry's resolver, so
// that CreateOleObject of a name no in-process factory serves reaches a server on the session
// bus that speaks the protocol of docs/automation.md (a class factory at the
// ProgID's path, Kvoran.Dispatch on every object, values as (qv)).
//
//   kv::engine::SetOleResolver(BusOleResolver(QDBusConnection::sessionBus()));
//   Variant tools = CreateOleObject("kvoran.tools");   // bus name Kvoran.Tools, /Kvoran/Tools
//   ...
//   kv::engine::SetOleResolver({});                     // before the connection goes
//
// A ProgID becomes a bus name element by element (an element that begins with a digit gets
// a leading '_', a character a bus name cannot hold becomes '_'); when no program owns or can
// be started under that name, a name owned or activatable on the bus that equals the ProgID
// without regard to ASCII case is taken; otherwise the class is unknown. The factory's path is
// the bus name with '.' as '/'. Objects are called at the unique name that created them, so a
// server that ends is never replaced silently by a new one.
//
// Every call waits for its reply without a time limit while the event loop runs (a batch may
// run long). Failures come back as the channel's statuses: the error names of the protocol as
// their codes, no reply or a vanished server as 800706BE, a reply of the wrong shape as
// 80020005. The proxy keeps an object's name-to-id answers for the object's life (a server's
// ids are fixed) and releases the object with its last reference.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <optional>
#include <string_view>

#include "app/automation/automation_errors.h"
#include "engine/runtime/values/ole_registry.h"

namespace kv::app::automation {

// The status a script sees when a server gives no reply or has gone.
inline constexpr auto kOleDisconnected = static_cast<engine::OleStatus>(OleStatus::Disconnected);
// A bus program that could not be started for the name.
inline constexpr engine::OleStatus kOleServerFailed = 0x80080005;

// The bus name that ProgID maps to, element by element; empty when the ProgID has no element.
QString BusNameOfProgId(std::string_view progId);
// The factory's path of a bus name: "/" and the elements joined by '/'.
QString FactoryPathOf(const QString& busName);

// The resolver over the connection (the session bus in the program, a private one in tests).
engine::OleResolver BusOleResolver(QDBusConnection bus);

// The bus name that serves progId on the bus, if any (the mapped name, else a case-blind
// match among the owned and activatable names).
std::optional<QString> ResolveProgId(const QDBusConnection& bus, std::string_view progId);

}  // namespace kv::app::automation
