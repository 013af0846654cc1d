// Stand-ins for the desktop's D-Bus services, for tests: logind's session Lock, the screen
// saver's Lock and the notification service's Notify. Each call is written to a log file,
// one line per call.
//
//   fake_desktop_services BUS_ADDRESS SERVICE LOG
//
// SERVICE is login1, screensaver or notifications. Prints "ready" once the name is owned and
// serves until terminated.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <cstdio>

namespace {

QString logFile;

void record(const QString& line) {
  QFile f(logFile);
  if (f.open(QIODevice::Append)) f.write((line + "\n").toUtf8());
}

class Session : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
 public slots:
  Q_SCRIPTABLE void Lock() { record("login1 Lock"); }
};

class ScreenSaver : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
 public slots:
  Q_SCRIPTABLE void Lock() { record("screensaver Lock"); }
};

class Notifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public slots:
  Q_SCRIPTABLE uint Notify(const QString& app, uint, const QString&, const QString& summary,
                           const QString& body, const QStringList&, const QVariantMap&, int) {
    record("notify " + app + "|" + summary + "|" + body);
    return 1;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4) return 64;
  logFile = QString::fromLocal8Bit(argv[3]);
  QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), "fake");
  if (!bus.isConnected()) return 1;
  const QString which = QString::fromLocal8Bit(argv[2]);
  Session session;
  ScreenSaver saver;
  Notifications notifications;
  const auto flags = QDBusConnection::ExportScriptableSlots;
  bool ok = false;
  if (which == "login1") {
    ok = bus.registerObject("/org/freedesktop/login1/session/auto", &session, flags) &&
         bus.registerService("org.freedesktop.login1");
  } else if (which == "screensaver") {
    ok = bus.registerObject("/org/freedesktop/ScreenSaver", &saver, flags) &&
         bus.registerService("org.freedesktop.ScreenSaver");
  } else if (which == "notifications") {
    ok = bus.registerObject("/org/freedesktop/Notifications", &notifications, flags) &&
         bus.registerService("org.freedesktop.Notifications");
  }
  if (!ok) return 2;
  std::puts("ready");
  std::fflush(stdout);
  return app.exec();
}

#include "fake_desktop_services.moc"
