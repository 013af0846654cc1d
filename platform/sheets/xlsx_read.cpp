// XLSX in with libzip and expat. Every part is checked before it is believed: sizes against
// the limits and the entry's declared size, XML without document types (so without entity
// expansion), cell references inside the grid, shared-string indexes inside the table.
#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/date_serial.h"
#include "platform/sheets/files.h"
#include "platform/sheets/formula_shift.h"
#include "platform/sheets/text_utf8.h"
#include "platform/sheets/xlsx_styles.h"

namespace kv::sheets {

namespace {

// ---------------------------------------------------------------------------------------------
// The zip

class Zip {
 public:
  // Opens the bytes in place: the buffer source is created with freep 0, so libzip neither copies
  // nor frees them, and the caller's bytes must outlive this object. ZIP_CHECKCONS asks libzip for
  // its stricter consistency checks on open. On failure open() is false and error() holds the
  // reason.
  Zip(std::string_view bytes, const ReadLimits& limits) : limits_(limits) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    if (src) {
      zip_ = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
      if (!zip_) {
        // When the open fails with ZIP_ER_EXISTS, a second, unchecked open tries to name the entry
        // held twice; if that yields nothing, libzip's own message for the first failure is used
        // instead.
        error_ = zip_error_code_zip(&err) == ZIP_ER_EXISTS ? twiceHeld(bytes) : std::string();
        if (error_.empty()) error_ = zip_error_strerror(&err);
        // After a failed zip_open_from_source the source still belongs to the caller; on success
        // the archive owns it and zip_discard in the destructor releases it.
        zip_source_free(src);
      }
    } else {
      error_ = zip_error_strerror(&err);
    }
    zip_error_fini(&err);
  }
  // zip_discard closes without writing anything back, which suits an archive opened read-only.
  ~Zip() {
    if (zip_) zip_discard(zip_);
  }
  Zip(const Zip&) = delete;
  Zip& operator=(const Zip&) = delete;

  // "the package holds <name> twice" for the first name two entries share; '' when the
  // archive cannot be read far enough to say.
  static std::string twiceHeld(std::string_view bytes) {
    // The archive is opened again without ZIP_CHECKCONS and the names are walked in entry order;
    // the first name the set already holds stops the loop. Entries whose name libzip cannot give
    // are skipped.
    zip_error_t err;
    zip_error_init(&err);
    std::string found;
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    zip_t* z = src ? zip_open_from_source(src, ZIP_RDONLY, &err) : nullptr;
    if (z) {
      std::set<std::string> seen;
      const zip_int64_t n = zip_get_num_entries(z, 0);
      for (zip_int64_t i = 0; i < n && found.empty(); ++i)
        if (const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0))
          if (!seen.emplace(name).second)
            found = "the package holds " + std::string(name) + " twice";
      zip_discard(z);
    } else if (src) {
      // src is freed here only when the open failed; a successfully opened archive frees it
      // through zip_discard.
      zip_source_free(src);
    }
    zip_error_fini(&err);
    return found;
  }

  bool open() const { return zip_ != nullptr; }
  const std::string& error() const { return error_; }

  // Entry names in archive order; entries whose name libzip cannot give are left out. Only
  // meaningful after a successful open.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    zip_int64_t n = zip_get_num_entries(zip_, 0);
    for (zip_int64_t i = 0; i < n; ++i)
      if (const char* name = zip_get_name(zip_, static_cast<zip_uint64_t>(i), 0))
        out.emplace_back(name);
    return out;
  }

  // An exact, case-sensitive lookup, since no flags are passed.
  bool has(const std::string& name) const { return zip_name_locate(zip_, name.c_str(), 0) >= 0; }

  // The inflated part; Fault::Format when it is missing or damaged, Fault::Limits when it is
  // too large or inflates past its declared size.
  Status read(const std::string& name, std::string& out) const {
    // The lookup uses the name exactly as given, so targets produced by resolveTarget must already
    // match the archive's entry names.
    zip_int64_t index = zip_name_locate(zip_, name.c_str(), 0);
    if (index < 0) return Status::fail(Fault::Format, "the part " + name + " is missing");
    zip_stat_t st;
    zip_stat_init(&st);
    // The declared size is what the checks below compare against; an entry without one counts as
    // damaged.
    if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_SIZE))
      return Status::fail(Fault::Format, "the part " + name + " is damaged");
    // The limit is checked against the declared size before anything is inflated, so an oversized
    // entry is refused without being read.
    if (st.size > limits_.maxPartBytes)
      return Status::fail(Fault::Limits, "the part " + name + " is too large");
    zip_file_t* f = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
    if (!f)
      return Status::fail(Fault::Format,
                          "the part " + name + " cannot be read: " + zip_strerror(zip_));
    // Grown as the data really inflates, so a small entry that claims a huge size costs
    // nothing until it delivers.
    std::string data;
    const std::size_t declared = static_cast<std::size_t>(st.size);
    // At most 1 MiB is reserved up front whatever the entry declares.
    data.reserve(std::min<std::size_t>(declared, std::size_t{1} << 20));
    bool ok = true;
    constexpr std::size_t kChunk = 1 << 16;
    // Example: a declared size of 150000 is read as 65536, 65536 and 18928 bytes. Each step
    // enlarges the string only by what it wants and then trims it to what zip_fread returned, so a
    // short read leaves no padding behind.
    while (data.size() < declared) {
      const std::size_t at = data.size();
      const std::size_t want = std::min(kChunk, declared - at);
      data.resize(at + want);
      zip_int64_t n = zip_fread(f, data.data() + at, want);
      // Zero or a negative count before the declared size is reached means the stream ended early
      // or failed.
      if (n <= 0) {
        ok = false;
        break;
      }
      data.resize(at + static_cast<std::size_t>(n));
    }
    // One extra byte probes for data beyond the declared size: a positive count means the entry
    // inflates past what it claims, zero means it ended exactly there, and a negative count is a
    // read error whose text is taken before the file is closed.
    char extra = 0;
    zip_int64_t more = ok ? zip_fread(f, &extra, 1) : 0;
    std::string why = ok && more < 0 ? zip_file_strerror(f) : "";
    zip_fclose(f);
    if (!ok) return Status::fail(Fault::Format, "the part " + name + " is damaged or truncated");
    if (more > 0)
      return Status::fail(Fault::Limits, "the part " + name + " inflates past its declared size");
    if (more < 0) return Status::fail(Fault::Format, "the part " + name + " is damaged: " + why);
    // out is assigned only on success; on every failure it keeps its earlier content.
    out = std::move(data);
    return {};
  }

 private:
  zip_t* zip_ = nullptr;
  std::string error_;
  ReadLimits limits_;
};

// ---------------------------------------------------------------------------------------------
// XML: a thin layer over expat. Element and attribute names come without their namespaces.

std::string_view localName(const char* name) {
  // expat, created with '|' as namespace separator, reports qualified names as "uri|local"; the
  // text after the last bar is kept, and names without a namespace pass through whole. Example:
  // "uri|sheet" gives "sheet".
  const char* bar = std::strrchr(name, '|');
  return bar ? std::string_view(bar + 1) : std::string_view(name);
}

// expat passes attributes as a null-terminated array of name, value pairs; the first pair whose
// local name matches wins, and nullptr means the attribute is absent.
const char* attr(const char** atts, std::string_view local) {
  for (; *atts; atts += 2)
    if (localName(atts[0]) == local) return atts[1];
  return nullptr;
}

// A missing attribute and an empty one both read as an empty view.
std::string_view attrView(const char** atts, std::string_view local) {
  const char* v = attr(atts, local);
  return v ? std::string_view(v) : std::string_view();
}

// missing is the answer when the attribute is absent, so <b/> without val counts as bold when
// called with true. Any value other than "1", "true" or "on" is false.
bool attrTrue(const char** atts, std::string_view local, bool missing) {
  const char* v = attr(atts, local);
  if (!v) return missing;
  std::string_view s(v);
  return s == "1" || s == "true" || s == "on";
}

