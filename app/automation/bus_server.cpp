/*
 * Serves automation objects on the session bus. Every method call under the registered tree
 * reaches handle through BusTree; handle refuses other users' callers and oversized messages,
 * records the call on the active_ stack, and serve routes it by path to the factory, an instance
 * or an exported object. Instances and exported objects live in numbered maps, each tagged with
 * its owning caller; when that caller's connection closes, the service watcher drops them and
 * stops the caller's runs. In a process started for automation, checkQuit releases the bus name
 * after a grace period with nothing held, then ends the process. Exceptions become error replies
 * named after their OLE status.
 */
#include "app/automation/bus_server.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>
#include <climits>
#include <exception>
#include <vector>

#include "app/automation/bus_values.h"
#include "app/automation/channel_calls.h"
#include "app/automation/interface_xml.h"
#include "app/automation/wire_size.h"
#include "engine/runtime/values/alloc_limits.h"
#include "engine/runtime/values/finally.h"
#include "platform/qt_text.h"

namespace kv::app::automation {

using engine::Variant;

namespace {

constexpr const char* kIntrospectable = "org.freedesktop.DBus.Introspectable";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kPeer = "org.freedesktop.DBus.Peer";
// When the caller-permission cache reaches this size it is emptied whole, and each entry is
// recomputed on that caller's next call.
constexpr int kMaxCachedCallers = 4096;

// Looks the status up in kBusErrorNames; a status with no row still gets the Exception error name.
QDBusMessage errorOf(const QDBusMessage& m, OleStatus status, const QString& text) {
  for (const BusErrorName& e : kBusErrorNames)
    if (e.status == status) return m.createErrorReply(QString::fromLatin1(e.name), text);
  return m.createErrorReply(QStringLiteral("Kvoran.Error.Exception"), text);
}

// Quotes both signatures, e.g. expected "ss" and got "s" when a Get carries only one string.
QDBusMessage invalidArgs(const QDBusMessage& m, const QString& expected) {
  return m.createErrorReply(QDBusError::InvalidArgs,
                            QStringLiteral("Wrong arguments: expected signature \"%1\", got \"%2\"")
                                .arg(expected, m.signature()));
}

QDBusMessage unknownMethod(const QDBusMessage& m) {
  return m.createErrorReply(QDBusError::UnknownMethod,
                            QStringLiteral("No method %1.%2").arg(m.interface(), m.member()));
}

QDBusMessage unknownObject(const QDBusMessage& m) {
  return m.createErrorReply(QDBusError::UnknownObject,
                            QStringLiteral("No object at %1").arg(m.path()));
}

// The number after prefix + '/', 0 when the path is not of that form.
std::uint64_t numberIn(const QString& path, const char* prefix) {
  const QString head = QString::fromLatin1(prefix) + QLatin1Char('/');
  if (!path.startsWith(head)) return 0;
  const QString tail = path.mid(head.size());
  // Only canonical decimal tails pass. Empty tails, leading zeros and tails over 19 digits give 0,
  // and so does a failed toULongLong. So "/42" yields 42, while "/042", "/0" and "/42x" yield 0,
  // and each number has a single path. Nineteen digits always fit in 64 bits.
  if (tail.isEmpty() || tail.size() > 19 || tail.front() == QLatin1Char('0')) return 0;
  bool ok = false;
  const qulonglong n = tail.toULongLong(&ok);
  return ok ? n : 0;
}

QString pathOf(const char* prefix, std::uint64_t n) {
  return QString::fromLatin1(prefix) + QLatin1Char('/') + QString::number(n);
}

// The limit is shown in whole MiB: shifting right by 20 divides the byte count by 1048576,
// rounding down.
QDBusMessage tooLarge(const QDBusMessage& m, const char* what) {
  return m.createErrorReply(QDBusError::LimitsExceeded,
                            QStringLiteral("%1 is larger than the %2 MiB limit of Kvoran.Tools")
                                .arg(QLatin1String(what))
                                .arg(kMaxMessageBytes >> 20));
}

// Bridges Qt's virtual-object hooks to the server. Because start registers it with SubPath,
// introspection and every message for the root path or any path below it arrive here.
class BusTree : public QDBusVirtualObject {
 public:
  explicit BusTree(ToolsBusServer& server) : server_(server) {}
  QString introspect(const QString& path) const override { return server_.introspect(path); }
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override {
    return server_.handle(m, c);
  }

