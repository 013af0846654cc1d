#include "app/dispatch/regexpr.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <vector>

#include "engine/runtime/errors.h"

namespace kv::app {
namespace {

struct CodeFree {
  void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchDataFree {
  void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};
using Code = std::unique_ptr<pcre2_code, CodeFree>;
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataFree>;

PCRE2_SPTR bytes(std::string_view s) {
  return reinterpret_cast<PCRE2_SPTR>(s.data());
}

std::string errorText(int code) {
  PCRE2_UCHAR buffer[256];
  pcre2_get_error_message(code, buffer, sizeof buffer);
  return reinterpret_cast<const char*>(buffer);
}

Code compile(std::string_view expression) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  Code code(pcre2_compile(bytes(expression), expression.size(), 0, &error, &offset, nullptr));
  if (!code)
    throw engine::ScriptError("RegExpr: " + errorText(error) + " at " + std::to_string(offset));
  return code;
}

[[noreturn]] void raiseMatchError(int rc) {
  throw engine::ScriptError("RegExpr: " + errorText(rc));
}

}  // namespace

bool RegExprExec(std::string_view expression, std::string_view Sx) {
  const Code code = compile(expression);
  const MatchData match(pcre2_match_data_create_from_pattern(code.get(), nullptr));
  const int rc = pcre2_match(code.get(), bytes(Sx), Sx.size(), 0, 0, match.get(), nullptr);
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0) raiseMatchError(rc);
  return true;
}

std::string RegExprReplace(std::string_view expression, std::string_view Sx,
                           std::string_view replacement) {
  const Code code = compile(expression);
  const std::uint32_t options =
      PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_LITERAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
  std::vector<PCRE2_UCHAR> out(Sx.size() + replacement.size() + 64);
  for (int attempt = 0; attempt < 2; ++attempt) {
    PCRE2_SIZE length = out.size();
    const int rc = pcre2_substitute(code.get(), bytes(Sx), Sx.size(), 0, options, nullptr, nullptr,
                                    bytes(replacement), replacement.size(), out.data(), &length);
    if (rc >= 0) return std::string(reinterpret_cast<const char*>(out.data()), length);
    if (rc != PCRE2_ERROR_NOMEMORY) raiseMatchError(rc);
    out.resize(length + 1);  // the length needed, with room for the terminating zero
  }
  raiseMatchError(PCRE2_ERROR_NOMEMORY);
}

}  // namespace kv::app