// The whole text must be a decimal integer: std::from_chars takes no leading spaces or '+', so "
// 5", "+5", "5x" and "" all give nullopt, as does a value beyond the range of long long.
std::optional<long long> toInt(std::string_view s) {
  long long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// Spaces, tabs and line breaks around the number and one leading '+' are tolerated, which
// from_chars alone would refuse. Results that are not finite, such as from "inf" or "nan", are
// refused, as is any trailing text.
std::optional<double> toDouble(std::string_view s) {
  while (!s.empty() &&
         (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Base of the per-part parsers: parseXml hands it local element names and character data. text()
// may be called several times for one run of character data, so every handler appends what it
// gets.
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void start(std::string_view name, const char** atts) = 0;
  virtual void end(std::string_view name) = 0;
  virtual void text(std::string_view) {}

  // Only the first failure is kept; a Status that holds no failure tests true. XML_StopParser
  // without resuming ends the parse, so nothing after the failing element reaches the handler.
  void fail(Status s) {
    if (status_) status_ = std::move(s);
    if (parser_) XML_StopParser(parser_, XML_FALSE);
  }
  const Status& status() const { return status_; }

 private:
  friend Status parseXml(std::string_view, XmlHandler&, const std::string&);
  XML_Parser parser_ = nullptr;
  Status status_;
};

// Parses the whole part in one XML_Parse call and reports either the handler's own failure or
// expat's, both prefixed with the part name.
Status parseXml(std::string_view bytes, XmlHandler& h, const std::string& part) {
  // XML_Parse takes the length as int, so larger parts are refused before the cast.
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return Status::fail(Fault::Limits, "the part " + part + " is too large");
  struct ParserFree {
    void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
  };
  // Namespace processing with '|' as separator is what lets localName strip prefixes whatever
  // prefix a file binds. The unique_ptr frees the parser on every return path.
  std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreateNS("UTF-8", '|'));
  if (!parser) return Status::fail(Fault::Io, "out of memory");
  XML_Parser p = parser.get();
  // The handler holds the raw parser only while the parse runs, so fail() can stop it; it is
  // cleared afterwards so a later fail() never touches a freed parser.
  h.parser_ = p;
  XML_SetUserData(p, &h);
  XML_SetElementHandler(
      p,
      [](void* ud, const XML_Char* name, const XML_Char** atts) {
        static_cast<XmlHandler*>(ud)->start(localName(name), atts);
      },
      [](void* ud, const XML_Char* name) { static_cast<XmlHandler*>(ud)->end(localName(name)); });
  XML_SetCharacterDataHandler(p, [](void* ud, const XML_Char* s, int len) {
    static_cast<XmlHandler*>(ud)->text(std::string_view(s, static_cast<std::size_t>(len)));
  });
  // A workbook part never declares a document type; refusing one refuses every entity
  // definition and with them any expansion.
  XML_SetStartDoctypeDeclHandler(p, [](void* ud, const XML_Char*, const XML_Char*, const XML_Char*,
                                       int) {
    static_cast<XmlHandler*>(ud)->fail(Status::fail(Fault::Format, "a document type declaration"));
  });
  XML_SetEntityDeclHandler(
      p, [](void* ud, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
            const XML_Char*, const XML_Char*) {
        static_cast<XmlHandler*>(ud)->fail(Status::fail(Fault::Format, "an entity declaration"));
      });
  // Parameter entities are never parsed, so no external subset or parameter entity is processed.
  XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_Status rc = XML_Parse(p, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE);
  h.parser_ = nullptr;
  // The handler's failure is checked first: stopping the parser makes XML_Parse report an error,
  // and that generic error would otherwise hide the real reason.
  if (!h.status()) {
    return Status::fail(h.status().fault(), part + ": " + h.status().message());
  }
  if (rc != XML_STATUS_OK) {
    return Status::fail(Fault::Format, part + ": malformed XML at line " +
                                           std::to_string(XML_GetCurrentLineNumber(p)) + ": " +
                                           XML_ErrorString(XML_GetErrorCode(p)));
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// Paths and relationships

// "xl/worksheets/sheet1.xml" -> "xl/worksheets/_rels/sheet1.xml.rels"
std::string relsOf(const std::string& part) {
  // The root relationships use the part "", which gives "_rels/.rels".
  std::size_t slash = part.rfind('/');
  std::string dir = slash == std::string::npos ? "" : part.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
  return dir + "_rels/" + file + ".rels";
}

// A relationship's target against the folder of the part that names it.
std::string resolveTarget(const std::string& fromPart, std::string_view target) {
  // Example: from "xl/drawings/drawing1.xml", the target "../media/image1.png" gives base
  // "xl/drawings", the ".." drops "drawings" and the result is "xl/media/image1.png". A leading
  // '/' makes the target absolute from the package root. A ".." at the root is dropped instead of
  // climbing above it, and empty and "." segments vanish.
  std::string base;
  if (!target.empty() && target.front() == '/') {
    target.remove_prefix(1);
  } else {
    std::size_t slash = fromPart.rfind('/');
    if (slash != std::string::npos) base = fromPart.substr(0, slash);
  }
  std::vector<std::string> parts;
  auto push = [&](std::string_view s) {
    std::size_t i = 0;
    // The loop runs up to i == s.size() so the last segment, which has no slash after it, is taken
    // too; an empty s yields one empty segment, which is skipped.
    while (i <= s.size()) {
      std::size_t j = s.find('/', i);
      if (j == std::string_view::npos) j = s.size();
      std::string_view seg = s.substr(i, j - i);
      if (seg == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!seg.empty() && seg != ".") {
        parts.emplace_back(seg);
      }
      i = j + 1;
    }
  };
  push(base);
  push(target);
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += '/';
    out += p;
  }
  return out;
}

struct Relationship {
  std::string type;    // the last segment of the type URI: "worksheet", "drawing"...
  std::string target;  // resolved part name
  bool external = false;
};

// Collects a part's relationships keyed by Id; a later Relationship with the same Id replaces the
// earlier one, and one without an Id is stored under "".
class RelsHandler : public XmlHandler {
 public:
  explicit RelsHandler(std::string fromPart) : from_(std::move(fromPart)) {}
  std::map<std::string, Relationship> rels;
  void start(std::string_view name, const char** atts) override {
    if (name != "Relationship") return;
    std::string_view type = attrView(atts, "Type");
    std::size_t slash = type.rfind('/');
    Relationship r;
    // Only the last segment of the Type URI is kept, so relationship types are compared by that
    // word alone.
    r.type = std::string(slash == std::string_view::npos ? type : type.substr(slash + 1));
    r.external = attrView(atts, "TargetMode") == "External";
    // External targets are kept verbatim, since they do not name parts of the package.
    r.target = r.external ? std::string(attrView(atts, "Target"))
                          : resolveTarget(from_, attrView(atts, "Target"));
    rels[std::string(attrView(atts, "Id"))] = std::move(r);
  }
  void end(std::string_view) override {}

 private:
  std::string from_;
};

// out is cleared first; a part without a .rels entry simply has no relationships, which is not an
// error.
Status readRels(const Zip& zip, const std::string& part, std::map<std::string, Relationship>& out) {
  std::string name = relsOf(part);
  out.clear();
  if (!zip.has(name)) return {};
  std::string bytes;
  if (Status s = zip.read(name, bytes); !s) return s;
  RelsHandler h(part);
  if (Status s = parseXml(bytes, h, name); !s) return s;
  out = std::move(h.rels);
  return {};
}

// ---------------------------------------------------------------------------------------------
// Shared strings

class SharedStringsHandler : public XmlHandler {
 public:
  // One string per <si>, in document order, so a cell's shared-string index is its position in
  // this vector. Rich items have several runs whose <t> texts are concatenated; <t> inside
  // phonetic runs (rPh) is left out, with phonetic_ counting their nesting.
  std::vector<std::string> strings;
  void start(std::string_view name, const char**) override {
    if (name == "si") {
      inItem_ = true;
      current_.clear();
    } else if (name == "t" && inItem_ && phonetic_ == 0) {
      inText_ = true;
    } else if (name == "rPh") {
      ++phonetic_;
    }
  }
  void end(std::string_view name) override {
    // The item is pushed even when empty, keeping positions aligned with the indexes cells use.
    if (name == "si") {
      strings.push_back(std::move(current_));
      current_.clear();
      inItem_ = false;
    } else if (name == "t") {
      inText_ = false;
    } else if (name == "rPh" && phonetic_ > 0) {
      --phonetic_;
    }
  }
  void text(std::string_view s) override {
    if (inText_) current_.append(s);
  }

 private:
  bool inItem_ = false, inText_ = false;
  int phonetic_ = 0;
  std::string current_;
};

// Spreadsheet programs write characters XML cannot hold as _xHHHH_ ("_x005F_" is '_').
std::string unescapeOoxml(std::string s) {
  // Example: "a_x0041_b" becomes "aAb". An escape needs exactly four hex digits between "_x" and
  // the closing '_'; sequences that do not parse, and surrogate code points, stay as written. Text
  // without "_x" is returned at once.
  if (s.find("_x") == std::string::npos) return s;
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // i + 6 < s.size() ensures all seven characters of "_xHHHH_" lie inside the string.
    if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
      unsigned cp = 0;
      auto [p, ec] = std::from_chars(s.data() + i + 2, s.data() + i + 6, cp, 16);
      if (ec == std::errc() && p == s.data() + i + 6 && !(cp >= 0xD800 && cp <= 0xDFFF)) {
        appendUtf8(out, cp);
        // Skips the rest of the escape; the loop's ++i then steps past the closing '_'.
        i += 6;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Styles

std::optional<std::uint32_t> colorOf(const char** atts) {
  // An 8-digit ARGB value loses its first two digits, the alpha; a 6-digit value is taken as RGB;
  // any other length or non-hex text gives no color. rgb wins over indexed, and any other color
  // form gives none.
  if (const char* rgb = attr(atts, "rgb")) {
    std::string_view s(rgb);
    if (s.size() == 8) s.remove_prefix(2);
    std::uint32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    if (s.size() == 6 && ec == std::errc() && p == s.data() + s.size()) return v;
    return std::nullopt;
  }
  if (const char* idx = attr(atts, "indexed"))
    if (auto i = toInt(idx)) return xlsx::indexedColor(static_cast<int>(*i));
  return std::nullopt;
}

// The parts of styles.xml that are read, held the way indexes refer to them: a cell's s attribute
// indexes xfs, and each Xf refers to fonts, fills and borders by position and to numberFormats by
// id.
struct StyleSheet {
  std::vector<Font> fonts;
  // nullopt for a fill without a patterned foreground color.
  std::vector<std::optional<std::uint32_t>> fills;
  // For each border its four edges, in the order edgeOf gives them: left, right, top, bottom.
  std::vector<std::array<Border, 4>> borders;
  std::map<int, std::string> numberFormats;
  struct Xf {
    int numFmt = 0, font = 0, fill = 0, border = 0;
    HAlign horizontal = HAlign::General;
    VAlign vertical = VAlign::Bottom;
    bool wrap = false;
    int rotation = 0;
  };
  std::vector<Xf> xfs;
};

// Keeps the path of open element names so each element is understood by its ancestors; the same
// name, such as color, means different things under a font and under a border edge.
class StylesHandler : public XmlHandler {
 public:
  StyleSheet sheet;
  void start(std::string_view name, const char** atts) override {
    path_.emplace_back(name);
    const std::size_t depth = path_.size();
    // parentIs tests the parent and under the grandparent of the element just opened.
    auto parentIs = [&](std::string_view p) { return depth >= 2 && path_[depth - 2] == p; };
    auto under = [&](std::string_view p) { return depth >= 3 && path_[depth - 3] == p; };
    if (name == "numFmt" && parentIs("numFmts")) {
      if (auto id = toInt(attrView(atts, "numFmtId")))
        sheet.numberFormats[static_cast<int>(*id)] = attrView(atts, "formatCode");
    } else if (name == "font" && parentIs("fonts")) {
      sheet.fonts.emplace_back();
    } else if (under("fonts") && path_[depth - 2] == "font" && !sheet.fonts.empty()) {
      // Children of the newest <font> fill in the font pushed for it. <u/> without val is
      // underlined, only val="none" turns it off, and an unreadable sz becomes 0.
      Font& f = sheet.fonts.back();
      if (name == "b")
        f.bold = attrTrue(atts, "val", true);
      else if (name == "i")
        f.italic = attrTrue(atts, "val", true);
      else if (name == "strike")
        f.strikeout = attrTrue(atts, "val", true);
      else if (name == "u")
        f.underline = attrView(atts, "val") != "none";
      else if (name == "sz")
        f.size = toDouble(attrView(atts, "val")).value_or(0);
      else if (name == "color")
        f.color = colorOf(atts);
      else if (name == "name")
        f.name = attrView(atts, "val");
    } else if (name == "fill" && parentIs("fills")) {
      // Every <fill> pushes an entry, even one that never gets a color, so fill ids keep their
      // positions.
      sheet.fills.emplace_back();
      pattern_.clear();
    } else if (name == "patternFill" && under("fills")) {
      pattern_ = attrView(atts, "patternType");
    } else if (name == "fgColor" && depth >= 4 && path_[depth - 4] == "fills" &&
               !sheet.fills.empty()) {
      // fgColor sits under fills/fill/patternFill; the pattern type read just before decides
      // whether it is kept, so pattern "none" and gradient fills leave the fill without color.
      if (!pattern_.empty() && pattern_ != "none") sheet.fills.back() = colorOf(atts);
    } else if (name == "border" && parentIs("borders")) {
      sheet.borders.emplace_back();
    } else if (under("borders") && !sheet.borders.empty()) {
      // Grandchildren of <borders> are the edges of the newest border; edgeOf maps start and end
      // to left and right and gives -1 for others such as diagonal, which are skipped. edge_ stays
      // set for the edge's <color> child.
      edge_ = edgeOf(name);
      if (edge_ >= 0) {
        Border& b = sheet.borders.back()[static_cast<std::size_t>(edge_)];
        if (auto kind = xlsx::lineByName(attrView(atts, "style"))) xlsx::setLine(b, *kind);
      }
    } else if (name == "color" && depth >= 4 && path_[depth - 4] == "borders" && edge_ >= 0 &&
               !sheet.borders.empty()) {
      // The color of the edge currently open, found at borders/border/edge/color.
      sheet.borders.back()[static_cast<std::size_t>(edge_)].color = colorOf(atts);
    } else if (name == "xf" && parentIs("cellXfs")) {
      // Only cellXfs count, since cell s attributes index that list; cellStyleXfs are not read.
      // Missing ids default to 0.
      StyleSheet::Xf xf;
      xf.numFmt = static_cast<int>(toInt(attrView(atts, "numFmtId")).value_or(0));
      xf.font = static_cast<int>(toInt(attrView(atts, "fontId")).value_or(0));
      xf.fill = static_cast<int>(toInt(attrView(atts, "fillId")).value_or(0));
      xf.border = static_cast<int>(toInt(attrView(atts, "borderId")).value_or(0));
      sheet.xfs.push_back(xf);
    } else if (name == "alignment" && under("cellXfs") && !sheet.xfs.empty()) {
      StyleSheet::Xf& xf = sheet.xfs.back();
      static constexpr std::pair<std::string_view, HAlign> kH[] = {
          {"left", HAlign::Left},
          {"center", HAlign::Center},
          {"right", HAlign::Right},
          {"fill", HAlign::Fill},
          {"justify", HAlign::Justify},
          {"centerContinuous", HAlign::CenterAcross},
          {"distributed", HAlign::Distributed}};
      static constexpr std::pair<std::string_view, VAlign> kV[] = {
          {"top", VAlign::Top},
          {"center", VAlign::Center},
          {"justify", VAlign::Justify},
          {"distributed", VAlign::Distributed}};
      std::string_view h = attrView(atts, "horizontal"), v = attrView(atts, "vertical");
      // Unknown or missing alignment names keep the defaults General and Bottom.
      for (const auto& [n, a] : kH)
        if (n == h) xf.horizontal = a;
      for (const auto& [n, a] : kV)
        if (n == v) xf.vertical = a;
      xf.wrap = attrTrue(atts, "wrapText", false);
      // Example: 45 stays 45, 135 becomes 90 - 135 = -45, 255 means stacked text, and any other
      // value, unreadable ones included, becomes 0.
      long long r = toInt(attrView(atts, "textRotation")).value_or(0);
      xf.rotation = r == 255             ? Format::kStacked
                    : r > 90 && r <= 180 ? static_cast<int>(90 - r)
                    : r >= 0 && r <= 90  ? static_cast<int>(r)
                                         : 0;
    }
  }
  void end(std::string_view name) override {
    if (!path_.empty()) path_.pop_back();
    // Leaving an edge element ends its color scope, so a later <color> cannot be taken for that
    // edge.
    if (edgeOf(name) >= 0) edge_ = -1;
  }

 private:
  static int edgeOf(std::string_view n) {
    if (n == "left" || n == "start") return 0;
    if (n == "right" || n == "end") return 1;
    if (n == "top") return 2;
    if (n == "bottom") return 3;
    return -1;
  }
  std::vector<std::string> path_;
  std::string pattern_;
  int edge_ = -1;
};

// The store's styles for the file's cell formats, and which of them show dates.
struct CellStyles {
  // style[i] and date[i] belong to cellXfs entry i; internStyles pushes both together, so they
  // always have the same length.
  std::vector<std::uint32_t> style;
  std::vector<bool> date;
};

// Builds one interned store style per cellXfs entry, in order, resolving the entry's font, fill,
// border and number format. Ids out of range are skipped and leave the default for that property.
CellStyles internStyles(const StyleSheet& ss, Workbook& book) {
  CellStyles out;
  // Font 0 is the workbook's default font; its size and name are the base the other fonts are
  // compared with.
  const Font base = ss.fonts.empty() ? Font{} : ss.fonts[0];
  for (const auto& xf : ss.xfs) {
    Format f;
    if (xf.font > 0 && static_cast<std::size_t>(xf.font) < ss.fonts.size()) {
      f.font = ss.fonts[static_cast<std::size_t>(xf.font)];
      // A size or name equal to the default font's is cleared so the cell follows the store's
      // default instead.
      if (f.font.size == base.size) f.font.size = 0;
      if (f.font.name == base.name) f.font.name.clear();
    } else {
      // The workbook's default font stays the store's default.
    }
    // Fill 0 and border 0 are applied like any other, unlike font 0.
    if (xf.fill >= 0 && static_cast<std::size_t>(xf.fill) < ss.fills.size())
      f.fill = ss.fills[static_cast<std::size_t>(xf.fill)];
    if (xf.border >= 0 && static_cast<std::size_t>(xf.border) < ss.borders.size())
      f.borders = ss.borders[static_cast<std::size_t>(xf.border)];
    bool date = false;
    // A custom format from numFmts overrides the built-in one with the same id, and dates are then
    // recognised from the format text itself.
    if (auto it = ss.numberFormats.find(xf.numFmt); it != ss.numberFormats.end()) {
      f.numberFormat = it->second;
      date = isDateFormat(f.numberFormat);
    } else {
      f.numberFormat = std::string(xlsx::builtinNumberFormat(xf.numFmt));
      date = xlsx::isBuiltinDateFormat(xf.numFmt);
      // A built-in date id with no known text gets "dd.mm.yyyy" so the value still shows as a
      // date.
      if (date && f.numberFormat.empty()) f.numberFormat = "dd.mm.yyyy";
    }
    // "General" is the store's empty format.
    if (f.numberFormat == "General") f.numberFormat.clear();
    f.horizontal = xf.horizontal;
    f.vertical = xf.vertical;
    f.wrap = xf.wrap;
    f.rotation = xf.rotation;
    out.style.push_back(book.intern(f));
    out.date.push_back(date);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Cell references

// "AB12" -> row 12, column 28. Fault::Limits past the grid, Fault::Format for other text.
Status parseRef(std::string_view s, int& row, int& col) {
  // Letters are read case-insensitively as base 26 with A = 1, then decimal digits. Example
  // "AB12": A gives 1, B gives 1 * 26 + 2 = 28, and the digits give 12. A fifth letter or an
  // eleventh digit is refused at once, which keeps both values far from overflow.
  std::size_t i = 0;
  long long c = 0, r = 0;
  while (i < s.size() && ((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z'))) {
    c = c * 26 + ((s[i] | 0x20) - 'a' + 1);
    if (++i > 4)
      return Status::fail(Fault::Limits, "cell " + std::string(s) + " is outside the sheet");
  }
  std::size_t digits = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    r = r * 10 + (s[i] - '0');
    // Checked before ++i: i - digits counts the digits already read, so ten digits pass and the
    // eleventh fails.
    if (i - digits > 9)
      return Status::fail(Fault::Limits, "cell " + std::string(s) + " is outside the sheet");
    ++i;
  }
  // No letters (as in "$A$1" or "12"), no digits, or anything after the digits is a format fault;
  // the reference is cut to 20 characters in the message.
  if (digits == 0 || i == digits || i != s.size())
    return Status::fail(Fault::Format, "a bad cell reference " + std::string(s.substr(0, 20)));
  if (c > kMaxCols || r < 1 || r > kMaxRows)
    return Status::fail(Fault::Limits, "cell " + std::string(s) + " is outside the sheet");
  row = static_cast<int>(r);
  col = static_cast<int>(c);
  return {};
}

// ISO 8601 "2024-03-01T12:30:00" -> day serial.
std::optional<double> isoDate(std::string_view s) {
  // Needs at least "YYYY-MM-DD"; an optional "THH:MM" and ":SS" with fractions may follow, and
  // trailing 'Z's are stripped. Any other suffix, such as a "+01:00" offset, makes the date
  // unreadable. Example: "2024-03-01T12:30:00" adds (12 * 3600 + 30 * 60) / 86400 = 0.5208... to
  // the day's serial.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  double sec = 0;
  auto num = [&](std::size_t at, std::size_t len, int& out) {
    // Fields past the end of the text fail instead of reading out of range.
    if (at + len > s.size()) return false;
    auto v = toInt(s.substr(at, len));
    if (!v) return false;
    out = static_cast<int>(*v);
    return true;
  };
  if (!num(0, 4, y) || s.size() < 10 || s[4] != '-' || !num(5, 2, mo) || s[7] != '-' ||
      !num(8, 2, d))
    return std::nullopt;
  auto day = kv::date::encodeDate(y, mo, d);
  if (!day) return std::nullopt;
  if (s.size() > 10) {
    // s[13] is read only once the length is known to be at least 16, by short-circuit order.
    if (s[10] != 'T' || !num(11, 2, h) || s.size() < 16 || s[13] != ':' || !num(14, 2, mi))
      return std::nullopt;
    if (s.size() > 16) {
      if (s[16] != ':') return std::nullopt;
      std::string_view rest = s.substr(17);
      while (!rest.empty() && (rest.back() == 'Z')) rest.remove_suffix(1);
      auto v = toDouble(rest);
      if (!v) return std::nullopt;
      sec = *v;
    }
    // Seconds up to just under 61 allow a leap second.
    if (h > 23 || mi > 59 || sec < 0 || sec >= 61) return std::nullopt;
  }
  return *day + (h * 3600 + mi * 60 + sec) / 86400.0;
}

// ---------------------------------------------------------------------------------------------
// Sheets

struct SheetContext {
  // Shared by every sheet of the workbook; the pointers refer to objects of Reader::run and the
  // Reader, which outlive each SheetHandler.
  const std::vector<std::string>* strings;
  const CellStyles* styles;
  bool date1904 = false;
  // Cells left for the whole workbook; each <c> element takes one, empty or not.
  std::uint64_t* cellBudget;
  // Text the cells may copy from shared strings and shared formulas, over all sheets: a
  // small part must not become a huge workbook.
  std::uint64_t* textBudget;
};

// Reads one worksheet part into sheet_. Cell state is collected between <c> and </c>: startCell
// reads the attributes, the text of <v>, <t> and <f> is captured into value_, inline_ or formula_,
// and finishCell turns it into a Cell and stores it. Rows and columns advance by themselves where
// r attributes are missing, and shared formulas are remembered per sheet by index. The first
// failure stops the parse.
class SheetHandler : public XmlHandler {
 public:
  SheetHandler(Sheet& sheet, const SheetContext& ctx, std::string part)
      : sheet_(sheet), ctx_(ctx), part_(std::move(part)) {}

  std::vector<std::string> dropped;  // features of this sheet the store does not keep
  std::string drawingRel;            // relationship id of the sheet's drawing

  void start(std::string_view name, const char** atts) override {
    if (name == "c") {
      startCell(atts);
    } else if (inCell_ && (name == "v" || name == "t")) {
      // <t> here is the text of an inline string, possibly split over several rich runs.
      capture_ = true;
      if (name == "v") value_.clear();  // the <t> runs of an inline string add up
      target_ = name == "v" ? &value_ : &inline_;
    } else if (inCell_ && name == "f") {
      startFormula(atts);
    } else if (name == "row") {
      if (const char* r = attr(atts, "r")) {
        auto v = toInt(r);
        // A bad and an out-of-range row both end the parse; rows must lie in 1..kMaxRows.
        if (!v) return fail(Status::fail(Fault::Format, "a bad row number"));
        if (*v < 1 || *v > kMaxRows)
          return fail(
              Status::fail(Fault::Limits, "row " + std::string(r) + " is outside the sheet"));
        row_ = static_cast<int>(*v);
      } else {
        // A row without r follows the previous one.
        ++row_;
        if (row_ > kMaxRows) return fail(Status::fail(Fault::Limits, "a row outside the sheet"));
      }
      // Cells without their own r then count from column 1 of this row.
      col_ = 0;
      // Heights are taken only when marked custom, and only between 0 and 409.
      if (attrTrue(atts, "customHeight", false))
        if (auto ht = toDouble(attrView(atts, "ht")); ht && *ht >= 0 && *ht <= 409)
          sheet_.setRowHeight(row_, *ht);
    } else if (name == "col") {
      auto mn = toInt(attrView(atts, "min")), mx = toInt(attrView(atts, "max"));
      auto w = toDouble(attrView(atts, "width"));
      // Ranges come in order without overlapping; one that overlaps is ignored, so the widths
      // cost at most one setting per column.
      if (!mn || !mx || *mn < 1 || *mx < *mn || *mx > kMaxCols || *mn <= lastColumn_) return;
      lastColumn_ = static_cast<int>(*mx);
      // Widths must be flagged custom and lie between 0 and 256; each is converted once and set
      // for every column of its range.
      if (w && attrTrue(atts, "customWidth", false) && *w >= 0 && *w <= 256) {
        const double chars = xlsx::charactersOfWidth(*w);
        for (long long c = *mn; c <= *mx; ++c) sheet_.setColumnWidth(static_cast<int>(c), chars);
      }
    } else if (name == "drawing") {
      // The local name "id" is the r:id attribute naming the drawing's relationship.
      drawingRel = attrView(atts, "id");
    } else {
      static constexpr std::pair<std::string_view, std::string_view> kFeatures[] = {
          {"mergeCells", "merged cells"},
          {"hyperlinks", "hyperlinks"},
          {"conditionalFormatting", "conditional formats"},
          {"dataValidations", "data validation"},
          {"autoFilter", "an autofilter"},
          {"tableParts", "tables"},
          {"legacyDrawing", "comments or controls"},
          {"oleObjects", "embedded objects"},
          {"controls", "controls"},
          {"sheetProtection", "sheet protection"},
          {"sparklineGroups", "sparklines"},
      };
      // Each feature is listed once per sheet however often its element appears.
      for (const auto& [el, what] : kFeatures)
        if (name == el && std::find(dropped.begin(), dropped.end(), what) == dropped.end())
          dropped.emplace_back(what);
    }
  }

  // </f> both ends the capture and resolves a shared formula, so the text is complete when
  // finishFormula runs.
  void end(std::string_view name) override {
    if (name == "v" || name == "t") {
      capture_ = false;
      target_ = nullptr;
    } else if (name == "f") {
      capture_ = false;
      target_ = nullptr;
      finishFormula();
    } else if (name == "c" && inCell_) {
      finishCell();
    }
  }

  void text(std::string_view s) override {
    if (capture_ && target_) target_->append(s);
  }

 private:
  void startCell(const char** atts) {
    inCell_ = true;
    value_.clear();
    inline_.clear();
    formula_.clear();
    hasFormula_ = false;
    array_ = Range{};
    // A cell before any <row> counts as row 1.
    if (row_ == 0) row_ = 1;  // a cell outside any row element
    // The three attributes in one pass (the first of each name counts).
    const char *r = nullptr, *t = nullptr, *st = nullptr, *other = nullptr;
    for (const char** a = atts; *a; a += 2) {
      const std::string_view name = localName(a[0]);
      // Attributes other than r, t and s fall into other, which is never read; a repeated r, t or
      // s keeps its first value.
      const char*& slot = name == "r" ? r : name == "t" ? t : name == "s" ? st : other;
      if (!slot) slot = a[1];
    }
    if (r) {
      int row = 0, col = 0;
      if (Status s = parseRef(r, row, col); !s) return fail(s);
      row_ = row;
      col_ = col;
    } else {
      // Without r the cell takes the next column of the current row.
      if (++col_ > kMaxCols) return fail(Status::fail(Fault::Limits, "a cell outside the sheet"));
    }
    type_ = typeOf(t ? std::string_view(t) : std::string_view());
    // t is non-null here, since a missing type maps to Number; the unknown type is kept for the
    // message in finishCell, where the cell fails.
    if (type_ == CellType::Unknown) unknownType_ = std::string_view(t).substr(0, 20);
    style_ = 0;
    if (st) {
      auto v = toInt(st);
      // Only the syntax is checked here; whether the index exists among the styles is checked in
      // finishCell.
      if (!v || *v < 0) return fail(Status::fail(Fault::Format, "a bad style index"));
      style_ = static_cast<std::size_t>(*v);
    }
  }

  // Opens capture of the formula text and reads its kind; a plain formula only sets hasFormula_.
  void startFormula(const char** atts) {
    hasFormula_ = true;
    capture_ = true;
    formula_.clear();
    target_ = &formula_;
    std::string_view t = attrView(atts, "t");
    sharedIndex_ = -1;
    array_ = Range{};
    if (t == "array") {
      // The block it covers, "A1:B2" or one cell, from this cell on; a formula with a block
      // that is not stays a plain formula.
      const std::string_view ref = attrView(atts, "ref");
      const std::size_t colon = ref.find(':');
      int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
      const bool ok =
          parseRef(ref.substr(0, colon), r1, c1).ok() &&
          (colon == std::string_view::npos ? (r2 = r1, c2 = c1, true)
                                           : parseRef(ref.substr(colon + 1), r2, c2).ok());
      // Example: cell B2 with ref "B2:C3" gives Range{2, 2, 3, 3}; a block starting at another
      // cell, a reversed block or an unreadable ref leaves array_ empty.
      if (ok && r1 == row_ && c1 == col_ && r2 >= r1 && c2 >= c1) array_ = Range{r1, c1, r2, c2};
    } else if (t == "shared") {
      // Shared indexes from 0 up to 2^24 - 1 are accepted; others leave the formula a plain one.
      if (auto si = toInt(attrView(atts, "si")); si && *si >= 0 && *si < (1 << 24))
        sharedIndex_ = static_cast<int>(*si);
    } else if (t == "dataTable") {
      // The text of a data-table formula is still captured and stored as a plain formula.
      if (std::find(dropped.begin(), dropped.end(), "data tables") == dropped.end())
        dropped.emplace_back("data tables");
    }
  }

  // A shared formula with text is the master: its text and cell are recorded under its index, a
  // later master with the same index replacing it. One without text is a follower and gets the
  // master's text shifted by its distance from the master cell; example: master at C2 and follower
  // at C5 shift by 3 rows and 0 columns. A follower whose index has no master keeps an empty
  // formula text.
  void finishFormula() {
    if (sharedIndex_ < 0) return;
    if (!formula_.empty()) {
      shared_[sharedIndex_] = {row_, col_, formula_};
    } else if (auto it = shared_.find(sharedIndex_); it != shared_.end()) {
      formula_ = shiftFormula(it->second.text, row_ - it->second.row, col_ - it->second.col);
    }
  }

  void finishCell() {
    inCell_ = false;
    // After a failure the parse is stopping and nothing more is stored.
    if (!status()) return;
    // The budget is shared by all sheets, so the limit holds for the whole workbook.
    if (*ctx_.cellBudget == 0) return fail(Status::fail(Fault::Limits, "too many cells"));
    --*ctx_.cellBudget;
    Cell cell;
    bool date = false;
    // An explicit index must exist among the cellXfs entries; a cell without s, or with s="0",
    // takes entry 0 when there is one, else the store's default style.
    if (style_ > 0) {
      if (style_ >= ctx_.styles->style.size())
        return fail(Status::fail(Fault::Format, "a style index out of range"));
      cell.style = ctx_.styles->style[style_];
      date = ctx_.styles->date[style_];
    } else if (!ctx_.styles->style.empty()) {
      cell.style = ctx_.styles->style[0];
      date = ctx_.styles->date[0];
    }
    // An empty <v> leaves the cell without a value for every type except Str and Inline, which
    // always store text, possibly empty.
    if (type_ == CellType::Shared) {
      if (!value_.empty()) {
        auto i = toInt(value_);
        if (!i || *i < 0 || static_cast<std::size_t>(*i) >= ctx_.strings->size())
          return fail(Status::fail(Fault::Format, "a shared string index out of range"));
        // The text is copied from the table for each cell, so its length is charged to the text
        // budget below on every use.
        cell.value = Value::ofText((*ctx_.strings)[static_cast<std::size_t>(*i)]);
      }
    } else if (type_ == CellType::Str) {
      cell.value = Value::ofText(unescapeOoxml(std::move(value_)));
    } else if (type_ == CellType::Inline) {
      cell.value = Value::ofText(unescapeOoxml(std::move(inline_)));
    } else if (type_ == CellType::Bool) {
      // Any text other than "0" and "false" counts as true.
      if (!value_.empty()) cell.value = Value::ofBool(value_ != "0" && value_ != "false");
    } else if (type_ == CellType::Error) {
      if (!value_.empty()) cell.value = Value::ofError(std::move(value_));
    } else if (type_ == CellType::Date) {
      if (!value_.empty()) {
        auto serial = isoDate(value_);
        if (!serial) return fail(Status::fail(Fault::Format, "a bad date " + value_.substr(0, 30)));
        cell.value = Value::ofDate(*serial);
      }
    } else if (type_ == CellType::Number) {
      if (!value_.empty()) {
        auto n = toDouble(value_);
        if (!n) return fail(Status::fail(Fault::Format, "a bad number " + value_.substr(0, 30)));
        double v = *n;
        // A number in a date-styled cell becomes a date: 1904-based files add k1904Offset, others
        // go through dayFromFile.
        if (date) {
          cell.value = Value::ofDate(ctx_.date1904 ? v + xlsx::k1904Offset : xlsx::dayFromFile(v));
        } else {
          cell.value = Value::ofNumber(v);
        }
      }
    } else {
      return fail(Status::fail(Fault::Format, "an unknown cell type " + unknownType_));
    }
    // An error constant written as the formula of its own value is that value.
    if (hasFormula_ && xlsx::isErrorCode(formula_) && cell.value.text == formula_) {
      cell.value = Value::ofError(std::move(formula_));
    } else if (hasFormula_) {
      cell.formula = std::move(formula_);
    }
    // Value text and formula text are charged to the workbook-wide text budget; a cell that fails
    // the check is not stored.
    const std::uint64_t text = cell.value.text.size() + cell.formula.size();
    if (text > *ctx_.textBudget)
      return fail(Status::fail(Fault::Limits, "too much text in the cells"));
    *ctx_.textBudget -= text;
    // Copies of the formula and cached value are taken before the cell is moved into the sheet;
    // the anchor cell is set first and then the whole block.
    if (!array_.empty() && cell.hasFormula()) {
      std::string formula = cell.formula;
      Value cached = cell.value;
      sheet_.setCell(row_, col_, std::move(cell));
      sheet_.setArrayFormula(array_, std::move(formula), std::move(cached));
      array_ = Range{};
      return;
    }
    sheet_.setCell(row_, col_, std::move(cell));
  }

  Sheet& sheet_;
  SheetContext ctx_;
  std::string part_;
  int row_ = 0, col_ = 0;
  int lastColumn_ = 0;
  bool inCell_ = false, capture_ = false, hasFormula_ = false;
  // Maps the c element's t attribute; "" stands for the missing attribute.
  enum class CellType : std::uint8_t { Number, Shared, Str, Inline, Bool, Error, Date, Unknown };
  static CellType typeOf(std::string_view t) {
    static constexpr std::pair<std::string_view, CellType> kTypes[] = {
        {"", CellType::Number},          {"n", CellType::Number},
        {"s", CellType::Shared},         {"str", CellType::Str},
        {"inlineStr", CellType::Inline}, {"b", CellType::Bool},
        {"e", CellType::Error},          {"d", CellType::Date}};
    for (const auto& [name, type] : kTypes)
      if (t == name) return type;
    return CellType::Unknown;
  }
  CellType type_ = CellType::Number;
  std::string unknownType_;
  std::size_t style_ = 0;
  std::string value_, inline_, formula_;
  std::string* target_ = nullptr;
  int sharedIndex_ = -1;
  Range array_;  // the block of the cell's array formula; empty: none
  // The master's text and position for each shared index, kept per sheet.
  struct SharedFormula {
    int row, col;
    std::string text;
  };
  std::unordered_map<int, SharedFormula> shared_;
};

// ---------------------------------------------------------------------------------------------
// Drawings: pictures are kept, any other drawing object counts as dropped.

struct DrawnPicture {
  int row = 0, col = 0;  // 0-based, as the drawing counts
  // Relationship id of the picture's image in the drawing's relationships.
  std::string embed;
  std::string descr;
  long long cx = 0, cy = 0;  // EMU
};

// Collects pictures from a drawing part, one anchor at a time. Objects directly under an anchor
// are counted; an anchor is kept as a picture only when its single object is a pic with an image
// reference, and any other object sets otherObjects. Only the from corner is read; the to corner
// is ignored.
class DrawingHandler : public XmlHandler {
 public:
  std::vector<DrawnPicture> pictures;
  bool otherObjects = false;

  void start(std::string_view name, const char** atts) override {
    path_.emplace_back(name);
    // A new anchor resets all per-anchor state.
    if (name == "twoCellAnchor" || name == "oneCellAnchor" || name == "absoluteAnchor") {
      anchor_ = DrawnPicture{};
      inAnchor_ = true;
      objects_ = 0;
      pic_ = false;
    } else if (!inAnchor_) {
      return;
    } else if (path_.size() >= 2 && path_[path_.size() - 2].find("Anchor") != std::string::npos) {
      // Direct children of an anchor: object kinds are counted, while from, to, ext and clientData
      // pass without effect, so an anchor-level ext never gives the picture's size.
      if (name == "pic") {
        pic_ = true;
        ++objects_;
      } else if (name == "sp" || name == "grpSp" || name == "graphicFrame" || name == "cxnSp" ||
                 name == "contentPart" || name == "AlternateContent") {
        ++objects_;
      }
    } else if (name == "col" || name == "row") {
      // Only col and row under from are captured; those under to are not.
      inFrom_ = path_.size() >= 2 && path_[path_.size() - 2] == "from";
      capture_ = inFrom_;
      captured_.clear();
    } else if (name == "blip") {
      anchor_.embed = attrView(atts, "embed");
    } else if (name == "cNvPr") {
      anchor_.descr = attrView(atts, "descr");
      if (anchor_.descr.empty()) anchor_.descr = attrView(atts, "name");
    } else if (name == "ext" && pic_ && attr(atts, "cx") && attr(atts, "cy")) {
      // Any ext with cx and cy seen after the pic opened sets the size, a later one overwriting an
      // earlier one; unreadable numbers give 0.
      anchor_.cx = toInt(attrView(atts, "cx")).value_or(0);
      anchor_.cy = toInt(attrView(atts, "cy")).value_or(0);
    }
  }
  void end(std::string_view name) override {
    if (capture_ && (name == "col" || name == "row")) {
      // Unreadable text gives -1 and is ignored, as are values past the grid; the anchor then
      // keeps 0.
      long long v = toInt(captured_).value_or(-1);
      if (v >= 0 && v < kMaxCols && name == "col") anchor_.col = static_cast<int>(v);
      if (v >= 0 && v < kMaxRows && name == "row") anchor_.row = static_cast<int>(v);
      capture_ = false;
    }
    if (!path_.empty()) path_.pop_back();
    if (name == "twoCellAnchor" || name == "oneCellAnchor" || name == "absoluteAnchor") {
      inAnchor_ = false;
      // Example: an anchor holding a pic and a shape counts two objects, so neither is kept and
      // otherObjects is set; an anchor with no objects changes nothing.
      if (pic_ && objects_ == 1 && !anchor_.embed.empty()) {
        pictures.push_back(anchor_);
      } else if (objects_ > 0) {
        otherObjects = true;
      }
    }
  }
  void text(std::string_view s) override {
    if (capture_) captured_.append(s);
  }

 private:
  std::vector<std::string> path_;
  DrawnPicture anchor_;
  bool inAnchor_ = false, inFrom_ = false, capture_ = false, pic_ = false;
  int objects_ = 0;
  std::string captured_;
};

// ---------------------------------------------------------------------------------------------
// The workbook part

struct SheetEntry {
  // One <sheet> of the workbook, in file order.
  std::string name;
  // Relationship id of the sheet's part in the workbook's relationships.
  std::string rel;
  bool hidden = false;
};

// Reads the workbook part: the sheets in order, the date system, the active tab and the defined
// names with their text.
class WorkbookHandler : public XmlHandler {
 public:
  std::vector<SheetEntry> sheets;
  std::vector<DefinedName> names;
  std::vector<int> nameSheets;
  bool date1904 = false;
  int activeTab = 0;
  bool builtinNames = false;

  void start(std::string_view name, const char** atts) override {
    if (name == "sheet") {
      // "id" is the local name of r:id; sheetId is a different attribute. Both hidden and
      // veryHidden hide the sheet.
      sheets.push_back(
          {std::string(attrView(atts, "name")), std::string(attrView(atts, "id")),
           attrView(atts, "state") == "hidden" || attrView(atts, "state") == "veryHidden"});
    } else if (name == "workbookPr") {
      date1904 = attrTrue(atts, "date1904", false);
    } else if (name == "workbookView") {
      // With several workbookView elements the last one wins; an unreadable tab gives 0.
      activeTab = static_cast<int>(toInt(attrView(atts, "activeTab")).value_or(0));
    } else if (name == "definedName") {
      inName_ = true;
      current_ = DefinedName{};
      current_.name = attrView(atts, "name");
      // -1 marks a workbook-wide name.
      current_.sheet = static_cast<int>(toInt(attrView(atts, "localSheetId")).value_or(-1));
    }
  }
  void end(std::string_view name) override {
    if (name == "definedName" && inName_) {
      inName_ = false;
      // Print areas, titles and filter ranges (_xlnm.) belong to features the store lacks.
      if (current_.name.rfind("_xlnm.", 0) == 0) {
        builtinNames = true;
      } else if (!current_.name.empty()) {
        names.push_back(std::move(current_));
      }
    }
  }
  void text(std::string_view s) override {
    if (inName_) current_.refersTo.append(s);
  }

 private:
  bool inName_ = false;
  DefinedName current_;
};

// Parts never reported as dropped even when they are not read.
constexpr std::string_view kHarmlessPrefixes[] = {"docProps/", "xl/theme/", "xl/printerSettings/",
                                                  "customXml/"};

// Empty names and directory entries count as harmless too.
bool harmless(const std::string& name) {
  if (name.empty() || name.back() == '/') return true;
  if (name == "[Content_Types].xml" || name == "_rels/.rels" || name == "xl/calcChain.xml")
    return true;
  for (std::string_view p : kHarmlessPrefixes)
    if (name.compare(0, p.size(), p) == 0) return true;
  return false;
}

// Reads a whole package into a Workbook; run must come before dropped. consumed_ collects every
// part used, and at the end every other entry that is not harmless is reported in dropped_, next
// to the features the handlers listed. The cell and text budgets start from the limits and are
// spent across all sheets.
class Reader {
 public:
  // limits feed only the budgets here; the Zip keeps its own copy for part sizes.
  Reader(const Zip& zip, const ReadLimits& limits)
      : zip_(zip), cellBudget_(limits.maxCells), textBudget_(limits.maxTextBytes) {}

  Status run(Workbook& book) {
    std::map<std::string, Relationship> rootRels;
    if (Status s = readRels(zip_, "", rootRels); !s) return s;
    std::string wbPart = "xl/workbook.xml";
    // Relationships iterate in Id order, so with several officeDocument targets the one with the
    // greatest Id wins; with none, the usual workbook path is assumed.
    for (const auto& [id, r] : rootRels)
      if (r.type == "officeDocument") wbPart = r.target;
    // Marked before reading; a failed read ends the whole run anyway.
    consumed_.insert(wbPart);

    std::string bytes;
    if (Status s = zip_.read(wbPart, bytes); !s) return s;
    WorkbookHandler wh;
    if (Status s = parseXml(bytes, wh, wbPart); !s) return s;
    std::map<std::string, Relationship> wbRels;
    if (Status s = readRels(zip_, wbPart, wbRels); !s) return s;
    consumed_.insert(relsOf(wbPart));

    std::vector<std::string> strings;
    StyleSheet styleSheet;
    // External or absent targets are passed over, so a workbook without shared strings or styles
    // still reads, its cells then finding an empty table or default styles.
    for (const auto& [id, r] : wbRels) {
      if (r.external || !zip_.has(r.target)) continue;
      if (r.type == "sharedStrings") {
        if (Status s = zip_.read(r.target, bytes); !s) return s;
        SharedStringsHandler h;
        if (Status s = parseXml(bytes, h, r.target); !s) return s;
        strings = std::move(h.strings);
        // Escapes are decoded once here, so shared cells copy ready text.
        for (auto& str : strings) str = unescapeOoxml(std::move(str));
        consumed_.insert(r.target);
      } else if (r.type == "styles") {
        if (Status s = zip_.read(r.target, bytes); !s) return s;
        StylesHandler h;
        if (Status s = parseXml(bytes, h, r.target); !s) return s;
        styleSheet = std::move(h.sheet);
        consumed_.insert(r.target);
      }
    }
    // Runs even without a styles part, giving empty lists.
    CellStyles styles = internStyles(styleSheet, book);
    if (wh.builtinNames) dropped_.emplace_back("print ranges or filter ranges of " + wbPart);

    // ctx points at locals of this run and at the Reader's budgets; each sheet is read completely
    // before they go away.
    SheetContext ctx{&strings, &styles, wh.date1904, &cellBudget_, &textBudget_};
    // The file counts chart sheets among its sheets; the store keeps worksheets only.
    std::vector<int> storeIndex;
    // Example: the sheets Sheet1, a chart sheet and Sheet2 give storeIndex 0, -1, 1, so a name
    // local to file sheet 2 refers to store sheet 1, and names local to the chart sheet are
    // dropped.
    for (const SheetEntry& e : wh.sheets) {
      auto rel = wbRels.find(e.rel);
      if (rel == wbRels.end() || rel->second.external)
        return Status::fail(Fault::Format, "the sheet " + e.name + " has no part");
      // Recorded as the store's sheet count before the sheet is added.
      storeIndex.push_back(book.sheetCount());
      if (rel->second.type != "worksheet") {
        // Chart sheets and dialog sheets: not kept.
        dropped_.push_back(rel->second.target);
        // The chart sheet's part is listed in dropped_, which also keeps the final sweep from
        // listing it twice.
        storeIndex.back() = -1;
        continue;
      }
      Status added;
      // addSheet reports through added why it refused the sheet.
      Sheet* sheet = book.addSheet(e.name, -1, &added);
      if (!sheet) return Status::fail(Fault::Format, "a bad sheet name: " + added.message());
      sheet->setHidden(e.hidden);
      if (Status s = readSheet(*sheet, rel->second.target, ctx); !s) return s;
    }
    if (book.sheetCount() == 0) return Status::fail(Fault::Format, "the workbook has no sheets");
    auto mapped = [&](int fileIndex) {
      return fileIndex >= 0 && static_cast<std::size_t>(fileIndex) < storeIndex.size()
                 ? storeIndex[static_cast<std::size_t>(fileIndex)]
                 : -1;
    };
    for (DefinedName& n : wh.names) {
      if (n.sheet >= 0) {
        n.sheet = mapped(n.sheet);
        if (n.sheet < 0) continue;  // local to a sheet that is not kept
      }
      book.names().push_back(std::move(n));
    }
    // An active tab on a dropped or unknown sheet falls back to the first store sheet.
    book.setActiveSheet(std::max(0, mapped(wh.activeTab)));

    // Features listed by the handlers read as "... in part" and never equal an entry name, so the
    // find only skips parts already listed by name.
    for (const std::string& name : zip_.names())
      if (!harmless(name) && !consumed_.count(name) &&
          std::find(dropped_.begin(), dropped_.end(), name) == dropped_.end())
        dropped_.push_back(name);
    return {};
  }

  // Moves the list out, so it is meant to be called once, after run.
  std::vector<std::string> dropped() { return std::move(dropped_); }

 private:
  // The sheet part is marked consumed once it reads; its .rels only when every relationship is a
  // drawing or printer settings, so any other leaves it to be reported. A drawing that cannot be
  // found is not an error; its part then stays unconsumed and is reported.
  Status readSheet(Sheet& sheet, const std::string& part, const SheetContext& ctx) {
    std::string bytes;
    if (Status s = zip_.read(part, bytes); !s) return s;
    consumed_.insert(part);
    SheetHandler h(sheet, ctx, part);
    if (Status s = parseXml(bytes, h, part); !s) return s;
    for (const auto& what : h.dropped) dropped_.push_back(what + " in " + part);
    std::map<std::string, Relationship> rels;
    if (Status s = readRels(zip_, part, rels); !s) return s;
    bool otherRels = false;
    for (const auto& [id, r] : rels)
      if (r.type != "drawing" && r.type != "printerSettings") otherRels = true;
    if (!otherRels) consumed_.insert(relsOf(part));
    if (h.drawingRel.empty()) return {};
    auto rel = rels.find(h.drawingRel);
    if (rel == rels.end() || rel->second.external || !zip_.has(rel->second.target)) return {};
    return readDrawing(sheet, rel->second.target);
  }

  // Pictures whose media is found, recognised and accepted by the sheet are added, and each such
  // media part is consumed. The drawing and its .rels are consumed only when nothing was lost, so
  // an incomplete drawing is reported as dropped by name while its added pictures stay.
  Status readDrawing(Sheet& sheet, const std::string& part) {
    std::string bytes;
    if (Status s = zip_.read(part, bytes); !s) return s;
    DrawingHandler h;
    if (Status s = parseXml(bytes, h, part); !s) return s;
    std::map<std::string, Relationship> rels;
    if (Status s = readRels(zip_, part, rels); !s) return s;
    bool complete = !h.otherObjects;
    for (const DrawnPicture& p : h.pictures) {
      auto rel = rels.find(p.embed);
      std::string media;
      if (rel == rels.end() || rel->second.external || !zip_.has(rel->second.target)) {
        complete = false;
        continue;
      }
      if (Status s = zip_.read(rel->second.target, media); !s) return s;
      Picture pic;
      // The drawing counts rows and columns from 0, the store from 1.
      pic.row = p.row + 1;
      pic.col = p.col + 1;
      pic.name = p.descr;
      pic.data = std::move(media);
      // identifyPicture fills pic.info from the bytes; media it cannot identify is not added.
      if (!identifyPicture(pic.data, pic.info)) {
        complete = false;
        continue;
      }
      // 9525 EMU make one pixel at 96 dpi. Example: cx 1905000 over a width of 100 gives 1905000 /
      // 952500 = 2. Without a drawn size the picture keeps its default scale.
      if (p.cx > 0 && p.cy > 0) {
        pic.scaleX = static_cast<double>(p.cx) / (pic.info.width * 9525.0);
        pic.scaleY = static_cast<double>(p.cy) / (pic.info.height * 9525.0);
      }
      if (!sheet.addPicture(std::move(pic))) {
        complete = false;
        continue;
      }
      consumed_.insert(rel->second.target);
    }
    if (complete) {
      consumed_.insert(part);
      consumed_.insert(relsOf(part));
    }
    return {};
  }

  const Zip& zip_;
  std::uint64_t cellBudget_;
  std::uint64_t textBudget_;
  std::set<std::string> consumed_;
  std::vector<std::string> dropped_;
};

}  // namespace

// Reads an XLSX package from memory into out. The work is done on a local Workbook, so out is
// replaced only when everything succeeded and stays unchanged on failure. Parts and features the
// store cannot keep become the book's dropped list.
Status readXlsx(std::string_view bytes, Workbook& out, const ReadLimits& limits) {
  // zip reads bytes in place, so bytes must stay alive until zip is gone, which this function's
  // scope ensures.
  Zip zip(bytes, limits);
  if (!zip.open()) return Status::fail(Fault::Format, "not a workbook (zip): " + zip.error());
  Workbook book;
  Reader reader(zip, limits);
  if (Status s = reader.run(book); !s) return s;
  // dropped() is called only after run has finished.
  book.setSource({}, reader.dropped());
  out = std::move(book);
  return {};
}

}  // namespace kv::sheets