 private:
  ToolsBusServer& server_;
};

}  // namespace

// Objects met in one call's values: exported for the caller, imported from the server's own.
class ToolsBusServer::CallObjects : public ObjectPaths {
 public:
  // Lives for one call; receiver is that call's sender, and it becomes the owner of each object
  // exported while that call's values are marshalled.
  CallObjects(ToolsBusServer& server, QString receiver)
      : server_(server), receiver_(std::move(receiver)) {}
  std::string exportObject(const engine::DispatchPtr& object) override {
    // Each export takes a fresh number with no lookup, so exporting the same object twice yields
    // two paths, each released on its own.
    const std::uint64_t n = server_.nextObject_++;
    server_.objects_[n] = {object, receiver_};
    // The receiver is watched so the exported object is dropped when that connection closes, even
    // if Release never comes.
    server_.watch(receiver_);
    return pathOf(kObjectsPath, n).toStdString();
  }
  // Resolves a path the caller sent back, trying exported objects first and factory instances
  // second; any other path gives an empty pointer.
  engine::DispatchPtr importObject(const std::string& path) override {
    const QString p = QString::fromStdString(path);
    if (const std::uint64_t n = numberIn(p, kObjectsPath)) {
      const auto it = server_.objects_.find(n);
      if (it != server_.objects_.end()) return it->second.object;
    }
    if (const std::uint64_t n = numberIn(p, kFactoryPath)) {
      const auto it = server_.instances_.find(n);
      if (it != server_.instances_.end()) return it->second.object;
    }
    return {};
  }

 private:
  ToolsBusServer& server_;
  QString receiver_;
};

ToolsBusServer::ToolsBusServer(ToolsHost& host, QDBusConnection bus, Options options)
    : host_(host), bus_(std::move(bus)), options_(std::move(options)) {
  // The custom wire types are registered before any message can be marshalled.
  registerBusValueTypes();
  firstInstanceTimer_.setSingleShot(true);
  // A process started for automation ends itself if no client has made an instance by the
  // deadline.
  connect(&firstInstanceTimer_, &QTimer::timeout, this, [this] {
    if (!hadInstance_) endProcess();
  });
  graceTimer_.setSingleShot(true);
  connect(&graceTimer_, &QTimer::timeout, this, [this] { endOfGrace(); });
}

ToolsBusServer::~ToolsBusServer() {
  // tree_ is set only after start has registered the object, so a server that never started
  // touches nothing on the bus.
  if (tree_) {
    bus_.unregisterObject(QStringLiteral("/Kvoran"), QDBusConnection::UnregisterTree);
    bus_.unregisterService(QString::fromLatin1(kBusName));
  }
}

bool ToolsBusServer::start() {
  // Fails with no side effects when the bus is down or the path is already taken; tree_ stays
  // empty in that case.
  if (!bus_.isConnected()) return false;
  auto tree = std::make_unique<BusTree>(*this);
  if (!bus_.registerVirtualObject(QStringLiteral("/Kvoran"), tree.get(), QDBusConnection::SubPath))
    return false;
  tree_ = std::move(tree);
  // libdbus stops reading a connection while the messages it holds pass 63 MB, and reads on
  // once they are freed. Qt D-Bus frees them on this thread, from where the resume never
  // reaches its socket notifier (Qt 6.4: "Socket notifiers cannot be enabled or disabled from
  // another thread"): one call of 64 MB would leave the service deaf for good. So reading
  // never stops; every call is refused or served as it comes, and none is larger than the bus
  // carries (128 MB at most).
  if (auto* raw = static_cast<DBusConnection*>(bus_.internalPointer())) {
    dbus_connection_set_max_received_size(raw, LONG_MAX);
    dbus_connection_set_max_received_unix_fds(raw, LONG_MAX);
  }
  watcher_ = new QDBusServiceWatcher(this);
  watcher_->setConnection(bus_);
  watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
  connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this,
          [this](const QString& name) { ownerGone(name); });
  // QueueService waits in line while another process owns the name; DontAllowReplacement stops a
  // later process from taking it over.
  bus_.interface()->registerService(QString::fromLatin1(kBusName),
                                    QDBusConnectionInterface::QueueService,
                                    QDBusConnectionInterface::DontAllowReplacement);
  if (options_.startedForAutomation) {
    firstInstanceTimer_.start(options_.firstInstanceTimeoutMs);
    // Every 2 s the process ends if its bus connection has dropped.
    connect(&busCheck_, &QTimer::timeout, this, [this] {
      if (!bus_.isConnected()) endProcess();
    });
    busCheck_.start(2000);
  }
  return true;
}

