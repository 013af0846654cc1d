#include "library/files/ini_file.h"

#include <sys/stat.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <span>
#include <unordered_set>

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

// The index's name of a section: letter case folded as the lookups compare.
std::string sectionKey(std::string_view section) {
  return kv::cp1251::upper(section);
}

// FNV-1a over the folded key, then mixed with the section.
std::uint64_t entryHash(std::uint32_t section, std::string_view key) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (char c : key) {
    h ^= kv::cp1251::upCase(static_cast<unsigned char>(c));
    h *= 0x100000001B3ull;
  }
  h ^= (static_cast<std::uint64_t>(section) + 1) * 0x9E3779B97F4A7C15ull;
  // The finaliser of MurmurHash3: every bit of the key reaches the low bits the table uses.
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 33);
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
  // A write that leaves every line as it was (a setting stored again unchanged) writes no file.
  const std::size_t before = ini.changes();
  for (const IniWrites::Entry& e : entries) ini.write(e.section, e.key, e.value);
  if (ini.changes() == before) return {};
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
  index_.reset();
  lookups_ = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    const bool crlf = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    lines_.emplace_back(text.substr(start, i - start));
    ends_.push_back(crlf ? LineEnd::CrLf : c == '\n' ? LineEnd::Lf : LineEnd::Cr);
    i += crlf ? 1 : 0;
    start = i + 1;
  }
  if (start < text.size()) {
    lines_.emplace_back(text.substr(start));
    ends_.push_back(LineEnd::None);
  }
}

void IniFile::replaceLine(std::string& line, std::string text) {
  if (line == text) return;
  line = std::move(text);
  ++changes_;
}

void IniFile::insertLine(std::size_t index, std::string line) {
  ++changes_;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
  ends_.insert(ends_.begin() + static_cast<std::ptrdiff_t>(index), LineEnd::CrLf);
  if (!index_ || index + 1 == lines_.size()) return;  // nothing stands after an added last line
  // The lines from index on moved one down; a section's end moves with the line before it.
  for (Index::Section& at : index_->sections) {
    if (at.header >= index) ++at.header;
    if (at.firstEnd > index) ++at.firstEnd;
  }
  for (Index::Entry& e : index_->entries)
    if (e.line > index) ++e.line;  // the line's number plus one: a free slot stays 0
}

std::size_t IniFile::slotOf(std::uint32_t section, std::string_view key, std::uint64_t hash) const {
  const std::vector<Index::Entry>& slots = index_->entries;
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Index::Entry& e = slots[i];
    if (e.line == 0) return i;
    std::string_view k, v;
    if (e.hash == hash && e.section == section && entryOf(lines_[e.line - 1], k, v) &&
        kv::cp1251::sameText(k, key))
      return i;
  }
}

std::optional<std::size_t> IniFile::findEntry(std::uint32_t section, std::string_view key) const {
  const Index::Entry& e = index_->entries[slotOf(section, key, entryHash(section, key))];
  if (e.line == 0) return std::nullopt;
  return e.line - 1;
}

void IniFile::addEntry(std::uint32_t section, std::string_view key, std::size_t line) {
  std::vector<Index::Entry>& slots = index_->entries;
  if ((index_->used + 1) * 2 > slots.size()) {
    std::vector<Index::Entry> grown(slots.size() * 2);
    const std::size_t mask = grown.size() - 1;
    for (const Index::Entry& e : slots) {
      if (e.line == 0) continue;
      std::size_t i = e.hash & mask;
      while (grown[i].line != 0) i = (i + 1) & mask;
      grown[i] = e;
    }
    slots.swap(grown);
  }
  const std::uint64_t hash = entryHash(section, key);
  slots[slotOf(section, key, hash)] = {hash, static_cast<std::uint32_t>(line + 1), section};
  ++index_->used;
}

