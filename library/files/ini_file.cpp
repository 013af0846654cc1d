#include "library/files/ini_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <span>

#include "library/files/files.h"
#include "library/strings/str_basics.h"
#include "library/strings/str_convert.h"
#include "platform/cp1251.h"
#include "platform/file_io.h"
#include "platform/line_list.h"

namespace kv::lib {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool hasLineEnd(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

// "[name]" (a missing ']' takes the rest of the line): the name, blank-trimmed.
bool sectionOf(std::string_view line, std::string_view& name) {
  line = trimBlanks(line);
  if (line.empty() || line.front() != '[') return false;
  line.remove_prefix(1);
  name = trimBlanks(line.substr(0, line.find(']')));
  return true;
}

// "key=value": both blank-trimmed. Comment lines (';') and lines without '=' hold no key.
bool entryOf(std::string_view line, std::string_view& key, std::string_view& value) {
  std::string_view t = trimBlanks(line);
  if (t.empty() || t.front() == ';' || t.front() == '[') return false;
  std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  key = trimBlanks(t.substr(0, eq));
  value = trimBlanks(t.substr(eq + 1));
  return !key.empty();
}

// The profile reader drops one pair of quotes around a value.
std::string_view unquoted(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

enum class Loaded { Missing, Read, Unreadable };

Loaded loadInto(IniFile& ini, const std::string& path, std::string* why = nullptr) {
  kv::FileBytes read = kv::readRegularFile(kv::osPath(path));
  if (read.fault == kv::ReadFault::Missing) return Loaded::Missing;
  if (!read) {
    if (why) *why = kv::fromOsPath(kv::readFaultText(read));
    return Loaded::Unreadable;
  }
  ini.setText(read.bytes);
  return Loaded::Read;
}

std::optional<std::string> readValue(const std::string& NameINI, const std::string& NameTop,
                                     const std::string& NameParam) {
  IniFile ini;
  kv::FileLock lock(kv::osPath(NameINI), kv::FileLock::Mode::Shared);
  if (loadInto(ini, NameINI) != Loaded::Read) return std::nullopt;
  return ini.read(NameTop, NameParam);
}

// "Unable to write to <file>. <cause>": the platform's text for a profile write that failed.
std::string writeError(const std::string& file, std::string_view cause) {
  return "Unable to write to " + file + ". " + std::string(cause);
}

// One read-modify-write of a file under its exclusive lock, so that a writer in another
// process, which holds the same lock for its own, loses none of these writes nor they its.
// The text of the failure when a write that was due could not be made; '' when it was made
// or when the guard skipped it (the folder cannot be written).
std::string applyWrites(const std::string& file, std::span<const IniWrites::Entry> entries) {
  // Only a write that can be made takes the lock (and leaves its companion file).
  if (file.empty() || !ThisDiskIsWritable(file)) return {};
  const std::string os = kv::osPath(file);
  struct stat st {};
  if (::stat(os.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return writeError(file, "not a regular file");
  kv::FileLock lock(os, kv::FileLock::Mode::Exclusive);
  // Without the lock another writer's keys could be lost: the write is refused.
  if (!lock.held()) {
    if (lock.error() == ENOENT || lock.error() == ENOTDIR)  // the folder is missing
      return writeError(file, kv::fromOsPath(kv::systemErrorText(lock.error())));
    return writeError(
        file, "the lock file " + kv::fromOsPath(kv::resolveLinks(os)) + ".lock cannot be used");
  }
  IniFile ini;
  // A file that exists but cannot be read is never overwritten with our partial view.
  std::string why;
  if (loadInto(ini, file, &why) == Loaded::Unreadable) return writeError(file, why);
  bool changed = false;
  for (const IniWrites::Entry& e : entries)
    changed = ini.write(e.section, e.key, e.value) || changed;
  if (!changed) return {};
  if (const kv::WriteResult written = kv::writeFileAtomic(os, ini.text()); !written)
    return writeError(file, kv::fromOsPath(kv::systemErrorText(written.error)));
  return {};
}

// The application's settings writes go on when one fails: the failure is told on standard
// error, and the user's work is never stopped by a settings file.
void report(const std::string& failure) {
  if (failure.empty()) return;
  std::fwrite(failure.data(), 1, failure.size(), stderr);
  std::fputc('\n', stderr);
}

}  // namespace

void IniWrites::putString(std::string_view NameTop, std::string_view NameParam,
                          std::string_view S) {
  entries_.push_back({Trim(NameTop), Trim(NameParam), Trim(S)});
}

void IniWrites::putInteger(std::string_view NameTop, std::string_view NameParam, int Value) {
  putString(NameTop, NameParam, std::to_string(Value));
}

void IniWrites::putBoolean(std::string_view NameTop, std::string_view NameParam, bool Value) {
  putString(NameTop, NameParam, Value ? "1" : "0");
}

std::string IniWrites::commit(const std::string& NameINI) const {
  if (entries_.empty() || !ThisDiskIsWritable(NameINI)) return {};
  std::string failure = applyWrites(Trim(NameINI), entries_);
  report(failure);
  return failure;
}

bool IniFile::load(const std::string& path) {
  lines_.clear();
  return loadInto(*this, path) == Loaded::Read;
}

bool IniFile::save(const std::string& path) const {
  if (!ThisDiskIsWritable(path)) return false;
  return static_cast<bool>(kv::writeFileAtomic(kv::osPath(AllTrim(path)), text()));
}

void IniFile::setText(std::string_view text) {
  // A file saved by an editor as UTF-8 may begin with a byte order mark; CP1251 text never
  // begins with these three bytes, and the mark would hide the first section. Every leading
  // mark goes (an editor may add one to a file that has one), so no mark is left that a
  // later read would drop: the text written reads as the same document.
  constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
  while (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  // Each line keeps the end it was read with (CR LF, LF or CR; none after the last), so a
  // write changes the bytes of the lines it changes and of no other.
  lines_.clear();
  ends_.clear();
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    const std::size_t endLength = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    lines_.emplace_back(text.substr(start, i - start));
    ends_.emplace_back(text.substr(i, endLength));
    i += endLength - 1;
    start = i + 1;
  }
  if (start < text.size()) {
    lines_.emplace_back(text.substr(start));
    ends_.emplace_back();
  }
}

void IniFile::insertLine(std::size_t index, std::string line) {
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
  ends_.insert(ends_.begin() + static_cast<std::ptrdiff_t>(index), std::string(kNewLineEnd));
}

std::string IniFile::text() const {
  std::size_t size = 0;
  for (std::size_t i = 0; i < lines_.size(); ++i) size += lines_[i].size() + 2;
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i];
    // A last line read without an end that is no longer last gets one.
    out += ends_[i].empty() && i + 1 < lines_.size() ? kNewLineEnd : std::string_view(ends_[i]);
  }
  return out;
}

std::optional<std::string> IniFile::read(std::string_view section, std::string_view key) const {
  section = trimBlanks(section);
  key = trimBlanks(key);
  if (section.empty() || key.empty()) return std::nullopt;
  bool inSection = false;
  for (const std::string& line : lines_) {
    std::string_view name, k, v;
    if (sectionOf(line, name))
      inSection = kv::cp1251::sameText(name, section);
    else if (inSection && entryOf(line, k, v) && kv::cp1251::sameText(k, key))
      return std::string(unquoted(v));
  }
  return std::nullopt;
}

bool IniFile::write(std::string_view section, std::string_view key, std::string_view value) {
  section = trimBlanks(section);
  key = trimBlanks(key);
  if (section.empty() || key.empty() || hasLineEnd(section) || hasLineEnd(key) ||
      hasLineEnd(value) || section.find(']') != std::string_view::npos ||
      key.find('=') != std::string_view::npos || key.front() == ';' || key.front() == '[')
    return false;
  // Replace the first entry of the key in any section of that name; else add the entry at the
  // end of the first such section; else add the section at the end.
  bool inSection = false;
  std::size_t firstSectionEnd = 0;  // index after the last non-empty line of the first section
  bool haveSection = false, firstDone = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    std::string_view name, k, v;
    if (sectionOf(lines_[i], name)) {
      if (inSection) firstDone = true;
      inSection = kv::cp1251::sameText(name, section);
      if (inSection && !haveSection) {
        haveSection = true;
        firstSectionEnd = i + 1;
      }
      continue;
    }
    if (!inSection) continue;
    if (entryOf(lines_[i], k, v) && kv::cp1251::sameText(k, key)) {
      lines_[i] = std::string(k) + "=" + std::string(value);
      return true;
    }
    if (!firstDone && !trimBlanks(lines_[i]).empty()) firstSectionEnd = i + 1;
  }
  std::string entry = std::string(key) + "=" + std::string(value);
  if (haveSection) {
    insertLine(firstSectionEnd, std::move(entry));
    return true;
  }
  if (!lines_.empty() && !trimBlanks(lines_.back()).empty()) insertLine(lines_.size(), {});
  insertLine(lines_.size(), "[" + std::string(section) + "]");
  insertLine(lines_.size(), std::move(entry));
  return true;
}

std::vector<std::string> IniFile::sections() const {
  std::vector<std::string> out;
  for (const std::string& line : lines_) {
    std::string_view name;
    if (sectionOf(line, name)) {
      bool seen = false;
      for (const std::string& s : out) seen = seen || kv::cp1251::sameText(s, name);
      if (!seen) out.emplace_back(name);
    }
  }
  return out;
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
  section = trimBlanks(section);
  std::vector<std::string> out;
  bool inSection = false;
  for (const std::string& line : lines_) {
    std::string_view name, k, v;
    if (sectionOf(line, name)) {
      inSection = kv::cp1251::sameText(name, section);
    } else if (inSection && entryOf(line, k, v)) {
      bool seen = false;
      for (const std::string& s : out) seen = seen || kv::cp1251::sameText(s, k);
      if (!seen) out.emplace_back(k);
    }
  }
  return out;
}

namespace {

std::string stringValue(const std::optional<std::string>& value, const std::string& Def,
                        bool YesTrim) {
  const std::string& text = value ? *value : Def;
  return YesTrim ? AllTrim(text) : text;
}

int integerValue(const std::optional<std::string>& text, int Def) {
  if (!text) return Def;
  return parseInt(*text).value_or(Def);
}

}  // namespace

IniReads::IniReads(const std::string& NameINI) {
  kv::FileLock lock(kv::osPath(NameINI), kv::FileLock::Mode::Shared);
  // A file that is no regular file or too large reads as missing: said once, here.
  std::string why;
  if (loadInto(file_, NameINI, &why) == Loaded::Unreadable && !why.empty())
    report(NameINI + ": " + why + "; ignored");
}

std::string IniReads::getString(std::string_view NameTop, std::string_view NameParam,
                                const std::string& Def, bool YesTrim) const {
  return stringValue(file_.read(NameTop, NameParam), Def, YesTrim);
}

int IniReads::getInteger(std::string_view NameTop, std::string_view NameParam, int Def) const {
  return integerValue(file_.read(NameTop, NameParam), Def);
}

bool IniReads::getBoolean(std::string_view NameTop, std::string_view NameParam, bool Def) const {
  return getInteger(NameTop, NameParam, Def ? 1 : 0) != 0;
}

std::string GetFromINI_StringParamDef(const std::string& NameINI, const std::string& NameTop,
                                      const std::string& NameParam, const std::string& Def,
                                      bool YesTrim) {
  return stringValue(readValue(NameINI, NameTop, NameParam), Def, YesTrim);
}

int GetFromINI_IntegerParamDef(const std::string& NameINI, const std::string& NameTop,
                               const std::string& NameParam, int Def) {
  return integerValue(readValue(NameINI, NameTop, NameParam), Def);
}

bool GetFromINI_BooleanParamDef(const std::string& NameINI, const std::string& NameTop,
                                const std::string& NameParam, bool Def) {
  return GetFromINI_IntegerParamDef(NameINI, NameTop, NameParam, Def ? 1 : 0) != 0;
}

std::string PutToINI_StringParamChecked(const std::string& NameINI, const std::string& NameTop,
                                        const std::string& NameParam, const std::string& S) {
  if (!ThisDiskIsWritable(NameINI)) return {};
  const IniWrites::Entry entry{Trim(NameTop), Trim(NameParam), Trim(S)};
  return applyWrites(Trim(NameINI), std::span(&entry, 1));
}

void PutToINI_StringParam(const std::string& NameINI, const std::string& NameTop,
                          const std::string& NameParam, const std::string& S) {
  const IniWrites::Entry entry{Trim(NameTop), Trim(NameParam), Trim(S)};
  report(applyWrites(Trim(NameINI), std::span(&entry, 1)));
}

void PutToINI_IntegerParam(const std::string& NameINI, const std::string& NameTop,
                           const std::string& NameParam, int Value) {
  PutToINI_StringParam(NameINI, NameTop, NameParam, std::to_string(Value));
}

void PutToINI_BooleanParam(const std::string& NameINI, const std::string& NameTop,
                           const std::string& NameParam, bool Value) {
  PutToINI_StringParam(NameINI, NameTop, NameParam, Value ? "1" : "0");
}

void PutToINI_StringParamW(const std::string& NameINI, const std::string& NameTop,
                           const std::string& NameParam, const std::string& S) {
  if (ThisDiskIsWritable(NameINI)) PutToINI_StringParam(NameINI, NameTop, NameParam, S);
}

void PutToINI_IntegerParamW(const std::string& NameINI, const std::string& NameTop,
                            const std::string& NameParam, int Value) {
  if (ThisDiskIsWritable(NameINI)) PutToINI_IntegerParam(NameINI, NameTop, NameParam, Value);
}

void PutToINI_BooleanParamW(const std::string& NameINI, const std::string& NameTop,
                            const std::string& NameParam, bool Value) {
  if (ThisDiskIsWritable(NameINI)) PutToINI_BooleanParam(NameINI, NameTop, NameParam, Value);
}

}  // namespace kv::lib