bool ToolsBusServer::callerAllowed(const QString& sender) {
  const std::string key = sender.toStdString();
  if (const auto it = allowedCallers_.find(key); it != allowedCallers_.end()) return it->second;
  // Unique names are never reused on a bus, so the answer holds for the connection's life.
  const QDBusReply<uint> uid = bus_.interface()->serviceUid(sender);
  // A caller whose uid cannot be read is refused, and that refusal is cached like any other
  // answer.
  const bool allowed = uid.isValid() && uid.value() == ::getuid();
  // A full cache is cleared whole rather than trimmed; a cleared caller simply asks the bus again.
  if (allowedCallers_.size() >= kMaxCachedCallers) allowedCallers_.clear();
  allowedCallers_[key] = allowed;
  return allowed;
}

void ToolsBusServer::watch(const QString& owner) {
  // Each owner is added to the watcher only once, however many objects or calls it has.
  if (watcher_->watchedServices().contains(owner)) return;
  watcher_->addWatchedService(owner);
  // A connection that closed before the watch began sends no signal.
  if (!bus_.interface()->isServiceRegistered(owner).value())
    QTimer::singleShot(0, this, [this, owner] { ownerGone(owner); });
}

void ToolsBusServer::syncStop() {
  engine::TfsScript& script = host_.calculator().script();
  // Only the innermost call decides. A stop is requested while the call on top of active_ has lost
  // its caller. A stop is cleared only if this server requested it, so a stop that came from
  // elsewhere stays in force.
  const bool stop = !active_.empty() && active_.back().callerGone;
  if (stop)
    script.RequestStop();
  else if (stopRequested_)
    script.ClearStopRequest();
  stopRequested_ = stop;
}

void ToolsBusServer::ownerGone(const QString& owner) {
  // A run of that caller stops (the script page's stop); its call's reply goes to nobody.
  for (ActiveCall& c : active_)
    if (c.sender == owner) c.callerGone = true;
  syncStop();
  watcher_->removeWatchedService(owner);
  allowedCallers_.erase(owner.toStdString());
  // Taken out of the maps first and freed after: freeing may reach the server again.
  std::vector<engine::DispatchPtr> ending;
  // Both instances and exported objects of that owner go. A call still running keeps its own
  // reference (held in serve), so its object ends only when that call returns.
  for (auto* map : {&instances_, &objects_}) {
    for (auto it = map->begin(); it != map->end();) {
      if (it->second.owner == owner) {
        ending.push_back(std::move(it->second.object));
        it = map->erase(it);
      } else {
        ++it;
      }
    }
  }
  ending.clear();
  checkQuit();
}

// The process is kept alive by any live instance, or by a running call whose caller is still
// connected; calls of departed callers do not count.
bool ToolsBusServer::held() const {
  if (!instances_.empty()) return true;
  for (const ActiveCall& c : active_)
    if (!c.callerGone) return true;
  return false;
}

void ToolsBusServer::checkQuit() {
  // Only a process started for automation quits on its own, only after its first instance, and
  // only once.
  if (!options_.startedForAutomation || !hadInstance_ || quitting_) return;
  if (held()) {
    graceTimer_.stop();
  } else if (nameReleased_) {
    quitNow();
  } else if (!graceTimer_.isActive()) {
    graceTimer_.start(options_.lastInstanceGraceMs);
  }
}

