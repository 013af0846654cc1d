#include "library/db/db_aliases.h"

#include <sys/stat.h>

#include <charconv>
#include <utility>

#include "library/files/ini_file.h"
#include "library/strings/str_basics.h"
#include "platform/file_io.h"

namespace kv::lib {
namespace {

AliasRegistry*& installed() {
  static AliasRegistry* r = nullptr;
  return r;
}

// The section of the file that an alias names, as written there; nullopt when absent.
std::optional<std::string> sectionOf(const IniFile& ini, const std::string& alias) {
  for (const std::string& s : ini.sections())
    if (UpCaseCyrLatStr(s) == UpCaseCyrLatStr(alias)) return s;
  return std::nullopt;
}

// Whether a key or a value of the alias carries a password: a key named PASSWORD or PWD (any
// letter case), an option password=... or pwd=... inside a connection string or option list
// (blanks around '=' allowed), or a URI with user:password@.
bool carriesPassword(std::string_view key, std::string_view value) {
  const std::string k = UpCaseCyrLatStr(AllTrim(key));
  if (k == "PASSWORD" || k == "PWD") return true;
  const std::string v = UpCaseCyrLatStr(value);
  const auto word = [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 128 || b == '_' || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z');
  };
  for (const std::string_view name : {std::string_view("PASSWORD"), std::string_view("PWD")}) {
    for (std::size_t at = v.find(name); at != std::string::npos; at = v.find(name, at + 1)) {
      if (at > 0 && word(v[at - 1])) continue;
      std::size_t j = at + name.size();
      while (j < v.size() && static_cast<unsigned char>(v[j]) <= 32) ++j;
      if (j < v.size() && v[j] == '=') return true;
    }
  }
  // scheme://user:secret@host
  for (std::size_t at = v.find("://"); at != std::string::npos; at = v.find("://", at + 3)) {
    const std::size_t end = v.find_first_of("/?#", at + 3);
    const std::string_view authority = std::string_view(v).substr(
        at + 3, end == std::string::npos ? std::string::npos : end - at - 3);
    const std::size_t atSign = authority.rfind('@');
    if (atSign != std::string_view::npos &&
        authority.substr(0, atSign).find(':') != std::string_view::npos)
      return true;
  }
  return false;
}

// A whole number of seconds from 0 up, or the default when the key is absent.
int secondsOf(const std::string& alias, const char* key, const std::string& text, int fallback) {
  if (text.empty()) return fallback;
  int n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < 0 || n > 86400)
    throw db::DbError("Alias '" + alias + "': bad " + key + " '" + text +
                      "' (whole seconds, 0 for none)");
  return n;
}

}  // namespace

AliasRegistry::AliasRegistry(std::string programDir)
    : programDir_(std::move(programDir)), fileName_(programDir_ + kAliasFileName) {}

void AliasRegistry::refresh() {
  struct stat st {};
  const std::string os = kv::osPath(fileName_);
  if (::stat(os.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    text_.clear();
    stamp_ = size_ = -1;
    return;
  }
  const long long stamp =
      static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  if (stamp == stamp_ && static_cast<long long>(st.st_size) == size_) return;
  text_ = kv::readStateFile(os).value_or(std::string());
  stamp_ = stamp;
  size_ = static_cast<long long>(st.st_size);
}

db::ConnectionSpec AliasRegistry::resolve(const std::string& alias) {
  const std::string name = AllTrim(alias);
  db::ConnectionSpec spec;
  if (name.empty()) {
    spec.database = programDir_ + kDefaultDatabaseFileName;
    return spec;
  }
  refresh();
  const IniFile ini(text_);
  const auto section = sectionOf(ini, name);
  if (!section) throw db::DbError("Unknown database alias: " + name);
  const auto value = [&](const char* key) { return AllTrim(ini.read(*section, key).value_or("")); };
  for (const std::string& key : ini.keys(*section))
    if (carriesPassword(key, ini.read(*section, key).value_or("")))
      throw db::DbError("Alias '" + name +
                        "': a PASSWORD is never kept in the alias file; remove it and put the "
                        "password in ~/.pgpass (mode 0600) or a service file");
  if (const std::string driver = value("DRIVER"); !driver.empty()) spec.driver = driver;
  spec.database = value("DATABASE");
  if (spec.database.empty()) throw db::DbError("Alias '" + name + "': no DATABASE");
  spec.host = value("HOST");
  spec.user = value("USER NAME");
  spec.options = value("OPTIONS");
  if (const std::string port = value("PORT"); !port.empty()) {
    int p = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), p);
    if (ec != std::errc() || end != port.data() + port.size() || p < 1 || p > 65535)
      throw db::DbError("Alias '" + name + "': bad PORT '" + port + "'");
    spec.port = p;
  }
  spec.connectTimeout = secondsOf(name, "CONNECT TIMEOUT", value("CONNECT TIMEOUT"),
                                  db::ConnectionSpec::kDefaultConnectTimeout);
  spec.statementTimeout = secondsOf(name, "STATEMENT TIMEOUT", value("STATEMENT TIMEOUT"),
                                    db::ConnectionSpec::kDefaultStatementTimeout);
  if (spec.driver == "QSQLITE") {
    // A relative file name is in ProgramDir; '\' is a separator.
    std::string path = spec.database;
    for (char& c : path)
      if (c == '\\') c = '/';
    if (path.front() != '/' && path != ":memory:") path = programDir_ + path;
    spec.database = path;
  }
  return spec;
}

std::optional<std::vector<std::string>> AliasRegistry::info(const std::string& alias) {
  refresh();
  const IniFile ini(text_);
  const auto section = sectionOf(ini, AllTrim(alias));
  if (!section) return std::nullopt;
  std::vector<std::string> lines;
  for (const std::string& key : ini.keys(*section)) {
    const std::string upper = UpCaseCyrLatStr(key);
    const std::string value = ini.read(*section, key).value_or("");
    if (carriesPassword(key, value)) continue;
    lines.push_back(upper + "=" + value);
  }
  return lines;
}

AliasRegistry* installAliasRegistry(AliasRegistry* registry) {
  AliasRegistry* previous = std::exchange(installed(), registry);
  if (registry)
    db::setAliasResolver([registry](const std::string& alias) { return registry->resolve(alias); });
  else
    db::setAliasResolver({});
  return previous;
}

AliasRegistry* aliasRegistry() {
  return installed();
}

AliasRegistryScope::AliasRegistryScope(std::string programDir)
    : registry_(std::move(programDir)), previous_(installAliasRegistry(&registry_)) {}

AliasRegistryScope::~AliasRegistryScope() {
  installAliasRegistry(previous_);
}

}  // namespace kv::lib
