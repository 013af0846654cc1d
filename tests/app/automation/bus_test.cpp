// The automation service on a private session bus of each test, started by the bus from its
// activation file as clients start it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/automation/bus_values.h"
#include "app/automation/dbus_proxy.h"
#include "engine/runtime/script.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/ole_registry.h"
#include "engine/stdlib/functions.h"
#include "platform/file_io.h"
#include "tests/app/test_environment.h"
#include "tests/support/run_command.h"

namespace kv::app::automation {
namespace {

using namespace std::chrono_literals;

// Registers test::EngineEnvironment with gtest once for the whole binary, so the script engine is
// set up before any test runs; the constant exists only to force that registration at static
// initialisation, hence maybe_unused.
[[maybe_unused]] ::testing::Environment* const kEngine =
    ::testing::AddGlobalTestEnvironment(new test::EngineEnvironment);

// One QCoreApplication for the whole process, built on first call and reused by every test;
// startBus calls it before connecting to a bus, and waitUntil uses it to process events. argc and
// argv are static because QCoreApplication keeps referring to them for as long as it lives.
QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "app_automation_bus_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication a(argc, argv);
  return a;
}

using kv::test::shellQuoted;

// Runs a shell command line; its standard output and exit status.
std::pair<std::string, int> run(const std::string& command) {
  // Standard error is folded into the output, so a failing command's message appears next to the
  // exit code in the assertions that print it.
  kv::test::CommandResult r = kv::test::runCommand(command + " 2>&1");
  return {std::move(r.out), r.exitCode};
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string instead of an
// error, and readmeSection and the guide test rely on that empty result.
std::string fileText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The README's short section on automation; its example is one of the automation guide's.
std::string readmeSection() {
  // The section runs from its heading to the next second-level heading, or to the end of the
  // README when none follows; without the heading the result is empty and the README check below
  // finds no lines to compare.
  const std::string text = fileText(KVORAN_README);
  const auto from = text.find("## Automation over D-Bus");
  if (from == std::string::npos) return {};
  const auto to = text.find("\n## ", from + 3);
  return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The first fenced block of the language in text.
std::string codeBlock(const std::string& text, const std::string& language) {
  // With language "sh" the fence is "```sh\n" and the block starts just after it; if no closing
  // fence follows, find gives npos and substr clamps, so the block runs to the end of the text.
  const std::string fence = "```" + language + "\n";
  const auto from = text.find(fence);
  if (from == std::string::npos) return {};
  const auto body = from + fence.size();
  return text.substr(body, text.find("```", body) - body);
}

// Each test gets its own dbus-daemon in a fresh temporary folder, with XDG_DATA_HOME inside it:
// -RegServer writes its service file there, and standard_session_servicedirs lets this bus find it
// and start the server.
class Bus : public ::testing::Test {
 protected:
  void SetUp() override { startBus(false); }

  // The order matters: the environment variables are set before dbus-daemon is launched, so the
  // daemon inherits them and passes them on to the server it activates; the client connection is
  // made only after the daemon has printed its address. everyUser opens the bus to every user id.
  void startBus(bool everyUser) {
    app();
    // mkdtemp replaces the XXXXXX in place, so dir_ receives the real folder name.
    char pattern[] = "/tmp/kv_bus_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::create_directories(dir_ + "/xdg");
    std::filesystem::create_directories(dir_ + "/prog");
    // The folder is opened to everybody so that a client running under another user id, as in
    // OtherUsersAreRefused, can reach the socket the daemon creates in it.
    std::filesystem::permissions(dir_, std::filesystem::perms::all);
    // unix:dir= makes the daemon create its socket inside the test folder. The raised limits let
    // the oversized-call test reach the service. With everyUser, EXTERNAL authentication and allow
    // user="*" admit any user id; the policy lets anyone send to any name and own any name.
    const std::string config =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:dir=" +
        dir_ +
        "</listen>"
        "<standard_session_servicedirs/>"
        // The limits of the session bus as distributions configure it (a bus's own default
        // refuses messages over 32 MB before they reach the service).
        "<limit name=\"max_incoming_bytes\">1000000000</limit>"
        "<limit name=\"max_outgoing_bytes\">1000000000</limit>"
        "<limit name=\"max_message_size\">1000000000</limit>" +
        std::string(everyUser ? "<auth>EXTERNAL</auth>" : "") + "<policy context=\"default\">" +
        std::string(everyUser ? "<allow user=\"*\"/>" : "") +
        "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
        "<allow own=\"*\"/></policy></busconfig>\n";
    ASSERT_TRUE(writeFileBytes(dir_ + "/bus.conf", config));
    setenv("XDG_DATA_HOME", (dir_ + "/xdg").c_str(), 1);
    setenv("KVORAN_PROGRAM_DIR", (dir_ + "/prog/").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // --fork returns once the daemon has detached; --print-address and --print-pid both write to
    // standard output, address first, then pid, and the two lines are read in that order.
    const auto [out, code] = run("dbus-daemon --config-file=" + dir_ +
                                 "/bus.conf --fork --print-address=1 --print-pid=1");
    ASSERT_EQ(code, 0) << out;
    std::istringstream lines(out);
    std::getline(lines, address_);
    lines >> daemon_;
    // A pid of 0 means the second line did not parse as a number, for example when the daemon
    // printed an error instead.
    ASSERT_GT(daemon_, 0) << out;
    // Set before any client starts, so gdbus, the Python clients and the server started by the bus
    // all use this private bus and not the user's session bus.
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    // Qt keeps named connections in a process-wide table, and connectToBus with a name already in
    // it returns the existing connection; the pid and folder make the name unique to this bus.
    connection_ = QString::fromStdString("client" + std::to_string(getpid()) + dir_);
    bus_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QString::fromStdString(address_), connection_));
    ASSERT_TRUE(bus_->isConnected());
    registerBusValueTypes();
  }

  // The server is killed while bus_ still exists, because serverPid asks the bus for it; only then
  // is the client connection dropped and the daemon stopped. daemon_ is reset to 0, so a second
  // TearDown, as OtherUsersAreRefused triggers, signals nothing.
  void TearDown() override {
    if (const pid_t server = serverPid(); server > 0) kill(server, SIGKILL);
    bus_.reset();
    QDBusConnection::disconnectFromBus(connection_);
    if (daemon_ > 0) kill(daemon_, SIGTERM);
    daemon_ = 0;
    // The daemon removes its socket as it ends: the folder goes after it.
    for (int tries = 0; tries < 50; ++tries) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
      if (!ec) break;
      std::this_thread::sleep_for(10ms);
    }
  }

  // -RegServer writes Kvoran.Tools.service under xdg/dbus-1/services, as the first test checks;
  // ReloadConfig makes the bus rescan its service folders at once, so the next call can activate
  // the server.
  void regServer() {
    const auto [out, code] = run(std::string(KVORAN_PROGRAM) + " -RegServer");
    ASSERT_EQ(code, 0) << out;
    // The bus lists the new file at once (it would otherwise notice it a moment later).
    bus_->call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig")));
  }

  // Returns 0 when there is no connection or no process owns Kvoran.Tools, because the bus then
  // replies with an error and the reply is invalid; TearDown relies on this 0 to skip the kill.
  pid_t serverPid() {
    if (!bus_) return 0;
    const QDBusReply<uint> pid = bus_->interface()->servicePid(QStringLiteral("Kvoran.Tools"));
    return pid.isValid() ? static_cast<pid_t>(pid.value()) : 0;
  }

  // An error reply yields QDBusReply's default false, so a bus that cannot answer also counts as
  // no server.
  bool serverRunning() {
    return bus_->interface()->isServiceRegistered(QStringLiteral("Kvoran.Tools")).value();
  }

  // Blocks for up to 30 s and returns whatever comes back, an error reply included, so callers
  // check type() or errorName(). Passing `on` makes the call from another connection, which the
  // service treats as a different client.
  QDBusMessage call(const QString& path, const QString& iface, const QString& member,
                    const QVariantList& args = {}, QDBusConnection* on = nullptr) {
    QDBusMessage m =
        QDBusMessage::createMethodCall(QStringLiteral("Kvoran.Tools"), path, iface, member);
    m.setArguments(args);
    return (on ? on : bus_.get())->call(m, QDBus::Block, 30000);
  }

  // The child nodes the service's root lists, once their count has come down to 1 or the time
  // has run out.
  int nodesAfter(std::chrono::steady_clock::duration limit) {
    // Counts the <node name= entries in the root's introspection XML, one for each child object
    // the service lists; a failed call yields 0, which keeps the loop waiting.
    const auto nodes = [&] {
      return call(QStringLiteral("/Kvoran/Tools"),
                  QStringLiteral("org.freedesktop.DBus.Introspectable"),
                  QStringLiteral("Introspect"))
          .arguments()
          .value(0)
          .toString()
          .count(QStringLiteral("<node name="));
    };
    // Polls every 20 ms until only one child is left, or until the limit runs out; the final count
    // is returned either way so the caller's assertion shows it.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (nodes() != 1 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return nodes();
  }

  // The first call starts the server through bus activation. On failure the EXPECT records it but
  // execution goes on, and value(0) of an empty argument list gives an empty path, which
  // OtherUsersAreRefused tests with isEmpty.
  QString createInstance(QDBusConnection* on = nullptr) {
    const QDBusMessage r =
        call(QStringLiteral("/Kvoran/Tools"), QStringLiteral("Kvoran.ClassFactory"),
             QStringLiteral("CreateInstance"), {}, on);
    EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    return r.arguments().value(0).value<QDBusObjectPath>().path();
  }

  // Unpacks a reply argument, which arrives as a QDBusArgument, into the test's WireValue.
  static WireValue wire(const QVariant& v) { return qdbus_cast<WireValue>(v); }
  // A text value in wire form: tag 8 with payload kind 's' and the text in the fifth field; the
  // integer and real fields stay 0.
  static QVariant text(const char* s) {
    return QVariant::fromValue(WireValue{8, 's', 0, 0, s, {}, {}});
  }
  // An integer value in wire form: tag 3 with payload kind 'i' and the integer in the third field.
  static QVariant integer(int i) {
    return QVariant::fromValue(WireValue{3, 'i', i, 0, {}, {}, {}});
  }
  // Builds the argument array that Invoke and InvokeByName take, one WireValue for each QVariant;
  // each input is expected to hold a WireValue already, as text() and integer() produce.
  static QVariant list(std::initializer_list<QVariant> values) {
    QList<WireValue> l;
    for (const QVariant& v : values) l.push_back(v.value<WireValue>());
    return QVariant::fromValue(l);
  }

  std::string dir_;
  std::string address_;
  // 0 while no daemon runs; TearDown sends SIGTERM only to a positive pid.
  pid_t daemon_ = 0;
  QString connection_;
  std::unique_ptr<QDBusConnection> bus_;
};

// kTools is the typed interface with named methods; kDispatch is the late-bound one, which calls
// members through ids or names and an argument array.
const QString kTools = QStringLiteral("Kvoran.ITools");
const QString kDispatch = QStringLiteral("Kvoran.Dispatch");

TEST_F(Bus, RegistrationActivationAndTheEndOfTheLastInstance) {
  regServer();
  std::string file;
  std::ifstream(dir_ + "/xdg/dbus-1/services/Kvoran.Tools.service") >> std::noskipws >> file;
  // The service file must read exactly as shown: the program path in single quotes, followed by
  // -Embedding.
  std::ifstream in(dir_ + "/xdg/dbus-1/services/Kvoran.Tools.service");
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), "[D-BUS Service]\nName=Kvoran.Tools\nExec='" + std::string(KVORAN_PROGRAM) +
                         "' -Embedding\n");
  // The path is a child of the factory path /Kvoran/Tools, one per instance.
  const QString path = createInstance();
  EXPECT_TRUE(path.startsWith(QStringLiteral("/Kvoran/Tools/"))) << path.toStdString();

  // Typed and late-bound calls agree.
  const QDBusMessage typed =
      call(path, kTools, QStringLiteral("EvalExpr"), {QStringLiteral("10 * sin(0.01)"), 0});
  ASSERT_EQ(typed.type(), QDBusMessage::ReplyMessage) << typed.errorMessage().toStdString();
  const WireValue t = wire(typed.arguments()[0]);
  // Name lookup ignores case, since "evalexpr" resolves to id 8, and an unknown name yields -1 in
  // its slot instead of failing the whole call.
  const QDBusMessage ids = call(path, kDispatch, QStringLiteral("GetIDsOfNames"),
                                {QStringList{QStringLiteral("evalexpr"), QStringLiteral("nope")}});
  EXPECT_EQ(qdbus_cast<QList<int>>(ids.arguments()[0]), (QList<int>{8, -1}));
  // Invoke takes id 8 from the lookup above, flags 1 as a uint16, and the two arguments in wire
  // form; the reply's first argument is the result.
  const QDBusMessage late =
      call(path, kDispatch, QStringLiteral("Invoke"),
           {8, QVariant::fromValue<ushort>(1), list({text("10 * sin(0.01)"), integer(0)})});
  ASSERT_EQ(late.type(), QDBusMessage::ReplyMessage) << late.errorMessage().toStdString();
  const WireValue l = wire(late.arguments()[0]);
  EXPECT_EQ(t.type, 5);
  EXPECT_EQ(l.type, 5);
  EXPECT_DOUBLE_EQ(t.real, l.real);
  // 10 * sin(0.01) = 10 × 0.00999983… ≈ 0.0999983; both calls must give this same double, tag 5.
  EXPECT_NEAR(t.real, 0.0999983, 1e-6);

  // 13 and 21 hand the variant back unassigned.
  for (const char* member : {"DisconnectFrom_1Cv7", "DestroyObject_1Cv7"}) {
    // These calls pass integer 4 as the argument the member hands back.
    const QDBusMessage r = call(path, kTools, QString::fromLatin1(member), {integer(4)});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    // The reply carries an int status followed by a struct of a uint16 and a variant; the struct
    // is the handed-back argument, and tag 0 in it is checked next.
    ASSERT_EQ(r.signature(), QStringLiteral("i(qv)"));
    EXPECT_EQ(r.arguments()[0].toInt(), 1);
    EXPECT_EQ(wire(r.arguments()[1]).type, 0);
  }
  // Properties.
  const QDBusMessage set =
      call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
           {kTools, QStringLiteral("StayOnTop"), QVariant::fromValue(QDBusVariant(1))});
  EXPECT_EQ(set.type(), QDBusMessage::ReplyMessage) << set.errorMessage().toStdString();
  const QDBusMessage get = call(path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                QStringLiteral("Get"), {kTools, QStringLiteral("StayOnTop")});
  EXPECT_EQ(qdbus_cast<QDBusVariant>(get.arguments()[0]).variant().toInt(), 1);

  // Released and made again at once: the same server serves the new instance.
  const pid_t server = serverPid();
  EXPECT_GT(server, 0);
  // Releasing the only instance and creating another straight away must not cause a new server
  // process to be started: the pid is compared below.
  EXPECT_EQ(call(path, kDispatch, QStringLiteral("Release")).type(), QDBusMessage::ReplyMessage);
  const QString again = createInstance();
  EXPECT_EQ(serverPid(), server);

  // Release ends the last instance, and the server started for it.
  EXPECT_EQ(call(again, kDispatch, QStringLiteral("Release")).type(), QDBusMessage::ReplyMessage);
  // Waits up to 5 s for both the bus name to disappear and the process to end; kill with signal 0
  // only probes whether the pid still exists.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while ((serverRunning() || kill(server, 0) == 0) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(serverRunning());
  EXPECT_NE(kill(server, 0), 0);

  // Unregistered: the bus knows no such service.
  const auto [out, code] = run(std::string(KVORAN_PROGRAM) + " -UnregServer");
  EXPECT_EQ(code, 0) << out;
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/xdg/dbus-1/services/Kvoran.Tools.service"));
  // Once the program has unregistered and no process owns the name, the bus answers ServiceUnknown
  // instead of starting anything.
  const QDBusMessage gone =
      call(QStringLiteral("/Kvoran/Tools"), QStringLiteral("Kvoran.ClassFactory"),
           QStringLiteral("CreateInstance"));
  EXPECT_EQ(gone.errorName(), QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"));
}

