// "V77.Application" on the session bus: the recording 1C stand-in of the bridge's tests,
// served by the automation protocol (a class factory at /V77/Application, Kvoran.Dispatch on
// every object, values as (qv)), so that a walk of the test client through the calculator
// reaches 1C over the bus as it would reach a real server. Started by the bus from an
// activation file that a test writes; it ends with its bus.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "app/automation/automation_errors.h"
#include "app/automation/bus_values.h"
#include "app/automation/value_codec.h"
#include "tests/support/onec_standin.h"

namespace {

using kv::app::automation::AutomationError;
using kv::app::automation::FromWire;
using kv::app::automation::ToWire;
using kv::app::automation::WireValue;
using kv::engine::DispatchPtr;
using kv::engine::Variant;

const QString kName = QStringLiteral("V77.Application");
const QString kFactory = QStringLiteral("/V77/Application");
const QString kObjects = QStringLiteral("/V77/Objects/");

// Also serves as the object-path table: FromWire and ToWire are given this server, so objects that
// cross the bus become, or are found from, paths in objects_.
class StandInServer : public QDBusVirtualObject, public kv::app::automation::ObjectPaths {
 public:
  // Numbers start at 1 and each export takes a new one, even for an object already exported; the
  // object is held until Release. The first CreateInstance gives "/V77/Objects/1".
  std::string exportObject(const DispatchPtr& object) override {
    const int n = next_++;
    objects_[n] = object;
    return (kObjects + QString::number(n)).toStdString();
  }
  DispatchPtr importObject(const std::string& path) override {
    const QString p = QString::fromStdString(path);
    if (!p.startsWith(kObjects)) return {};
    // toInt of text that is not a number gives 0, which is never a key because numbering starts at
    // 1.
    const auto it = objects_.find(p.mid(kObjects.size()).toInt());
    return it == objects_.end() ? DispatchPtr() : it->second;
  }

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
    // Only method calls are answered; any other message is left to the bus.
    if (m.type() != QDBusMessage::MethodCallMessage) return false;
    bus.send(answer(m));
    return true;
  }

