#include "app/automation/dbus_proxy.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QEventLoop>
#include <QStringList>
#include <climits>
#include <exception>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/automation/automation_errors.h"
#include "app/automation/bus_values.h"
#include "platform/cp1251.h"
#include "platform/qt_text.h"

namespace kv::app::automation {

using Status = engine::OleStatus;
using engine::Variant;

namespace {

constexpr const char* kDispatchIface = "Kvoran.Dispatch";
constexpr const char* kFactoryIface = "Kvoran.ClassFactory";
// libdbus's "no timeout": automation clients wait as long as a call runs.
constexpr int kNoTimeout = INT_MAX;

// ORDER: any. The bus's own error names that a call may meet beside the protocol's, with the
// status a script sees.
struct ErrorStatus {
  const char* name;
  Status status;
};
constexpr ErrorStatus kBusOwnErrors[] = {
    // The server ended, or never answered.
    {"org.freedesktop.DBus.Error.Timeout", kOleDisconnected},
    {"org.freedesktop.DBus.Error.Disconnected", kOleDisconnected},
    {"org.freedesktop.DBus.Error.ServiceUnknown", kOleDisconnected},
    {"org.freedesktop.DBus.Error.NameHasNoOwner", kOleDisconnected},
    {"org.freedesktop.DBus.Error.UnknownObject", kOleDisconnected},
    // A server without the protocol's members, or refusing our arguments' shape.
    {"org.freedesktop.DBus.Error.UnknownMethod", engine::kOleMemberNotFound},
    {"org.freedesktop.DBus.Error.UnknownInterface", engine::kOleMemberNotFound},
    {"org.freedesktop.DBus.Error.InvalidArgs", engine::kOleTypeMismatch},
    {"org.freedesktop.DBus.Error.InvalidSignature", engine::kOleTypeMismatch},
};

Status statusOf(const QDBusMessage& reply) {
  const QString name = reply.errorName();
  for (const BusErrorName& e : kBusErrorNames)
    if (name == QLatin1String(e.name)) return static_cast<Status>(e.status);
  for (const ErrorStatus& e : kBusOwnErrors)
    if (name == QLatin1String(e.name)) return e.status;
  return engine::kOleException;
}

// Waits for the reply while the event loop runs, with no time limit: the wait ends with the
// reply, an error reply, the server leaving the bus (the bus answers for it) or the loss of
// the bus. Not QDBusConnection::call in BlockWithGui mode: Qt 6.4 looks there for the reply
// before it attaches its wake-up, outside the call's lock, so a reply that lands in between
// wakes no one and the caller waits for ever. A watcher attaches under that lock and signals
// a reply that came before it.
QDBusMessage callBus(const QDBusConnection& bus, const QDBusMessage& call) {
  QDBusPendingCall pending = bus.asyncCall(call, kNoTimeout);
  QDBusPendingCallWatcher watcher(pending);
  if (!watcher.isFinished()) {
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
  }
  return pending.reply();
}

bool nameCharacter(QChar c) {
  return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
         (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
         (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

QStringList namesOnBus(const QDBusConnection& bus, const char* method) {
  const QDBusMessage r = callBus(
      bus, QDBusMessage::createMethodCall(
               QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
               QStringLiteral("org.freedesktop.DBus"), QString::fromLatin1(method)));
  if (r.type() != QDBusMessage::ReplyMessage || r.signature() != QLatin1String("as")) return {};
  return r.arguments().value(0).toStringList();
}

class BusObject;

// The objects met in one call's values: a path the server sent is a new reference of ours;
// an object handed to the server must be one of its own.
class CallPaths : public ObjectPaths {
 public:
  CallPaths(const QDBusConnection& bus, const QString& service) : bus_(bus), service_(service) {}
  std::string exportObject(const engine::DispatchPtr& object) override;
  engine::DispatchPtr importObject(const std::string& path) override;

 private:
  const QDBusConnection& bus_;
  const QString& service_;
};

// An object of a server on the bus, at the unique name that made it.
class BusObject : public engine::Dispatch {
 public:
  BusObject(QDBusConnection bus, QString service, QString path)
      : bus_(std::move(bus)), service_(std::move(service)), path_(std::move(path)) {}
  ~BusObject() override {
    // No reply is awaited: the release leaves before any later call of this connection.
    bus_.send(QDBusMessage::createMethodCall(service_, path_, QString::fromLatin1(kDispatchIface),
                                             QStringLiteral("Release")));
  }

  const QString& service() const { return service_; }
  const QString& path() const { return path_; }

  Status lookup(std::string_view name, engine::DispId& id) override {
    const std::string key = cp1251::upperAscii(name);
    if (const auto it = ids_.find(key); it != ids_.end()) {
      id = it->second;
      return engine::kOleOk;
    }
    QDBusMessage m = QDBusMessage::createMethodCall(
        service_, path_, QString::fromLatin1(kDispatchIface), QStringLiteral("GetIDsOfNames"));
    m << QStringList{toQt(name)};
    const QDBusMessage r = callBus(bus_, m);
    if (r.type() != QDBusMessage::ReplyMessage) return statusOf(r);
    if (r.signature() != QLatin1String("ai")) return engine::kOleTypeMismatch;
    const QList<int> got = qdbus_cast<QList<int>>(r.arguments().value(0));
    if (got.size() != 1) return engine::kOleTypeMismatch;
    if (got[0] < 0) return engine::kOleUnknownName;
    id = got[0];
    ids_[key] = id;
    return engine::kOleOk;
  }

  Status invoke(engine::DispId id, engine::DispatchFlags flags, std::span<Variant> args,
                engine::ByRefMask byRef, Variant* result) override {
    // Held for the call: the last script reference may go while the event loop runs.
    const engine::DispatchPtr keep(this);
    CallPaths paths(bus_, service_);
    QDBusMessage m = QDBusMessage::createMethodCall(
        service_, path_, QString::fromLatin1(kDispatchIface), QStringLiteral("Invoke"));
    try {
      QList<WireValue> wire;
      for (const Variant& a : args) {
        if (!engine::IsSerialisable(a)) return engine::kOleTypeMismatch;
        wire.push_back(ToWire(a, &paths));
      }
      m << static_cast<qint32>(id) << QVariant::fromValue(static_cast<quint16>(flags))
        << QVariant::fromValue(wire);
    } catch (const AutomationError& e) {
      return static_cast<Status>(e.status());
    }
    const QDBusMessage r = callBus(bus_, m);
    if (r.type() != QDBusMessage::ReplyMessage) return statusOf(r);
    if (r.signature() != QLatin1String("(qv)a(qv)")) return engine::kOleTypeMismatch;
    try {
      Variant value = FromWire(qdbus_cast<WireValue>(r.arguments().value(0)), &paths);
      const QList<WireValue> after = qdbus_cast<QList<WireValue>>(r.arguments().value(1));
      // Read whole before anything is written back, so a bad element changes nothing.
      std::vector<Variant> written;
      for (std::size_t i = 0; i < args.size() && i < 64; ++i)
        if ((byRef >> i & 1) && i < static_cast<std::size_t>(after.size()))
          written.push_back(FromWire(after[qsizetype(i)], &paths));
      std::size_t next = 0;
      for (std::size_t i = 0; i < args.size() && i < 64; ++i)
        if ((byRef >> i & 1) && i < static_cast<std::size_t>(after.size()))
          args[i] = std::move(written[next++]);
      if (result) *result = std::move(value);
    } catch (const AutomationError& e) {
      return static_cast<Status>(e.status());
    }
    return engine::kOleOk;
  }

 private:
  QDBusConnection bus_;
  QString service_;
  QString path_;
  std::unordered_map<std::string, engine::DispId> ids_;
};

std::string CallPaths::exportObject(const engine::DispatchPtr& object) {
  const auto* own = dynamic_cast<const BusObject*>(object.get());
  if (!own || own->service() != service_)
    throw AutomationError(OleStatus::TypeMismatch,
                          "An object of this process cannot be handed to a server");
  return own->path().toStdString();
}

engine::DispatchPtr CallPaths::importObject(const std::string& path) {
  return engine::makeIntrusive<BusObject>(bus_, service_, QString::fromStdString(path));
}

Status createOnBus(const QDBusConnection& bus, std::string_view progId,
                   engine::DispatchPtr& object) {
  const std::optional<QString> name = ResolveProgId(bus, progId);
  if (!name) return engine::kOleInvalidClass;
  const QDBusMessage r =
      callBus(bus, QDBusMessage::createMethodCall(*name, FactoryPathOf(*name),
                                                  QString::fromLatin1(kFactoryIface),
                                                  QStringLiteral("CreateInstance")));
  if (r.type() != QDBusMessage::ReplyMessage) {
    // The bus could not start the program that the name's activation file names.
    if (r.errorName().startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn")))
      return kOleServerFailed;
    return statusOf(r);
  }
  if (r.signature() != QLatin1String("o")) return engine::kOleTypeMismatch;
  // A reply's sender is the server's unique name.
  object = engine::makeIntrusive<BusObject>(bus, r.service(),
                                            r.arguments().value(0).value<QDBusObjectPath>().path());
  return engine::kOleOk;
}

Status activeOnBus(const QDBusConnection& bus, std::string_view progId,
                   engine::DispatchPtr& object) {
  const std::optional<QString> name = ResolveProgId(bus, progId);
  if (!name) return engine::kOleInvalidClass;
  // Only a running server: asking would start one.
  if (!bus.interface()->isServiceRegistered(*name).value()) return engine::kOleNotRunning;
  const QDBusMessage r =
      callBus(bus, QDBusMessage::createMethodCall(*name, FactoryPathOf(*name),
                                                  QString::fromLatin1(kFactoryIface),
                                                  QStringLiteral("GetActiveObject")));
  if (r.type() != QDBusMessage::ReplyMessage) return statusOf(r);
  if (r.signature() != QLatin1String("o")) return engine::kOleTypeMismatch;
  object = engine::makeIntrusive<BusObject>(bus, r.service(),
                                            r.arguments().value(0).value<QDBusObjectPath>().path());
  return engine::kOleOk;
}

}  // namespace

QString BusNameOfProgId(std::string_view progId) {
  const QString id = toQt(progId);
  QStringList elements;
  for (QString e : id.split(QLatin1Char('.'))) {
    if (e.isEmpty()) return {};
    for (QChar& c : e)
      if (!nameCharacter(c)) c = QLatin1Char('_');
    if (e.front().isDigit()) e.prepend(QLatin1Char('_'));
    elements.push_back(e);
  }
  // A bus name has two elements at least and 255 characters at most.
  if (elements.size() < 2) return {};
  const QString name = elements.join(QLatin1Char('.'));
  return name.size() > 255 ? QString() : name;
}

QString FactoryPathOf(const QString& busName) {
  QString path = QLatin1Char('/') + busName;
  path.replace(QLatin1Char('.'), QLatin1Char('/'));
  path.replace(QLatin1Char('-'), QLatin1Char('_'));
  return path;
}

std::optional<QString> ResolveProgId(const QDBusConnection& bus, std::string_view progId) {
  if (!bus.isConnected()) return std::nullopt;
  const QStringList owned = namesOnBus(bus, "ListNames");
  const QStringList activatable = namesOnBus(bus, "ListActivatableNames");
  const QString mapped = BusNameOfProgId(progId);
  if (!mapped.isEmpty() && (owned.contains(mapped) || activatable.contains(mapped))) return mapped;
  const QString asked = toQt(progId);
  for (const QStringList* names : {&owned, &activatable})
    for (const QString& n : *names)
      if (!n.startsWith(QLatin1Char(':')) &&
          (n.compare(asked, Qt::CaseInsensitive) == 0 ||
           (!mapped.isEmpty() && n.compare(mapped, Qt::CaseInsensitive) == 0)))
        return n;
  return std::nullopt;
}

engine::OleResolver BusOleResolver(QDBusConnection bus) {
  registerBusValueTypes();
  engine::OleResolver r;
  r.hasClass = [bus](std::string_view progId) { return ResolveProgId(bus, progId).has_value(); };
  r.create = [bus](std::string_view progId, engine::DispatchPtr& object) {
    return createOnBus(bus, progId, object);
  };
  r.getActive = [bus](std::string_view progId, engine::DispatchPtr& object) {
    return activeOnBus(bus, progId, object);
  };
  return r;
}

}  // namespace kv::app::automation
