/*
 * Computes how many bytes a list of Qt D-Bus arguments takes once marshaled, by walking each value
 * and moving one running offset forward under D-Bus alignment rules. Counter holds that offset.
 * value() branches on the QVariant's meta type, wire() lays out a WireValue as its struct of type
 * code, signature and payload, read() walks a QDBusArgument of a received message, and variant()
 * counts a variant's signature before its content. The loops check over() between items and stop
 * once the limit is passed, so measuring a huge message stays cheap.
 */
#include "app/automation/wire_size.h"

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>
#include <cstring>

#include "app/automation/bus_values.h"

namespace kv::app::automation {

namespace {

// Counts UTF-8 bytes straight from UTF-16 without converting. A surrogate pair counts 4, other
// non-ASCII characters count 2 or 3, and a lone surrogate counts 3. For example, "a", "é" and "€"
// give 1+2+3 = 6.
std::size_t utf8Bytes(QStringView s) {
  std::size_t n = 0;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    if (c < 0x80) {
      n += 1;
    } else if (c < 0x800) {
      n += 2;
    } else if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
      n += 4;
      ++i;
    } else {
      n += 3;
    }
  }
  return n;
}

// The alignment of a value whose signature begins with c.
std::size_t alignmentOf(QChar c) {
  switch (c.unicode()) {
    case '(':
    case '{':
    case 'x':
    case 't':
    case 'd':
      return 8;
    case 'n':
    case 'q':
      return 2;
    case 'y':
    case 'g':
    case 'v':
      return 1;
    default:
      return 4;
  }
}

// The payload signature of each letter of a wire value, as bus_values.cpp writes them.
std::size_t payloadSignatureLength(char payload) {
  // The array payload's signature has 12 characters; every other payload is one letter.
  return payload == 'a' ? std::strlen("(a(ii)a(qv))") : 1;
}

class Counter {
 public:
  explicit Counter(std::size_t limit) : limit_(limit) {}

  std::size_t bytes() const { return n_; }
  bool over() const { return n_ > limit_; }

  void value(const QVariant& v);

 private:
  // Rounds up to a multiple of a: an offset of 5 aligned to 8 becomes 8.
  void align(std::size_t a) { n_ = (n_ + a - 1) / a * a; }
  void fixed(std::size_t size) {
    align(size);
    n_ += size;
  }
  // A string is a 4-byte length, its bytes and a terminating NUL.
  void text(std::size_t utf8) {
    fixed(4);
    n_ += utf8 + 1;
  }
  // A signature is one length byte, its characters and a NUL, with no alignment.
  void signature(std::size_t length) { n_ += length + 2; }
  // The padding up to the element alignment is counted even for an empty array.
  void arrayStart(std::size_t elementAlignment) {
    fixed(4);
    align(elementAlignment);
  }
  void variant(const QVariant& inner);
  void wire(const WireValue& w);
  void read(const QDBusArgument& a);

  std::size_t limit_;
  std::size_t n_ = 0;
};

// A WireValue is laid out as a struct: aligned to 8, a 2-byte type code, then the variant's
// signature and payload.
void Counter::wire(const WireValue& w) {
  align(8);
  fixed(2);  // the type code
  signature(payloadSignatureLength(w.payload));
  switch (w.payload) {
    case 'n':
    case 'q':
      fixed(2);
      break;
    case 'i':
    case 'u':
    case 'b':
      fixed(4);
      break;
    case 'y':
      fixed(1);
      break;
    case 'd':
    case 'x':
      fixed(8);
      break;
    case 's':
    case 'o':
      text(w.text.size());
      break;
    case 'a':
      // The array payload is itself a struct holding the array of (ii) bounds, 8 bytes each and
      // already 8-aligned, followed by the array of (qv) elements, which are counted recursively.
      align(8);
      arrayStart(8);
      n_ += 8 * w.bounds.size();
      arrayStart(8);
      for (const WireValue& e : w.elements) {
        if (over()) break;
        wire(e);
      }
      break;
    // Any other payload letter is counted as an empty text.
    default:  // sent as an empty text
      text(0);
      break;
  }
}

