// The test client driven by its buttons, offscreen, against the real calculator's service on a
// private session bus (started by this program) and against a stand-in that answers badly.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "dispatch_client.h"
#include "prompts.h"
#include "tform1.h"

namespace {

// Every helper below looks up or calls this well-known bus name. The server registers it through
// its service file, or claims it when the tests start it directly.
const QString kName = QStringLiteral("Kvoran.Tools");

// The private bus and the directories every process of this program shares.
struct Environment {
  // Holds the bus socket and the data and program directories that prepare makes. It is removed
  // when main's Environment goes out of scope, which happens after the daemon has been killed.
  QTemporaryDir dir;
  // The dbus-daemon child. Every process of this program, and every child it starts, reaches the
  // bus through the address this daemon prints.
  QProcess daemon;
  // Set from prepare's result. SetUp fails every fixture test when it is false, so a missing
  // daemon or a failed registration shows as one clear assertion per test.
  bool ready = false;
};

// Points at main's Environment while the tests run. It stays null when tests are only listed, and
// main resets it to null before returning.
Environment* env = nullptr;

// Inside this process the session bus resolves to the private daemon. This holds because prepare
// sets DBUS_SESSION_BUS_ADDRESS before QApplication exists and before any bus connection is made.
QDBusConnection bus() {
  return QDBusConnection::sessionBus();
}

// Asks the bus daemon whether any connection currently owns kName.
bool hasOwner() {
  return bus().interface()->isServiceRegistered(kName).value();
}

// The process id of the connection that owns kName, as reported by the daemon. endOwner treats 0
// as nothing to kill.
uint ownerPid() {
  return bus().interface()->servicePid(kName).value();
}

// Polls done every 20 ms, and QTest::qWait keeps the Qt event loop running in between so bus
// traffic is still handled. For example, ms = 5000 gives 251 polls for waited = 0, 20, …, 5000,
// then one last check.
bool waitFor(const std::function<bool()>& done, int ms) {
  for (int waited = 0; waited <= ms; waited += 20) {
    if (done()) return true;
    QTest::qWait(20);
  }
  // This last check catches a condition that became true during the final 20 ms wait.
  return done();
}

// Ends whatever process owns the service name.
void endOwner() {
  // Returns at once when nothing owns the name, so a test that never connected pays no wait.
  if (!hasOwner()) return;
  // A zero pid means the daemon gave no process for the owner, and then nothing is killed.
  if (const uint pid = ownerPid(); pid != 0) {
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    // SIGKILL leaves the process no chance to release the name. The daemon drops the name once the
    // socket closes, and this waits up to 5 s for that.
    waitFor([] { return !hasOwner(); }, 5000);
  }
}

// Counts the child node elements in the introspection XML of /Kvoran/Tools. The tests treat this
// as the number of live instances. It returns -1 on an error reply, for example when no server is
// running.
int instanceCount() {
  const QDBusMessage reply = bus().call(QDBusMessage::createMethodCall(
      kName, QStringLiteral("/Kvoran/Tools"), QStringLiteral("org.freedesktop.DBus.Introspectable"),
      QStringLiteral("Introspect")));
  if (reply.type() != QDBusMessage::ReplyMessage) return -1;
  return static_cast<int>(
      reply.arguments().value(0).toString().count(QStringLiteral("<node name=")));
}

// Reads the Visible property of interface Kvoran.ITools at path through
// org.freedesktop.DBus.Properties.Get. It returns an invalid QVariant for any error reply.
QVariant visibleOf(const QString& path) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      kName, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  call << QStringLiteral("Kvoran.ITools") << QStringLiteral("Visible");
  const QDBusMessage reply = bus().call(call);
  if (reply.type() != QDBusMessage::ReplyMessage) return {};
  // Get wraps its answer in a D-Bus variant, so it is unwrapped once to compare with plain
  // QVariant(0) or QVariant(1).
  return reply.arguments().value(0).value<QDBusVariant>().variant();
}

