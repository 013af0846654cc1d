#include "engine/frontend/translator.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <forward_list>
#include <memory_resource>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/frontend/languages.h"
#include "engine/runtime/values/alloc_limits.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/finally.h"
#include "platform/cp1251.h"
#include "platform/cp1251_text.h"
#include "platform/file_io.h"
#include "platform/line_list.h"
#include "platform/native_stack.h"
#include "platform/text_file.h"

namespace kv::engine {

namespace {

// Walker frames at once, used files included, that make a compile error when reached, as
// is any text that would use up the thread's native stack first. About ten frames make one
// level of nesting in a script (a parenthesis, a block); the bound is set so that an else-if
// chain of well over a thousand branches, which the grammars nest, is read.
constexpr int kMaxWalkDepth = 16000;

struct DepthExceeded {
  int position;
};

// The walker's lists live in a buffer of its own while they fit (most texts), on the heap when
// they outgrow it; unlike a monotonic buffer, a block a list grows out of is given back, so a
// long text holds its records once, not once per doubling.
class FirstFitResource : public std::pmr::memory_resource {
 public:
  FirstFitResource(std::byte* buffer, std::size_t size) : buffer_(buffer), size_(size) {}

 private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    if (!used_ && bytes <= size_ && alignment <= alignof(std::max_align_t)) {
      used_ = true;
      return buffer_;
    }
    return ::operator new(bytes, std::align_val_t(alignment));
  }
  void do_deallocate(void* p, std::size_t /*bytes*/, std::size_t alignment) override {
    if (p == buffer_) {
      used_ = false;
      return;
    }
    ::operator delete(p, std::align_val_t(alignment));
  }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }

  std::byte* buffer_;
  std::size_t size_;
  bool used_ = false;
};

// An expression with more parts than the builder takes, found while it is read, so that a
// huge one fails before its output is made.
struct ExpressionTooComplex {
  int position;
};

std::string posAttr(const std::string& pos) {
  return "pos=\"" + pos + "\"";
}

std::unique_ptr<TfsXMLItem> leaf(const std::string& name, std::string_view text,
                                 const std::string& pos) {
  return std::make_unique<TfsXMLItem>(name, "text=\"" + EscapeXMLText(text) + "\" " + posAttr(pos));
}

bool isLogicalOp(const TfsXMLItem& item) {
  if (!cp1251::sameTextAscii(item.Name, "op")) return false;
  std::string op = item.Prop("text");
  return cp1251::sameTextAscii(op, "and") || cp1251::sameTextAscii(op, "or");
}

// Puts every run of operands between two logical operators of an expression in parentheses,
// so that the builder's priorities make "and" and "or" the loosest operators.
void groupLogicalOperands(TfsXMLItem& expr) {
  const auto& kids = expr.Children();
  if (std::none_of(kids.begin(), kids.end(), [](const auto& k) { return isLogicalOp(*k); })) {
    return;
  }
  std::vector<std::unique_ptr<TfsXMLItem>> items = expr.TakeChildren();
  std::vector<std::unique_ptr<TfsXMLItem>> segment;
  auto flush = [&] {
    if (segment.size() == 1) {
      expr.AddItem(std::move(segment[0]));
    } else if (!segment.empty()) {
      std::string first = segment.front()->Prop("pos");
      std::string last = segment.back()->Prop("pos");
      expr.AddItem(leaf("op", "(", first));
      TfsXMLItem& inner = expr.Add("expr", posAttr(first));
      for (auto& item : segment) inner.AddItem(std::move(item));
      expr.AddItem(leaf("op", ")", last));
    }
    segment.clear();
  };
  for (auto& item : items) {
    if (isLogicalOp(*item)) {
      flush();
      expr.AddItem(std::move(item));
    } else {
      segment.push_back(std::move(item));
    }
  }
  flush();
}

// Last pass over a translated program: clears the scratch Data of the leaves and, where the
// language wants it, groups the operands of logical operators. A used file's program was
// finished by its own translator, in its own language, and is left alone.
void finishTree(TfsXMLItem& root, bool groupLogical, std::vector<TfsXMLItem*>& work) {
  work.assign(1, &root);
  while (!work.empty()) {
    TfsXMLItem* item = work.back();
    work.pop_back();
    item->Data = 0;
    if (groupLogical && cp1251::sameTextAscii(item->Name, "expr")) groupLogicalOperands(*item);
    for (const auto& child : item->Children()) {
      if (!cp1251::sameTextAscii(child->Name, "uses")) work.push_back(child.get());
    }
  }
}

void finishTree(TfsXMLItem& root, bool groupLogical) {
  std::vector<TfsXMLItem*> work;
  finishTree(root, groupLogical, work);
}

}  // namespace

std::optional<std::string> ReadUnitFromDisk(const std::string& fileName) {
  std::optional<TextFile> file = readTextFile(osPath(fileName));
  if (!file) return std::nullopt;
  return std::move(file->text);
}

// One walk of the "program" rule over the tokenizer's text. The output is kept as a flat list
// of records while the walk backtracks (cut back to a mark when an element fails) and becomes
// XML items only when it stands.
class TfsILParser::Walker {
 public:
  explicit Walker(TfsILParser& owner)
      : t_(owner),
        g_(*owner.grammar_),
        context_(*owner.context_),
        tok_(owner.tokenizer_),
        frozen_(owner.tokenizer_, &g_.scanTables),
        predict_(owner.Predict && HasTokenStarts(owner.tokenizer_, g_.predictedFor)),
        depth_(context_.depth) {
    frames_.reserve(kFramesRoom);
  }

  bool walkProgram() {
    if (g_.programRule < 0) return true;
    return walk(g_.rules[static_cast<std::size_t>(g_.programRule)]);
  }