void ToolsBusServer::endOfGrace() {
  // Checked again at the deadline: an instance or a call that arrived during the grace period
  // keeps the process alive.
  if (held() || quitting_) return;
  // The name goes first, so a client's next call starts a new server rather than meeting
  // this one as it ends. Calls the bus routed here before the release are already queued:
  // they are served, and an instance one of them makes keeps the process until it ends.
  bus_.interface()->unregisterService(QString::fromLatin1(kBusName));
  nameReleased_ = true;
  // Deferred so the check runs after the current event with nameReleased_ set; it ends the process
  // if still nothing is held.
  QTimer::singleShot(0, this, [this] { checkQuit(); });
}

void ToolsBusServer::quitNow() {
  // Set at once so later checkQuit calls return early and no second end is scheduled.
  quitting_ = true;
  // Deferred so the current call's reply goes out before the process ends.
  QTimer::singleShot(0, this, [this] { endProcess(); });
}

void ToolsBusServer::endProcess() {
  // A round trip to the bus: every reply sent before it has left the process.
  bus_.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                           QStringLiteral("/org/freedesktop/DBus"),
                                           QString::fromLatin1(kPeer), QStringLiteral("Ping")));
  // Runs still on the stack belong to clients that have gone; none of them is waited for.
  if (!active_.empty() && options_.exitNow)
    options_.exitNow();
  else if (options_.quit)
    options_.quit();
}

void ToolsBusServer::reply(const QDBusMessage& call, const QDBusMessage& answer) {
  // A caller that flagged no reply expected gets nothing back, errors included.
  if (call.isReplyRequired()) bus_.send(answer);
}

bool ToolsBusServer::handle(const QDBusMessage& m, const QDBusConnection&) {
  // Signals and other messages that are not method calls are left unhandled.
  if (m.type() != QDBusMessage::MethodCallMessage) return false;
  const QString sender = m.service();
  QDBusMessage answer;
  // Refusals come first: a call from another user or an oversized call is answered without being
  // recorded or run.
  if (!callerAllowed(sender)) {
    answer = m.createErrorReply(QDBusError::AccessDenied,
                                QStringLiteral("Kvoran.Tools serves only its own user"));
  } else if (WireBytes(m.arguments(), kMaxMessageBytes) > kMaxMessageBytes) {
    answer = tooLarge(m, "The call");
  } else {
    // Calls that came together are handed over one after the other from one batch of posted
    // events; while this one runs and pumps, the event loop on GLib delivers the rest only
    // once something wakes it, which a call still waiting may never do. Woken here, the
    // next pump delivers the call behind this one, and that one wakes it for the next.
    if (QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance()) events->wakeUp();
    // The caller is watched while its call runs: when its connection closes, the run stops.
    watch(sender);
    // The record is pushed with callerGone false. syncStop then clears any stop this server had
    // requested for an outer call, because the new innermost caller is present.
    active_.push_back({sender});
    syncStop();
    // The Finally pops the record and syncs again even when serve throws, so the outer call's stop
    // state comes back.
    const engine::Finally ended([this] {
      active_.pop_back();
      syncStop();
    });
    answer = serve(m, sender);
  }
  // Only successful replies are measured; error replies are sent as they are.
  if (answer.type() == QDBusMessage::ReplyMessage &&
      WireBytes(answer.arguments(), kMaxMessageBytes) > kMaxMessageBytes)
    answer = tooLarge(m, "The result");
  reply(m, answer);
  checkQuit();
  // Returning true tells Qt that this method call has been handled.
  return true;
}