class TestClient : public ::testing::Test {
 protected:
  // Replaces each dialog hook with one that records its text. No modal dialog ever blocks, and the
  // tests assert on what would have been shown.
  void SetUp() override {
    ASSERT_TRUE(env && env->ready) << "no private bus";
    auto& p = testclient::prompts();
    // Kept so TearDown can restore the hooks. Tests outside this fixture, such as Form, then see
    // the original ones.
    saved_ = p;
    p.showMessage = [this](const QString& t) { messages.push_back(t); };
    p.showError = [this](const QString& t) { errors.push_back(t); };
    // Records "caption|prompt|proposal". The next queued answer is returned in order; nullopt acts
    // as a cancelled dialog. When the queue is empty the proposal itself comes back, as if OK were
    // pressed on the unchanged text.
    p.inputQuery = [this](const QString& caption, const QString& prompt,
                          const QString& proposal) -> std::optional<QString> {
      asked.push_back(caption + QLatin1Char('|') + prompt + QLatin1Char('|') + proposal);
      if (answers.empty()) return proposal;
      auto a = answers.front();
      answers.pop_front();
      return a;
    };
    // A fresh form for each test, so no connection state carries over between tests.
    form = std::make_unique<testclient::TForm1>();
    form->show();
  }

  void TearDown() override {
    // The form is destroyed while the recording hooks are still installed. Whatever it reports
    // while closing lands in this fixture's lists rather than in real dialogs.
    form.reset();
    testclient::prompts() = saved_;
    // Kills any owner of the name, whether the bus or a test started it, so the next test begins
    // with no server.
    endOwner();
    // Every process started through start() is killed here and waited for, for up to 5 s each.
    for (auto& s : started_) {
      s->kill();
      s->waitForFinished(5000);
    }
  }

  // Buttons are looked up by object name. A missing name records a fatal failure carrying that
  // name, but it returns only from click, not from the test.
  void click(const char* name) {
    auto* b = form->findChild<QPushButton*>(QLatin1String(name));
    ASSERT_NE(b, nullptr) << name;
    b->click();
  }

  // A snapshot of ListBox1's item texts in row order.
  QStringList list() const {
    QStringList out;
    auto* l = form->findChild<QListWidget*>(QStringLiteral("ListBox1"));
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
  }

  // Gives the list two rows, so a test can tell whether a button kept or cleared it.
  void fillList() {
    form->findChild<QListWidget*>(QStringLiteral("ListBox1"))->addItems({"one", "two"});
  }

  // isVisible also needs the form itself to be shown, which SetUp ensures, so this follows the
  // label's own state.
  bool labelShown() const {
    return form->findChild<QLabel*>(QStringLiteral("Label_YesConnect"))->isVisible();
  }

  // The QProcess is owned by started_, so the returned reference stays valid until TearDown.
  // Standard error is forwarded to the test output. An empty dir leaves the working directory
  // unchanged.
  QProcess& start(const QString& program, const QStringList& args, const QString& dir = {}) {
    started_.push_back(std::make_unique<QProcess>());
    QProcess& p = *started_.back();
    if (!dir.isEmpty()) p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    // waitForStarted only means the program launched; callers still poll hasOwner before using the
    // server.
    p.waitForStarted();
    return p;
  }

  std::unique_ptr<testclient::TForm1> form;
  QStringList messages;
  QStringList errors;
  QStringList asked;
  // Replies for inputQuery, consumed front first. Once the queue is empty, the proposal is
  // returned.
  std::deque<std::optional<QString>> answers;

 private:
  // The hooks that were in force before SetUp replaced them.
  testclient::Prompts saved_;
  std::vector<std::unique_ptr<QProcess>> started_;
};