  void clearOutput() { out_.clear(); }
  // The items of the output records [from, to) (to the end by default), outermost first.
  std::vector<std::unique_ptr<TfsXMLItem>> build(std::size_t from = 0, std::size_t to = SIZE_MAX) {
    to = std::min(to, out_.size());
    // At most one item a record, and each is in one child list at most.
    TfsXMLItemMaker maker(to - from, to - from, t_.grammar_, textRoom(to - from));
    BuildStack stack(*this, to - from);
    build(from, to, stack, maker);
    std::vector<std::unique_ptr<TfsXMLItem>> items;
    items.reserve(stack.size());
    for (std::size_t k = 0; k < stack.size(); ++k) items.emplace_back(stack[k].item);
    stack.forget();
    return items;
  }

  // The program element: the items of every record, then a copy of the types table (an empty
  // one without it), all in one block.
  std::unique_ptr<TfsXMLItem> buildProgram(const TfsXMLItem* types) {
    const std::size_t records = out_.size();
    const std::size_t typeItems = types ? TfsXMLItemMaker::TreeSize(*types) : 1;
    TfsXMLItemMaker maker(records + 1 + typeItems, records + typeItems, t_.grammar_,
                          textRoom(records), t_.ProgramInRoom ? &t_.programRoomUse_ : nullptr);
    BuildStack stack(*this, records);
    build(0, records, stack, maker);
    std::unique_ptr<TfsXMLItem> root = maker.MakeNamed("program");
    std::unique_ptr<TfsXMLItem> table = types ? maker.Copy(*types) : maker.MakeNamed("types");
    const std::size_t count = stack.size();
    maker.SetChildren(*root, count + 1,
                      [&](std::size_t k) { return k < count ? stack[k].item : table.release(); });
    stack.forget();
    return root;
  }

  // Room in a block for the leaves' values of this many records: most are a few characters,
  // and a value past the room is kept by its item.
  static std::size_t textRoom(std::size_t records) { return records * 8; }

  // An item being built, owned by the stack, with the first record of its subtree.
  struct Built {
    int first;
    TfsXMLItem* item;
  };
  // The items being built, at most one a record, in the walker's buffer while they fit; those
  // left on it when a build fails are freed with it.
  class BuildStack {
   public:
    BuildStack(Walker& w, std::size_t records)
        : memory_(w.memory_),
          room_(std::max<std::size_t>(records, 1)),
          items_(static_cast<Built*>(memory_.allocate(room_ * sizeof(Built), alignof(Built)))) {}
    BuildStack(const BuildStack&) = delete;
    BuildStack& operator=(const BuildStack&) = delete;
    ~BuildStack() {
      clear();
      memory_.deallocate(items_, room_ * sizeof(Built), alignof(Built));
    }
    std::size_t size() const { return size_; }
    Built& operator[](std::size_t k) { return items_[k]; }
    // No more pushes than records.
    void push(int first, std::unique_ptr<TfsXMLItem> item) {
      items_[size_++] = {first, item.release()};
    }
    // The items from k on are handed out elsewhere.
    void dropFrom(std::size_t k) { size_ = k; }
    void clear() {
      for (std::size_t k = 0; k < size_; ++k) delete items_[k].item;
      size_ = 0;
    }
    // The items were handed out.
    void forget() { size_ = 0; }

   private:
    std::pmr::memory_resource& memory_;
    std::size_t room_;
    Built* items_;
    std::size_t size_ = 0;
  };

  // The outermost items of records [from, to) pushed onto stack, each with the first record of
  // its subtree, made by maker.
  void build(std::size_t from, std::size_t to, BuildStack& stack, TfsXMLItemMaker& maker) {
    for (std::size_t i = from; i < to; ++i) {
      const Record& r = out_[i];
      switch (r.kind) {
        case Record::Kind::Leaf: {
          auto item = placedLeaf(r, maker);
          // Only the file names of a uses clause keep where their token began; every other leaf
          // is made clean, so that a program needs no last pass for it.
          if (keepTokenStarts_) item->Data = r.start;
          stack.push(static_cast<int>(i), std::move(item));
          break;
        }
        case Record::Kind::Tree:
          stack.push(static_cast<int>(i), std::move(trees_[static_cast<std::size_t>(r.start)]));
          break;
        case Record::Kind::Node: {
          auto node = placedNode(r, maker);
          std::size_t first = stack.size();
          while (first > 0 && stack[first - 1].first >= r.start) --first;
          maker.SetChildren(*node, stack.size() - first,
                            [&](std::size_t k) { return stack[first + k].item; });
          stack.dropFrom(first);
          stack.push(r.start, std::move(node));
          break;
        }
      }
    }
  }

  // ---- the program read in pieces (TfsProgramStream) ----
  // A node element over at least this many records is read in pieces, when it is one whose
  // children the builder takes one by one; a smaller one (every one of a short text) is made
  // whole, as the whole document would make it.
  static constexpr std::size_t kLazyRecords = 64;
  std::size_t recordCount() const { return out_.size(); }
  // Records before n are not read again.
  void releaseBefore(std::size_t n) { out_.release(n); }
  std::size_t firstRecordOf(std::size_t last) const {
    const Record& r = out_[last];
    return r.kind == Record::Kind::Node ? static_cast<std::size_t>(r.start) : last;
  }

  // The outermost items of records [from, to), each by its last record, in order.
  std::vector<std::uint32_t> itemEnds(std::size_t from, std::size_t to) const {
    std::vector<std::uint32_t> ends;
    for (std::size_t i = to; i > from;) {
      ends.push_back(static_cast<std::uint32_t>(--i));
      i = firstRecordOf(i);
    }
    std::reverse(ends.begin(), ends.end());
    return ends;
  }

  // An element left to be read child by child: its children's last records.
  struct LazyList {
    const TfsXMLItem* element;
    std::vector<std::uint32_t> ends;
  };