QDBusMessage ToolsBusServer::serve(const QDBusMessage& m, const QString& sender) {
  const QString path = m.path();
  const QString iface = m.interface();
  QDBusMessage answer;
  // Introspect and Ping are answered for any path before routing; an empty introspection result
  // means no object lives at that path.
  if (iface == QLatin1String(kIntrospectable) && m.member() == QLatin1String("Introspect")) {
    const QString xml = introspect(path);
    answer = xml.isEmpty()
                 ? unknownObject(m)
                 : m.createReply(
                       QStringLiteral("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object "
                                      "Introspection 1.0//EN\"\n \"http://www.freedesktop.org/"
                                      "standards/dbus/1.0/introspect.dtd\">\n<node>\n") +
                       xml + QStringLiteral("</node>\n"));
  } else if (iface == QLatin1String(kPeer)) {
    answer = m.member() == QLatin1String("Ping") ? m.createReply() : unknownMethod(m);
  } else if (path == QLatin1String(kFactoryPath)) {
    answer = factoryCall(m, sender);
  } else if (const std::uint64_t n = numberIn(path, kFactoryPath)) {
    const auto it = instances_.find(n);
    if (it == instances_.end()) {
      answer = unknownObject(m);
    } else {
      // Held for the call: an instance released or orphaned meanwhile ends when it returns.
      const engine::DispatchPtr held = it->second.object;
      answer = objectCall(m, held, sender, true);
    }
  } else if (const std::uint64_t n = numberIn(path, kObjectsPath)) {
    const auto it = objects_.find(n);
    if (it == objects_.end()) {
      answer = unknownObject(m);
    } else {
      const engine::DispatchPtr held = it->second.object;
      // tools is false here, so an exported object answers only the dispatch interface.
      answer = objectCall(m, held, sender, false);
    }
  } else if (path == QLatin1String("/Kvoran") || path == QLatin1String(kObjectsPath)) {
    answer = unknownMethod(m);
  } else {
    answer = unknownObject(m);
  }
  return answer;
}

QString ToolsBusServer::introspect(const QString& path) const {
  const QString introspectable = QStringLiteral(
      "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
      "    <method name=\"Introspect\">\n"
      "      <arg name=\"xml_data\" type=\"s\" direction=\"out\"/>\n"
      "    </method>\n"
      "  </interface>\n");
  const QString properties = QStringLiteral(
      "  <interface name=\"org.freedesktop.DBus.Properties\">\n"
      "    <method name=\"Get\">\n"
      "      <arg name=\"interface_name\" type=\"s\" direction=\"in\"/>\n"
      "      <arg name=\"property_name\" type=\"s\" direction=\"in\"/>\n"
      "      <arg name=\"value\" type=\"v\" direction=\"out\"/>\n"
      "    </method>\n"
      "    <method name=\"Set\">\n"
      "      <arg name=\"interface_name\" type=\"s\" direction=\"in\"/>\n"
      "      <arg name=\"property_name\" type=\"s\" direction=\"in\"/>\n"
      "      <arg name=\"value\" type=\"v\" direction=\"in\"/>\n"
      "    </method>\n"
      "    <method name=\"GetAll\">\n"
      "      <arg name=\"interface_name\" type=\"s\" direction=\"in\"/>\n"
      "      <arg name=\"props\" type=\"a{sv}\" direction=\"out\"/>\n"
      "    </method>\n"
      "  </interface>\n");
  auto xml = [](BusInterface i) { return QString::fromStdString(InterfaceXml(i)); };
  auto children = [](const std::map<std::uint64_t, Owned>& map) {
    QString s;
    // Each child is named by its bare number; instance 3, for example, is listed as <node
    // name="3"/>.
    for (const auto& [n, owned] : map) s += QStringLiteral("  <node name=\"%1\"/>\n").arg(n);
    return s;
  };
  // The fragments carry children and interfaces without the outer node element, which serve adds
  // together with the doctype.
  if (path == QLatin1String("/Kvoran"))
    return QStringLiteral("  <node name=\"Tools\"/>\n  <node name=\"Objects\"/>\n");
  if (path == QLatin1String(kFactoryPath))
    return introspectable + properties + xml(BusInterface::ClassFactory) +
           xml(BusInterface::Tools) + xml(BusInterface::Dispatch) + children(instances_);
  if (path == QLatin1String(kObjectsPath)) return introspectable + children(objects_);
  // A numbered path is described only while its map still holds the number, so a released instance
  // introspects as no object.
  if (const std::uint64_t n = numberIn(path, kFactoryPath); n && instances_.count(n))
    return introspectable + properties + xml(BusInterface::Tools) + xml(BusInterface::ToolsEvents) +
           xml(BusInterface::Dispatch);
  if (const std::uint64_t n = numberIn(path, kObjectsPath); n && objects_.count(n))
    return introspectable + xml(BusInterface::Dispatch);
  return {};
}