TEST_F(TestClient, BeforeConnectingTheButtonsDoNothingAndActivateNothing) {
  // Each of these buttons must leave a filled list untouched when there is no connection. The list
  // is cleared after each one, so every button starts with exactly two rows.
  for (const char* button : {"SpeedButton4", "SpeedButton3", "SpeedButton6", "SpeedButton7"}) {
    fillList();
    click(button);
    EXPECT_EQ(list().size(), 2) << button;
    form->findChild<QListWidget*>(QStringLiteral("ListBox1"))->clear();
  }
  fillList();
  // GetListFiles empties the list even with no connection, unlike the four buttons above.
  click("SpeedButton2");
  EXPECT_TRUE(list().isEmpty());
  click("SpeedButton5");
  EXPECT_FALSE(labelShown());
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_TRUE(asked.isEmpty());
  // None of the presses made the bus start the server.
  EXPECT_FALSE(hasOwner());
}

TEST_F(TestClient, ConnectActivatesTheServerAndKeepsOneInstance) {
  EXPECT_FALSE(hasOwner());
  // The first connection makes the bus start the server from the service file that prepare
  // registered.
  click("SpeedButton1");
  ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_TRUE(labelShown());
  EXPECT_TRUE(hasOwner());
  EXPECT_EQ(instanceCount(), 1);
  // A second client's instance keeps the bus-started server from quitting between the
  // client's release of its old instance and its request for the new one.
  const auto other = testclient::createObject(kName);
  // The second client's instance brings the count to 2.
  EXPECT_EQ(instanceCount(), 2);
  const QString first = form->server()->path();
  // Connecting again swaps the form's instance. A new path with the count still at 2 shows the old
  // instance was released and one new one made.
  click("SpeedButton1");
  ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_TRUE(labelShown());
  ASSERT_TRUE(form->server());
  EXPECT_NE(form->server()->path(), first);
  EXPECT_EQ(instanceCount(), 2);
}

TEST_F(TestClient, HideAndShowSetTheServersVisible) {
  click("SpeedButton1");
  ASSERT_TRUE(form->server());
  const QString path = form->server()->path();
  click("SpeedButton4");
  // Visible reads back as the integers 0 and 1.
  EXPECT_EQ(visibleOf(path), QVariant(0));
  click("SpeedButton3");
  EXPECT_EQ(visibleOf(path), QVariant(1));
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TestClient, EvalExprAsksAndShowsTheResult) {
  click("SpeedButton1");
  ASSERT_TRUE(form->server());
  click("SpeedButton6");
  // With no queued answer the proposal is taken. The value traces as 7 + 8/9.15 =
  // 7.874316939890710…, and the message shows it with 15 significant digits.
  EXPECT_EQ(asked, QStringList{QStringLiteral("Вычислить|Введите выражение|7+(5+3)/(12.5-3.35)")});
  EXPECT_EQ(messages, QStringList{QStringLiteral("Result=7.87431693989071")});
  ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

  // Cancel, a blank answer: nothing is called or shown.
  messages.clear();
  // Three answers for the next three presses: cancel, a blank text, and an expression whose
  // surrounding spaces are accepted and which gives 42.
  answers = {std::nullopt, QStringLiteral("   "), QStringLiteral(" 2*21 ")};
  click("SpeedButton6");
  click("SpeedButton6");
  EXPECT_TRUE(messages.isEmpty());
  click("SpeedButton6");
  EXPECT_EQ(messages, QStringList{QStringLiteral("Result=42")});

  // A character that code page 1251 lacks reaches the server as '?'.
  messages.clear();
  answers = {QStringLiteral("'Ж日'")};
  click("SpeedButton6");
  EXPECT_EQ(messages, QStringList{QStringLiteral("Result=Ж?")});
}

TEST_F(TestClient, DisconnectHidesTheLabelAndTheServerEnds) {
  click("SpeedButton1");
  ASSERT_TRUE(hasOwner());
  click("SpeedButton5");
  EXPECT_FALSE(labelShown());
  EXPECT_FALSE(form->connected());
  // Releasing the only instance lets the server the bus started exit; up to 5 s is allowed.
  EXPECT_TRUE(waitFor([] { return !hasOwner(); }, 5000));
}