  // The item whose last record is `last`. An element of a long list of statements is made
  // without the list (added to lazy, the children's records listed); an element holding such
  // elements is made child by child; anything else is made whole.
  std::unique_ptr<TfsXMLItem> makeItem(std::size_t last, bool groupLogical,
                                       std::vector<LazyList>& lazy) {
    const Record& r = out_[last];
    const std::size_t first = firstRecordOf(last);
    const bool big = r.kind == Record::Kind::Node && last - first >= kLazyRecords;
    // Statements nested very deeply are made whole, without recursion, when the stack runs low.
    const ElementShape shape =
        big && !kv::NativeStackIsLow() ? shapeOf(r.name()) : ElementShape::Whole;
    if (shape == ElementShape::Whole) {
      TfsXMLItemMaker maker(last + 1 - first, last + 1 - first, t_.grammar_,
                            textRoom(last + 1 - first));
      BuildStack stack(*this, last + 1 - first);
      build(first, last + 1, stack, maker);
      std::unique_ptr<TfsXMLItem> item(std::exchange(stack[0].item, nullptr));
      if (groupLogical) finishTree(*item, groupLogical, finishWork_);
      return item;
    }
    auto node = placedNode(r);
    std::vector<std::uint32_t> ends = itemEnds(first, last);
    std::size_t made = 0;
    if (shape == ElementShape::List) {
      // A routine's name, type and parameters come with it: they are read before its body.
      while (made < ends.size() && isRoutineHead(out_[ends[made]])) ++made;
    } else {
      made = ends.size();
    }
    for (std::size_t k = 0; k < made; ++k) node->AddItem(makeItem(ends[k], groupLogical, lazy));
    if (made < ends.size()) {
      ends.erase(ends.begin(), ends.begin() + static_cast<std::ptrdiff_t>(made));
      lazy.push_back({node.get(), std::move(ends)});
    }
    return node;
  }

  std::string errMsg;
  std::string errPos;
  std::string errUnit;
  int furthest = 1;

 private:
  // One piece of output. A node record closes the records from `start` on; its position is
  // either final or the entry of its element, whose text begins after the blanks there.
  // A long text holds several records per statement until the walk ends: the two texts are
  // kept as pointer and length, in 32 bytes a record.
  struct Record {
    enum class Kind : std::uint8_t { Leaf, Node, Tree };
    const char* textData = nullptr;  // leaf: the value, not yet escaped
    const char* nameData = nullptr;
    std::uint32_t textSize = 0;
    int start = 0;  // node: first record inside; leaf: where the token began; tree: trees_ index
    int pos = 0;
    std::uint16_t nameSize = 0;
    Kind kind = Kind::Leaf;
    bool fromEntry = false;

    std::string_view name() const { return {nameData, nameSize}; }
    std::string_view text() const { return {textData, textSize}; }
    void setName(std::string_view n) {
      nameData = n.data();
      nameSize = static_cast<std::uint16_t>(n.size());  // element names are short words
    }
    void setText(std::string_view t) {
      textData = t.data();
      textSize = static_cast<std::uint32_t>(t.size());  // a text is below 4 GB
    }
  };
  static_assert(sizeof(Record) <= 32);
  static_assert(std::is_trivially_copyable_v<Record> && std::is_trivially_destructible_v<Record>);

  // The output records in chunks that never move: a long text grows without copies and
  // without spare room, and the reader of a finished program gives back each chunk it is
  // done with. The first chunk lives in the list, so a short text needs no heap for them.
  class RecordList {
   public:
    RecordList() = default;
    RecordList(const RecordList&) = delete;
    RecordList& operator=(const RecordList&) = delete;
    ~RecordList() {
      for (Record* chunk : chunks_) ::operator delete(chunk);
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Record& operator[](std::size_t i) const {
      if (i < kFirst) return first_[i];
      i -= kFirst;
      return chunks_[i / kChunk][i % kChunk];
    }
    [[gnu::always_inline]] void push_back(const Record& r) {
      if (end_ == limit_) [[unlikely]]
        grow();
      std::memcpy(static_cast<void*>(end_++), &r, sizeof r);
      ++size_;
    }
    // Shrinks to n records (the chunks stay for the next growth).
    void resize(std::size_t n) {
      if (n >= size_) return;
      size_ = n;
      if (n < kFirst) {
        end_ = first_ + n;
        limit_ = first_ + kFirst;
      } else {
        const std::size_t k = (n - kFirst) / kChunk;
        end_ = chunks_[k] + (n - kFirst) % kChunk;
        limit_ = chunks_[k] + kChunk;
      }
    }
    void clear() { resize(0); }
    // Gives back every heap chunk whose records all lie before record n; they are not read
    // again.
    void release(std::size_t n) {
      if (n < kFirst) return;
      const std::size_t whole = std::min((n - kFirst) / kChunk, chunks_.size());
      for (; released_ < whole; ++released_) {
        ::operator delete(chunks_[released_]);
        chunks_[released_] = nullptr;
      }
    }

   private:
    static constexpr std::size_t kFirst = 256;
    static constexpr std::size_t kChunk = 2048;
    void grow() {
      const std::size_t k = (size_ - kFirst) / kChunk;  // size_ is at a chunk's end
      if (k == chunks_.size())
        chunks_.push_back(static_cast<Record*>(::operator new(kChunk * sizeof(Record))));
      end_ = chunks_[k];
      limit_ = end_ + kChunk;
    }

    // Raw room: records are written by push_back, never constructed in place.
    alignas(Record) std::byte firstRoom_[kFirst * sizeof(Record)];
    Record* const first_ = reinterpret_cast<Record*>(firstRoom_);
    std::vector<Record*> chunks_;
    Record* end_ = first_;
    Record* limit_ = first_ + kFirst;
    std::size_t size_ = 0;
    std::size_t released_ = 0;
  };

  // The node elements being read, innermost last. An expression's parts are the records
  // directly inside it and those of the bracketed expressions it holds, which the builder
  // flattens into it; arguments and indexes are expressions of their own.
  struct NodeFrame {
    std::size_t mark;
    int parts;
    bool expr;
  };

  static bool isExpr(std::string_view node) { return node.size() == 4 && node == "expr"; }

  // Counted as records are added; a count over the limit is made exact from the records (the
  // running count also holds records a backtrack dropped) and refused when it stays over.
  [[gnu::always_inline]] void countPart(int pos) {
    if (frames_.empty() || !frames_.back().expr) return;
    NodeFrame& f = frames_.back();
    if (++f.parts <= kMaxExpressionNodes) return;
    f.parts = partsSince(f.mark, out_.size()) + 1;
    if (f.parts > kMaxExpressionNodes) throw ExpressionTooComplex{pos};
  }

