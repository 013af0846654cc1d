/*
 * Locks the session and posts notifications through blocking D-Bus method calls. answered() builds
 * one call from a Call row, waits up to kTimeoutMs and counts only a method reply as success.
 * lockSession walks the system-bus table, then the session-bus table, and stops at the first
 * success, so it can wait up to three timeouts.
 */
#include "platform/desktop_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kv::sys {
namespace {

constexpr int kTimeoutMs = 5000;

struct Call {
  const char* service;
  const char* path;
  const char* interface;
  const char* method;
};

// The lockers, tried in order: the first that answers without an error has locked.
constexpr Call kSystemLockers[] = {
    {"org.freedesktop.login1", "/org/freedesktop/login1/session/auto",
     "org.freedesktop.login1.Session", "Lock"},
};
// The same interface is tried at two object paths; the first that replies wins.
constexpr Call kSessionLockers[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
     "Lock"},
    {"org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver", "Lock"},
};

// An error reply or a timeout yields a message of another type, so both read as false.
bool answered(const QDBusConnection& bus, const Call& call, const QVariantList& args = {}) {
  if (!bus.isConnected()) return false;
  QDBusMessage message =
      QDBusMessage::createMethodCall(call.service, call.path, call.interface, call.method);
  message.setArguments(args);
  const QDBusMessage reply = bus.call(message, QDBus::Block, kTimeoutMs);
  return reply.type() == QDBusMessage::ReplyMessage;
}

QString toQ(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

bool lockSession() {
  const QDBusConnection system = QDBusConnection::systemBus();
  for (const Call& call : kSystemLockers)
    if (answered(system, call)) return true;
  const QDBusConnection session = QDBusConnection::sessionBus();
  for (const Call& call : kSessionLockers)
    if (answered(session, call)) return true;
  return false;
}

bool notify(std::string_view summary, std::string_view body) {
  static constexpr Call kNotify{"org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                "org.freedesktop.Notifications", "Notify"};
  // The arguments follow the freedesktop Notify signature: the program's name, replaces id 0 for a
  // new notification, no icon, summary, body, no actions, no hints, and -1 for the server's
  // default expiry; 0u keeps the id unsigned as the signature needs.
  const QVariantList args{QString("Kvoran"), 0u, QString(), toQ(summary), toQ(body), QStringList(),
                          QVariantMap(),     -1};
  return answered(QDBusConnection::sessionBus(), kNotify, args);
}

}  // namespace kv::sys