TEST_F(TestClient, OneCWithoutOneCShowsTheError) {
  click("SpeedButton1");
  ASSERT_TRUE(form->server());
  click("SpeedButton7");
  // The check passes if the press gave exactly one error, or if it showed only this failure
  // message. Either way the connection label stays.
  EXPECT_TRUE(errors.size() == 1 ||
              messages == QStringList{QStringLiteral("Ошибка при подключении к 1С")})
      << errors.join('\n').toStdString() << messages.join('\n').toStdString();
  EXPECT_TRUE(labelShown());
}

// The walk reaches 1C through the server: the client calls the server's 1C members and the
// objects it handed out, and the server calls a 1C stand-in that the bus starts.
TEST_F(TestClient, OneCWalkThroughTheServerToOneCOnTheBus) {
  const QString oneC = QStringLiteral("V77.Application");
  // A service file in the XDG data directory set by prepare. It makes the private bus run the
  // program named by ONEC_STANDIN when V77.Application is first called.
  const QString file = qEnvironmentVariable("XDG_DATA_HOME") +
                       QStringLiteral("/dbus-1/services/V77.Application.service");
  // ReloadConfig makes the daemon reread its configuration, so a service file added or removed
  // after start takes effect.
  auto reload = [] {
    bus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig")));
  };
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[D-BUS Service]\nName=V77.Application\nExec='" ONEC_STANDIN "'\n");
  }
  reload();
  // Its destructor runs on every exit from the test, including a failed ASSERT. It removes the
  // service file, reloads, and kills any owner of V77.Application, so later tests see neither.
  struct Cleanup {
    QString file, oneC;
    std::function<void()> reload;
    ~Cleanup() {
      QFile::remove(file);
      reload();
      if (const uint pid = bus().interface()->servicePid(oneC).value(); pid != 0)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
  } cleanup{file, oneC, reload};

  click("SpeedButton1");
  ASSERT_TRUE(form->server());
  click("SpeedButton7");
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_EQ(messages,
            (QStringList{
                QStringLiteral("Окно 1С не найдено в памяти компьютера"),
                QStringLiteral("Если список справочников - не пуст, то прочитаем свойства 1-го (в "
                               "списке) справочника"),
                QStringLiteral("Сейчас прочитаем список реквизитов для этого же справочника"),
                QStringLiteral("Если список реквизитов - не пуст, то прочитаем свойства 1-го (в "
                               "списке) реквизита"),
                QStringLiteral("Сейчас прочитаем список элементов этого же справочника")}))
      << messages.join('\n').toStdString();
  // The group "Мебель" is left out.
  EXPECT_EQ(list(), (QStringList{QStringLiteral("00002  Стол"), QStringLiteral("00003  Стул")}));
  // The V77.Application name is still owned after the walk; Cleanup kills its owner.
  EXPECT_TRUE(bus().interface()->isServiceRegistered(oneC).value());
  // The walk's references are gone with it: only the client's own instance is left.
  EXPECT_TRUE(waitFor([] { return instanceCount() == 1; }, 5000));
}

