// Which number formats show dates: the reader types such cells as dates.
#include <cctype>

#include "platform/sheets/workbook.h"

namespace kv::sheets {

bool isDateFormat(std::string_view f) {
  bool quoted = false;
  for (std::size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    if (quoted) {
      if (c == '"') quoted = false;
      continue;
    }
    switch (c) {
      case '"':
        quoted = true;
        break;
      case '\\':
      case '_':
      case '*':
        ++i;
        break;  // the next character is literal or padding
      case '[': {
        // [h], [mm], [ss] are elapsed times; colours and conditions are not dates.
        std::size_t end = f.find(']', i);
        if (end == std::string_view::npos) return false;
        std::string_view inner = f.substr(i + 1, end - i - 1);
        if (!inner.empty()) {
          char k = static_cast<char>(std::tolower(static_cast<unsigned char>(inner[0])));
          if (k == 'h' || k == 'm' || k == 's') {
            bool all = true;
            for (char x : inner) all = all && std::tolower(static_cast<unsigned char>(x)) == k;
            if (all) return true;
          }
        }
        i = end;
        break;
      }
      default: {
        char k = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (k == 'd' || k == 'm' || k == 'y' || k == 'h' || k == 's') return true;
        if (k == 'e' && i + 1 < f.size() && (f[i + 1] == '+' || f[i + 1] == '-')) return false;
        if (k == ';') return false;  // only the first section decides
      }
    }
  }
  return false;
}

}  // namespace kv::sheets