QDBusMessage ToolsBusServer::factoryCall(const QDBusMessage& m, const QString& sender) {
  const QString iface = m.interface();
  const QString member = m.member();
  if (iface == QLatin1String(kFactoryInterface.data()) || iface.isEmpty()) {
    // CreateInstance takes no arguments; the new instance belongs to the sender and lives until
    // the sender releases it or its connection closes.
    if (member == QLatin1String("CreateInstance")) {
      if (!m.signature().isEmpty()) return invalidArgs(m, QString());
      const std::uint64_t n = nextInstance_++;
      instances_[n] = {engine::makeIntrusive<ToolsObject>(host_, ToolsObject::Client::Outside),
                       sender};
      // Marks that a client has arrived: from then on the first-instance timer ends nothing and
      // checkQuit may act.
      hadInstance_ = true;
      graceTimer_.stop();
      watch(sender);
      return m.createReply(QVariant::fromValue(QDBusObjectPath(pathOf(kFactoryPath, n))));
    }
    // This call always answers Unavailable.
    if (member == QLatin1String("GetActiveObject"))
      return errorOf(m, OleStatus::Unavailable, QStringLiteral("Operation unavailable"));
    // Other members named on the factory interface are refused; with no interface named, they fall
    // through to a one-shot call.
    if (!iface.isEmpty()) return unknownMethod(m);
  }
  // Every member as a one-shot call on an instance made for it alone.
  if (member == QLatin1String("Release") &&
      (iface == QLatin1String(kDispatchInterface.data()) || iface.isEmpty()))
    return m.createReply();
  // A one-shot call also counts as a first instance. The instance is held by once, so it ends with
  // the call unless the call's values exported it.
  hadInstance_ = true;
  const engine::DispatchPtr once =
      engine::makeIntrusive<ToolsObject>(host_, ToolsObject::Client::Outside);
  return objectCall(m, once, sender, true);
}

QDBusMessage ToolsBusServer::objectCall(const QDBusMessage& m, const engine::DispatchPtr& object,
                                        const QString& sender, bool tools) {
  const QString iface = m.interface();
  const QString member = m.member();
  CallObjects objects(*this, sender);
  // A dispatch member is recognised by its interface, or by its name alone when the call names no
  // interface.
  const bool dispatchIface = iface == QLatin1String(kDispatchInterface.data());
  const bool dispatchMember =
      member == QLatin1String("GetIDsOfNames") || member == QLatin1String("Invoke") ||
      member == QLatin1String("InvokeByName") || member == QLatin1String("Release");
  if (dispatchIface || (iface.isEmpty() && dispatchMember)) {
    if (member == QLatin1String("Release")) {
      if (!m.signature().isEmpty()) return invalidArgs(m, QString());
      auto& map = tools ? instances_ : objects_;
      // The number is read from the call's own path, so Release targets the object the call was
      // routed to.
      const auto it = map.find(numberIn(m.path(), tools ? kFactoryPath : kObjectsPath));
      if (it != map.end()) {
        // Only the owning connection may release; releasing a number that is already gone still
        // answers success.
        if (it->second.owner != sender)
          return m.createErrorReply(QDBusError::AccessDenied,
                                    QStringLiteral("Only its owner releases an object"));
        map.erase(it);
      }
      return m.createReply();
    }
    return dispatchCall(m, *object, objects);
  }
  if (tools) {
    // The cast holds because tools is true only for objects that factoryCall made as ToolsObject.
    auto& t = static_cast<ToolsObject&>(*object);
    if (iface == QLatin1String(kToolsInterface.data()) || iface.isEmpty())
      return typedCall(m, t, objects);
    if (iface == QLatin1String(kProperties)) return propertiesCall(m, t);
  }
  return unknownMethod(m);
}

