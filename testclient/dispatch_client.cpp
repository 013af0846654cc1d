/*
 * Implements the late-bound client on the D-Bus bus. toWire turns each Value into a (qv) pair, and
 * invoke sends the pairs as an InvokeByName call on the Kvoran.Dispatch interface at the object's
 * service and path. The reply's result and after-call arguments come back through fromWire, which
 * checks every payload against its type code and builds arrays and object references. Every call
 * waits for its reply in a local event loop, and an error reply becomes a CallError. createObject
 * asks the ProgID's class factory for an instance, then addresses the connection that replied; a
 * DispatchObject sends Release when destroyed, without waiting.
 */
#include "dispatch_client.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDateTime>
#include <QEventLoop>

#include <climits>
#include <cmath>
#include <utility>

namespace testclient {
namespace {

constexpr auto kDispatch = "Kvoran.Dispatch";
constexpr quint16 kMethod = 3;  // method or property read, as late binding asks
// Flags for a property write; put sends it with the new value as the single argument.
constexpr quint16 kPropertyPut = 4;
// Passed to asyncCall as milliseconds, so a call waits as long as the largest int allows.
constexpr int kNoTimeout = INT_MAX;  // automation clients wait for as long as a call runs

// One (qv) pair as it travels.
struct Wire {
  quint16 type = 0;
  QDBusVariant payload;
};

// Marshals a Wire as a D-Bus structure of signature (qv): the 16-bit type code, then the payload
// as a variant.
QDBusArgument& operator<<(QDBusArgument& arg, const Wire& w) {
  arg.beginStructure();
  arg << w.type << w.payload;
  arg.endStructure();
  return arg;
}

// Reads the fields in the same order operator<< writes them; the two must stay in step.
const QDBusArgument& operator>>(const QDBusArgument& arg, Wire& w) {
  arg.beginStructure();
  arg >> w.type >> w.payload;
  arg.endStructure();
  return arg;
}

}  // namespace
}  // namespace testclient

// Placed outside the namespaces, as the macro requires, so that qDBusRegisterMetaType can handle
// Wire and QList<Wire>.
Q_DECLARE_METATYPE(testclient::Wire)

