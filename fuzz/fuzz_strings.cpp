// Line lists under operations drawn from the input: adds, inserts, deletes, line and object
// writes, sorting on and off, duplicates rules, comma text, text and values. After every step
// the list must hold its invariants: comma text reads back as the same lines, a sorted list
// stays sorted, and each line keeps the object it was given. List errors are expected
// outcomes; anything else escapes and is reported as a crash.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cp1251.h"
#include "platform/line_list.h"

namespace {

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos = 0;
  bool done() const { return pos >= size; }
  std::uint8_t byte() { return done() ? 0 : data[pos++]; }
  // A short text of the input's own bytes (any bytes, line ends included).
  std::string text() {
    const std::size_t n = std::min<std::size_t>(byte() % 12, size - std::min(pos, size));
    std::string s(reinterpret_cast<const char*>(data + pos), n);
    pos += n;
    return s;
  }
};

void check(bool ok) {
  if (!ok) std::abort();
}

// The object of a line is derived from the line, so that it can be checked wherever the line
// has moved to.
kv::LineList::ObjectId objectFor(const std::string& line) {
  std::uint32_t h = 2166136261u;
  for (char c : kv::cp1251::upperAscii(line)) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return static_cast<kv::LineList::ObjectId>(h & 0x7fffffff);
}

void checkInvariants(const kv::LineList& list) {
  for (int i = 0; i < list.count(); ++i) {
    const kv::LineList::ObjectId o = list.object(i);
    check(o == 0 || o == objectFor(list[i]));
  }
  if (list.sorted())
    for (int i = 1; i < list.count(); ++i)
      check(kv::cp1251::compareText(list[i - 1], list[i]) <= 0);
  kv::LineList back;
  back.setCommaText(list.commaText());
  check(back.lines() == list.lines());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  kv::LineList list;
  int steps = 0;
  while (!in.done() && steps++ < 64) {
    const std::uint8_t op = in.byte();
    const int index = static_cast<int>(in.byte()) - 8;
    try {
      switch (op % 14) {
        case 0: {
          std::string s = in.text();
          list.addObject(s, objectFor(s));
          break;
        }
        case 1:
          list.add(in.text());
          break;
        case 2: {
          std::string s = in.text();
          list.insertObject(index, s, objectFor(s));
          break;
        }
        case 3:
          list.remove(index);
          break;
        case 4: {
          std::string s = in.text();
          list.set(index, s);
          if (index >= 0 && index < list.count()) list.setObject(index, objectFor(s));
          break;
        }
        case 5:
          list.setSorted(!list.sorted());
          break;
        case 6:
          list.setDuplicates(in.byte() % 4);
          break;
        case 7:
          list.sort();
          break;
        case 8:
          list.setCommaText(in.text());
          break;
        case 9:
          list.setText(in.text());
          break;
        case 10: {
          const std::string name = in.text();
          const std::string value = in.text();
          list.setValue(name, value);
          // The written line keeps the object of its place; give it its own. On a sorted list
          // it may have moved behind other lines of its name, so it is found by its text.
          const std::string written = name + "=" + value;
          for (int at = 0; at < list.count(); ++at)
            if (list[at] == written) list.setObject(at, objectFor(written));
          break;
        }
        case 11: {
          int at = 0;
          const std::string s = in.text();
          const bool found = list.find(s, at);
          check(at >= 0 && at <= list.count());
          if (list.sorted()) check(found == (list.indexOf(s) >= 0));
          break;
        }
        case 12:
          list.clear();
          break;
        default: {
          // Every line's object set from its text: later moves must carry them along.
          for (int i = 0; i < list.count(); ++i) list.setObject(i, objectFor(list[i]));
          break;
        }
      }
    } catch (const kv::ListError&) {
    }
    checkInvariants(list);
  }
  return 0;
}