QDBusMessage ToolsBusServer::typedCall(const QDBusMessage& m, ToolsObject& tools,
                                       CallObjects& objects) {
  const std::string member = m.member().toStdString();
  const int id = DispIdOfName(member);
  const ToolsEntry* e = EntryOf(id, EntryKind::Method);
  // The entry's name must equal the member exactly. A member whose id leads to an entry spelled
  // otherwise, or to one that is not a method, is unknown.
  if (!e || e->name != member) return unknownMethod(m);
  const QString signature = QString::fromStdString(InputSignature(id));
  // The exact signature check also guarantees that in holds paramCount values of the types read
  // below.
  if (m.signature() != signature) return invalidArgs(m, signature);
  try {
    const QList<QVariant> in = m.arguments();
    std::vector<Variant> args;
    for (int i = 0; i < e->paramCount; ++i) {
      const QVariant& a = in[i];
      switch (e->params[std::size_t(i)].type) {
        case ParamType::Text:
          args.emplace_back(fromQt(a.toString()));
          break;
        case ParamType::Long:
          args.emplace_back(static_cast<std::int32_t>(a.toInt()));
          break;
        case ParamType::ULong:
          args.push_back(Variant::fromLongWord(a.toUInt()));
          break;
        case ParamType::Variant:
          // Variant arguments may carry object paths, which are resolved through objects to this
          // server's own objects.
          args.push_back(FromWire(qdbus_cast<WireValue>(a), &objects));
          break;
      }
    }
    const Variant r = tools.callMember(id, CallKind::Method, args);
    QDBusMessage answer = m.createReply();
    switch (e->result) {
      case ParamType::Text:
        answer << toQt(r.toString());
        break;
      case ParamType::Long:
        answer << static_cast<qint32>(r.toInt());
        break;
      case ParamType::ULong:
        // A ULong result passes through toInt64 before narrowing, so 4294967295 goes out as
        // 0xFFFFFFFF instead of being clipped to the Long range.
        answer << static_cast<quint32>(r.toInt64());
        break;
      case ParamType::Variant:
        answer << QVariant::fromValue(ToWire(r, &objects));
        break;
    }
    // After the result come the in-out parameters in declaration order, carrying the values the
    // member left in args.
    for (int i = 0; i < e->paramCount; ++i)
      if (e->params[std::size_t(i)].inOut)
        answer << QVariant::fromValue(ToWire(args[std::size_t(i)], &objects));
    return answer;
  } catch (const AutomationError& x) {
    // An AutomationError keeps its own status; any other exception becomes Exception with its
    // text.
    return errorOf(m, x.status(), toQt(x.what()));
  } catch (const std::exception& x) {
    return errorOf(m, OleStatus::Exception, toQt(engine::ExceptionText(x)));
  }
}

QDBusMessage ToolsBusServer::dispatchCall(const QDBusMessage& m, engine::Dispatch& object,
                                          CallObjects& objects) {
  const QString member = m.member();
  const QList<QVariant> in = m.arguments();
  try {
    if (member == QLatin1String("GetIDsOfNames")) {
      if (m.signature() != QLatin1String("as")) return invalidArgs(m, QStringLiteral("as"));
      QList<int> ids;
      // One id per name, in order; a name the object lacks gets whatever LookupMember returns for
      // it, and no error is raised.
      for (const QString& name : qdbus_cast<QStringList>(in[0]))
        ids.push_back(LookupMember(object, fromQt(name)));
      return m.createReply(QVariant::fromValue(ids));
    }
    const bool byName = member == QLatin1String("InvokeByName");
    if (!byName && member != QLatin1String("Invoke")) return unknownMethod(m);
    const QString signature = byName ? QStringLiteral("sqa(qv)") : QStringLiteral("iqa(qv)");
    if (m.signature() != signature) return invalidArgs(m, signature);
    int id = -1;
    if (byName) {
      const std::string name = fromQt(in[0].toString());
      id = LookupMember(object, name);
      // Unlike GetIDsOfNames, InvokeByName turns an unknown name into an UnknownName error.
      if (id < 0) throw AutomationError(OleStatus::UnknownName, "Unknown name: " + name);
    } else {
      id = in[0].toInt();
    }
    const ushort flags = in[1].value<ushort>();
    // Flags map directly onto CallKind, and only values 1 to 4 are accepted.
    if (flags < 1 || flags > 4)
      return m.createErrorReply(QDBusError::InvalidArgs,
                                QStringLiteral("Flags must be 1, 2, 3 or 4"));
    const auto kind = static_cast<CallKind>(flags);
    std::vector<Variant> args;
    for (const WireValue& w : qdbus_cast<QList<WireValue>>(in[2]))
      args.push_back(FromWire(w, &objects));
    const Variant r = InvokeMember(object, id, kind, args);
    QList<WireValue> after;
    // Every argument is sent back after the call, so changes the member made to by-reference
    // arguments reach the caller.
    for (const Variant& a : args) after.push_back(ToWire(a, &objects));
    QDBusMessage answer = m.createReply();
    answer << QVariant::fromValue(ToWire(r, &objects)) << QVariant::fromValue(after);
    return answer;
  } catch (const AutomationError& x) {
    return errorOf(m, x.status(), toQt(x.what()));
  } catch (const std::exception& x) {
    return errorOf(m, OleStatus::Exception, toQt(engine::ExceptionText(x)));
  }
}