  // The parts of the records [from, to) of one expression.
  int partsSince(std::size_t from, std::size_t to) const {
    int parts = 0;
    for (std::size_t i = to; i > from;) {
      const Record& r = out_[--i];
      if (r.kind != Record::Kind::Node) {
        ++parts;
        continue;
      }
      const auto start = static_cast<std::size_t>(r.start);
      parts += isExpr(r.name()) ? partsSince(start, i) : 1;
      i = start;
    }
    return parts;
  }

  // Opens a frame for a node element while it is read; a bracketed expression's parts go to
  // the expression around it when it closes.
  struct FrameGuard {
    FrameGuard(Walker& w, const GrammarElement& e, std::size_t mark) : w_(w) {
      on_ = e.kind == GrammarKind::Rule && e.nodeKind != GrammarElement::NodeKind::None;
      if (on_) w_.frames_.push_back({mark, 0, e.nodeKind == GrammarElement::NodeKind::Expr});
    }
    ~FrameGuard() {
      if (!on_) return;
      const NodeFrame f = w_.frames_.back();
      w_.frames_.pop_back();
      if (f.expr && !w_.frames_.empty() && w_.frames_.back().expr)
        w_.frames_.back().parts += f.parts;
    }
    FrameGuard(const FrameGuard&) = delete;
    FrameGuard& operator=(const FrameGuard&) = delete;
    Walker& w_;
    bool on_;
  };

  // The native stack is looked at every few frames: the frames between two looks are far
  // smaller than the reserve it keeps.
  // The depth limit (a multiple of eight) and the stack are looked at together every eighth
  // frame, on the way down.
  static_assert(kMaxWalkDepth % 8 == 0);
  struct DepthGuard {
    explicit DepthGuard(Walker& w, int position) : depth_(w.depth_) {
      const int depth = ++depth_;
      if ((depth & 7) == 0 && (depth >= kMaxWalkDepth || kv::NativeStackIsLow())) [[unlikely]] {
        --depth_;
        throw DepthExceeded{position};
      }
    }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    int& depth_;
  };

  void noteUnread(int position) { furthest = std::max(furthest, position); }

  void restore(int entry, std::size_t mark) {
    tok_.SetPosition(entry);
    if (out_.size() > mark) out_.resize(mark);
  }

  // Where the text of an element entered at position begins; asked by every prediction at
  // one position in a row, so the last answer is kept.
  int textStart(int position) {
    if (position != peekFrom_) {
      peekFrom_ = position;
      peekAt_ = tok_.BlanksEnd(position);
      peekChar_ = tok_.CharAt(peekAt_);
    }
    return peekAt_;
  }
  // The character there.
  unsigned char textStartChar(int position) {
    textStart(position);
    return peekChar_;
  }
  // SkipBlanks, from the prediction's answer when it was asked at this position.
  void skipBlanks() {
    if (tok_.Position() == peekFrom_) {
      tok_.SetPosition(peekAt_);
    } else {
      tok_.SkipBlanks();
    }
  }

  // A text kept for the output as long as the walk runs.
  std::string_view keep(std::string text) {
    kept_.push_front(std::move(text));
    return kept_.front();
  }

  [[gnu::always_inline]] void pushLeaf(std::string_view name, std::string_view text, int pos,
                                       int tokenAt) {
    countPart(tokenAt > 0 ? tokenAt : pos);
    Record r;
    r.setName(name);
    r.setText(text);
    r.pos = pos;
    r.start = tokenAt;
    out_.push_back(r);
  }

  [[gnu::always_inline]] void pushNode(std::string_view name, std::size_t mark, int pos,
                                       bool fromEntry) {
    countPart(pos);
    Record r;
    r.kind = Record::Kind::Node;
    r.setName(name);
    r.start = static_cast<int>(mark);
    r.pos = pos;
    r.fromEntry = fromEntry;
    out_.push_back(r);
  }

  void recordError(const GrammarElement& e, int entry) {
    if (e.error < 0 || !errMsg.empty()) return;
    errMsg = g_.errors[static_cast<std::size_t>(e.error)];
    tok_.SetPosition(entry);
    tok_.SkipBlanks();
    errPos = tok_.PositionText();
    errUnit.clear();
    termFlag_ = e.term;
  }

  void recordOperandError(int at) {
    if (g_.operandError < 0 || !errMsg.empty()) return;
    errMsg = g_.errors[static_cast<std::size_t>(g_.operandError)];
    errPos = tok_.PositionText(tok_.BlanksEnd(at));
    errUnit.clear();
    termFlag_ = false;
    tok_.SetPosition(tok_.Position());
  }

  void wrapNode(const GrammarElement& e, int entry, std::size_t mark, bool success) {
    if (e.nodeKind == GrammarElement::NodeKind::None) return;
    if (e.nodeKind == GrammarElement::NodeKind::Uses) {
      spliceUses(mark);
      return;
    }
    if (!success) {
      if (out_.size() > mark) out_.resize(mark);
      return;
    }
    pushNode(e.node, mark, entry, true);
  }

  // The leaves since mark name used files; each becomes a uses element holding that file's
  // program, in the reverse order of the clause.
  void spliceUses(std::size_t mark) {
    keepTokenStarts_ = true;
    std::vector<std::unique_ptr<TfsXMLItem>> files = build(mark);
    keepTokenStarts_ = false;
    out_.resize(mark);
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
      std::string name = (*it)->Prop("text");
      name = name.size() >= 2 ? name.substr(1, name.size() - 2) : std::string();
      auto uses = std::make_unique<TfsXMLItem>("uses", "unit=\"" + EscapeXMLText(name) + "\"");
      spliceUnit(name, (*it)->Data, *uses);
      Record r;
      r.kind = Record::Kind::Tree;
      r.start = static_cast<int>(trees_.size());
      trees_.push_back(std::move(uses));
      out_.push_back(r);
    }
  }

