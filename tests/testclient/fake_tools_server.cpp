// A stand-in "Kvoran.Tools" that answers every late-bound call with one malformed reply,
// chosen by its argument: error, unknown-tag, unlike-payload, other-signature,
// array-unlike-payload;
// "slow" answers with an object, 300 ms late.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTimer>

#include <cstdio>

namespace {

// The (qv) value of the bus: a uint16 tag and a variant payload, marshalled as a D-Bus structure
// by the two operators below.
struct Wire {
  quint16 type = 0;
  QDBusVariant payload;
};

QDBusArgument& operator<<(QDBusArgument& arg, const Wire& w) {
  arg.beginStructure();
  arg << w.type << w.payload;
  arg.endStructure();
  return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, Wire& w) {
  arg.beginStructure();
  arg >> w.type >> w.payload;
  arg.endStructure();
  return arg;
}

}  // namespace

// Lets Wire go into a QVariant; main registers it and its list with the bus before any message is
// answered.
Q_DECLARE_METATYPE(Wire)

namespace {

// Registered with SubPath, so every path under /Kvoran reaches handleMessage, and returning true
// claims every message.
class Tools : public QDBusVirtualObject {
 public:
  explicit Tools(QString mode) : mode_(std::move(mode)) {}

  // Nothing is advertised; callers reach members by name.
  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QString member = message.member();
    if (member == QLatin1String("CreateInstance")) {
      // Every CreateInstance gets the same path, whatever its arguments.
      connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath("/Kvoran/Tools/1"))));
    } else if (member == QLatin1String("Release")) {
      connection.send(message.createReply());
    } else if (member == QLatin1String("InvokeByName") && mode_ == QLatin1String("slow")) {
      // A well-formed object, a while later.
      message.setDelayedReply(true);
      // Tag 9 with an object path payload, followed by an empty list of arguments.
      const QDBusMessage reply = message.createReply(QList<QVariant>{
          QVariant::fromValue(
              Wire{9, QDBusVariant(QVariant::fromValue(QDBusObjectPath("/Kvoran/Objects/1")))}),
          QVariant::fromValue(QList<Wire>())});
      // The reply is built now and sent from the event loop 300 ms later; connection and reply are
      // captured by value because the references given to handleMessage end with this call.
      QTimer::singleShot(300, [connection, reply] { connection.send(reply); });
    } else if (member == QLatin1String("InvokeByName")) {
      connection.send(malformed(message));
    } else {
      connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
    }
    return true;
  }

 private:
  // Chosen by mode: "unknown-tag" sends tag 77 with an empty string, "array-unlike-payload" sends
  // tag 0x2003 with a plain int32 5, and any other mode, including an empty one, sends a single
  // int32 42 whose signature is not the (qv) and list pair.
  QDBusMessage malformed(const QDBusMessage& message) const {
    const auto pair = [&](Wire w) {
      return message.createReply(
          QList<QVariant>{QVariant::fromValue(w), QVariant::fromValue(QList<Wire>())});
    };
    if (mode_ == QLatin1String("error")) {
      return message.createErrorReply(QStringLiteral("Kvoran.Error.Exception"),
                                      QStringLiteral("stand-in refuses"));
    }
    if (mode_ == QLatin1String("unknown-tag")) return pair({77, QDBusVariant(QString())});
    if (mode_ == QLatin1String("unlike-payload")) {
      return pair({3, QDBusVariant(QStringLiteral("three"))});
    }
    if (mode_ == QLatin1String("array-unlike-payload")) {
      return pair({0x2003, QDBusVariant(QVariant::fromValue(qint32{5}))});
    }
    return message.createReply(QVariant::fromValue(qint32{42}));  // another signature
  }

  QString mode_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  qDBusRegisterMetaType<Wire>();
  qDBusRegisterMetaType<QList<Wire>>();
  // Without an argument the mode is empty, which selects the other-signature reply.
  Tools tools(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
  QDBusConnection bus = QDBusConnection::sessionBus();
  // The object is registered before the name is claimed, so any call addressed to the name finds a
  // path to answer it.
  if (!bus.registerVirtualObject(QStringLiteral("/Kvoran"), &tools, QDBusConnection::SubPath) ||
      !bus.registerService(QStringLiteral("Kvoran.Tools"))) {
    std::fputs("fake_tools_server: cannot serve\n", stderr);
    return 1;
  }
  return QCoreApplication::exec();
}