TEST_F(Bus, BatchesStatusesAndErrorsByName) {
  regServer();
  const QString path = createInstance();
  // The third argument declares LIMIT as an Integer of 21 for the batch, so total becomes 21 × 2 =
  // 42, which fs_GetVal reads afterwards.
  const QDBusMessage ok =
      call(path, kTools, QStringLiteral("ExecuteBatch"),
           {QStringLiteral("var total: Integer;\nbegin total := LIMIT * 2 end."), 1,
            QStringLiteral("LIMIT Integer 21")});
  EXPECT_EQ(ok.arguments().value(0).toInt(), 1) << ok.errorMessage().toStdString();
  const WireValue total = wire(
      call(path, kTools, QStringLiteral("fs_GetVal"), {QStringLiteral("total")}).arguments()[0]);
  EXPECT_EQ(total.type, 3);
  EXPECT_EQ(total.integer, 42);
  // A run-time error: the call's error carries the message, the status the two empty parts.
  const QDBusMessage bad =
      call(path, kTools, QStringLiteral("ExecuteBatch"),
           {QStringLiteral("var i: Integer; begin i := StrToInt('boom') end."), 1, QString()});
  EXPECT_EQ(bad.errorName(), QStringLiteral("Kvoran.Error.Exception"));
  EXPECT_TRUE(bad.errorMessage().contains(QStringLiteral("boom")))
      << bad.errorMessage().toStdString();
  EXPECT_EQ(
      call(path, kTools, QStringLiteral("ExecuteBatch_Result")).arguments().value(0).toString(),
      QStringLiteral("err: realtime ->  at "));
  // Cyrillic texts cross as UTF-8.
  const QDBusMessage cyr = call(path, kTools, QStringLiteral("EvalExpr"),
                                {QString::fromUtf8("'\xd0\x9f\xd1\x80\xd0\xb8' + '\xd0\xb2'"), 0});
  EXPECT_EQ(QString::fromStdString(wire(cyr.arguments()[0]).text),
            QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2"));

  // Each malformed call is refused by name, and the server serves on.
  const QVariant flags1 = QVariant::fromValue<ushort>(1);
  // A single dimension from 0 to 3 promises four elements, but none are supplied.
  WireValue badBounds{0x200C, 'a', 0, 0, {}, {{0, 3}}, {}};
  // 65 dimensions of 0..0 multiply to exactly one element, and one is supplied, so only the count
  // of dimensions is wrong.
  WireValue deepDims{0x200C, 'a', 0, 0, {}, std::vector<std::pair<int, int>>(65, {0, 0}), {}};
  deepDims.elements.push_back(WireValue{3, 'i', 1, 0, {}, {}, {}});
  // Each row names the call's path, interface, member and arguments, and the D-Bus error name
  // expected. Malformed argument values map to Kvoran.Error names; mistakes in the D-Bus call
  // itself, such as a wrong signature, keep the standard org.freedesktop names. "foreign path"
  // passes an object path this service never handed out, and "no running object" asks the factory
  // for an active object while none is registered.
  const struct {
    const char* name;
    QString path, iface, member;
    QVariantList args;
    const char* error;
  } cases[] = {
      {"wrong signature",
       path,
       kTools,
       QStringLiteral("EvalExpr"),
       {1, 2},
       "org.freedesktop.DBus.Error.InvalidArgs"},
      {"unknown tag",
       path,
       kDispatch,
       QStringLiteral("Invoke"),
       {8, flags1, list({QVariant::fromValue(WireValue{77, 's', 0, 0, "", {}, {}}), integer(0)})},
       "Kvoran.Error.TypeMismatch"},
      {"payload unlike its tag",
       path,
       kDispatch,
       QStringLiteral("Invoke"),
       {8, flags1, list({QVariant::fromValue(WireValue{3, 's', 0, 0, "1", {}, {}}), integer(0)})},
       "Kvoran.Error.TypeMismatch"},
      {"bounds unlike the elements",
       path,
       kDispatch,
       QStringLiteral("Invoke"),
       {26, flags1, list({QVariant::fromValue(badBounds)})},
       "Kvoran.Error.TypeMismatch"},
      {"65 dimensions",
       path,
       kDispatch,
       QStringLiteral("Invoke"),
       {26, flags1, list({QVariant::fromValue(deepDims)})},
       "Kvoran.Error.TypeMismatch"},
      {"foreign path",
       path,
       kDispatch,
       QStringLiteral("Invoke"),
       {26, flags1,
        list({QVariant::fromValue(WireValue{9, 'o', 0, 0, "/Kvoran/Objects/999", {}, {}})})},
       "Kvoran.Error.TypeMismatch"},
      {"wrong count",
       path,
       kDispatch,
       QStringLiteral("Invoke"),
       {8, flags1, list({integer(0)})},
       "Kvoran.Error.BadParamCount"},
      {"unknown id",
       path,
       kDispatch,
       QStringLiteral("Invoke"),
       {99, flags1, list({})},
       "Kvoran.Error.MemberNotFound"},
      {"unknown name",
       path,
       kDispatch,
       QStringLiteral("InvokeByName"),
       {QStringLiteral("Nope"), flags1, list({})},
       "Kvoran.Error.UnknownName"},
      {"bad flags",
       path,
       kDispatch,
       QStringLiteral("Invoke"),
       {25, QVariant::fromValue<ushort>(9), list({})},
       "org.freedesktop.DBus.Error.InvalidArgs"},
      {"an argument that does not convert",
       path,
       kTools,
       QStringLiteral("ExecuteBatch_Result"),
       {1},
       "org.freedesktop.DBus.Error.InvalidArgs"},
      {"the 1C bridge",
       path,
       kTools,
       QStringLiteral("Get_Count_Regs_1Cv7"),
       {integer(1)},
       "Kvoran.Error.Exception"},
      {"no running object",
       QStringLiteral("/Kvoran/Tools"),
       QStringLiteral("Kvoran.ClassFactory"),
       QStringLiteral("GetActiveObject"),
       {},
       "Kvoran.Error.Unavailable"},
      {"unknown object",
       QStringLiteral("/Kvoran/Tools/424242"),
       kTools,
       QStringLiteral("ExecuteBatch_Result"),
       {},
       "org.freedesktop.DBus.Error.UnknownObject"},
      {"unknown method",
       path,
       kTools,
       QStringLiteral("Nope"),
       {},
       "org.freedesktop.DBus.Error.UnknownMethod"},
  };
  // An empty dimension empties the array wherever it stands: both orders are the same value.
  for (const std::vector<std::pair<int, int>>& bounds :
       {std::vector<std::pair<int, int>>{{0, -1}, {INT_MIN, INT_MAX}},
        std::vector<std::pair<int, int>>{{INT_MIN, INT_MAX}, {0, -1}}}) {
    // The first lower bound, 0 or INT_MIN, tells the two orders apart in a failure message.
    SCOPED_TRACE(bounds[0].first);
    // INT_MIN..INT_MAX alone would count 2^32 elements, but with 0..-1, which is empty, in either
    // position the array holds nothing, and a bounds list with no elements must be accepted.
    const QDBusMessage r =
        call(path, kTools, QStringLiteral("DisconnectFrom_1Cv7"),
             {QVariant::fromValue(WireValue{0x200C, 'a', 0, 0, {}, bounds, {}})});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    EXPECT_EQ(r.arguments()[0].toInt(), 1);
  }
  // After every refused call, 6 * 7 must still give 42, showing the server neither stopped nor got
  // stuck on the bad message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QDBusMessage r = call(c.path, c.iface, c.member, c.args);
    EXPECT_EQ(r.errorName().toStdString(), c.error) << r.errorMessage().toStdString();
    const QDBusMessage good =
        call(path, kTools, QStringLiteral("EvalExpr"), {QStringLiteral("6 * 7"), 0});
    EXPECT_EQ(wire(good.arguments().value(0)).integer, 42);
  }
}