  void adoptError(std::string msg, std::string pos, std::string unit) {
    if (sticky_) return;
    errMsg = std::move(msg);
    errPos = std::move(pos);
    errUnit = std::move(unit);
    sticky_ = true;
  }

  void spliceUnit(const std::string& fileName, int namePosition, TfsXMLItem& uses) {
    Context& c = *t_.context_;
    if (std::find(c.openFiles.begin(), c.openFiles.end(), fileName) != c.openFiles.end()) {
      adoptError(formatMessage(msg::kCircularUse, fileName), tok_.PositionText(namePosition),
                 t_.UnitName);
      return;
    }
    if (++c.filesRead > kMaxUsedFileReads) {
      adoptError(std::string(msg::kTooManyUsedFiles), tok_.PositionText(namePosition), t_.UnitName);
      return;
    }
    std::optional<std::string> text = c.reader ? c.reader(fileName) : ReadUnitFromDisk(fileName);
    if (!text) raise(msg::kCannotOpenFile, fileName);
    kv::LineList lines;
    lines.setText(*text);

    // On the heap with its walker's room, so that a chain of used files takes no more of the
    // native stack a file than the walk's own frames.
    const std::unique_ptr<TfsILParser> unitOwner(new TfsILParser(c));
    TfsILParser& unit = *unitOwner;
    unit.UnitName = fileName;
    unit.Predict = t_.Predict;
    unit.SelectLanguage(t_.languageName_);
    c.openFiles.push_back(fileName);
    c.depth = depth_;  // the used file's walk goes on from this one's depth
    bool ok;
    {
      Finally popOpenFile([&c] { c.openFiles.pop_back(); });
      ok = unit.TranslateSource(lines.text());
    }
    if (ok) {
      // The used file's tree is taken over as it stands; no text round trip.
      uses.AddItem(unit.ProgramDoc.TakeRoot());
    } else {
      const TranslateError& e = unit.error_;
      adoptError(e.ErrorMsg, e.ErrorPos, e.ErrorUnit.empty() ? fileName : e.ErrorUnit);
    }
  }

  bool walkLoop(const GrammarElement& e) {
    const int entry = tok_.Position();
    DepthGuard guard(*this, entry);
    const std::size_t mark = out_.size();
    const bool hadError = !errMsg.empty();
    int rounds = 0;
    bool result = true;
    int after = entry;
    for (;;) {
      ++rounds;
      const int roundStart = tok_.Position();
      result = true;
      for (std::size_t i = 0; i < e.children.size(); ++i) {
        result = walk(e.children[i]);
        if (!result) {
          // A round that read its operator but not its operand.
          if (i > 0 && tok_.Position() != roundStart) recordOperandError(roundStart);
          break;
        }
      }
      after = tok_.Position();
      if (!result) break;
      if (!e.text.empty()) {
        tok_.SkipBlanks();
        const int at = tok_.Position();
        const char c = tok_.ReadSymbolChar();
        if (c == 0 || e.text.size() != 1 || c != e.text[0]) {
          noteUnread(at);
          tok_.SetPosition(after);
          break;
        }
      }
      if (tok_.Position() == roundStart) break;
    }
    if (rounds > 1) {
      // Only an error of this loop may be forgotten, never one adopted from a used file.
      if ((e.loopSkip || termFlag_) && !hadError && !sticky_) {
        errMsg.clear();
        errPos.clear();
      }
      tok_.SetPosition(after);
      result = true;
    }
    if (e.kind == GrammarKind::OptionalLoop && !result) {
      restore(entry, mark);
      result = true;
    }
    return result;
  }

  // The token equals the upper-cased text of an element, letter case aside.
  bool sameWord(std::string_view token, std::string_view upperText) const {
    if (token.size() != upperText.size()) return false;
    for (std::size_t i = 0; i < token.size(); ++i) {
      if (cp1251::kUpper[static_cast<unsigned char>(token[i])] !=
          cp1251::kUpper[static_cast<unsigned char>(upperText[i])]) {
        return false;
      }
    }
    return true;
  }

  // An element that must read something, and cannot start with the next character, fails
  // here as its walk would: nothing read, no output, the unread place noted; an optional one
  // whose content must read passes the same way. When the walk could record an error and none
  // is recorded yet, the element is walked all the same.
  [[gnu::always_inline]] bool walk(const GrammarElement& e) {
    if (e.mayCut && predict_ && !(e.recordsAtStart && errMsg.empty())) {
      if (!e.first[textStartChar(tok_.Position())]) {
        noteUnread(peekAt_);
        return e.passesUnread;
      }
    }
    if (e.route != GrammarElement::Route::Through) return walkAs(*e.target);
    const int entry = tok_.Position();
    const std::size_t mark = out_.size();
    if (walkAs(*e.target)) return true;
    restore(entry, mark);
    return false;
  }

  // The walk of an element by the way its grammar's loading chose for it.
  [[gnu::always_inline]] bool walkAs(const GrammarElement& e) {
    using Op = GrammarElement::Op;
    switch (e.op) {
      case Op::Token:
        return walkSimpleToken(e);
      case Op::Text:
        return walkTextToken(e);
      case Op::Switch:
        return walkSwitch(e);
      case Op::Loop:
        return walkLoop(e);
      case Op::Optional:
        return walkOptional(e);
      case Op::Series:
        return walkSeries(e);
      case Op::Checked:
        return walkChecked(e);
      case Op::Node:
        return walkNodeRule(e);
      case Op::General:
        break;
    }
    return walkElement(e);
  }

  // The first child that matches; an optional switch passes without one.
  bool walkSwitch(const GrammarElement& e) {
    const int entry = tok_.Position();
    DepthGuard guard(*this, entry);
    for (const auto& child : e.children) {
      if (walk(child)) return true;
    }
    if (e.kind == GrammarKind::OptionalSwitch || e.children.empty()) return true;
    recordError(e, entry);
    return false;
  }

  // Its children, or nothing.
  bool walkOptional(const GrammarElement& e) {
    const int entry = tok_.Position();
    DepthGuard guard(*this, entry);
    const std::size_t mark = out_.size();
    for (const auto& child : e.children) {
      if (!walk(child)) {
        restore(entry, mark);
        break;
      }
    }
    return true;
  }