QDBusMessage ToolsBusServer::propertiesCall(const QDBusMessage& m, ToolsObject& tools) {
  const QString member = m.member();
  const QList<QVariant> in = m.arguments();
  // Only two properties exist, mapped to their member ids; any other name gives -1 and a "No such
  // property" error.
  auto propertyId = [](const QString& name) {
    return name == QLatin1String("Visible") ? 1 : name == QLatin1String("StayOnTop") ? 27 : -1;
  };
  auto ownInterface = [](const QString& iface) {
    return iface.isEmpty() || iface == QLatin1String(kToolsInterface.data());
  };
  try {
    if (member == QLatin1String("Get")) {
      if (m.signature() != QLatin1String("ss")) return invalidArgs(m, QStringLiteral("ss"));
      const int id = propertyId(in[1].toString());
      if (!ownInterface(in[0].toString()) || id < 0)
        return m.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such property"));
      const Variant v = tools.callMember(id, CallKind::PropertyGet, {});
      return m.createReply(QVariant::fromValue(QDBusVariant(static_cast<qint32>(v.toInt()))));
    }
    if (member == QLatin1String("Set")) {
      if (m.signature() != QLatin1String("ssv")) return invalidArgs(m, QStringLiteral("ssv"));
      const int id = propertyId(in[1].toString());
      if (!ownInterface(in[0].toString()) || id < 0)
        return m.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such property"));
      const QVariant value = qdbus_cast<QDBusVariant>(in[2]).variant();
      // The variant must hold exactly an int ("i"); a "u" or "x" value, for example, is refused.
      if (value.metaType() != QMetaType::fromType<int>())
        return m.createErrorReply(QDBusError::InvalidArgs,
                                  QStringLiteral("The property's type is \"i\""));
      Variant arg(static_cast<std::int32_t>(value.toInt()));
      tools.callMember(id, CallKind::PropertyPut, std::span<Variant>(&arg, 1));
      return m.createReply();
    }
    if (member == QLatin1String("GetAll")) {
      if (m.signature() != QLatin1String("s")) return invalidArgs(m, QStringLiteral("s"));
      QVariantMap all;
      // Any other interface name gets an empty map rather than an error.
      if (ownInterface(in[0].toString())) {
        all[QStringLiteral("Visible")] = tools.callMember(1, CallKind::PropertyGet, {}).toInt();
        all[QStringLiteral("StayOnTop")] = tools.callMember(27, CallKind::PropertyGet, {}).toInt();
      }
      return m.createReply(QVariant::fromValue(all));
    }
    return unknownMethod(m);
  } catch (const AutomationError& x) {
    return errorOf(m, x.status(), toQt(x.what()));
  } catch (const std::exception& x) {
    return errorOf(m, OleStatus::Exception, toQt(engine::ExceptionText(x)));
  }
}

}  // namespace kv::app::automation