 private:
  QDBusMessage answer(const QDBusMessage& m) {
    const QString member = m.member();
    // Each CreateInstance exports app77() again under a new path.
    if (m.path() == kFactory) {
      if (member == QLatin1String("CreateInstance"))
        return m.createReply(QVariant::fromValue(
            QDBusObjectPath(QString::fromStdString(exportObject(oneC_.app77())))));
      return m.createErrorReply(QStringLiteral("Kvoran.Error.Unavailable"),
                                QStringLiteral("Operation unavailable"));
    }
    if (!m.path().startsWith(kObjects))
      return m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                                m.path());
    const int n = m.path().mid(kObjects.size()).toInt();
    const auto it = objects_.find(n);
    if (it == objects_.end())
      return m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                                m.path());
    const DispatchPtr object = it->second;
    const QList<QVariant> in = m.arguments();
    try {
      if (member == QLatin1String("Release")) {
        // Later calls on this path get UnknownObject.
        objects_.erase(n);
        return m.createReply();
      }
      if (member == QLatin1String("GetIDsOfNames")) {
        // The bus ids are indexes of names; the object looks each name up at its call.
        QList<int> ids;
        // A name the object cannot look up gets -1. Otherwise the id is its index in names_, which
        // is shared by all objects, so one name, in any case, has one id everywhere.
        for (const QString& name : in.value(0).toStringList()) {
          // Names arrive as UTF-8, and the objects and names_ hold CP1251 text.
          const std::string n = kv::cp1251::fromUtf8(name.toStdString());
          kv::engine::DispId id = -1;
          if (kv::engine::OleFailed(object->lookup(n, id))) {
            ids.push_back(-1);
            continue;
          }
          ids.push_back(idOfName(n));
        }
        return m.createReply(QVariant::fromValue(ids));
      }
      std::string name;
      if (member == QLatin1String("InvokeByName")) {
        name = kv::cp1251::fromUtf8(in.value(0).toString().toStdString());
      } else if (member == QLatin1String("Invoke")) {
        const int i = in.value(0).toInt();
        // Ids come from GetIDsOfNames; -1 and any other index outside names_ end here. The name is
        // then looked up again on this object.
        if (i < 0 || i >= static_cast<int>(names_.size()))
          return m.createErrorReply(QStringLiteral("Kvoran.Error.MemberNotFound"),
                                    QStringLiteral("Member not found"));
        name = names_[std::size_t(i)];
      } else {
        return m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                  member);
      }
      kv::engine::DispId id = -1;
      if (kv::engine::OleFailed(object->lookup(name, id)))
        return m.createErrorReply(QStringLiteral("Kvoran.Error.UnknownName"),
                                  QStringLiteral("Unknown name"));
      // The arguments are the name or id, the flags as a uint16, and the list of values.
      const auto flags = static_cast<kv::engine::DispatchFlags>(in.value(1).value<ushort>());
      std::vector<Variant> args;
      for (const WireValue& w : qdbus_cast<QList<WireValue>>(in.value(2)))
        args.push_back(FromWire(w, this));
      Variant result;
      // Every argument is marked by reference, so changes the object makes come back in the reply;
      // a property put asks for no result.
      const kv::engine::OleStatus s =
          object->invoke(id, flags, args, ~kv::engine::ByRefMask{0},
                         (flags & kv::engine::kDispatchPropertyPut) ? nullptr : &result);
      if (kv::engine::OleFailed(s))
        return m.createErrorReply(QStringLiteral("Kvoran.Error.Exception"),
                                  QStringLiteral("1C refused the call"));
      QList<WireValue> after;
      for (const Variant& a : args) after.push_back(ToWire(a, this));
      QDBusMessage reply = m.createReply();
      // The reply carries the result, followed by every argument as it stands after the call, in
      // order.
      reply << QVariant::fromValue(ToWire(result, this)) << QVariant::fromValue(after);
      return reply;
    } catch (const AutomationError&) {
      return m.createErrorReply(QStringLiteral("Kvoran.Error.TypeMismatch"),
                                QStringLiteral("Type mismatch"));
    } catch (const std::exception& e) {
      // The message is converted from CP1251 to UTF-8 for the bus.
      return m.createErrorReply(QStringLiteral("Kvoran.Error.Exception"),
                                QString::fromUtf8(kv::cp1251::toUtf8(e.what()).c_str()));
    }
  }

  // A linear, case-blind search; names_ only grows, so an id keeps its meaning for the life of the
  // process.
  int idOfName(const std::string& name) {
    for (std::size_t i = 0; i < names_.size(); ++i)
      if (kv::cp1251::sameText(names_[i], name)) return static_cast<int>(i);
    names_.push_back(name);
    return static_cast<int>(names_.size() - 1);
  }

  kv::testing::OneCStandIn oneC_;
  std::vector<std::string> names_;
  std::map<int, DispatchPtr> objects_;
  int next_ = 1;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Registered before any message is decoded.
  kv::app::automation::registerBusValueTypes();
  QDBusConnection bus = QDBusConnection::sessionBus();
  StandInServer server;
  if (!bus.registerVirtualObject(QStringLiteral("/V77"), &server, QDBusConnection::SubPath) ||
      !bus.registerService(kName)) {
    std::fprintf(stderr, "onec_bus_standin: no bus, or the name is taken\n");
    return 1;
  }
  // Every 500 ms the connection is checked, and the server quits once the session bus is gone.
  QTimer busCheck;
  QObject::connect(&busCheck, &QTimer::timeout, [&bus] {
    if (!bus.isConnected()) QCoreApplication::quit();
  });
  busCheck.start(500);
  return app.exec();
}
