// The value tree of value_codec.h in Qt DBus messages: (qv) and a(qv), with the array payload
// (a(ii) a(qv)) inside the variant. registerBusValueTypes() must run once before any use.
#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>

#include "app/automation/value_codec.h"

namespace kv::app::automation {

struct BusBound {
  qint32 low = 0;
  qint32 high = -1;
};
struct BusArray {
  QList<BusBound> bounds;
  QList<WireValue> elements;
};

void registerBusValueTypes();

}  // namespace kv::app::automation

Q_DECLARE_METATYPE(kv::app::automation::WireValue)
Q_DECLARE_METATYPE(kv::app::automation::BusBound)
Q_DECLARE_METATYPE(kv::app::automation::BusArray)

namespace kv::app::automation {
QDBusArgument& operator<<(QDBusArgument& a, const WireValue& w);
const QDBusArgument& operator>>(const QDBusArgument& a, WireValue& w);
QDBusArgument& operator<<(QDBusArgument& a, const BusBound& b);
const QDBusArgument& operator>>(const QDBusArgument& a, BusBound& b);
QDBusArgument& operator<<(QDBusArgument& a, const BusArray& b);
const QDBusArgument& operator>>(const QDBusArgument& a, BusArray& b);
}  // namespace kv::app::automation