// Every script runs as a batch, and r is read back with fs_GetVal. Each expected r is what the
// code yields for a box closed unanswered: 2 for the closed MessageDlg and the closed ShowModal, 0
// for false and empty selections, and -1 from Sel_from_List.
TEST_F(Bus, EveryKindOfBoxReturnsOnAServerWithoutADisplay) {
  // The bus starts the server on the offscreen platform: nobody can close a box there, so each
  // answers at once as a closed box does.
  regServer();
  const QString path = createInstance();
  const struct {
    const char* kind;
    const char* script;  // sets r
    int r;
  } cases[] = {
      {"ShowMessage",
       "begin ShowMessage('\xd0\x93\xd0\xbe\xd1\x82\xd0\xbe\xd0\xb2\xd0\xbe'); r := 1; end.", 1},
      {"MessageDlg: the close box's mrCancel",
       "begin r := MessageDlg('Save?', mtConfirmation, mbYesNoCancel); end.", 2},
      {"List_View",
       "var L: TStringList; begin L := TStringList.Create; L.Add('a');"
       " if List_View('h', L, True) then r := 1 else r := 0; L.Free; end.",
       0},
      {"Sel_from_List",
       "var L: TStringList; s: String; begin L := TStringList.Create;"
       " L.Add('a'); r := Sel_from_List('h', L, 0, s); L.Free; end.",
       -1},
      {"Text_View",
       "var L: TStringList; begin L := TStringList.Create; L.Add('a');"
       " if Text_View('c', 'h', L, nil) then r := 1 else r := 0; L.Free; end.",
       0},
      {"StringGrid_View",
       "var f: TForm; g: TStringGrid; begin f := TForm.Create(nil);"
       " g := fs_Create_StringGrid(f, f);"
       " if StringGrid_View('c', 'h', g, True) then r := 1 else r := 0;"
       " f.Free; end.",
       0},
      {"SelectFile_Open", "begin r := Length(SelectFile_Open('', '', '', 'Open')); end.", 0},
      {"SelectFile_Save", "begin r := Length(SelectFile_Save('', 'a.txt', '', 'Save')); end.", 0},
      {"SelectDir", "begin r := Length(SelectDir('Folder')); end.", 0},
      {"the spreadsheet import dialog",
       "var P, F: TStringList; begin P := TStringList.Create;"
       " F := TStringList.Create;"
       " if Excel_SelectFile(P, F) then r := 1 else r := 0;"
       " P.Free; F.Free; end.",
       0},
      {"a script's form: ShowModal",
       "var f: TForm; begin f := TForm.Create(nil);"
       " r := f.ShowModal; f.Free; end.",
       2},
      {"the table editor",
       "var L: TStringList; begin L := TStringList.Create;"
       " L.Add('create table t (a integer)'); DB_ExecSQL('', L); L.Free;"
       " if DB_Table_Edit('h', '', 't', '', '') then r := 1 else r := 0; end.",
       0},
  };
  // The "var r: Integer;" prefix declares r for every script, so each script only assigns it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const auto started = std::chrono::steady_clock::now();
    const QDBusMessage ran =
        call(path, kTools, QStringLiteral("ExecuteBatch"),
             {QString::fromStdString(std::string("var r: Integer;\n") + c.script), 1, QString()});
    ASSERT_EQ(ran.type(), QDBusMessage::ReplyMessage) << ran.errorMessage().toStdString();
    // On a failed status, the assertion prints ExecuteBatch_Result, which holds the batch's error
    // text.
    EXPECT_EQ(ran.arguments().value(0).toInt(), 1)
        << call(path, kTools, QStringLiteral("ExecuteBatch_Result"))
               .arguments()
               .value(0)
               .toString()
               .toStdString();
    // A dialog that waited for input would keep the batch from returning; a limit of 20 s catches
    // that while allowing for slow machines.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    const WireValue r =
        wire(call(path, kTools, QStringLiteral("fs_GetVal"), {QStringLiteral("r")}).arguments()[0]);
    EXPECT_EQ(r.integer, c.r);
  }
}