namespace testclient {
namespace {

// Registers the marshalling for Wire and its list once per process: the static's initialiser runs
// on the first call only, and C++ makes that initialisation thread-safe. Every DispatchObject
// calls this before it can send or decode a Wire.
void registerTypes() {
  static const bool once = [] {
    qDBusRegisterMetaType<Wire>();
    qDBusRegisterMetaType<QList<Wire>>();
    return true;
  }();
  (void)once;
}

[[noreturn]] void mismatch(quint16 type) {
  throw CallError(QStringLiteral("Bad value in reply: type %1").arg(type));
}

// The payload type each code travels as.
QMetaType payloadType(quint16 type) {
  // The exact metatype a payload must arrive as; fromWire refuses any other, so a Smallint that
  // arrives as int throws. Empty and Null carry a string, matching what toWire sends, and unknown
  // codes throw.
  switch (type) {
    case Value::Empty:
    case Value::Null:
    case Value::Text:
    case Value::TextIn:
      return QMetaType::fromType<QString>();
    case Value::Smallint:
    case Value::Shortint:
      return QMetaType::fromType<short>();
    case Value::Integer:
      return QMetaType::fromType<int>();
    case Value::Single:
    case Value::Double:
    case Value::Date:
      return QMetaType::fromType<double>();
    case Value::Currency:
    case Value::Int64:
      return QMetaType::fromType<qlonglong>();
    case Value::Dispatch:
      return QMetaType::fromType<QDBusObjectPath>();
    case Value::Boolean:
      return QMetaType::fromType<bool>();
    case Value::Byte:
      return QMetaType::fromType<uchar>();
    case Value::Word:
      return QMetaType::fromType<ushort>();
    case Value::Longword:
      return QMetaType::fromType<uint>();
    default:
      throw CallError(QStringLiteral("Unknown type code in reply: %1").arg(type));
  }
}

Value fromWire(const Wire& w, const QDBusConnection& bus, const QString& service);

// An array arrives as (a(ii)a(qv)): one (low, high) pair per dimension, then the elements as (qv)
// pairs. The element count must equal the product of the extents: bounds (1,3),(0,1) demand 3*2 =
// 6 elements. An extent with high below low counts as 0, and an empty bounds list demands exactly
// one element.
Value arrayFromWire(quint16 type, const QVariant& payload, const QDBusConnection& bus,
                    const QString& service) {
  if (payload.metaType() != QMetaType::fromType<QDBusArgument>()) mismatch(type);
  const auto arg = payload.value<QDBusArgument>();
  if (arg.currentSignature() != QLatin1String("(a(ii)a(qv))")) mismatch(type);
  // The array keeps its full type code, flag included, and no payload; only elements is filled.
  Value v{type, {}, {}, {}};
  qint64 count = 1;
  arg.beginStructure();
  arg.beginArray();
  while (!arg.atEnd()) {
    qint32 low = 0;
    qint32 high = 0;
    arg.beginStructure();
    arg >> low >> high;
    arg.endStructure();
    // Computed in qint64 so that high - low + 1 cannot overflow 32 bits.
    count *= std::max<qint64>(0, qint64{high} - low + 1);
  }
  arg.endArray();
  arg.beginArray();
  while (!arg.atEnd()) {
    Wire element;
    arg >> element;
    // Elements are decoded through fromWire, so each one is checked like any single value and may
    // itself be an object.
    v.elements.push_back(fromWire(element, bus, service));
  }
  arg.endArray();
  arg.endStructure();
  if (count != static_cast<qint64>(v.elements.size())) mismatch(type);
  return v;
}

Value fromWire(const Wire& w, const QDBusConnection& bus, const QString& service) {
  const QVariant payload = w.payload.variant();
  // The flag is tested before the type table, so any code with 0x2000 set goes to arrayFromWire,
  // whatever its lower bits are.
  if (w.type & Value::ArrayFlag) return arrayFromWire(w.type, payload, bus, service);
  if (payload.metaType() != payloadType(w.type)) mismatch(w.type);
  // TextIn arrives as a string but is kept as Text, so toText and toInteger need no case for it.
  Value v{w.type == Value::TextIn ? quint16{Value::Text} : w.type, payload, {}, {}};
  if (w.type == Value::Dispatch) {
    const QString path = payload.value<QDBusObjectPath>().path();
    // The root path stands for no object: the Value stays type 9 with a null object, and isObject
    // reports false. Any other path becomes a new DispatchObject at the same service, which is
    // released when its last reference goes.
    if (path != QLatin1String("/")) v.object = std::make_shared<DispatchObject>(bus, service, path);
  }
  return v;
}

// Turns one value into its wire pair. An object travels as its path, or "/" when there is none;
// Empty and Null travel as an empty string; every other payload is sent as held, with no
// conversion.
Wire toWire(const Value& v) {
  if (v.type == Value::Dispatch) {
    return {v.type, QDBusVariant(QVariant::fromValue(
                        QDBusObjectPath(v.object ? v.object->path() : QStringLiteral("/"))))};
  }
  if (v.type == Value::Empty || v.type == Value::Null) return {v.type, QDBusVariant(QString())};
  return {v.type, QDBusVariant(v.payload)};
}

// What a call was addressed to: the ProgID's name when an object is created, the unique name
// of the server's connection when one of its objects is called.
enum class Addressee { ProgId, Server };

// The error names that mean the addressee is gone or never answered.
bool serverGone(const QDBusMessage& reply) {
  for (const char* name :
       {"org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
        "org.freedesktop.DBus.Error.NoReply", "org.freedesktop.DBus.Error.Disconnected"}) {
    if (reply.errorName() == QLatin1String(name)) return true;
  }
  return false;
}

// Gone-addressee errors become the platform's texts: a create by ProgID reports a bad class
// string, and a call to a running server reports a failed remote call. Other errors show the
// server's message, or the error name when that message is empty.
QString errorText(const QDBusMessage& reply, Addressee to) {
  if (serverGone(reply)) {
    return to == Addressee::ProgId ? QStringLiteral("Invalid class string")
                                   : QStringLiteral("The remote procedure call failed");
  }
  return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

// The reply, waited for while the window keeps running. QDBusConnection::call in BlockWithGui
// mode can miss a reply that arrives just as it starts waiting (Qt 6.4 checks for it outside
// the call's lock) and then waits for ever; a watcher cannot miss it.
QDBusMessage waitForReply(const QDBusConnection& bus, const QDBusMessage& call) {
  // asyncCall sends the message at once; the watcher then sees the reply whether it arrives before
  // or after the loop starts.
  QDBusPendingCall pending = bus.asyncCall(call, kNoTimeout);
  QDBusPendingCallWatcher watcher(pending);
  // When the reply is already in, no loop is entered.
  if (!watcher.isFinished()) {
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    // User input is held back while the loop waits: the window repaints and timers run, but clicks
    // are delivered only later.
    loop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
  }
  return pending.reply();
}

// Every call goes through here. An error reply becomes a CallError whose text depends on whom the
// call was addressed to.
QDBusMessage send(const QDBusConnection& bus, const QDBusMessage& call, Addressee to) {
  QDBusMessage reply = waitForReply(bus, call);
  if (reply.type() == QDBusMessage::ErrorMessage) throw CallError(errorText(reply, to));
  return reply;
}

[[noreturn]] void cannotConvert(std::string_view from, std::string_view to) {
  throw CallError(
      QStringLiteral("Could not convert variant of type (%1) into type (%2)")
          .arg(QLatin1String(from.data(), from.size()), QLatin1String(to.data(), to.size())));
}

// Floats as the platform writes them: 15 significant digits, '.', exponent as "E-5".
QString floatText(double d) {
  // Example: 1e-05 prints as "1e-05"; the exponent "-05" loses its sign and leading zero, giving
  // "1E-5". An exponent "+20" gives "1E20", and 0.5 has no 'e', so it stays "0.5".
  QString s = QString::number(d, 'g', 15);
  const qsizetype e = s.indexOf(QLatin1Char('e'));
  if (e < 0) return s;
  QString exponent = s.mid(e + 1);
  const bool negative = exponent.startsWith(QLatin1Char('-'));
  // Drops the sign character, whether '+' or '-'.
  exponent.remove(0, 1);
  while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0'))) exponent.remove(0, 1);
  return s.left(e) + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) + exponent;
}

}  // namespace

QString Value::toText() const {
  if (type & ArrayFlag) cannotConvert("Array Variant", "String");
  switch (type) {
    case Empty:
    case Null:
      return {};
    case Single:
    case Double:
      return floatText(payload.toDouble());
    case Currency:
      // Currency is an integer scaled by 10000, so a payload of 12345 prints as 1.2345.
      return floatText(static_cast<double>(payload.toLongLong()) / 10000.0);
    case Date: {
      const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
      const double days = payload.toDouble();
      // Days become milliseconds rounded to the nearest, so 1.5 is 129600000 ms, 12 hours past the
      // base day. A result at midnight prints the date alone, without a time.
      const QDateTime when = base.addMSecs(std::llround(days * 86400000.0));
      return when.time() == QTime(0, 0) ? when.toString(QStringLiteral("dd.MM.yyyy"))
                                        : when.toString(QStringLiteral("dd.MM.yyyy h:mm:ss"));
    }
    case Dispatch:
      // cannotConvert never returns, so no case here falls through to the next.
      cannotConvert("Dispatch", "String");
    case Boolean:
      return payload.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Text:
      return payload.toString();
    default:  // the integer kinds
      return QString::number(payload.toLongLong());
  }
}

// Floats, dates and currency round through nearbyint, which under the default rounding mode sends
// halves to even: 2.5 gives 2 and 3.5 gives 4. Currency 25000 is 2.5, so it gives 2. Empty gives
// 0, but Null throws.
qint64 Value::toInteger() const {
  if (type & ArrayFlag) cannotConvert("Array Variant", "Integer");
  switch (type) {
    case Empty:
      return 0;
    case Null:
      cannotConvert("Null", "Integer");
    case Single:
    case Double:
    case Date:
      return static_cast<qint64>(std::nearbyint(payload.toDouble()));
    case Currency:
      return static_cast<qint64>(std::nearbyint(static_cast<double>(payload.toLongLong()) / 1e4));
    case Dispatch:
      cannotConvert("Dispatch", "Integer");
    case Boolean:
      // True converts to -1 and false to 0.
      return payload.toBool() ? -1 : 0;
    // Text is trimmed, then read first as a whole number and then as a float rounded as above: "
    // 12 " gives 12, "2.6" gives 3, and "abc" throws.
    case Text: {
      bool ok = false;
      const QString s = payload.toString().trimmed();
      const qint64 n = s.toLongLong(&ok);
      if (ok) return n;
      const double d = s.toDouble(&ok);
      if (ok) return static_cast<qint64>(std::nearbyint(d));
      cannotConvert("String", "Integer");
    }
    default:
      return payload.toLongLong();
  }
}

DispatchObject::DispatchObject(QDBusConnection bus, QString service, QString path)
    : bus_(std::move(bus)), service_(std::move(service)), path_(std::move(path)) {
  // Registration has to precede any marshalling of Wire, and every call passes through a
  // DispatchObject.
  registerTypes();
}

// Release goes to the same service and path the object was called at; any error it causes is never
// seen.
DispatchObject::~DispatchObject() {
  // No reply is awaited: the call goes out before any later call on this connection.
  bus_.send(QDBusMessage::createMethodCall(service_, path_, kDispatch, QStringLiteral("Release")));
}

// Both call and put go through invoke; only the flags differ.
CallResult DispatchObject::call(const QString& member, const std::vector<Value>& args) {
  return invoke(member, kMethod, args);
}

void DispatchObject::put(const QString& property, const Value& value) {
  invoke(property, kPropertyPut, {value});
}

CallResult DispatchObject::invoke(const QString& member, quint16 flags,
                                  const std::vector<Value>& args) {
  QList<Wire> wire;
  for (const Value& a : args) wire.push_back(toWire(a));
  QDBusMessage msg =
      QDBusMessage::createMethodCall(service_, path_, kDispatch, QStringLiteral("InvokeByName"));
  // The arguments in order: the member name, the flags as a 16-bit q, and the arguments as an
  // array of (qv).
  msg << member << QVariant::fromValue(flags) << QVariant::fromValue(wire);
  const QDBusMessage reply = send(bus_, msg, Addressee::Server);
  // The reply must hold the result and the arguments as they stand after the call; any other shape
  // is refused before decoding.
  if (reply.signature() != QLatin1String("(qv)a(qv)")) {
    throw CallError(
        QStringLiteral("Unexpected reply to %1: signature '%2'").arg(member, reply.signature()));
  }
  CallResult out;
  out.result = fromWire(qdbus_cast<Wire>(reply.arguments().at(0)), bus_, service_);
  for (const Wire& w : qdbus_cast<QList<Wire>>(reply.arguments().at(1))) {
    // argsAfter holds the arguments as the server returned them after the call, in the order they
    // were sent.
    out.argsAfter.push_back(fromWire(w, bus_, service_));
  }
  return out;
}

std::shared_ptr<DispatchObject> createObject(const QString& progId, QDBusConnection bus) {
  // Example: "Kvoran.Tools" becomes the path "/Kvoran/Tools", addressed at the bus name
  // "Kvoran.Tools".
  QString path = QLatin1Char('/') + progId;
  path.replace(QLatin1Char('.'), QLatin1Char('/'));
  // An empty ProgID is refused with the same text as an unknown one.
  if (progId.isEmpty()) throw CallError(QStringLiteral("Invalid class string"));
  const QDBusMessage reply =
      send(bus,
           QDBusMessage::createMethodCall(progId, path, QStringLiteral("Kvoran.ClassFactory"),
                                          QStringLiteral("CreateInstance")),
           Addressee::ProgId);
  // The factory must answer with exactly one object path.
  if (reply.signature() != QLatin1String("o")) {
    throw CallError(QStringLiteral("Unexpected reply to CreateInstance: signature '%1'")
                        .arg(reply.signature()));
  }
  // The instance lives at the connection that made it, the reply's sender: calls and its
  // release go there, never to whichever process owns the ProgID's name by then.
  return std::make_shared<DispatchObject>(bus, reply.service(),
                                          reply.arguments().at(0).value<QDBusObjectPath>().path());
}

}  // namespace testclient
