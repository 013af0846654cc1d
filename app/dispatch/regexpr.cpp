#include "app/dispatch/regexpr.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <list>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/runtime/values/errors.h"
#include "platform/cp1251.h"

namespace kv::app {
namespace {

struct CodeFree {
  void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchDataFree {
  void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};
struct MatchContextFree {
  void operator()(pcre2_match_context* m) const { pcre2_match_context_free(m); }
};
using Code = std::unique_ptr<pcre2_code, CodeFree>;
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataFree>;
using MatchContext = std::unique_ptr<pcre2_match_context, MatchContextFree>;

PCRE2_SPTR bytes(std::string_view s) {
  return reinterpret_cast<PCRE2_SPTR>(s.data());
}

std::string errorText(int code) {
  PCRE2_UCHAR buffer[256];
  pcre2_get_error_message(code, buffer, sizeof buffer);
  return reinterpret_cast<const char*>(buffer);
}

[[noreturn]] void raiseMatchError(int rc) {
  throw engine::ScriptError("RegExpr: " + errorText(rc));
}

// The characters (not bytes) of UTF-8 text before a byte offset.
std::size_t charactersBefore(std::string_view utf8, std::size_t offset) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < offset && i < utf8.size(); ++i)
    n += (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
  return n;
}

// '.' matches line ends too, as TRegExpr's modifier s is on by default; Cyrillic letters are
// letters for \w, \b and (?i).
constexpr std::uint32_t kCompileOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_DOTALL;

// A runaway expression (nested repeats backtracking over a long subject) ends with a
// run-time error instead of freezing the one GUI thread.
constexpr std::uint32_t kMatchLimit = 2'000'000;
constexpr std::uint32_t kDepthLimit = 10'000;
constexpr PCRE2_SIZE kHeapLimitKiB = 64 * 1024;

pcre2_match_context* matchContext() {
  static const MatchContext context = [] {
    MatchContext c(pcre2_match_context_create(nullptr));
    pcre2_set_match_limit(c.get(), kMatchLimit);
    pcre2_set_depth_limit(c.get(), kDepthLimit);
    pcre2_set_heap_limit(c.get(), kHeapLimitKiB);
    return c;
  }();
  return context.get();
}

// A compiled expression with match data of its size.
struct Compiled {
  Code code;
  MatchData match;
};

Compiled compile(std::string_view expression) {
  if (expression.empty()) throw engine::ScriptError("RegExpr: no expression");
  const std::string pattern = cp1251::toUtf8(expression);
  int error = 0;
  PCRE2_SIZE offset = 0;
  Code code(
      pcre2_compile(bytes(pattern), pattern.size(), kCompileOptions, &error, &offset, nullptr));
  if (!code)
    throw engine::ScriptError("RegExpr: " + errorText(error) + " at " +
                              std::to_string(charactersBefore(pattern, offset)));
  MatchData match(pcre2_match_data_create_from_pattern(code.get(), nullptr));
  return {std::move(code), std::move(match)};
}

// The last expressions used, by their text: scripts call these functions in loops.
class ExpressionCache {
 public:
  static constexpr std::size_t kCapacity = 32;

  Compiled& get(std::string_view expression) {
    const std::string key(expression);
    if (auto it = index_.find(key); it != index_.end()) {
      entries_.splice(entries_.begin(), entries_, it->second);
      return it->second->second;
    }
    Compiled compiled = compile(expression);  // a syntax error raises and caches nothing
    if (entries_.size() == kCapacity) {
      index_.erase(entries_.back().first);
      entries_.pop_back();
    }
    entries_.emplace_front(key, std::move(compiled));
    index_.emplace(key, entries_.begin());
    return entries_.front().second;
  }

 private:
  using Entry = std::pair<std::string, Compiled>;
  std::list<Entry> entries_;  // the most recent first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

ExpressionCache& cache() {
  thread_local ExpressionCache instance;
  return instance;
}

}  // namespace

bool RegExprExec(std::string_view expression, std::string_view Sx) {
  Compiled& c = cache().get(expression);
  const std::string subject = cp1251::toUtf8(Sx);
  const int rc = pcre2_match(c.code.get(), bytes(subject), subject.size(), 0, 0, c.match.get(),
                             matchContext());
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0) raiseMatchError(rc);
  return true;
}

std::string RegExprReplace(std::string_view expression, std::string_view Sx,
                           std::string_view replacement) {
  Compiled& c = cache().get(expression);
  const std::string subject = cp1251::toUtf8(Sx);
  const std::string with = cp1251::toUtf8(replacement);
  const std::uint32_t options =
      PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_LITERAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
  std::vector<PCRE2_UCHAR> out(subject.size() + with.size() + 64);
  for (int attempt = 0; attempt < 2; ++attempt) {
    PCRE2_SIZE length = out.size();
    const int rc =
        pcre2_substitute(c.code.get(), bytes(subject), subject.size(), 0, options, c.match.get(),
                         matchContext(), bytes(with), with.size(), out.data(), &length);
    if (rc >= 0)
      return cp1251::fromUtf8(std::string_view(reinterpret_cast<const char*>(out.data()), length));
    if (rc != PCRE2_ERROR_NOMEMORY) raiseMatchError(rc);
    out.resize(length + 1);  // the length needed, with room for the terminating zero
  }
  raiseMatchError(PCRE2_ERROR_NOMEMORY);
}

}  // namespace kv::app