TEST_F(Bus, AnInstanceEndsWithItsClient) {
  regServer();
  const QString mine = createInstance();
  const QString otherName = connection_ + QStringLiteral("-other");
  {
    // A second client connection; an instance created through it belongs to that connection.
    QDBusConnection other =
        QDBusConnection::connectToBus(QString::fromStdString(address_), otherName);
    const QString theirs = createInstance(&other);
    EXPECT_NE(theirs, mine);
    // Only its owner releases an instance.
    EXPECT_EQ(call(theirs, kDispatch, QStringLiteral("Release")).errorName(),
              QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
  }
  // The QDBusConnection object went out of scope above, but the named connection stays open in
  // Qt's table until this call; closing it is what tells the bus, and through it the service, that
  // the client has left.
  QDBusConnection::disconnectFromBus(otherName);
  // Only `mine` should remain once the departed client's instance is gone, and the server keeps
  // running because `mine` still holds it.
  EXPECT_EQ(nodesAfter(5s), 1);
  EXPECT_TRUE(serverRunning());
}

TEST_F(Bus, TheGuidesExamplesRun) {
  regServer();
  // The whole guide is read; its first sh block and first python block are the examples under
  // test.
  const std::string section = fileText(KVORAN_AUTOMATION_GUIDE);
  ASSERT_FALSE(section.empty());
  // The README's example is one of the guide's calls.
  std::istringstream readme(codeBlock(readmeSection(), "sh"));
  for (std::string line; std::getline(readme, line);) {
    if (line.empty()) continue;
    EXPECT_NE(codeBlock(section, "sh").find(line + "\n"), std::string::npos) << line;
  }
  // One-shot calls with gdbus: each line a call of its own.
  std::istringstream sh(codeBlock(section, "sh"));
  std::string line;
  std::vector<std::string> outputs;
  while (std::getline(sh, line)) {
    if (line.empty()) continue;
    const auto [out, code] = run(line);
    EXPECT_EQ(code, 0) << line << "\n" << out;
    outputs.push_back(out);
  }
  // Exactly two commands are expected: the first returns tag 5 with a value starting 0.0104, and
  // the second returns tag 3 with the integer 5.
  ASSERT_EQ(outputs.size(), 2u);
  EXPECT_TRUE(std::regex_search(outputs[0], std::regex(R"(^\(\(uint16 5, <0\.0104)")))
      << outputs[0];
  EXPECT_TRUE(outputs[1].starts_with("((uint16 3, <5>)")) << outputs[1];
  // The Python client with Gio, on Debian's python3.
  const std::string python =
      std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  // The guide's Python example needs the gi module; without it the rest of the test is skipped,
  // not failed.
  if (run(python + " -c 'import gi'").second != 0) GTEST_SKIP() << "python3-gi is not installed";
  ASSERT_TRUE(writeFileBytes(dir_ + "/client.py", codeBlock(section, "python")));
  const auto [out, code] = run(python + " " + shellQuoted(dir_ + "/client.py"));
  EXPECT_EQ(code, 0) << out;
  // The Python example must print exactly three lines: a real result, status 1 with an empty text,
  // and the integer 42.
  EXPECT_TRUE(std::regex_search(out, std::regex(R"(^\(5, 0\.0\d+\)\n1 ''\n\(3, 42\)\n$)"))) << out;
}

// /usr/bin/python3 is preferred when present, so the system interpreter with its packaged gi
// module is used; otherwise whatever python3 the PATH finds.
std::string python() {
  return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

bool havePythonGi() {
  return run(python() + " -c 'import gi'").second == 0;
}

// Starts a client; its standard output is read from *out.
pid_t spawnClient(const std::vector<std::string>& args, FILE** out) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::vector<std::string> all = {python(), KVORAN_BUS_CLIENTS};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The strings in `all` outlive execvp, so the pointers stay valid until the new program
    // replaces the process.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  *out = fdopen(fds[0], "r");
  return pid;
}

// Reads VmRSS, in kB, from /proc/<pid>/status: the first word of each line is compared and the
// rest of the line skipped. The result is 0 when the line is missing or the process is gone.
long residentKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == "VmRSS:") {
      in >> value;
      return value;
    }
    in.ignore(1 << 16, '\n');
  }
  return 0;
}

// Eight Python clients run in the background with & and the final wait, each making 500 EvalExpr
// calls; each prints "ok" and its count of good answers, and the loop below parses these pairs.
TEST_F(Bus, EightClientsAtOnce) {
  if (!havePythonGi()) GTEST_SKIP() << "python3-gi is not installed";
  regServer();
  const QString mine = createInstance();
  std::string command;
  for (int c = 0; c < 8; ++c)
    command += python() + " " + shellQuoted(KVORAN_BUS_CLIENTS) + " eval 500 " +
               std::to_string(c + 1) + " & ";
  const auto started = std::chrono::steady_clock::now();
  const auto [out, code] = run(command + "wait");
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(code, 0) << out;
  std::istringstream lines(out);
  int clients = 0;
  std::string word;
  int good = 0;
  while (lines >> word >> good) {
    EXPECT_EQ(word, "ok");
    EXPECT_EQ(good, 500);
    ++clients;
  }
  EXPECT_EQ(clients, 8) << out;
  // 8 clients × 500 calls = 4000 calls; the time is recorded in gtest's XML report and printed,
  // not asserted.
  RecordProperty("seconds_for_4000_calls", std::to_string(seconds));
  std::printf("8 clients x 500 EvalExpr: %.2f s\n", seconds);
}

TEST_F(Bus, AClientKilledInItsBatch) {
  if (!havePythonGi()) GTEST_SKIP() << "python3-gi is not installed";
  regServer();
  const QString mine = createInstance();
  FILE* out = nullptr;
  // The client prints "started" once its own instance exists, then begins a batch call that does
  // not return by itself.
  const pid_t client = spawnClient({"batch", "2"}, &out);
  ASSERT_GT(client, 0);
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  EXPECT_STREQ(line, "started\n");
  // The batch call is on its way; give it time to begin.
  std::this_thread::sleep_for(300ms);
  // The kill comes while the batch is running; waitpid reaps the child, so the pid cannot linger
  // as a zombie.
  kill(client, SIGKILL);
  waitpid(client, nullptr, 0);
  std::fclose(out);
  const auto killed = std::chrono::steady_clock::now();
  // A call on this test's own instance must be answered within 1.5 s, and afterwards only that
  // instance may remain.
  const QDBusMessage r =
      call(mine, kTools, QStringLiteral("EvalExpr"), {QStringLiteral("1 + 1"), 0});
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
  EXPECT_EQ(wire(r.arguments().value(0)).integer, 2) << r.errorMessage().toStdString();
  // Answered at once: the batch pumps while it runs, and it ended with its client.
  EXPECT_LT(waited, 1.5);
  std::printf("queued call answered %.2f s after the kill\n", waited);
  EXPECT_EQ(nodesAfter(5s), 1);
}

