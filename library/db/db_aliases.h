// The alias registry: database aliases are sections of "Kvoran_Aliases.ini" in ProgramDir.
//
//   [Shop]                  ; an SQLite file (relative names are in ProgramDir)
//   DATABASE=shop.sqlite
//   [Ledger]                ; a PostgreSQL server; credentials from ~/.pgpass
//   DRIVER=QPSQL
//   DATABASE=ledger
//   HOST=db.example.org
//   PORT=5432
//   USER NAME=clerk
//
// Keys: DRIVER (a Qt SQL driver name, QSQLITE when absent), DATABASE, HOST, PORT, USER NAME,
// OPTIONS (the driver's connect options), CONNECT TIMEOUT and STATEMENT TIMEOUT (seconds, 0 for
// none). Alias names compare case-blind. The empty alias is the SQLite file "Kvoran.sqlite" in
// ProgramDir. A password is refused wherever it stands (a PASSWORD or PWD key, password= or
// pwd= in an option list, user:secret@ in a URI): passwords live in libpq's own files, never
// here. The file is read again when it changes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/db/connection.h"

namespace kv::lib {

inline constexpr const char* kAliasFileName = "Kvoran_Aliases.ini";
inline constexpr const char* kDefaultDatabaseFileName = "Kvoran.sqlite";

class AliasRegistry {
 public:
  // programDir: CP1251, with its trailing separator.
  explicit AliasRegistry(std::string programDir);

  // The connection an alias names; DbError naming the alias when it is unknown or malformed.
  db::ConnectionSpec resolve(const std::string& alias);
  // The alias's keys upper-cased as NAME=value in file order (a PASSWORD key is never
  // listed); nullopt for an alias the file does not hold.
  std::optional<std::vector<std::string>> info(const std::string& alias);

  const std::string& fileName() const { return fileName_; }

 private:
  void refresh();

  std::string programDir_;
  std::string fileName_;
  std::string text_;  // the file's bytes as last read
  long long stamp_ = -1;
  long long size_ = -1;
};

// Installs the registry as the dataset layer's resolver and as the one DB_GetAliasBDE5_Info
// reads (nullptr uninstalls); not owned. Returns the previous one.
AliasRegistry* installAliasRegistry(AliasRegistry* registry);
AliasRegistry* aliasRegistry();

// Installs a registry over ProgramDir for the life of the object (main, scriptrun, tests).
class AliasRegistryScope {
 public:
  explicit AliasRegistryScope(std::string programDir);
  ~AliasRegistryScope();
  AliasRegistryScope(const AliasRegistryScope&) = delete;
  AliasRegistryScope& operator=(const AliasRegistryScope&) = delete;
  AliasRegistry& registry() { return registry_; }

 private:
  AliasRegistry registry_;
  AliasRegistry* previous_;
};

}  // namespace kv::lib