  // A rule or sequence that neither wraps nor adds: its children in order, all or nothing.
  bool walkSeries(const GrammarElement& e) {
    const int entry = tok_.Position();
    DepthGuard guard(*this, entry);
    const std::size_t mark = out_.size();
    for (const auto& child : e.children) {
      if (!walk(child)) {
        restore(entry, mark);
        return false;
      }
    }
    return true;
  }

  // A rule whose output is wrapped in its node: its children in order, all or nothing.
  bool walkNodeRule(const GrammarElement& e) {
    const int entry = tok_.Position();
    DepthGuard guard(*this, entry);
    const std::size_t mark = out_.size();
    FrameGuard frame(*this, e, mark);
    for (const auto& child : e.children) {
      if (!walk(child)) {
        restore(entry, mark);
        return false;
      }
    }
    pushNode(e.node, mark, entry, true);
    return true;
  }

  // A reference that only records its error when the rule fails.
  bool walkChecked(const GrammarElement& e) {
    const int entry = tok_.Position();
    DepthGuard guard(*this, entry);
    const std::size_t mark = out_.size();
    if (walk(g_.rules[static_cast<std::size_t>(e.rule)])) return true;
    recordError(e, entry);
    restore(entry, mark);
    return false;
  }

  // walkElement of a simple token: nothing to wrap, no output to cut back on failure.
  [[gnu::noinline]] bool walkSimpleToken(const GrammarElement& e) {
    const int entry = tok_.Position();
    int tokenAt;
    std::string_view token;
    if (e.kind == GrammarKind::Char) {
      if (e.skipBlanks) skipBlanks();
      tokenAt = tok_.Position();
      if (tok_.ReadSymbolChar() != 0)
        token = std::string_view(tok_.Text()).substr(static_cast<std::size_t>(tokenAt - 1), 1);
    } else {
      token = e.kind == GrammarKind::Keyword ? tok_.ReadWordView() : tok_.ReadIdentView();
      tokenAt = tok_.TokenStart();
    }
    if (token.empty() || (!e.text.empty() && !sameWord(token, e.text))) {
      noteUnread(tokenAt);
      recordError(e, entry);
      tok_.SetPosition(entry);
      return false;
    }
    if (e.hasAdd) pushLeaf(e.add, e.addText.empty() ? token : e.addText, tok_.Position(), tokenAt);
    return true;
  }

  // A number, string or bracketed text: a token that may not be a piece of the text.
  [[gnu::noinline]] bool walkTextToken(const GrammarElement& e) {
    const int entry = tok_.Position();
    DepthGuard guard(*this, entry);
    const std::size_t mark = out_.size();
    int tokenAt = entry;
    std::string_view token;
    std::string owned;  // a token that is not a piece of the text
    switch (e.kind) {
      case GrammarKind::Number:
        // A number as it stands in the text is a piece of the text, kept for nothing.
        token = tok_.ReadNumberView();
        tokenAt = tok_.TokenStart();
        if (tok_.NumberNeedsRewrite(token)) {
          owned = std::string(token);
          for (std::size_t at = owned.find(tok_.HexSequence); at != std::string::npos;
               at = owned.find(tok_.HexSequence, at + 1)) {
            owned.replace(at, tok_.HexSequence.size(), "$");
          }
          token = owned;
        }
        break;
      case GrammarKind::String:
        owned = tok_.ReadString();
        token = owned;
        tokenAt = tok_.TokenStart();
        break;
      case GrammarKind::FrString: {
        tokenAt = tok_.Position();
        owned = tok_.ReadBracketText();
        token = owned;
        if (!token.empty()) {
          // The bracketed text becomes a call of Get with the text as its argument.
          const int p = tok_.Position();
          const std::size_t first = out_.size();
          pushLeaf("node", "Get", p, 0);
          pushLeaf("string", keep("'" + owned + "'"), p, 0);
          pushNode("expr", first + 1, p, false);
          pushNode("dsgn", first, p, false);
        }
        break;
      }
      default:
        break;
    }
    if (token.empty() || (!e.text.empty() && !sameWord(token, e.text))) {
      noteUnread(tokenAt);
      recordError(e, entry);
      restore(entry, mark);
      return false;
    }
    if (e.nodeKind != GrammarElement::NodeKind::None) wrapNode(e, entry, mark, true);
    if (e.hasAdd) {
      std::string_view value = e.addText;
      if (value.empty()) value = owned.empty() ? token : keep(std::move(owned));
      // The leaf keeps where its token began, for errors about a used file's name.
      pushLeaf(e.add, value, tok_.Position(), tokenAt);
    }
    for (const auto& child : e.children) {
      if (!walk(child)) {
        restore(entry, mark);
        return false;
      }
    }
    return true;
  }

