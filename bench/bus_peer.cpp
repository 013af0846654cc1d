// The bus processes of the automation benchmark, one program in two roles:
//   bus_peer echo                          a bare QtDBus server under "Kvoran.BenchEcho" that
//                                          answers CreateInstance and InvokeByName with replies
//                                          of the protocol's shapes and does no work
//   bus_peer client NAME PATH CALLS EXPR   makes an instance at the factory PATH of NAME, then
//                                          calls InvokeByName("EvalExpr", 1, [EXPR, 0]) CALLS
//                                          times, waiting for each reply
// The client prints "<calls> <start ns> <end ns>" (the monotonic clock around its loop), then
// the latency of every call in nanoseconds, one a line.
#include <time.h>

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
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Wire {
  quint16 type = 0;
  QDBusVariant payload;
};

}  // namespace

Q_DECLARE_METATYPE(Wire)

namespace {

QDBusArgument& operator<<(QDBusArgument& a, const Wire& w) {
  a.beginStructure();
  a << w.type << w.payload;
  a.endStructure();
  return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, Wire& w) {
  a.beginStructure();
  a >> w.type >> w.payload;
  a.endStructure();
  return a;
}

long long nowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

class Echo : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
    if (m.type() != QDBusMessage::MethodCallMessage) return false;
    if (m.member() == QLatin1String("CreateInstance")) {
      bus.send(m.createReply(
          QVariant::fromValue(QDBusObjectPath(QStringLiteral("/Kvoran/BenchEcho/1")))));
    } else if (m.member() == QLatin1String("InvokeByName")) {
      // The result and the arguments handed back, as a server's reply carries them.
      QDBusMessage reply = m.createReply();
      reply << QVariant::fromValue(Wire{5, QDBusVariant(QVariant(0.0999983))})
            << m.arguments().value(2);
      bus.send(reply);
    } else {
      bus.send(m.createReply());
    }
    return true;
  }
};

int echo() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  Echo server;
  if (!bus.registerVirtualObject(QStringLiteral("/Kvoran"), &server, QDBusConnection::SubPath) ||
      !bus.registerService(QStringLiteral("Kvoran.BenchEcho")))
    return 1;
  QTimer busCheck;
  QObject::connect(&busCheck, &QTimer::timeout, [&bus] {
    if (!bus.isConnected()) QCoreApplication::quit();
  });
  busCheck.start(500);
  return QCoreApplication::exec();
}

int client(const QString& name, const QString& factory, int calls, const QString& expr) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  const QDBusMessage made =
      bus.call(QDBusMessage::createMethodCall(name, factory, QStringLiteral("Kvoran.ClassFactory"),
                                              QStringLiteral("CreateInstance")),
               QDBus::Block, 60000);
  if (made.type() != QDBusMessage::ReplyMessage) {
    std::fprintf(stderr, "CreateInstance: %s\n", made.errorMessage().toLocal8Bit().constData());
    return 1;
  }
  const QString path = made.arguments().value(0).value<QDBusObjectPath>().path();
  const QList<Wire> args{Wire{8, QDBusVariant(expr)}, Wire{3, QDBusVariant(0)}};
  QDBusMessage call = QDBusMessage::createMethodCall(name, path, QStringLiteral("Kvoran.Dispatch"),
                                                     QStringLiteral("InvokeByName"));
  call << QStringLiteral("EvalExpr") << QVariant::fromValue(quint16{1})
       << QVariant::fromValue(args);
  // A few calls first: the server's first evaluation and the connection's first replies.
  for (int i = 0; i < 20; ++i) bus.call(call, QDBus::Block, 60000);
  std::vector<long long> latencies;
  latencies.reserve(static_cast<std::size_t>(calls));
  const long long start = nowNs();
  for (int i = 0; i < calls; ++i) {
    const long long t0 = nowNs();
    const QDBusMessage r = bus.call(call, QDBus::Block, 60000);
    latencies.push_back(nowNs() - t0);
    if (r.type() != QDBusMessage::ReplyMessage) {
      std::fprintf(stderr, "EvalExpr: %s\n", r.errorMessage().toLocal8Bit().constData());
      return 1;
    }
  }
  const long long end = nowNs();
  bus.call(QDBusMessage::createMethodCall(name, path, QStringLiteral("Kvoran.Dispatch"),
                                          QStringLiteral("Release")));
  std::printf("%d %lld %lld\n", calls, start, end);
  for (long long l : latencies) std::printf("%lld\n", l);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  qDBusRegisterMetaType<Wire>();
  qDBusRegisterMetaType<QList<Wire>>();
  const QStringList args = QCoreApplication::arguments();
  if (args.size() == 2 && args[1] == QLatin1String("echo")) return echo();
  if (args.size() == 6 && args[1] == QLatin1String("client"))
    return client(args[2], args[3], args[4].toInt(), args[5]);
  std::fprintf(stderr, "usage: bus_peer echo | client NAME PATH CALLS EXPR\n");
  return 2;
}
