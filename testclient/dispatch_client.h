// Late-bound automation client over the session bus: objects are created by ProgID and called
// by member name only, with values as (type code, payload) pairs.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <stdexcept>
#include <vector>

namespace testclient {

// A failed call or conversion; its text is what the user sees.
class CallError : public std::runtime_error {
 public:
  explicit CallError(const QString& text) : std::runtime_error(text.toStdString()) {}
  QString text() const { return QString::fromStdString(what()); }
};

class DispatchObject;

// One automation value: the type codes of the protocol, the payload as Qt keeps it.
struct Value {
  enum : quint16 {
    Empty = 0,
    Null = 1,
    Smallint = 2,
    Integer = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    Text = 8,
    Dispatch = 9,
    Boolean = 11,
    Shortint = 16,
    Byte = 17,
    Word = 18,
    Longword = 19,
    Int64 = 20,
    TextIn = 256,
    ArrayFlag = 0x2000,
  };
  quint16 type = Empty;
  QVariant payload;
  std::shared_ptr<DispatchObject> object;  // type 9 with a path other than "/"
  std::vector<Value> elements;             // arrays: first index varying fastest

  static Value text(const QString& s) { return {Text, s, {}, {}}; }
  static Value integer(qint32 v) { return {Integer, v, {}, {}}; }

  bool isObject() const { return type == Dispatch && object != nullptr; }
  // The platform's Variant-to-text and Variant-to-integer.
  QString toText() const;
  qint64 toInteger() const;
};

struct CallResult {
  Value result;
  std::vector<Value> argsAfter;
};

// A reference to a server's object at the unique bus name of the server's connection that
// made it; the last reference releases it.
class DispatchObject {
 public:
  DispatchObject(QDBusConnection bus, QString service, QString path);
  ~DispatchObject();
  DispatchObject(const DispatchObject&) = delete;
  DispatchObject& operator=(const DispatchObject&) = delete;

  const QString& service() const { return service_; }
  const QString& path() const { return path_; }

  // A method (or property read) by name.
  CallResult call(const QString& member, const std::vector<Value>& args = {});
  // A property write by name.
  void put(const QString& property, const Value& value);

 private:
  CallResult invoke(const QString& member, quint16 flags, const std::vector<Value>& args);

  QDBusConnection bus_;
  QString service_;
  QString path_;
};

// The platform's create-by-ProgID: the ProgID is the bus name (the bus starts its server),
// its dots the factory's path; the object is then called at the server's unique name.
std::shared_ptr<DispatchObject> createObject(const QString& progId,
                                             QDBusConnection bus = QDBusConnection::sessionBus());

}  // namespace testclient