TEST_F(Bus, CallsTooLargeAreRefusedAndTheServiceServesOn) {
  regServer();
  const QString path = createInstance();
  // A result over the limit: a batch builds a text of 20 MiB, fs_GetVal would return it.
  const QDBusMessage built = call(
      path, kTools, QStringLiteral("ExecuteBatch"),
      {QStringLiteral("var s: String; i: Integer; a, fits: Variant;\n"
                      "begin s := '0123456789'; for i := 1 to 21 do s := s + s;\n"
                      // 16 bytes an element on the wire: 24 MB, and 14.4 MB.
                      "  a := VarArrayCreate([0, 1499999], varInteger);\n"
                      "  fits := VarArrayCreate([1, 900000], varInteger); fits[900000] := 7 end."),
       1, QString()});
  ASSERT_EQ(built.arguments().value(0).toInt(), 1) << built.errorMessage().toStdString();
  // 66 << 20 = 69,206,016 characters; as single-byte UTF-8 the call carries about 66 MiB.
  const QString big(66 << 20, QLatin1Char('x'));
  const QVariant flags1 = QVariant::fromValue<ushort>(1);
  const struct {
    const char* name;
    QString iface, member;
    QVariantList args;
  } cases[] = {
      // More than libdbus holds before it stops reading a connection (63 MB).
      {"a typed call of 66 MB", kTools, QStringLiteral("EvalExpr"), {big, 0}},
      {"a text of 17 MiB inside a value",
       kDispatch,
       QStringLiteral("Invoke"),
       {26, flags1,
        QVariant::fromValue(
            QList<WireValue>{WireValue{8, 's', 0, 0, std::string(17 << 20, 'y'), {}, {}}})}},
      {"a result of 20 MiB", kTools, QStringLiteral("fs_GetVal"), {QStringLiteral("s")}},
      {"an array of 24 MB", kTools, QStringLiteral("fs_GetVal"), {QStringLiteral("a")}},
      {"an array of 24 MB, late-bound",
       kDispatch,
       QStringLiteral("InvokeByName"),
       {QStringLiteral("fs_GetVal"), flags1, list({text("a")})}},
  };
  // Each oversized case must be refused with LimitsExceeded; afterwards the same connection and a
  // brand-new one must both still get answers.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QDBusMessage r = call(path, c.iface, c.member, c.args);
    EXPECT_EQ(r.errorName(), QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded"))
        << r.errorMessage().toStdString();
    // This connection and a new one are answered.
    EXPECT_EQ(wire(call(path, kTools, QStringLiteral("EvalExpr"), {QStringLiteral("6 * 7"), 0})
                       .arguments()
                       .value(0))
                  .integer,
              42);
    // The same name is reused in every round, which works because disconnectFromBus removes it at
    // the end of each round.
    const QString otherName = connection_ + QStringLiteral("-after");
    {
      QDBusConnection other =
          QDBusConnection::connectToBus(QString::fromStdString(address_), otherName);
      const QDBusMessage r2 =
          call(QStringLiteral("/Kvoran/Tools"), kTools, QStringLiteral("EvalExpr"),
               {QStringLiteral("2 + 3"), 0}, &other);
      EXPECT_EQ(wire(r2.arguments().value(0)).integer, 5) << r2.errorMessage().toStdString();
    }
    QDBusConnection::disconnectFromBus(otherName);
  }
  // Just under the limit is served.
  const QDBusMessage fits =
      call(path, kTools, QStringLiteral("EvalExpr"),
           {QStringLiteral("Length('%1')").arg(QString(1 << 20, QLatin1Char('z'))), 0});
  EXPECT_EQ(wire(fits.arguments().value(0)).integer, 1 << 20) << fits.errorMessage().toStdString();
  const QDBusMessage array =
      call(path, kTools, QStringLiteral("fs_GetVal"), {QStringLiteral("fits")});
  ASSERT_EQ(array.type(), QDBusMessage::ReplyMessage) << array.errorMessage().toStdString();
  const WireValue elements = wire(array.arguments().value(0));
  // fits was created with bounds 1..900000, and its last element was set to 7 by the batch.
  ASSERT_EQ(elements.elements.size(), 900000u);
  EXPECT_EQ(elements.elements.back().integer, 7);
}

// A client of its own connection whose call stays outstanding until the connection closes.
struct CallingClient {
  CallingClient(const std::string& address, const QString& name) : name(name) {
    bus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QString::fromStdString(address), name));
  }
  ~CallingClient() { close(); }
  void start(const QString& path, const QString& member, const QVariantList& args) {
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("Kvoran.Tools"), path,
                                                    QStringLiteral("Kvoran.ITools"), member);
    m.setArguments(args);
    // An INT_MAX timeout means the call effectively never times out, so it stays pending until a
    // reply arrives or close() drops the connection.
    pending = std::make_unique<QDBusPendingCall>(bus->asyncCall(m, INT_MAX));
  }
  // The pending call is dropped before its connection; a second call does nothing, because bus is
  // then null, so the destructor is harmless after an explicit close.
  void close() {
    if (!bus) return;
    pending.reset();
    bus.reset();
    QDBusConnection::disconnectFromBus(name);
  }
  QString name;
  std::unique_ptr<QDBusConnection> bus;
  std::unique_ptr<QDBusPendingCall> pending;
};

TEST_F(Bus, ARunEndsWithItsCallersConnectionAndOthersAreServedMeanwhile) {
  regServer();
  const QString mine = createInstance();
  auto eval = [&](const char* expr) {
    return wire(call(mine, kTools, QStringLiteral("EvalExpr"), {QString::fromLatin1(expr), 0})
                    .arguments()
                    .value(0));
  };
  auto status = [&] {
    return call(mine, kTools, QStringLiteral("ExecuteBatch_Result"))
        .arguments()
        .value(0)
        .toString();
  };
  // Polls for up to 20 s and then checks once more, so the result reflects the final state even if
  // the deadline passed.
  auto waitFor = [](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(20ms);
    return done();
  };
  // A batch that loops for ever without calling anything; its routine Spin, called by the
  // evaluations below, loops for ever too and counts how many run.
  CallingClient looping(address_, connection_ + QStringLiteral("-loop"));
  // The batch's instance belongs to the looping client's connection, so closing that connection
  // must end the batch.
  const QString theirs = createInstance(looping.bus.get());
  // ready signals that the batch has begun, and n keeps growing while it runs. Spin increments
  // spinning, which lets the test count entered calls, and then never returns.
  looping.start(theirs, QStringLiteral("ExecuteBatch"),
                {QStringLiteral("var ready, spinning, n: Integer;\n"
                                "function Spin: Integer; begin spinning := spinning + 1;\n"
                                "  while true do Result := Result + 1; end;\n"
                                "begin ready := 1; while true do n := n + 1; end."),
                 1, QString()});
  // Served meanwhile: evaluations see the running batch's variables, a batch is refused.
  ASSERT_TRUE(waitFor([&] { return eval("ready").integer == 1; }));
  // Reading n twice shows that the batch goes on running between the answers given to this test's
  // own instance.
  const int before = eval("n").integer;
  EXPECT_TRUE(waitFor([&] { return eval("n").integer > before; }));
  // A second batch, even on another instance, gets status 0 while the first runs, and its result
  // text is "err: busy".
  EXPECT_EQ(call(mine, kTools, QStringLiteral("ExecuteBatch"),
                 {QStringLiteral("begin end."), 1, QString()})
                .arguments()
                .value(0)
                .toInt(),
            0);
  EXPECT_EQ(status(), QStringLiteral("err: busy"));

  // Three evaluations, each begun inside the pump of the one before, all outstanding: the
  // service still answers.
  std::vector<std::unique_ptr<CallingClient>> spinners;
  // Each Spin evaluation comes from its own connection, and the next one starts only after
  // `spinning` shows the previous one is inside its loop, so each is nested in the one before.
  for (int i = 0; i < 3; ++i) {
    spinners.push_back(
        std::make_unique<CallingClient>(address_, connection_ + QStringLiteral("-spin%1").arg(i)));
    spinners.back()->start(QStringLiteral("/Kvoran/Tools"), QStringLiteral("EvalExpr"),
                           {QStringLiteral("Spin"), 0});
    EXPECT_TRUE(waitFor([&] { return eval("spinning").integer == i + 1; })) << i;
  }
  EXPECT_EQ(eval("6 * 7").integer, 42);

  // Each run ends with its caller's connection: the innermost first, or from the middle
  // (it ends once the runs begun inside it have).
  spinners[2]->close();
  spinners[0]->close();
  EXPECT_EQ(eval("6 * 7").integer, 42);
  spinners[1]->close();
  looping.close();
  // Once all the runs are gone, the looping batch's status becomes a run-time error with an empty
  // message and position, and a new batch is accepted again.
  EXPECT_TRUE(waitFor([&] { return status() == QStringLiteral("err: realtime ->  at "); }))
      << status().toStdString();
  const QDBusMessage after =
      call(mine, kTools, QStringLiteral("ExecuteBatch"),
           {QStringLiteral("var k: Integer; begin k := 5 end."), 1, QString()});
  EXPECT_EQ(after.arguments().value(0).toInt(), 1) << status().toStdString();
  EXPECT_EQ(eval("k").integer, 5);
}