  bool walkElement(const GrammarElement& e) {
    const int entry = tok_.Position();
    DepthGuard guard(*this, entry);
    const std::size_t mark = out_.size();
    const bool isRule = e.kind == GrammarKind::Rule;
    FrameGuard frame(*this, e, mark);
    bool result = true;
    bool isToken = false;
    int tokenAt = entry;
    std::string_view token;

    switch (e.kind) {
      case GrammarKind::Rule:
      case GrammarKind::Sequence:
        break;
      case GrammarKind::Char: {
        if (e.skipBlanks) tok_.SkipBlanks();
        tokenAt = tok_.Position();
        if (tok_.ReadSymbolChar() != 0) {
          token = std::string_view(tok_.Text()).substr(static_cast<std::size_t>(tokenAt - 1), 1);
        }
        isToken = true;
        break;
      }
      case GrammarKind::Keyword:
        token = tok_.ReadWordView();
        tokenAt = tok_.TokenStart();
        isToken = true;
        break;
      case GrammarKind::Ident:
        token = tok_.ReadIdentView();
        tokenAt = tok_.TokenStart();
        isToken = true;
        break;
      case GrammarKind::Number:
      case GrammarKind::String:
      case GrammarKind::FrString:
        return walkTextToken(e);
      case GrammarKind::Eol:
        result = tok_.AtLineEnd();
        if (!result) noteUnread(tok_.TokenStart());
        break;
      case GrammarKind::Switch:
      case GrammarKind::OptionalSwitch:
        return walkSwitch(e);
      case GrammarKind::Loop:
      case GrammarKind::OptionalLoop:
        return walkLoop(e);
      case GrammarKind::Optional:
        return walkOptional(e);
      case GrammarKind::Reference:
        if (e.rule < 0) raise(msg::kInvalidLanguageDefinition);
        result = walk(g_.rules[static_cast<std::size_t>(e.rule)]);
        break;
    }

    bool matches = result;
    if (isToken) {
      matches = !token.empty() && (e.text.empty() || sameWord(token, e.text));
      if (!matches) noteUnread(tokenAt);
    }
    if (!matches) {
      result = false;
      recordError(e, entry);
    } else {
      if (!isRule && e.nodeKind != GrammarElement::NodeKind::None) wrapNode(e, entry, mark, true);
      if (e.hasAdd) {
        std::string_view value = e.addText;
        if (value.empty()) value = token;
        // The leaf keeps where its token began, for errors about a used file's name.
        pushLeaf(e.add, value, tok_.Position(), tokenAt);
      }
      for (const auto& child : e.children) {
        if (!walk(child)) {
          result = false;
          break;
        }
      }
    }
    if (!result) restore(entry, mark);
    if (isRule && e.nodeKind != GrammarElement::NodeKind::None) wrapNode(e, entry, mark, result);
    return result;
  }

  enum class ElementShape { Whole, List, Holder };
  // Lists: elements whose statements and declarations the builder builds one after another.
  // Holders: statements that hold such lists among a few other children.
  static ElementShape shapeOf(std::string_view name) {
    static constexpr std::string_view kLists[] = {"compoundstmt", "thenstmt",    "elsestmt",
                                                  "exceptstmt",   "finallystmt", "procedure",
                                                  "function"};
    static constexpr std::string_view kHolders[] = {
        "ifstmt",    "casestmt",   "caseselector", "whilestmt", "forstmt",
        "vbforstmt", "cppforstmt", "repeatstmt",   "trystmt",   "with"};
    for (std::string_view n : kLists)
      if (n == name) return ElementShape::List;
    for (std::string_view n : kHolders)
      if (n == name) return ElementShape::Holder;
    return ElementShape::Whole;
  }
  static bool isRoutineHead(const Record& r) {
    const std::string_view n = r.name();
    return n == "name" || n == "type" || n == "parameters";
  }
  // text="value" pos="line:column" of a leaf, pos="line:column" of a node, kept as fields.
  std::unique_ptr<TfsXMLItem> placedLeaf(const Record& r, TfsXMLItemMaker& maker) const {
    int line = 0;
    int column = 0;
    tok_.LineColumn(r.pos, line, column);
    return maker.MakePlaced(r.name(), line, column, r.text());
  }
  [[gnu::always_inline]] std::unique_ptr<TfsXMLItem> placedNode(const Record& r,
                                                                TfsXMLItemMaker& maker) {
    int line = 0;
    int column = 0;
    tok_.LineColumn(r.fromEntry ? tok_.BlanksEnd(r.pos) : r.pos, line, column);
    return maker.MakePlaced(r.name(), line, column);
  }
  // A lone node element (one whose children are made apart).
  std::unique_ptr<TfsXMLItem> placedNode(const Record& r) {
    TfsXMLItemMaker alone(0, 0);
    return placedNode(r, alone);
  }

  TfsILParser& t_;
  const Grammar& g_;
  Context& context_;
  TfsParser& tok_;
  TfsParser::Frozen frozen_;
  const bool predict_;
  bool keepTokenStarts_ = false;  // build(): leaves keep where their token began in Data
  bool termFlag_ = false;
  bool sticky_ = false;  // the error came from a used file
  int depth_;            // frames of this walk and of the walks that use its text
  int peekFrom_ = -1;
  int peekAt_ = 0;
  unsigned char peekChar_ = 0;
  // Build stacks live in the walker first, on the heap only when they outgrow it (a program
  // of more records than a streamed element holds, made whole once).
  alignas(std::max_align_t) std::array<std::byte, 4096> buffer_;
  FirstFitResource memory_{buffer_.data(), buffer_.size()};
  RecordList out_;
  std::forward_list<std::string> kept_;
  std::vector<std::unique_ptr<TfsXMLItem>> trees_;
  // The node frames in room of the walker's own for a text nested a few dozen nodes deep.
  static constexpr std::size_t kFramesRoom = 32;
  alignas(NodeFrame) std::array<std::byte, kFramesRoom * sizeof(NodeFrame)> framesRoom_;
  std::pmr::monotonic_buffer_resource framesMemory_{framesRoom_.data(), framesRoom_.size()};
  std::pmr::vector<NodeFrame> frames_{&framesMemory_};
  std::vector<TfsXMLItem*> finishWork_;  // kept for the elements made one by one
};

TfsILParser::TfsILParser(UnitReader reader) : context_(&ownContext_) {
  ownContext_.reader = std::move(reader);
}

TfsILParser::TfsILParser(Context& context) : context_(&context) {}

TfsILParser::~TfsILParser() {
  stream_.reset();
  ProgramDoc.SetRoot(nullptr);
  // Every item of a program made in the room went with it.
  assert(!programRoomUse_.InUse());
}

void TfsILParser::WalkerDelete::operator()(Walker* walker) const {
  walker->~Walker();
}

TfsILParser::WalkerPtr TfsILParser::makeWalker() {
  static_assert(sizeof(Walker) <= kWalkerRoom && alignof(Walker) <= alignof(std::max_align_t));
  return WalkerPtr(::new (static_cast<void*>(walkerRoom_)) Walker(*this));
}

void TfsILParser::SelectLanguage(std::string_view name) {
  stream_.reset();  // its walker holds the tokenizer's settings
  CompiledLanguage language = GetCompiledLanguage(name);
  grammar_ = std::move(language.grammar);
  languageName_ = std::string(name);
  traits_ = language.traits;
  // The defaults with the grammar's settings applied, as the grammar keeps them.
  tokenizer_.CopySettings(*grammar_->configured);
  needDeclarations_ = grammar_->needDeclarations;
}