const IniFile::Index* IniFile::index() const {
  if (index_) return &*index_;
  // The first lookups walk the lines: a walk runs through memory in order and costs about a
  // twentieth of building the index (which touches a slot at random per entry), so the few
  // lookups of a start or of one helper call are answered fastest so; from then on the index
  // answers, and no number of lookups costs more than a few walks and one build.
  if (++lookups_ < kWalkedLookups || lines_.size() >= kMaxIndexedLines) return nullptr;
  index_.emplace();
  Index& ix = *index_;
  // Room for an entry on every line, half the slots free: the table never grows while built.
  ix.entries.resize(std::bit_ceil(std::max<std::size_t>(2 * lines_.size(), 64)));
  std::uint32_t current = 0;
  bool inSection = false, firstPart = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    std::string_view name, k, v;
    if (sectionOf(lines_[i], name)) {
      const auto [at, added] = ix.sectionIds.try_emplace(
          sectionKey(name), static_cast<std::uint32_t>(ix.sections.size()));
      if (added) ix.sections.push_back({i, i + 1});
      current = at->second;
      inSection = true;
      firstPart = added;
      continue;
    }
    if (!inSection) continue;
    // The first entry of a key wins.
    if (entryOf(lines_[i], k, v)) {
      const std::uint64_t hash = entryHash(current, k);
      Index::Entry& e = ix.entries[slotOf(current, k, hash)];
      if (e.line == 0) {
        e = {hash, static_cast<std::uint32_t>(i + 1), current};
        ++ix.used;
      }
    }
    if (firstPart && !trimBlanks(lines_[i]).empty()) ix.sections[current].firstEnd = i + 1;
  }
  return &*index_;
}

std::string_view IniFile::endText(LineEnd end) {
  switch (end) {
    case LineEnd::None:
      break;
    case LineEnd::CrLf:
      return kNewLineEnd;
    case LineEnd::Lf:
      return "\n";
    case LineEnd::Cr:
      return "\r";
  }
  return {};
}

std::string IniFile::text() const {
  std::size_t size = 0;
  for (std::size_t i = 0; i < lines_.size(); ++i) size += lines_[i].size() + 2;
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i];
    // A last line read without an end that is no longer last gets one.
    out += ends_[i] == LineEnd::None && i + 1 < lines_.size() ? kNewLineEnd : endText(ends_[i]);
  }
  return out;
}

std::optional<std::string> IniFile::read(std::string_view section, std::string_view key) const {
  section = trimBlanks(section);
  key = trimBlanks(key);
  if (section.empty() || key.empty() || section.find(']') != std::string_view::npos)
    return std::nullopt;
  if (const Index* ix = index()) {
    const auto id = ix->sectionIds.find(sectionKey(section));
    if (id == ix->sectionIds.end()) return std::nullopt;
    const std::optional<std::size_t> line = findEntry(id->second, key);
    if (!line) return std::nullopt;
    std::string_view k, v;
    entryOf(lines_[*line], k, v);
    return std::string(unquoted(v));
  }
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
  if (index()) return writeIndexed(section, key, value);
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
      replaceLine(lines_[i], std::string(k) + "=" + std::string(value));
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

bool IniFile::writeIndexed(std::string_view section, std::string_view key, std::string_view value) {
  std::string text = std::string(key) + "=" + std::string(value);
  std::string name = sectionKey(section);
  if (const auto id = index_->sectionIds.find(name); id != index_->sectionIds.end()) {
    if (const std::optional<std::size_t> at = findEntry(id->second, key)) {
      std::string& line = lines_[*at];
      std::string_view k, v;
      entryOf(line, k, v);
      replaceLine(line, std::string(k) + "=" + std::string(value));
      return true;
    }
    const std::size_t line = index_->sections[id->second].firstEnd;
    insertLine(line, std::move(text));
    index_->sections[id->second].firstEnd = line + 1;
    addEntry(id->second, key, line);
    return true;
  }
  if (!lines_.empty() && !trimBlanks(lines_.back()).empty()) insertLine(lines_.size(), {});
  const std::size_t header = lines_.size();
  insertLine(header, "[" + std::string(section) + "]");
  insertLine(header + 1, std::move(text));
  const auto id = static_cast<std::uint32_t>(index_->sections.size());
  index_->sectionIds.emplace(std::move(name), id);
  index_->sections.push_back({header, header + 2});
  addEntry(id, key, header + 1);
  return true;
}

std::vector<std::string> IniFile::sections() const {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const std::string& line : lines_) {
    std::string_view name;
    if (sectionOf(line, name) && seen.insert(sectionKey(name)).second) out.emplace_back(name);
  }
  return out;
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
  section = trimBlanks(section);
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  bool inSection = false;
  for (const std::string& line : lines_) {
    std::string_view name, k, v;
    if (sectionOf(line, name)) {
      inSection = kv::cp1251::sameText(name, section);
    } else if (inSection && entryOf(line, k, v) && seen.insert(kv::cp1251::upper(k)).second) {
      out.emplace_back(k);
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