// Calls that loop through the event loop, waiting while the bus starts the service: each one
// that arrives is served inside the runs before it, up to 16 deep, and then refused as busy.
TEST_F(Bus, CallsThatPumpServedWhileTheyWaitedForTheStartOfTheService) {
  regServer();
  // The expression returns 0 only in form: the loop keeps processing events and never ends, so
  // each such call holds a run open until its client leaves.
  const QString pumping = QStringLiteral("0; while True do Application_ProcessMessages");
  std::vector<std::unique_ptr<CallingClient>> runs;
  // Each run gets its own connection, named after the count of runs so far, so closing one ends
  // only that run.
  auto startRun = [&] {
    runs.push_back(std::make_unique<CallingClient>(
        address_, connection_ + QStringLiteral("-run%1").arg(runs.size())));
    runs.back()->start(QStringLiteral("/Kvoran/Tools"), QStringLiteral("EvalExpr"), {pumping, 0});
  };
  // Three at once, before the service is there, and a further one queued behind them.
  for (int i = 0; i < 3; ++i) startRun();
  auto onePlusOne = [&] {
    return call(QStringLiteral("/Kvoran/Tools"), kTools, QStringLiteral("EvalExpr"),
                {QStringLiteral("1+1"), 0});
  };
  // The three runs were sent before the server existed; this plain call, queued behind them, must
  // still be answered with 2, since it is served inside their pumps.
  const QDBusMessage queued = onePlusOne();
  EXPECT_EQ(wire(queued.arguments().value(0)).integer, 2) << queued.errorMessage().toStdString();
  EXPECT_EQ(wire(onePlusOne().arguments().value(0)).integer, 2);

  // Up to 16 runs deep, then the next call is refused (a batch answers "err: busy").
  while (runs.size() < 16) startRun();
  auto busy = [&] { return onePlusOne().errorName() == QStringLiteral("Kvoran.Error.Busy"); };
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!busy() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(busy());

  // Each run stops with its client; then the service answers again.
  for (auto& r : runs) r->close();
  // After all the clients close, the runs end and the service must answer 1+1 again within 30 s.
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (wire(onePlusOne().arguments().value(0)).integer != 2 &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(wire(onePlusOne().arguments().value(0)).integer, 2);
}

// Whether the process `pid` has ended within `limit`.
bool endsWithin(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  return kill(pid, 0) != 0;
}

TEST_F(Bus, AServerStartedByTheBusEndsAfterTheCallThatOutlivedItsLastInstance) {
  regServer();
  // A one-shot batch of five seconds; its instance is the call's alone.
  CallingClient batch(address_, connection_ + QStringLiteral("-batch"));
  // A call to the factory path creates an instance that belongs to this call alone. Now counts in
  // days, so multiplying the difference by 86400 gives seconds, and the loop spins for 5 s.
  batch.start(QStringLiteral("/Kvoran/Tools"), QStringLiteral("ExecuteBatch"),
              {QStringLiteral("var t: Double;\nbegin t := Now;\n"
                              "while (Now - t) * 86400 < 5 do ;\nend."),
               1, QString()});
  // The server is started by the bus on this first call; this is a deadline of up to 20 s for its
  // pid to appear.
  const auto started = std::chrono::steady_clock::now() + 20s;
  while (serverPid() <= 0 && std::chrono::steady_clock::now() < started)
    std::this_thread::sleep_for(20ms);
  const pid_t server = serverPid();
  ASSERT_GT(server, 0);
  // In the middle of it, a one-shot call begins and ends: the batch still runs.
  std::this_thread::sleep_for(2500ms);
  // At 2.5 s, midway through the batch, a one-shot call begins and ends; that the server is still
  // running afterwards shows its ending did not stop the batch.
  EXPECT_EQ(wire(call(QStringLiteral("/Kvoran/Tools"), kTools, QStringLiteral("EvalExpr"),
                      {QStringLiteral("1+1"), 0})
                     .arguments()
                     .value(0))
                .integer,
            2);
  EXPECT_TRUE(serverRunning());
  // The batch reply, with status 1, must arrive first; only then is the process expected to exit
  // within 10 s.
  batch.pending->waitForFinished();
  const QDBusMessage ran = batch.pending->reply();
  EXPECT_EQ(ran.arguments().value(0).toInt(), 1) << ran.errorMessage().toStdString();
  // The batch ran to its end, and then the process ended.
  EXPECT_TRUE(endsWithin(server, 10s));
  EXPECT_FALSE(serverRunning());
}

TEST_F(Bus, AServerStartedByTheBusEndsWhenItsClientLeftItWaitingInADownload) {
  // A web server that takes the connection and never answers.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t length = sizeof at;
  getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(at.sin_port)) + "/x";

  regServer();
  CallingClient client(address_, connection_ + QStringLiteral("-download"));
  // The instance belongs to the client's connection, so closing that connection is the only thing
  // that ends the waiting batch.
  const QString instance = createInstance(client.bus.get());
  const pid_t server = serverPid();
  ASSERT_GT(server, 0);
  client.start(
      instance, QStringLiteral("ExecuteBatch"),
      {QString::fromStdString("var ok: Boolean;\nbegin ok := NET_DownloadFileFromInternet(0, '" +
                              url + "', '" + dir_ + "/x') end."),
       1, QString()});
  // Waits up to 20 s for the server's download to connect; the accepted socket is held open
  // without an answer, so the download keeps waiting.
  pollfd waiting{listener, POLLIN, 0};
  ASSERT_EQ(poll(&waiting, 1, 20000), 1);
  const int held = accept(listener, nullptr, nullptr);
  ASSERT_GE(held, 0);
  // The client goes while its batch waits for the answer.
  client.close();
  EXPECT_TRUE(endsWithin(server, 10s));
  EXPECT_FALSE(serverRunning());
  close(held);
  close(listener);
}