bool TfsILParser::TranslateSource(std::string_view text) {
  stream_.reset();
  if (!grammar_) SelectLanguage("PascalScript");
  error_ = {};
  tokenizer_.SetText(text);
  int start = 1;

  // "#language Name" on the very first line selects the grammar.
  if (tokenizer_.ReadSymbol() == "#" && cp1251::sameTextAscii(tokenizer_.ReadIdent(), "language")) {
    const std::size_t from = static_cast<std::size_t>(tokenizer_.Position() - 1);
    std::size_t end = text.find_first_of("\r\n", from);
    if (end == std::string_view::npos) end = text.size();
    std::string_view name = text.substr(from, end - from);
    while (!name.empty() && static_cast<unsigned char>(name.front()) <= ' ') name.remove_prefix(1);
    while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ') name.remove_suffix(1);
    SelectLanguage(name);
    start = static_cast<int>(end) + 1;
    if (end < text.size() && text[end] == '\r') ++start;
    if (start - 1 < static_cast<int>(text.size()) &&
        text[static_cast<std::size_t>(start - 1)] == '\n') {
      ++start;
    }
  }
  tokenizer_.SetPosition(start);

  WalkerPtr walkerOwner = makeWalker();  // stream_ was reset: the room is free
  Walker& walker = *walkerOwner;
  bool ok;
  try {
    ok = walker.walkProgram();
  } catch (const DepthExceeded& d) {
    ok = false;
    walker.errMsg = std::string(msg::kNestingTooDeep);
    walker.errPos = tokenizer_.PositionText(d.position);
    walker.errUnit.clear();
  } catch (const ExpressionTooComplex& x) {
    ok = false;
    walker.errMsg = std::string(msg::kExpressionTooComplex);
    walker.errPos = tokenizer_.PositionText(tokenizer_.BlanksEnd(x.position));
    walker.errUnit.clear();
  }

  if (ok && walker.errMsg.empty() && !traits_.endsAtFinalMark) {
    tokenizer_.SkipBlanks();
    if (tokenizer_.Position() <= tokenizer_.Size()) {
      walker.errMsg = std::string(msg::kTextAfterProgram);
      walker.errPos = tokenizer_.PositionText();
    }
  } else if (!ok && walker.errMsg.empty()) {
    tokenizer_.SetPosition(start);
    tokenizer_.SkipBlanks();
    if (tokenizer_.Position() > tokenizer_.Size()) {
      // Nothing but blanks and comments: an empty program.
      ok = true;
      walker.clearOutput();
    } else {
      walker.errMsg = std::string(msg::kSyntaxError);
      walker.errPos = tokenizer_.PositionText(walker.furthest);
    }
  }

  error_.ErrorMsg = walker.errMsg;
  error_.ErrorPos = walker.errPos;
  error_.ErrorUnit = walker.errUnit;
  if (!ok || !walker.errMsg.empty()) return false;

  const bool groupLogical = traits_.looseLogical;
  if (!WholeProgram && walker.recordCount() >= Walker::kLazyRecords) {
    // A short program (an evaluation) comes whole all the same.
    auto types = std::make_unique<TfsXMLItem>("types");
    if (grammar_->types) types->CopyTree(grammar_->types.get());
    stream_.reset(new TfsProgramStream(std::move(walkerOwner), groupLogical));
    stream_->types_ = std::move(types);
    return true;
  }
  std::unique_ptr<TfsXMLItem> root = walker.buildProgram(grammar_->types.get());
  if (groupLogical) finishTree(*root, groupLogical);
  ProgramDoc.SetRoot(std::move(root));
  return true;
}

TfsProgramStream* TfsILParser::Stream() {
  return stream_.get();
}

struct TfsProgramStream::Pending : TfsILParser::Walker::LazyList {
  std::size_t next = 0;
};

TfsProgramStream::TfsProgramStream(TfsILParser::WalkerPtr walker, bool groupLogical)
    : walker_(std::move(walker)),
      groupLogical_(groupLogical),
      root_(std::make_unique<TfsXMLItem>("program")) {
  TfsILParser::Walker& w = *walker_;
  pending_.push_back({{root_.get(), w.itemEnds(0, w.recordCount())}});
}

TfsProgramStream::~TfsProgramStream() = default;

std::unique_ptr<TfsXMLItem> TfsProgramStream::Next(const TfsXMLItem& e) {
  auto it = std::find_if(pending_.rbegin(), pending_.rend(),
                         [&e](const Pending& p) { return p.element == &e; });
  if (it == pending_.rend()) return nullptr;
  if (it->next == it->ends.size()) {
    pending_.erase(std::next(it).base());
    // The program's types table comes last.
    return &e == root_.get() ? std::move(types_) : nullptr;
  }
  const std::uint32_t last = it->ends[it->next++];
  std::vector<TfsILParser::Walker::LazyList> lazy;
  std::unique_ptr<TfsXMLItem> item = walker_->makeItem(last, groupLogical_, lazy);
  for (auto& l : lazy) pending_.push_back({std::move(l)});
  // The records still to be read are those of the pending children; the rest go.
  std::size_t needed = last + 1;
  for (const Pending& p : pending_)
    if (p.next < p.ends.size()) needed = std::min(needed, walker_->firstRecordOf(p.ends[p.next]));
  walker_->releaseBefore(needed);
  return item;
}

bool Translate(std::string_view text, std::string_view language, TfsXMLDocument& out,
               TranslateError& err, const UnitReader& reader, bool* needDeclarations) {
  TfsILParser t(reader);
  t.SelectLanguage(language);
  bool ok = t.TranslateSource(text);
  err = t.Error();
  if (needDeclarations != nullptr) *needDeclarations = t.NeedDeclarations();
  if (ok) out.SetRoot(t.ProgramDoc.TakeRoot());
  return ok;
}

}  // namespace kv::engine