TEST_F(TestClient, GetListFilesUsesARunningServer) {
  QTemporaryDir cwd;
  // Two empty files go under a subdirectory literally named "C:" in the server's working
  // directory. The expected names are C:\a.txt and C:\b.txt.
  ASSERT_TRUE(QDir(cwd.path()).mkdir(QStringLiteral("C:")));
  for (const char* name : {"a.txt", "b.txt"}) {
    QFile f(cwd.path() + QStringLiteral("/C:/") + QLatin1String(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // Started directly rather than by the bus. The pid checks before and after show the client used
  // this running process and did not cause another to start.
  QProcess& server = start(QStringLiteral(KVORAN_BIN), {}, cwd.path());
  // Up to 20 s for the started server to claim the name.
  ASSERT_TRUE(waitFor(hasOwner, 20000));
  EXPECT_EQ(ownerPid(), static_cast<uint>(server.processId()));
  click("SpeedButton1");
  click("SpeedButton2");
  ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  QStringList files = list();
  // Sorted so that the check does not depend on the order the server lists files in.
  files.sort();
  // The names as the server makes them: the mask's directory part, then the file's name.
  EXPECT_EQ(files.join(QLatin1Char('|')).toStdString(), "C:\\a.txt|C:\\b.txt");
  EXPECT_EQ(ownerPid(), static_cast<uint>(server.processId()));
}

TEST_F(TestClient, AServerKilledWhileConnectedIsAnErrorAndConnectingAgainWorks) {
  click("SpeedButton1");
  ASSERT_TRUE(form->server());
  // Kills the server while the form still holds an instance on it.
  endOwner();
  click("SpeedButton6");
  EXPECT_EQ(errors.size(), 1);
  EXPECT_TRUE(messages.isEmpty());
  errors.clear();
  // A fresh connection brings up a new server through activation, and EvalExpr then answers
  // normally.
  click("SpeedButton1");
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_TRUE(labelShown());
  click("SpeedButton6");
  EXPECT_EQ(messages, QStringList{QStringLiteral("Result=7.87431693989071")});
}

// The instance is called at the server's connection that made it: after that server has
// ended, a press is an error and starts no server, and never reaches the instance of the same
// number that another client holds on a new server.
TEST_F(TestClient, AnInstanceIsCalledAtTheServerThatMadeIt) {
  click("SpeedButton1");
  ASSERT_TRUE(form->server());
  // The instance is addressed by the owner's unique connection name, which starts with ':', not by
  // the well-known name kName.
  EXPECT_TRUE(form->server()->service().startsWith(QLatin1Char(':')))
      << form->server()->service().toStdString();
  EXPECT_EQ(form->server()->service(), bus().interface()->serviceOwner(kName).value());
  const QString path = form->server()->path();
  endOwner();

  // That unique name died with the server. The call fails with no activation, so hasOwner stays
  // false.
  click("SpeedButton6");
  EXPECT_EQ(errors, QStringList{QStringLiteral("The remote procedure call failed")});
  EXPECT_FALSE(hasOwner());

  // A new server started for another client gives its first instance the same path the killed one
  // had.
  const auto other = testclient::createObject(kName);
  ASSERT_EQ(other->path(), path);
  errors.clear();
  // Both presses still go to the dead connection, so neither reaches the other client's instance
  // of the same path.
  for (const char* button : {"SpeedButton6", "SpeedButton4"}) click(button);
  EXPECT_EQ(errors, (QStringList{QStringLiteral("The remote procedure call failed"),
                                 QStringLiteral("The remote procedure call failed")}));
  EXPECT_TRUE(messages.isEmpty());
  // Connecting again releases the old instance where it was, and the new one is the server's
  // second.
  click("SpeedButton1");
  ASSERT_TRUE(form->server());
  EXPECT_EQ(form->server()->service(), other->service());
  EXPECT_EQ(instanceCount(), 2);
}

// Runs the fixture's checks against the program named by FAKE_SERVER, started with one mode
// argument per parameter.
class MalformedReplies : public TestClient, public ::testing::WithParamInterface<const char*> {};

TEST_P(MalformedReplies, AreAnErrorAndTheClientStaysUsable) {
  start(QStringLiteral(FAKE_SERVER), {QLatin1String(GetParam())});
  ASSERT_TRUE(waitFor(hasOwner, 10000));
  click("SpeedButton1");
  ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  ASSERT_TRUE(labelShown());
  click("SpeedButton6");
  // Each malformed reply must give exactly one error and no message.
  EXPECT_EQ(errors.size(), 1);
  EXPECT_TRUE(messages.isEmpty());
  fillList();
  click("SpeedButton2");
  // GetListFiles adds the second error and still empties the filled list.
  EXPECT_EQ(errors.size(), 2);
  EXPECT_TRUE(list().isEmpty());
  EXPECT_TRUE(labelShown());
}

// The mode names passed to FAKE_SERVER, one test instance each.
INSTANTIATE_TEST_SUITE_P(Kinds, MalformedReplies,
                         ::testing::Values("error", "unknown-tag", "unlike-payload",
                                           "other-signature", "array-unlike-payload"));

// "Разъединить" handled while a call waits: the call ends on its own reference (the object in
// its result is made with the connection of the one called).
TEST_F(TestClient, DisconnectWhileACallWaits) {
  start(QStringLiteral(FAKE_SERVER), {QStringLiteral("slow")});
  ASSERT_TRUE(waitFor(hasOwner, 10000));
  click("SpeedButton1");
  ASSERT_TRUE(labelShown());
  // Queued for 100 ms later, so Disconnect is pressed while the slow EvalExpr call below is still
  // waiting.
  QTimer::singleShot(100, form.get(), [this] { click("SpeedButton5"); });
  click("SpeedButton6");
  EXPECT_TRUE(messages.isEmpty());
  // The late reply is still delivered. Its object result fails conversion to text, which gives
  // this single error.
  EXPECT_EQ(errors, QStringList{QStringLiteral(
                        "Could not convert variant of type (Dispatch) into type (String)")});
  EXPECT_FALSE(form->connected());
  EXPECT_FALSE(labelShown());
}

TEST(Form, CaptionsNamesAndSize) {
  testclient::TForm1 form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Примеры вызова Kvoran, как OLE Automation server"));
  // Shown, with its layout in force: its contents fit the window's size.
  form.show();
  // The shown size must be exactly 370 by 270.
  EXPECT_EQ(form.size(), QSize(370, 270));
  // Object name and expected caption for each of the seven buttons.
  const struct {
    const char* name;
    const char* caption;
  } buttons[] = {
      {"SpeedButton1", "Соединение"},  {"SpeedButton2", "GetListFiles"},
      {"SpeedButton3", "Показать"},    {"SpeedButton4", "Скрыть"},
      {"SpeedButton5", "Разъединить"}, {"SpeedButton6", "EvalExpr"},
      {"SpeedButton7", "1C"},
  };
  for (const auto& b : buttons) {
    auto* button = form.findChild<QPushButton*>(QLatin1String(b.name));
    ASSERT_NE(button, nullptr) << b.name;
    EXPECT_EQ(button->text(), QString::fromUtf8(b.caption)) << b.name;
    // Its caption whole within it.
    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text())) << b.name;
  }
  QStringList groups;
  // Titles are collected in the order findChildren returns the group boxes.
  for (auto* g : form.findChildren<QGroupBox*>()) groups << g->title();
  EXPECT_EQ(groups, (QStringList{QStringLiteral("Запуск : "), QStringLiteral("Функционал : ")}));
  auto* label = form.findChild<QLabel*>(QStringLiteral("Label_YesConnect"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("Есть соединение"));
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0x80, 0, 0));
  EXPECT_TRUE(label->alignment() & Qt::AlignRight);
  // isHidden is true only when the label itself was hidden. The form was shown above, so this
  // checks the label's own state.
  EXPECT_TRUE(label->isHidden());
  EXPECT_NE(form.findChild<QListWidget*>(QStringLiteral("ListBox1")), nullptr);
}