TEST_F(Bus, TheEngineIsTheSameWhoeverStartedTheProgram) {
  const struct {
    const char* name;
    bool byItsUser;
  } starts[] = {{"started by the bus", false}, {"started by its user", true}};
  // The same checks run against a server started by bus activation and against the program
  // launched directly; in the second case the program claims the name itself, which the pid
  // comparison confirms.
  for (const auto& start : starts) {
    SCOPED_TRACE(start.name);
    pid_t user = 0;
    if (start.byItsUser) {
      user = fork();
      if (user == 0) {
        // Run with no arguments, as a user would start it; _exit(127) runs only if exec fails.
        execl(KVORAN_PROGRAM, KVORAN_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
      }
      const auto deadline = std::chrono::steady_clock::now() + 30s;
      while (!serverRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
      ASSERT_TRUE(serverRunning());
      EXPECT_EQ(serverPid(), user);
    } else {
      regServer();
    }
    const QString path = createInstance();
    // The evaluation meets the script in its current state, with every function and class.
    const struct {
      const char* expr;
      int type;
      const char* text;
    } cases[] = {
        {"IntToStr(42)", 8, "42"},
        {"Round(Sin(0) * 10 + 7)", 3, nullptr},
        {"TQuery.Create(nil) <> nil", 11, nullptr},
        {"TForm.Create(nil) <> nil", 11, nullptr},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.expr);
      const QDBusMessage r =
          call(path, kTools, QStringLiteral("EvalExpr"), {QString::fromLatin1(c.expr), 0});
      const WireValue v = wire(r.arguments().value(0));
      EXPECT_EQ(v.type, c.type) << v.text << r.errorMessage().toStdString();
      if (c.text) {
        EXPECT_EQ(v.text, c.text);
      }
    }
    // The batch declares variables of both classes and calls standard functions, so compiling it
    // needs the same classes and functions as the evaluations.
    const QDBusMessage batch = call(path, kTools, QStringLiteral("ExecuteBatch"),
                                    {QStringLiteral("var q: TQuery; f: TForm; s: String;\n"
                                                    "begin s := IntToStr(Round(Sin(0))) end."),
                                     1, QString()});
    EXPECT_EQ(batch.arguments().value(0).toInt(), 1)
        << call(path, kTools, QStringLiteral("ExecuteBatch_Result"))
               .arguments()
               .value(0)
               .toString()
               .toStdString();
    // The server is killed after each round; the child started by hand is reaped, and the loop
    // waits for the name to disappear, so the next round does not find the old owner.
    const pid_t server = serverPid();
    if (server > 0) kill(server, SIGKILL);
    if (user > 0) waitpid(user, nullptr, 0);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (serverRunning() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(20ms);
  }
}

TEST_F(Bus, TheServerKilledMidCall) {
  regServer();
  const QString mine = createInstance();
  QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("Kvoran.Tools"), mine, kTools,
                                                  QStringLiteral("ExecuteBatch"));
  m.setArguments({QStringLiteral("var t: Double;\nbegin t := Now;\n"
                                 "while (Now - t) * 86400 < 5 do ;\nend."),
                  1, QString()});
  // The asynchronous call has a 60 s timeout; the kill comes 300 ms into the 5 s batch.
  QDBusPendingCall pending = bus_->asyncCall(m, 60000);
  std::this_thread::sleep_for(300ms);
  const pid_t server = serverPid();
  ASSERT_GT(server, 0);
  kill(server, SIGKILL);
  const auto killed = std::chrono::steady_clock::now();
  // When the callee's connection drops, the bus answers a pending call with NoReply, so the wait
  // ends well before the timeout, within 2 s by the check below.
  pending.waitForFinished();
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
  EXPECT_TRUE(pending.isError());
  EXPECT_EQ(pending.error().name(), QStringLiteral("org.freedesktop.DBus.Error.NoReply"));
  EXPECT_LT(waited, 2.0);
}

TEST_F(Bus, InstancesByTheThousand) {
  regServer();
  const QString mine = createInstance();
  const pid_t server = serverPid();
  const long before = residentKb(server);
  // Pipelined, 100 calls at a time (the bus's default limit of pending replies is 128).
  for (int round = 0; round < 100; ++round) {
    std::vector<QDBusPendingCall> made;
    for (int i = 0; i < 100; ++i)
      made.push_back(bus_->asyncCall(QDBusMessage::createMethodCall(
          QStringLiteral("Kvoran.Tools"), QStringLiteral("/Kvoran/Tools"),
          QStringLiteral("Kvoran.ClassFactory"), QStringLiteral("CreateInstance"))));
    std::vector<QDBusPendingCall> released;
    // Each reply's path is released asynchronously as soon as it arrives, and all the releases are
    // awaited before the next round, keeping pending replies at 100 at most.
    for (QDBusPendingCall& c : made) {
      c.waitForFinished();
      ASSERT_FALSE(c.isError()) << c.error().message().toStdString();
      const QString path = c.reply().arguments().value(0).value<QDBusObjectPath>().path();
      released.push_back(bus_->asyncCall(QDBusMessage::createMethodCall(
          QStringLiteral("Kvoran.Tools"), path, kDispatch, QStringLiteral("Release"))));
    }
    for (QDBusPendingCall& c : released) {
      c.waitForFinished();
      ASSERT_FALSE(c.isError()) << c.error().message().toStdString();
    }
  }
  const long afterReleases = residentKb(server);
  // The helper client makes 1000 instances and exits without releasing them; the service must drop
  // them all, leaving only `mine`.
  if (havePythonGi()) {
    const auto [out, code] = run(python() + " " + shellQuoted(KVORAN_BUS_CLIENTS) + " hold 1000");
    EXPECT_EQ(out, "made 1000\n");
  }
  EXPECT_EQ(nodesAfter(10s), 1);
  const long afterExit = residentKb(server);
  // The resident sizes are printed for inspection, not asserted.
  std::printf(
      "server resident size: %ld kB at start, %ld kB after 10000 instances released, "
      "%ld kB after a client left with 1000\n",
      before, afterReleases, afterExit);
}

TEST_F(Bus, OtherUsersAreRefused) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to run a client as nobody";
  if (run("command -v setpriv").second != 0) GTEST_SKIP() << "no setpriv";
  // The fixture's bus is replaced by one that admits every user id, so a refusal cannot come from
  // the bus's authentication or policy.
  TearDown();
  startBus(true);
  regServer();
  // Started by our own call, then called by nobody.
  ASSERT_FALSE(createInstance().isEmpty());
  // setpriv runs gdbus under uid and gid 65534 with no groups; the call must fail with
  // AccessDenied.
  const auto [out, code] =
      run("setpriv --reuid=65534 --regid=65534 --clear-groups gdbus call --session --dest "
          "Kvoran.Tools --object-path /Kvoran/Tools --method Kvoran.ITools.EvalExpr 1 0");
  EXPECT_NE(code, 0);
  EXPECT_NE(out.find("org.freedesktop.DBus.Error.AccessDenied"), std::string::npos) << out;
}

// Scripts of this test process reach the server through the bus client, as scripts of the
// program reach any object another program serves.
class ScriptsOverTheBus : public Bus {
 protected:
  // Bus::SetUp runs first so that bus_ exists before the resolver is built on it; from then on,
  // CreateOleObject in scripts and in engine calls reaches servers through this connection.
  void SetUp() override {
    Bus::SetUp();
    engine::SetOleResolver(BusOleResolver(*bus_));
  }
  // The resolver is cleared before Bus::TearDown destroys the connection it was built on.
  void TearDown() override {
    engine::SetOleResolver({});
    Bus::TearDown();
  }

  // The ShowMessage texts of the run, then "error: ..." when it ends in an error.
  std::vector<std::string> runScript(std::string_view text) {
    // The hook collects every ShowMessage text in order. The script lives in an inner scope, so it
    // is destroyed before the hook is removed, and compile errors and exceptions are appended as
    // final entries.
    std::vector<std::string> shown;
    engine::SetShowMessageHook([&](std::string_view t) { shown.emplace_back(t); });
    {
      engine::TfsScript script;
      script.Parent = engine::GlobalScript();
      script.Lines.setText(text);
      try {
        if (!script.Compile())
          shown.push_back("compile error: " + script.ErrorMsg + " at " + script.ErrorPos);
        else
          script.Execute();
      } catch (const std::exception& e) {
        shown.push_back(std::string("error: ") + e.what());
      }
    }
    engine::SetShowMessageHook(nullptr);
    return shown;
  }

  // Unlike the Bus helpers, this loop processes Qt events on each round, so work queued in this
  // process can proceed while it waits.
  bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      app().processEvents();
      std::this_thread::sleep_for(20ms);
    }
    return done();
  }
};

TEST_F(ScriptsOverTheBus, MembersStatusesAndTheServersErrors) {
  regServer();
  // The name is found in lower case, after registration.
  EXPECT_EQ(engine::LookupClass("kvoran.tools"), engine::kOleOk);
  // The expected list shows: fs_GetVal finds "Total" though the batch declared total; an empty
  // batch gets status 0 with "err: text is empty"; h stays 4 after DisconnectFrom_1Cv7; a failed
  // batch ends the script with an OLE error that names the member.
  EXPECT_EQ(runScript("var t, h: Variant;\n"
                      "begin\n"
                      "  t := CreateOleObject('kvoran.tools');\n"
                      "  ShowMessage(t.EvalExpr('2 + 3', 0));\n"
                      "  ShowMessage(t.ExecuteBatch('var total: Integer; begin total := LIMIT * 2 "
                      "end.', 1, 'LIMIT Integer 21'));\n"
                      "  ShowMessage(t.fs_GetVal('Total'));\n"
                      "  ShowMessage(t.ExecuteBatch('', 1, ''));\n"
                      "  ShowMessage(t.ExecuteBatch_Result);\n"
                      "  h := 4;\n"
                      "  ShowMessage(t.DisconnectFrom_1Cv7(h));\n"
                      // A script's arguments go by value: its variable keeps the handle.
                      "  ShowMessage(h);\n"
                      "  t.ExecuteBatch('var i: Integer; begin i := StrToInt(''boom'') end.', 1, "
                      "'');\n"
                      "end."),
            (std::vector<std::string>{"5", "1", "42", "0", "err: text is empty", "1", "4",
                                      "error: OLE error 80020009: ExecuteBatch"}));
  // A member the server lacks, and one it refuses for its arguments.
  EXPECT_EQ(runScript("var t: Variant;\nbegin t := CreateOleObject('Kvoran.Tools'); t.Nope end."),
            (std::vector<std::string>{"error: OLE error 80020006: Nope"}));
  // EvalExpr takes two arguments; a call with one is refused, and the script ends with the status
  // that names the member.
  EXPECT_EQ(runScript("var t: Variant;\nbegin t := CreateOleObject('Kvoran.Tools'); "
                      "t.EvalExpr('1') end."),
            (std::vector<std::string>{"error: OLE error 8002000E: EvalExpr"}));
  // By reference, as a bridge passes its handle: the variant comes back unassigned.
  engine::Variant tools = engine::CreateOleObject("Kvoran.Tools");
  // Through CallMember the array element is passed by reference, so the value the server hands
  // back, an unassigned variant, replaces the 4.
  engine::Variant args[] = {engine::Variant(4)};
  EXPECT_EQ(
      engine::CallMember(tools, "DisconnectFrom_1Cv7", engine::kDispatchMethod, args, 1).toInt(),
      1);
  EXPECT_TRUE(args[0].isEmpty());
  // The last reference releases the instance, and the server started for it ends.
  tools = engine::Variant();
  EXPECT_TRUE(waitUntil([&] { return !serverRunning(); }, 5s));
}

