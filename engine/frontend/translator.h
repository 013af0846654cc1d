// The translator: walks a language's grammar over a source text and builds the intermediate
// program, one XML vocabulary for every language. It knows nothing of scripts or items; the
// builder reads ProgramDoc afterwards, or, when WholeProgram is off, Stream() element by
// element (a script's compile does so).
//
//   TfsILParser t;                       // used files are read from disk by default
//   t.SelectLanguage("PascalScript");    // raises "Language '%s' not found"
//   if (!t.TranslateSource(text)) report(t.Error().ErrorMsg, t.Error().ErrorPos, ...);
//   build(t.ProgramDoc.Root(), t.NeedDeclarations());
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/frontend/grammar.h"
#include "engine/frontend/languages.h"
#include "engine/frontend/tokenizer/parser.h"
#include "engine/frontend/xml.h"

namespace kv::engine {

// Files that use each other in a web (each using several others) are spliced once per path
// through the web, which grows exponentially; one translation reads at most this many.
inline constexpr int kMaxUsedFileReads = 1000;

// Reads a used file: its text (CP1251 bytes), or nullopt when it cannot be opened.
using UnitReader = std::function<std::optional<std::string>(const std::string& fileName)>;
// The default reader: the file by its name, relative names from the current directory.
std::optional<std::string> ReadUnitFromDisk(const std::string& fileName);

class TfsProgramStream;

struct TranslateError {
  std::string ErrorMsg;   // empty after a successful translation
  std::string ErrorPos;   // "line:column" in the file named by ErrorUnit
  std::string ErrorUnit;  // the used file that holds the error; empty for the text itself
};

class TfsILParser {
  // Room for the block of a short program's items when ProgramInRoom is on; first among the
  // members, so that it goes after ProgramDoc.
  static constexpr std::size_t kProgramRoom = 7 * 1024;
  alignas(std::max_align_t) std::byte programRoom_[kProgramRoom];
  TfsXMLRoom programRoomUse_{programRoom_, kProgramRoom};

 public:
  explicit TfsILParser(UnitReader reader = {});
  ~TfsILParser();
  TfsILParser(const TfsILParser&) = delete;
  TfsILParser& operator=(const TfsILParser&) = delete;

  // Loads the grammar of a registered language and configures the tokenizer from it, after
  // putting every tokenizer setting back to its default.
  void SelectLanguage(std::string_view name);
  // True when the text translated without error; ProgramDoc then holds the program element.
  // Error() is set in every case. Raises for an unknown language in a "#language" line, an
  // invalid grammar and a used file that cannot be read.
  bool TranslateSource(std::string_view text);

  // The program, made whole by TranslateSource unless it comes through Stream().
  TfsXMLDocument ProgramDoc;
  // Off: TranslateSource keeps a long program as the walker's records and Stream() hands it
  // to the builder element by element, so that a long text's intermediate program never
  // stands whole beside the tree built from it; ProgramDoc then stays empty. A short program
  // (an evaluation) comes whole in ProgramDoc all the same.
  bool WholeProgram = true;
  // After a successful TranslateSource: the program to be read once element by element, or
  // nullptr when it stands whole in ProgramDoc.
  TfsProgramStream* Stream();
  // On: a short program is made in room of the translator's own rather than on the heap; its
  // items must then all be gone before the translator is (no TakeRoot, no item moved out).
  bool ProgramInRoom = false;
  // Skip the alternatives that cannot start with the next character of the text. The results
  // are the same either way; off walks every alternative.
  bool Predict = true;
  // Name of the used file this translator works on; empty for the script's own text.
  std::string UnitName;

  const TranslateError& Error() const { return error_; }
  const std::string& LanguageName() const { return languageName_; }
  // False when the language declares variables on first use.
  bool NeedDeclarations() const { return needDeclarations_; }
  TfsParser& Tokenizer() { return tokenizer_; }

 private:
  // Shared by a translator and the translators of the files it uses, which live only while
  // it reads their uses clause.
  struct Context {
    UnitReader reader;
    std::vector<std::string> openFiles;  // used files being translated, outermost first
    int filesRead = 0;                   // used files read for the whole translation
    int depth = 0;
  };
  class Walker;
  friend class TfsProgramStream;
  // A translator of a used file, sharing the context of the one that uses it.
  explicit TfsILParser(Context& context);
  // A walker stands in walkerRoom_, one at a time: it is only destroyed, never freed.
  struct WalkerDelete {
    void operator()(Walker* walker) const;
  };
  using WalkerPtr = std::unique_ptr<Walker, WalkerDelete>;
  // The walker of a new translation, made in walkerRoom_ (none may stand there now).
  WalkerPtr makeWalker();

  Context ownContext_;  // the outermost translator's; held in place, not on the heap
  Context* context_;
  std::shared_ptr<const Grammar> grammar_;
  TfsParser tokenizer_;
  std::string languageName_;
  LanguageTraits traits_;  // of languageName_, looked up once
  bool needDeclarations_ = true;
  TranslateError error_;
  // The walker keeps its first records and lists in room of its own, some 13 KB: made here
  // rather than on the heap, a translation (an evaluation above all) takes no block that
  // large from the allocator, whose large blocks cost far more than small ones.
  static constexpr std::size_t kWalkerRoom = 13 * 1024;
  alignas(std::max_align_t) std::byte walkerRoom_[kWalkerRoom];
  std::unique_ptr<TfsProgramStream> stream_;  // its walker stands in walkerRoom_
};

// The intermediate program read element by element: the program element, and each element
// of it that holds a long list of statements or declarations (a block, a branch, a routine),
// are made without those children, which Next then makes one at a time. The elements are
// those of the whole document, with the same names, attributes and order.
class TfsProgramStream {
 public:
  ~TfsProgramStream();
  TfsProgramStream(const TfsProgramStream&) = delete;
  TfsProgramStream& operator=(const TfsProgramStream&) = delete;

  // The program element. When it is read in pieces, its types table (its last child) is not
  // among its children until Next hands it out; Types gives it before that.
  TfsXMLItem& Root() { return *root_; }
  const TfsXMLItem* Types() const { return types_.get(); }
  // The next child of e not made yet, without a parent; nullptr when there is none (always
  // for an element made whole).
  std::unique_ptr<TfsXMLItem> Next(const TfsXMLItem& e);

 private:
  friend class TfsILParser;
  struct Pending;
  explicit TfsProgramStream(TfsILParser::WalkerPtr walker, bool groupLogical);

  TfsILParser::WalkerPtr walker_;
  bool groupLogical_;
  std::unique_ptr<TfsXMLItem> root_;
  std::unique_ptr<TfsXMLItem> types_;
  std::vector<Pending> pending_;  // the elements being read in pieces, innermost last
};

// One translation in one call: out receives the program on success. needDeclarations, when
// given, receives the rule of the language finally used (a "#language" line may change it).
bool Translate(std::string_view text, std::string_view language, TfsXMLDocument& out,
               TranslateError& err, const UnitReader& reader = {},
               bool* needDeclarations = nullptr);

}  // namespace kv::engine
