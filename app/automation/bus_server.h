// The bus service "Kvoran.Tools": the class factory /Kvoran/Tools, one bus object per
// instance /Kvoran/Tools/<n> owned by the connection that made it, and the objects handed out
// in results /Kvoran/Objects/<n>. Every call is checked for the caller's user first. The
// protocol is that of docs/automation.md.
//
//   ToolsBusServer server(host, QDBusConnection::sessionBus(), {startedForAutomation, quit});
//   server.start();   // at the end of the window's first tick
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/automation/tools_object.h"
#include "app/automation/value_codec.h"

class QDBusServiceWatcher;

namespace kv::app::automation {

inline constexpr const char* kBusName = "Kvoran.Tools";
inline constexpr const char* kFactoryPath = "/Kvoran/Tools";
inline constexpr const char* kObjectsPath = "/Kvoran/Objects";

// The largest call the service takes, and the largest reply it sends, as the bus carries
// them (wire_size.h: padding, signatures and texts in UTF-8 counted). A larger call is refused
// before anything of it is used, and a larger result is replaced by the error, with
// org.freedesktop.DBus.Error.LimitsExceeded; the service serves on. (Below the 32 MB that a
// bus takes by default, so no reply of the service is one the bus would refuse.)
inline constexpr std::size_t kMaxMessageBytes = std::size_t{16} << 20;

class ToolsBusServer : public QObject {
  Q_OBJECT

 public:
  struct Options {
    // A process started by the bus quits 1 s after its last instance ended and no call of a
    // client still connected runs (a call that outlives the instances keeps it until it
    // returns), and 60 s after its start when none came.
    bool startedForAutomation = false;
    // Leaves the event loop; called with no call of a client on the stack.
    std::function<void()> quit;
    // Ends the process where it stands: called instead of quit when runs whose clients have
    // all gone are still on the stack (each may wait in something that never returns: a
    // download without an answer, a dialog).
    std::function<void()> exitNow;
    // How long an automation start waits for its first instance.
    int firstInstanceTimeoutMs = 60000;
    // How long it stays after its last instance ended, for a client that releases and
    // creates again at once.
    int lastInstanceGraceMs = 1000;
  };

  ToolsBusServer(ToolsHost& host, QDBusConnection bus, Options options);
  ~ToolsBusServer() override;

  // Registers the object tree and asks for the name (queued behind an owner, never taking it
  // from one). False when there is no bus or the tree cannot be registered.
  bool start();

  // Live instances (the window's close asks before it ends them).
  int instanceCount() const { return static_cast<int>(instances_.size()); }

  // The message handler of the object tree (public for the tree object only).
  bool handle(const QDBusMessage& message, const QDBusConnection& connection);
  QString introspect(const QString& path) const;

 private:
  struct Owned {
    engine::DispatchPtr object;
    QString owner;
  };
  class CallObjects;

  // A call being handled; calls nest while a run pumps messages, the innermost last.
  struct ActiveCall {
    QString sender;
    bool callerGone = false;
  };

  bool callerAllowed(const QString& sender);
  // The engine is asked to stop exactly while the innermost call's caller has gone: that run
  // ends, and one begun inside it or around it for a caller still there goes on.
  void syncStop();
  QDBusMessage serve(const QDBusMessage& m, const QString& sender);
  void ownerGone(const QString& owner);
  void watch(const QString& owner);
  // An instance lives, or a call of a client that is still connected runs.
  bool held() const;
  void checkQuit();
  void endOfGrace();
  void quitNow();
  void endProcess();
  void reply(const QDBusMessage& call, const QDBusMessage& answer);

  QDBusMessage factoryCall(const QDBusMessage& m, const QString& sender);
  QDBusMessage objectCall(const QDBusMessage& m, const engine::DispatchPtr& object,
                          const QString& sender, bool tools);
  QDBusMessage typedCall(const QDBusMessage& m, ToolsObject& tools, CallObjects& objects);
  QDBusMessage dispatchCall(const QDBusMessage& m, engine::Dispatch& object, CallObjects& objects);
  QDBusMessage propertiesCall(const QDBusMessage& m, ToolsObject& tools);

  ToolsHost& host_;
  QDBusConnection bus_;
  Options options_;
  std::unique_ptr<QObject> tree_;
  QDBusServiceWatcher* watcher_ = nullptr;
  std::map<std::uint64_t, Owned> instances_;
  std::map<std::uint64_t, Owned> objects_;
  std::uint64_t nextInstance_ = 1;
  std::uint64_t nextObject_ = 1;
  bool hadInstance_ = false;
  bool quitting_ = false;
  // Given up after the grace period: new clients start a new server.
  bool nameReleased_ = false;
  QTimer graceTimer_;
  std::unordered_map<std::string, bool> allowedCallers_;
  std::vector<ActiveCall> active_;
  bool stopRequested_ = false;
  QTimer firstInstanceTimer_;
  // A process started by the bus ends with its bus.
  QTimer busCheck_;
};

}  // namespace kv::app::automation
