/*
 * Converts the value trees of value_codec.h to and from Qt DBus arguments. Each value goes out as
 * a structure of its type number and a variant, and the Qt type put in the variant is chosen by
 * the one-letter payload tag, so the bus signature carries the width. Reading works the other way,
 * picking the tag from the variant's metatype. registerBusValueTypes must have run before any of
 * these operators is used, or Qt cannot marshal the custom types.
 */
#include "app/automation/bus_values.h"

#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QString>

namespace kv::app::automation {

void registerBusValueTypes() {
  // A function-local static runs the registrations once per process, and C++ makes its first
  // initialisation thread-safe; later calls do nothing.
  static const bool done = [] {
    qDBusRegisterMetaType<BusBound>();
    qDBusRegisterMetaType<QList<BusBound>>();
    qDBusRegisterMetaType<WireValue>();
    qDBusRegisterMetaType<QList<WireValue>>();
    qDBusRegisterMetaType<BusArray>();
    return true;
  }();
  (void)done;
}

namespace {

// For example, tag 'y' with integer 200 goes out as uchar 200, giving the variant signature y, and
// 'b' sends true for any nonzero integer.
QVariant payloadOf(const WireValue& w) {
  switch (w.payload) {
    case 's':
      return QString::fromUtf8(w.text.data(), qsizetype(w.text.size()));
    case 'n':
      return QVariant::fromValue(static_cast<qint16>(w.integer));
    case 'i':
      return QVariant::fromValue(static_cast<qint32>(w.integer));
    case 'd':
      return QVariant::fromValue(w.real);
    case 'x':
      return QVariant::fromValue(static_cast<qlonglong>(w.integer));
    case 'b':
      return QVariant::fromValue(w.integer != 0);
    case 'y':
      return QVariant::fromValue(static_cast<uchar>(w.integer));
    case 'q':
      return QVariant::fromValue(static_cast<quint16>(w.integer));
    case 'u':
      return QVariant::fromValue(static_cast<quint32>(w.integer));
    case 'o':
      return QVariant::fromValue(QDBusObjectPath(QString::fromStdString(w.text)));
    case 'a': {
      BusArray a;
      // The array is rebuilt as a BusArray so that it marshals as (a(ii)a(qv)) inside the variant,
      // bounds first.
      for (const auto& [low, high] : w.bounds) a.bounds.push_back({low, high});
      for (const WireValue& e : w.elements) a.elements.push_back(e);
      return QVariant::fromValue(a);
    }
    // An unknown tag is sent as an empty string.
    default:
      return QString();
  }
}

}  // namespace

QDBusArgument& operator<<(QDBusArgument& a, const WireValue& w) {
  a.beginStructure();
  a << quint16(w.type) << QDBusVariant(payloadOf(w));
  a.endStructure();
  return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, WireValue& w) {
  // Resetting first means no text, bounds or elements of an earlier value survive into this one.
  w = WireValue();
  quint16 type = 0;
  QDBusVariant payload;
  a.beginStructure();
  a >> type >> payload;
  a.endStructure();
  w.type = type;
  const QVariant v = payload.variant();
  const QMetaType t = v.metaType();
  // The tag stays '?' when the metatype matches none below, or when a nested structure has any
  // other signature than the array's.
  w.payload = '?';
  if (t == QMetaType::fromType<QString>()) {
    w.payload = 's';
    w.text = v.toString().toStdString();
  } else if (t == QMetaType::fromType<short>()) {
    w.payload = 'n';
    w.integer = v.value<short>();
  } else if (t == QMetaType::fromType<int>()) {
    w.payload = 'i';
    w.integer = v.toInt();
  } else if (t == QMetaType::fromType<double>()) {
    w.payload = 'd';
    w.real = v.toDouble();
  } else if (t == QMetaType::fromType<qlonglong>()) {
    w.payload = 'x';
    w.integer = v.toLongLong();
  } else if (t == QMetaType::fromType<bool>()) {
    w.payload = 'b';
    w.integer = v.toBool() ? 1 : 0;
  } else if (t == QMetaType::fromType<uchar>()) {
    w.payload = 'y';
    w.integer = v.value<uchar>();
  } else if (t == QMetaType::fromType<ushort>()) {
    w.payload = 'q';
    w.integer = v.value<ushort>();
  } else if (t == QMetaType::fromType<uint>()) {
    w.payload = 'u';
    w.integer = v.toUInt();
  } else if (t == QMetaType::fromType<QDBusObjectPath>()) {
    w.payload = 'o';
    w.text = v.value<QDBusObjectPath>().path().toStdString();
  } else if (t == QMetaType::fromType<QDBusArgument>()) {
    // Qt hands a nested structure over as an unread QDBusArgument, so the signature is checked
    // before it is read.
    const QDBusArgument inner = v.value<QDBusArgument>();
    if (inner.currentSignature() == QLatin1String("(a(ii)a(qv))")) {
      BusArray array;
      inner >> array;
      w.payload = 'a';
      for (const BusBound& b : array.bounds) w.bounds.emplace_back(b.low, b.high);
      w.elements.assign(array.elements.begin(), array.elements.end());
    }
  }
  return a;
}

QDBusArgument& operator<<(QDBusArgument& a, const BusBound& b) {
  a.beginStructure();
  a << b.low << b.high;
  a.endStructure();
  return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, BusBound& b) {
  a.beginStructure();
  a >> b.low >> b.high;
  a.endStructure();
  return a;
}

QDBusArgument& operator<<(QDBusArgument& a, const BusArray& b) {
  a.beginStructure();
  a << b.bounds << b.elements;
  a.endStructure();
  return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, BusArray& b) {
  a.beginStructure();
  a >> b.bounds >> b.elements;
  a.endStructure();
  return a;
}

}  // namespace kv::app::automation