TEST_F(ScriptsOverTheBus, NothingOffersTheName) {
  // Nothing is registered in this test, so neither a made-up name nor Kvoran.Tools resolves, and
  // both fail with the same message.
  EXPECT_EQ(engine::LookupClass("No.Such.Server"), engine::kOleInvalidClass);
  EXPECT_EQ(runScript("var o: Variant;\nbegin o := CreateOleObject('No.Such.Server') end."),
            (std::vector<std::string>{"error: Invalid class string"}));
  // Not registered: the bus cannot start it either.
  EXPECT_EQ(runScript("var o: Variant;\nbegin o := CreateOleObject('Kvoran.Tools') end."),
            (std::vector<std::string>{"error: Invalid class string"}));
}

TEST_F(ScriptsOverTheBus, TheServerGone) {
  regServer();
  engine::Variant tools = engine::CreateOleObject("Kvoran.Tools");
  const pid_t server = serverPid();
  ASSERT_GT(server, 0);
  // Killed in the middle of a long batch: the call fails at once.
  std::thread killer([server] {
    std::this_thread::sleep_for(500ms);
    kill(server, SIGKILL);
  });
  engine::Variant batch[] = {
      engine::Variant("var t: Double;\nbegin t := Now;\nwhile (Now - t) * 86400 < 5 do ;\nend."),
      engine::Variant(1), engine::Variant("")};
  std::string message;
  try {
    engine::CallMember(tools, "ExecuteBatch", engine::kDispatchMethod, batch);
  } catch (const engine::ScriptError& e) {
    message = e.what();
  }
  killer.join();
  // The call fails with this status as soon as the server dies, and later calls on the same object
  // fail with it too.
  EXPECT_EQ(message, "OLE error 800706BE: ExecuteBatch");
  // Every later call too.
  EXPECT_TRUE(waitUntil([&] { return !serverRunning(); }, 5s));
  message.clear();
  try {
    engine::Variant none[] = {engine::Variant("1"), engine::Variant(0)};
    engine::CallMember(tools, "EvalExpr", engine::kDispatchMethod, none);
  } catch (const engine::ScriptError& e) {
    message = e.what();
  }
  EXPECT_EQ(message, "OLE error 800706BE: EvalExpr");
}

TEST(BusNames, OfProgIds) {
  struct Case {
    const char* progId;
    const char* name;
    const char* path;
  };
  // The cases show the mapping: elements beginning with a digit get a leading '_', '-' and ' '
  // become '_', and a name with a single element, an empty element or no text maps to an empty
  // name. For example, "1C.Enterprise.8" becomes "_1C.Enterprise._8", and its factory path is
  // "/_1C/Enterprise/_8".
  const Case cases[] = {
      {"Kvoran.Tools", "Kvoran.Tools", "/Kvoran/Tools"},
      {"V77.Application", "V77.Application", "/V77/Application"},
      {"1C.Enterprise.8", "_1C.Enterprise._8", "/_1C/Enterprise/_8"},
      {"My-App.Main Window", "My_App.Main_Window", "/My_App/Main_Window"},
      {"Single", "", ""},
      {"Two..Dots", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progId);
    const QString name = BusNameOfProgId(c.progId);
    EXPECT_EQ(name.toStdString(), c.name);
    // The factory path is checked only for names that map to something.
    if (!name.isEmpty()) {
      EXPECT_EQ(FactoryPathOf(name).toStdString(), c.path);
    }
  }
}

// A server of this process, on a connection of its own, whose replies are wrong in one way
// per member: the script sees each as the status of its kind, and the next call works.
class BadServer : public QDBusVirtualObject {
 public:
  // The index of each name in this array is the id GetIDsOfNames returns, and the id Invoke
  // switches on: 0 answers correctly, and each higher id answers wrongly in its own way.
  static constexpr const char* kMembers[] = {
      "Fine", "UnknownTag", "UnlikePayload", "BoundsUnlike", "OtherSignature", "Raises", "Refuses"};
  QString introspect(const QString&) const override { return {}; }
  // Only method calls are answered; returning true tells Qt the message was handled, so it sends
  // no reply of its own.
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override {
    if (m.type() != QDBusMessage::MethodCallMessage) return false;
    c.send(answer(m));
    return true;
  }

 private:
  // A well-formed Invoke reply: the result value followed by an empty list of handed-back
  // arguments.
  static QDBusMessage pair(const QDBusMessage& m, WireValue w) {
    return m.createReply(
        QList<QVariant>{QVariant::fromValue(w), QVariant::fromValue(QList<WireValue>())});
  }
  // CreateInstance hands out /Kvoran/Bad/1, under the registered /Kvoran subtree. "BadIds" gets a
  // text where a list of ids belongs, an unknown name gets -1, and any other member except Invoke,
  // such as Release, gets an empty reply.
  QDBusMessage answer(const QDBusMessage& m) const {
    const QString member = m.member();
    if (member == QLatin1String("CreateInstance"))
      return m.createReply(QVariant::fromValue(QDBusObjectPath(QStringLiteral("/Kvoran/Bad/1"))));
    if (member == QLatin1String("GetIDsOfNames")) {
      const QString name = m.arguments().value(0).toStringList().value(0);
      if (name == QLatin1String("BadIds")) return m.createReply(QStringLiteral("seven"));
      for (int i = 0; i < int(std::size(kMembers)); ++i)
        if (name == QLatin1String(kMembers[i]))
          return m.createReply(QVariant::fromValue(QList<int>{i}));
      return m.createReply(QVariant::fromValue(QList<int>{-1}));
    }
    if (member != QLatin1String("Invoke")) return m.createReply();
    // Id 1 replies with tag 77; id 2 with tag 3 carrying text; id 3 with bounds 0..2, three
    // elements, but only one supplied; id 4 with a lone int instead of the value pair; id 5 with
    // an Exception error; and id 6, Refuses, with TypeMismatch.
    switch (m.arguments().value(0).toInt()) {
      case 0:
        return pair(m, WireValue{3, 'i', 7, 0, {}, {}, {}});
      case 1:
        return pair(m, WireValue{77, 's', 0, 0, {}, {}, {}});
      case 2:
        return pair(m, WireValue{3, 's', 0, 0, "three", {}, {}});
      case 3:
        return pair(
            m, WireValue{0x2003, 'a', 0, 0, {}, {{0, 2}}, {WireValue{3, 'i', 1, 0, {}, {}, {}}}});
      case 4:
        return m.createReply(QVariant::fromValue(qint32{42}));
      case 5:
        return m.createErrorReply(QStringLiteral("Kvoran.Error.Exception"), QStringLiteral("no"));
      default:
        return m.createErrorReply(QStringLiteral("Kvoran.Error.TypeMismatch"),
                                  QStringLiteral("no"));
    }
  }
};

TEST_F(ScriptsOverTheBus, MalformedRepliesAreErrorsOfTheirKind) {
  const QString own = connection_ + QStringLiteral("-bad");
  // The bad server runs in this process on a connection of its own, so the script's calls travel
  // through the bus like calls to any other program.
  QDBusConnection serving = QDBusConnection::connectToBus(QString::fromStdString(address_), own);
  BadServer server;
  // SubPath lets the one object at /Kvoran also receive calls for /Kvoran/Bad/1 and the other
  // paths below it.
  ASSERT_TRUE(
      serving.registerVirtualObject(QStringLiteral("/Kvoran"), &server, QDBusConnection::SubPath));
  ASSERT_TRUE(serving.registerService(QStringLiteral("Kvoran.Bad")));
  struct Case {
    const char* member;
    const char* shown;
  };
  // Every malformed reply becomes the same status, except a server-raised error, which keeps its
  // own status, and a name the server lacks. Each script first shows "7" from Fine, so a call
  // after the previous script's failure works.
  const Case cases[] = {
      {"BadIds", "error: OLE error 80020005: BadIds"},
      {"UnknownTag", "error: OLE error 80020005: UnknownTag"},
      {"UnlikePayload", "error: OLE error 80020005: UnlikePayload"},
      {"BoundsUnlike", "error: OLE error 80020005: BoundsUnlike"},
      {"OtherSignature", "error: OLE error 80020005: OtherSignature"},
      {"Raises", "error: OLE error 80020009: Raises"},
      {"Refuses", "error: OLE error 80020005: Refuses"},
      {"Missing", "error: OLE error 80020006: Missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    EXPECT_EQ(runScript(std::string("var o: Variant;\nbegin o := CreateOleObject('kvoran.bad');\n"
                                    "ShowMessage(o.Fine); ShowMessage(o.") +
                        c.member + ") end."),
              (std::vector<std::string>{"7", c.shown}));
  }
  // The service name and the object are unregistered before the connection is closed, while
  // `server`, a local object, still exists.
  serving.unregisterService(QStringLiteral("Kvoran.Bad"));
  serving.unregisterObject(QStringLiteral("/Kvoran"), QDBusConnection::UnregisterTree);
  QDBusConnection::disconnectFromBus(own);
}

}  // namespace
}  // namespace kv::app::automation