// Reads one value of a received message that Qt has not taken apart yet.
void Counter::read(const QDBusArgument& a) {
  const QString sig = a.currentSignature();
  switch (a.currentType()) {
    case QDBusArgument::ArrayType:
      // A byte array is counted in one step instead of element by element.
      if (sig == QLatin1String("ay")) {
        QByteArray bytes;
        a >> bytes;
        arrayStart(1);
        n_ += std::size_t(bytes.size());
        return;
      }
      a.beginArray();
      // The element alignment comes from the signature's second character: "a(ii)" gives 8 and
      // "ai" gives 4.
      arrayStart(sig.size() > 1 ? alignmentOf(sig[1]) : 1);
      while (!a.atEnd() && !over()) read(a);
      a.endArray();
      return;
    case QDBusArgument::StructureType:
      a.beginStructure();
      align(8);
      while (!a.atEnd() && !over()) read(a);
      a.endStructure();
      return;
    case QDBusArgument::MapType:
      a.beginMap();
      arrayStart(8);
      while (!a.atEnd() && !over()) {
        a.beginMapEntry();
        // Each dict entry aligns to 8, then counts its key and its value.
        align(8);
        read(a);
        if (!over()) read(a);
        a.endMapEntry();
      }
      a.endMap();
      return;
    // An unknown type adds nothing.
    case QDBusArgument::UnknownType:
      return;
    default:  // a basic value or a variant
      value(a.asVariant());
      return;
  }
}

void Counter::variant(const QVariant& inner) {
  // A variant still holding an unparsed QDBusArgument takes its signature length from that
  // argument.
  if (inner.metaType() == QMetaType::fromType<QDBusArgument>()) {
    signature(std::size_t(
        static_cast<const QDBusArgument*>(inner.constData())->currentSignature().size()));
  } else if (const char* sig = QDBusMetaType::typeToSignature(inner.metaType())) {
    signature(std::strlen(sig));
  } else {
    // A type without a known signature is counted as a one-letter signature.
    signature(1);
  }
  value(inner);
}

void Counter::value(const QVariant& v) {
  const QMetaType type = v.metaType();
  const void* data = v.constData();
  if (type == QMetaType::fromType<QString>()) {
    text(utf8Bytes(*static_cast<const QString*>(data)));
  } else if (type == QMetaType::fromType<QDBusObjectPath>()) {
    text(utf8Bytes(static_cast<const QDBusObjectPath*>(data)->path()));
  } else if (type == QMetaType::fromType<QDBusSignature>()) {
    signature(utf8Bytes(static_cast<const QDBusSignature*>(data)->signature()));
  } else if (type == QMetaType::fromType<uchar>()) {
    fixed(1);
  } else if (type == QMetaType::fromType<short>() || type == QMetaType::fromType<ushort>()) {
    fixed(2);
  } else if (type == QMetaType::fromType<double>() || type == QMetaType::fromType<qlonglong>() ||
             type == QMetaType::fromType<qulonglong>()) {
    fixed(8);
  } else if (type == QMetaType::fromType<QStringList>()) {
    arrayStart(4);
    for (const QString& s : *static_cast<const QStringList*>(data)) {
      if (over()) break;
      text(utf8Bytes(s));
    }
  } else if (type == QMetaType::fromType<QByteArray>()) {
    arrayStart(1);
    n_ += std::size_t(static_cast<const QByteArray*>(data)->size());
  } else if (type == QMetaType::fromType<QList<int>>()) {
    arrayStart(4);
    n_ += 4 * std::size_t(static_cast<const QList<int>*>(data)->size());
  } else if (type == QMetaType::fromType<QVariantMap>()) {
    arrayStart(8);
    const auto& map = *static_cast<const QVariantMap*>(data);
    for (auto it = map.begin(); it != map.end() && !over(); ++it) {
      align(8);
      text(utf8Bytes(it.key()));
      variant(it.value());
    }
  } else if (type == QMetaType::fromType<QDBusVariant>()) {
    variant(static_cast<const QDBusVariant*>(data)->variant());
  } else if (type == QMetaType::fromType<WireValue>()) {
    wire(*static_cast<const WireValue*>(data));
  } else if (type == QMetaType::fromType<QList<WireValue>>()) {
    arrayStart(8);
    for (const WireValue& w : *static_cast<const QList<WireValue>*>(data)) {
      if (over()) break;
      wire(w);
    }
  } else if (type == QMetaType::fromType<QDBusArgument>()) {
    // A copy reads from a position of its own.
    const QDBusArgument copy = *static_cast<const QDBusArgument*>(data);
    read(copy);
  } else {  // bool, int, uint and the file descriptors: four bytes
    fixed(4);
  }
}

}  // namespace

// Counting from offset zero stands for the start of the message body; the check happens before
// each argument.
std::size_t WireBytes(const QList<QVariant>& arguments, std::size_t limit) {
  Counter counter(limit);
  for (const QVariant& a : arguments) {
    if (counter.over()) break;
    counter.value(a);
  }
  return counter.bytes();
}

}  // namespace kv::app::automation