TEST(ValueText, AsThePlatformWritesIt) {
  using testclient::Value;
  // Cases pair each value with its expected text. For example, Currency 12345 reads as 1.2345
  // (scaled by 10000), 1/3 gives 15 significant digits, and exponents print with E, no plus sign
  // and no leading zeros.
  const struct {
    Value value;
    const char* text;
  } cases[] = {
      {{Value::Empty, QString(), {}, {}}, ""},
      {{Value::Null, QString(), {}, {}}, ""},
      {{Value::Integer, -12, {}, {}}, "-12"},
      {{Value::Double, 1.0 / 3.0, {}, {}}, "0.333333333333333"},
      {{Value::Double, 2.5, {}, {}}, "2.5"},
      {{Value::Double, 1e20, {}, {}}, "1E20"},
      {{Value::Double, 1.5e-7, {}, {}}, "1.5E-7"},
      {{Value::Currency, qlonglong{12345}, {}, {}}, "1.2345"},
      {{Value::Boolean, true, {}, {}}, "True"},
      {{Value::Boolean, false, {}, {}}, "False"},
      {{Value::Text, QStringLiteral("Код"), {}, {}}, "Код"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.toText(), QString::fromUtf8(c.text)) << c.text;
  // A Dispatch value has no text form, so toText throws CallError.
  EXPECT_THROW((Value{Value::Dispatch, {}, {}, {}}.toText()), testclient::CallError);
  EXPECT_EQ((Value{Value::Text, QStringLiteral(" 7 "), {}, {}}.toInteger()), 7);
  // True converts to -1, and 2.5 converts to 2; a Null value has no integer and throws.
  EXPECT_EQ((Value{Value::Boolean, true, {}, {}}.toInteger()), -1);
  EXPECT_EQ((Value{Value::Double, 2.5, {}, {}}.toInteger()), 2);
  EXPECT_THROW((Value{Value::Null, QString(), {}, {}}.toInteger()), testclient::CallError);
}

// Starts the private bus with this program's directories and registers the server there.
bool prepare(Environment& e) {
  // Without a valid temporary directory nothing else can be set up, so prepare reports failure.
  if (!e.dir.isValid()) return false;
  const QString data = e.dir.path() + QStringLiteral("/data");
  const QString program = e.dir.path() + QStringLiteral("/program");
  QDir().mkpath(data);
  QDir().mkpath(program);
  // These variables are set in this process before any child starts, so the daemon, the server and
  // every QProcess inherit them.
  qputenv("XDG_DATA_HOME", data.toLocal8Bit());
  qputenv("KVORAN_PROGRAM_DIR", program.toLocal8Bit());
  // Must be set before main creates QApplication, so the forms render without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The bus's socket in the folder too, which goes after the bus has ended.
  e.daemon.start(
      QStringLiteral("dbus-daemon"),
      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
       QStringLiteral("--address=unix:dir=") + e.dir.path()});
  // --print-address=1 writes the bus address to standard output, where it is read below.
  if (!e.daemon.waitForStarted(5000)) return false;
  QByteArray address;
  // Reads until a whole line has arrived, or stops once 5 s pass with no new output.
  while (!address.contains('\n') && e.daemon.waitForReadyRead(5000)) {
    address += e.daemon.readAllStandardOutput();
  }
  address = address.trimmed();
  if (address.isEmpty()) return false;
  // From here on, bus connections in this process and in every later child go to the private
  // daemon.
  qputenv("DBUS_SESSION_BUS_ADDRESS", address);
  QProcess reg;
  // -RegServer must exit with code 0 within 30 s and leave the Kvoran.Tools service file in the
  // data directory; otherwise prepare fails.
  reg.start(QStringLiteral(KVORAN_BIN), {QStringLiteral("-RegServer")});
  if (!reg.waitForFinished(30000) || reg.exitCode() != 0) return false;
  return QFile::exists(data + QStringLiteral("/dbus-1/services/Kvoran.Tools.service"));
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing tests needs no bus, so it returns before any directory or process is made.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  Environment e;
  env = &e;
  // Runs before QApplication so the environment variables are in place first. A failure is
  // recorded rather than aborting.
  e.ready = prepare(e);
  int rc = 0;
  {
    // Scoped so the application is destroyed before the daemon is killed below.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Test_Kvoran_ole"));
    rc = RUN_ALL_TESTS();
    // Kills any server still owning the name after the last test.
    if (e.ready) endOwner();
  }
  // The daemon is killed and reaped before the Environment, with its temporary directory, is
  // destroyed on return.
  e.daemon.kill();
  e.daemon.waitForFinished(5000);
  env = nullptr;
  return rc;
}
