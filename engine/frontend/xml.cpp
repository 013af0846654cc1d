#include "engine/frontend/xml.h"

#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <span>
#include <sstream>

#include "engine/runtime/items.h"
#include "engine/runtime/values/errors.h"
#include "engine/runtime/values/name_key.h"
#include "platform/cp1251.h"
#include "platform/file_io.h"

namespace kv::engine {

namespace {

[[noreturn]] void badFormat() {
  raise(msg::kInvalidFileFormat);
}

[[noreturn]] void listIndexError(int index) {
  raise(msg::kListIndex, std::to_string(index));
}

bool needsEscape(char c) {
  return c == '\r' || c == '\n' || c == '"' || c == '<' || c == '>' || c == '&';
}

// EscapeXMLText(s) appended to out.
void appendEscaped(std::string& out, std::string_view s) {
  for (char c : s) {
    if (needsEscape(c)) {
      out += "&#";
      out += std::to_string(static_cast<unsigned char>(c));
      out += ';';
    } else {
      out += c;
    }
  }
}

}  // namespace

// ---- TfsXMLItem ------------------------------------------------------------------------------

// The room of a TfsXMLItemMaker: its items, then their child lists, then the placed values.
// `live` counts the items not freed yet; while the maker lives it counts all the room for items,
// made or not, and one more, so that items are made without counting them.
class TfsXMLBlock {
 public:
  static TfsXMLBlock* Create(std::size_t items, std::size_t kids, std::size_t textBytes,
                             std::shared_ptr<const void> keepAlive, TfsXMLRoom* room) {
    const std::size_t bytes = itemsOffset() + items * sizeof(TfsXMLItem) +
                              kids * sizeof(std::unique_ptr<TfsXMLItem>) + textBytes;
    if (room != nullptr && !room->used_ && bytes <= room->size_) {
      room->used_ = true;
      auto* block =
          ::new (static_cast<void*>(room->data_)) TfsXMLBlock(items + 1, std::move(keepAlive));
      block->room_ = room;
      return block;
    }
    return ::new (::operator new(bytes)) TfsXMLBlock(items + 1, std::move(keepAlive));
  }
  TfsXMLItem* Items() {
    return reinterpret_cast<TfsXMLItem*>(reinterpret_cast<std::byte*>(this) + itemsOffset());
  }
  void Release(std::size_t items = 1) {
    live_ -= items;
    if (live_ != 0) return;
    TfsXMLRoom* const room = room_;
    this->~TfsXMLBlock();
    if (room != nullptr)
      room->used_ = false;
    else
      ::operator delete(static_cast<void*>(this));
  }

 private:
  TfsXMLBlock(std::size_t live, std::shared_ptr<const void> keepAlive)
      : live_(live), keepAlive_(std::move(keepAlive)) {}
  static constexpr std::size_t itemsOffset() {
    return (sizeof(TfsXMLBlock) + alignof(TfsXMLItem) - 1) / alignof(TfsXMLItem) *
           alignof(TfsXMLItem);
  }
  std::size_t live_;
  std::shared_ptr<const void> keepAlive_;
  TfsXMLRoom* room_ = nullptr;  // the room the block stands in; none: the heap
};
static_assert(alignof(TfsXMLItem) >= alignof(std::unique_ptr<TfsXMLItem>));

void TfsXMLItem::operator delete(TfsXMLItem* item, std::destroying_delete_t) {
  TfsXMLBlock* block = item->block_;
  if (block == nullptr) {
    item->~TfsXMLItem();
    ::operator delete(static_cast<void*>(item));
    return;
  }
  if (item->count_ != 0 && item->holdsNothing()) {
    freeInBlock(item);
    return;
  }
  item->~TfsXMLItem();
  block->Release();
}

void TfsXMLItem::freeInBlock(TfsXMLItem* top) {
  // Such an item needs no destructor: its name and text hold no memory, its child list is
  // the block's, and no id names it. Its children are looked at before its room goes back;
  // those still to be looked at are chained through their parent links, which are not read
  // again.
  TfsXMLBlock* const block = top->block_;
  std::size_t freed = 0;
  top->parent_ = nullptr;
  for (TfsXMLItem* item = top; item != nullptr; ++freed) {
    TfsXMLItem* next = item->parent_;
    // The list's entries are left as they are: its room goes with the block.
    const std::uint32_t count = item->count_;
    Owned* const kids = item->kids_;
    for (std::uint32_t k = 0; k < count; ++k) {
      TfsXMLItem* child = kids[k].get();
      if (child->block_ == block && child->holdsNothing()) {
        child->parent_ = next;
        next = child;
        continue;
      }
      // Freed as usual, without coming back here for its own subtree.
      TfsXMLBlock* other = child->block_;
      child->~TfsXMLItem();
      if (other == nullptr)
        ::operator delete(static_cast<void*>(child));
      else
        other->Release();
    }
    item = next;
  }
  block->Release(freed);
}

TfsXMLItem::~TfsXMLItem() {
  if (count_ != 0) freeChildren();
  if (ownsKids_) ::operator delete(static_cast<void*>(kids_));
}

void TfsXMLItem::freeChildren() {
  // Depth first without recursion: the path from this item down to the one being emptied;
  // a childless item is freed by its parent's list, so every item goes as a leaf. The path
  // lives on the stack while the tree is shallow, as intermediate programs are.
  constexpr std::size_t kInPlace = 64;
  TfsXMLItem* inPlace[kInPlace];
  std::vector<TfsXMLItem*> deep;
  std::size_t depth = 0;
  const auto push = [&](TfsXMLItem* item) {
    if (depth < kInPlace)
      inPlace[depth] = item;
    else
      deep.push_back(item);
    ++depth;
  };
  const auto top = [&]() { return depth <= kInPlace ? inPlace[depth - 1] : deep.back(); };
  const auto pop = [&]() {
    if (depth > kInPlace) deep.pop_back();
    --depth;
  };
  push(this);
  while (depth > 0) {
    TfsXMLItem* item = top();
    if (item->count_ != 0) {
      push(item->kids_[item->count_ - 1].get());
      continue;
    }
    pop();
    if (depth > 0) {
      // Frees item, now childless.
      TfsXMLItem* parent = top();
      parent->kids_[--parent->count_].~Owned();
    }
  }
}

void TfsXMLItem::growKids(std::uint32_t need) {
  std::uint32_t room = std::max<std::uint32_t>({need, 4, room_ * 2});
  auto* fresh = static_cast<Owned*>(::operator new(room * sizeof(Owned)));
  for (std::uint32_t i = 0; i < count_; ++i) {
    ::new (static_cast<void*>(fresh + i)) Owned(std::move(kids_[i]));
    kids_[i].~Owned();
  }
  if (ownsKids_) ::operator delete(static_cast<void*>(kids_));
  kids_ = fresh;
  room_ = room;
  ownsKids_ = true;
}

TfsXMLItem::Owned TfsXMLItem::removeKid(std::uint32_t index) {
  Owned taken = std::move(kids_[index]);
  for (std::uint32_t i = index + 1; i < count_; ++i) kids_[i - 1] = std::move(kids_[i]);
  kids_[--count_].~Owned();
  return taken;
}

TfsXMLItem& TfsXMLItem::Items(int index) const {
  if (index < 0 || index >= Count()) listIndexError(index);
  return *kids_[index];
}

TfsXMLItem& TfsXMLItem::Add() {
  return AddItem(std::make_unique<TfsXMLItem>());
}

TfsXMLItem& TfsXMLItem::Add(std::string name, std::string text) {
  return AddItem(std::make_unique<TfsXMLItem>(std::move(name), std::move(text)));
}

TfsXMLItem& TfsXMLItem::InsertItem(int index, std::unique_ptr<TfsXMLItem> item) {
  if (index < 0 || index > Count()) listIndexError(index);
  TfsXMLItem& ref = AddItem(std::move(item));
  // Moved from the end to its place.
  for (std::uint32_t i = count_ - 1; i > static_cast<std::uint32_t>(index); --i)
    std::swap(kids_[i], kids_[i - 1]);
  return ref;
}

TfsXMLItem& TfsXMLItem::AddItem(TfsXMLItem& item) {
  return AddItem(item.Detach());
}

TfsXMLItem& TfsXMLItem::InsertItem(int index, TfsXMLItem& item) {
  if (item.parent_ == this) {
    // Moving within this list: the index counts in the list without the item.
    auto owned = item.Detach();
    return InsertItem(std::min(index, Count()), std::move(owned));
  }
  return InsertItem(index, item.Detach());
}

std::unique_ptr<TfsXMLItem> TfsXMLItem::Detach() {
  TfsXMLItem* parent = parent_;
  if (parent == nullptr) return nullptr;
  parent_ = nullptr;
  for (std::uint32_t i = 0; i < parent->count_; ++i)
    if (parent->kids_[i].get() == this) return parent->removeKid(i);
  return nullptr;
}

std::vector<std::unique_ptr<TfsXMLItem>> TfsXMLItem::TakeChildren() {
  std::vector<std::unique_ptr<TfsXMLItem>> taken(count_);
  TakeChildrenInto(taken.data());
  return taken;
}

std::size_t TfsXMLItem::TakeChildrenInto(std::unique_ptr<TfsXMLItem>* out) {
  const std::uint32_t count = count_;
  for (std::uint32_t i = 0; i < count; ++i) {
    kids_[i]->parent_ = nullptr;
    out[i] = std::move(kids_[i]);
    kids_[i].~Owned();
  }
  count_ = 0;
  return count;
}

void TfsXMLItem::Delete(int index) {
  if (index < 0 || index >= Count()) listIndexError(index);
  removeKid(static_cast<std::uint32_t>(index));
}

void TfsXMLItem::Clear() {
  // Every child leaves the list before any is freed.
  const std::uint32_t count = count_;
  count_ = 0;
  for (std::uint32_t i = 0; i < count; ++i) kids_[i]->parent_ = nullptr;
  for (std::uint32_t i = 0; i < count; ++i) kids_[i].~Owned();
  if (ownsKids_) ::operator delete(static_cast<void*>(kids_));
  kids_ = nullptr;
  room_ = 0;
  ownsKids_ = false;
}

int TfsXMLItem::Find(std::string_view name) const {
  for (std::uint32_t i = 0; i < count_; ++i) {
    if (SameName(kids_[i]->Name, name)) return static_cast<int>(i);
  }
  return -1;
}

TfsXMLItem& TfsXMLItem::FindItem(std::string_view name) {
  int i = Find(name);
  if (i >= 0) return *kids_[i];
  return Add(std::string(name));
}

namespace {

// The attributes named in names (one or two), read by the rules of Prop in one pass over
// text: the candidates are the places of '="' in order, each with a name's length before it;
// the value runs to the next '"'. out[k] is left empty for a name whose first occurrence is
// missing or stands neither at the start nor after a blank.
void rawProps(std::string_view text, std::span<const std::string_view> names,
              std::span<TfsXMLItem::RawAttr> out) {
  const char* data = text.data();
  const std::size_t size = text.size();
  const auto& fold = FoldTable();
  const auto namedAt = [&](std::size_t eq, std::string_view name) {
    if (eq < name.size()) return false;
    const char* at = data + (eq - name.size());
    for (std::size_t k = 0; k < name.size(); ++k)
      if (at[k] != name[k] &&
          fold[static_cast<unsigned char>(at[k])] != fold[static_cast<unsigned char>(name[k])])
        return false;
    return true;
  };
  std::size_t open = names.size();  // names still undecided
  bool decided[2] = {false, false};
  std::size_t eq = 0;
  while (open > 0 && eq + 1 < size) {
    const void* hit = std::memchr(data + eq, '=', size - 1 - eq);
    if (hit == nullptr) return;
    eq = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
    if (data[eq + 1] != '"') {
      ++eq;
      continue;
    }
    const std::size_t start = eq + 2;
    const void* close = std::memchr(data + start, '"', size - start);
    const std::size_t end =
        close ? static_cast<std::size_t>(static_cast<const char*>(close) - data) : size;
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (decided[k] || !namedAt(eq, names[k])) continue;
      decided[k] = true;
      --open;
      const std::size_t i = eq - names[k].size();
      if (i > 0 && data[i - 1] != ' ') continue;
      out[k].text = text.substr(start, end - start);
      out[k].escaped = std::memchr(data + start, '&', end - start) != nullptr;
    }
    // No '"' stands inside the value, so the next candidate is at its end at the earliest (a
    // value that ends in '=').
    if (end >= size) return;
    eq = end - 1;
  }
}

// rawProps for the texts the engine writes: each name once, in exactly that spelling,
// followed by ="value", the pairs parted by one blank, no value ending in '=' (whose '=' the
// rules above would take for the next candidate), no name a suffix of another. Reads only as
// far as the names go; false, with out untouched, for a text of any other form.
bool writtenProps(std::string_view text, std::span<const std::string_view> names,
                  std::span<TfsXMLItem::RawAttr> out) {
  if (names.size() == 2) {
    const std::string_view a = names[0];
    const std::string_view b = names[1];
    const std::string_view shorter = a.size() < b.size() ? a : b;
    const std::string_view longer = a.size() < b.size() ? b : a;
    if (SameName(longer.substr(longer.size() - shorter.size()), shorter)) return false;
  }
  const char* const data = text.data();
  const std::size_t size = text.size();
  // name=" at p.
  const auto opensAt = [&](std::size_t p, std::string_view name) {
    const std::size_t n = name.size();
    if (size - p < n + 2 || data[p + n] != '=' || data[p + n + 1] != '"') return false;
    for (std::size_t i = 0; i < n; ++i)
      if (data[p + i] != name[i]) return false;
    return true;
  };
  TfsXMLItem::RawAttr found[2];
  bool seen[2] = {false, false};
  std::size_t p = 0;
  for (std::size_t read = 0; read < names.size() && p < size; ++read) {
    std::size_t k = 0;
    while (k < names.size() && !opensAt(p, names[k])) ++k;
    if (k == names.size() || seen[k]) return false;
    const std::size_t start = p + names[k].size() + 2;
    std::size_t q = start;
    while (q < size && data[q] != '"') ++q;
    if (q == size || (q > start && data[q - 1] == '=')) return false;
    bool escaped = false;
    for (std::size_t i = start; i < q; ++i) escaped |= data[i] == '&';
    seen[k] = true;
    found[k] = {std::string_view(data + start, q - start), escaped};
    p = q + 1;
    if (p == size) break;
    if (data[p] != ' ') return false;
    ++p;
  }
  for (std::size_t k = 0; k < names.size(); ++k) out[k] = found[k];
  return true;
}

void readProps(std::string_view text, std::span<const std::string_view> names,
               std::span<TfsXMLItem::RawAttr> out) {
  if (!writtenProps(text, names, out)) rawProps(text, names, out);
}

TfsXMLItem::RawAttr rawProp(std::string_view text, std::string_view name) {
  TfsXMLItem::RawAttr value;
  readProps(text, {&name, 1}, {&value, 1});
  return value;
}

}  // namespace

void TfsXMLItem::RawProps(std::string_view name1, std::string_view name2, RawAttr& value1,
                          RawAttr& value2) const {
  const std::string_view names[2] = {name1, name2};
  RawAttr values[2];
  readProps(Text(), names, values);
  value1 = values[0];
  value2 = values[1];
}

void TfsXMLItem::PosAndText(RawAttr& pos, RawAttr& text) const {
  // The two forms the engine writes, pos="p" and text="t" pos="p", read straight; any other
  // text by the general rules.
  const std::string_view s = Text();
  const auto valueFrom = [&](std::size_t start, RawAttr& out) {
    std::size_t q = start;
    bool escaped = false;
    for (; q < s.size() && s[q] != '"'; ++q) escaped |= s[q] == '&';
    out = {s.substr(start, q - start), escaped};
    return q;  // the closing quote, or the size
  };
  constexpr std::string_view kPos = "pos=\"";
  constexpr std::string_view kText = "text=\"";
  constexpr std::string_view kThenPos = "\" pos=\"";
  if (s.starts_with(kPos)) {
    RawAttr p;
    if (valueFrom(kPos.size(), p) + 1 == s.size()) {
      pos = p;
      text = {};
      return;
    }
  } else if (s.starts_with(kText)) {
    RawAttr t;
    const std::size_t q = valueFrom(kText.size(), t);
    // A text value ending in '=' makes its closing quote a candidate of its own.
    if ((t.text.empty() || t.text.back() != '=') && s.compare(q, kThenPos.size(), kThenPos) == 0) {
      RawAttr p;
      if (valueFrom(q + kThenPos.size(), p) + 1 == s.size()) {
        pos = p;
        text = t;
        return;
      }
    }
  }
  RawProps("pos", "text", pos, text);
}

std::string TfsXMLItem::Prop(std::string_view name) const {
  std::string scratch;
  const std::string_view value = PropView(name, scratch);
  return value.data() == scratch.data() ? std::move(scratch) : std::string(value);
}

std::string_view TfsXMLItem::PropView(std::string_view name, std::string& scratch) const {
  RawAttr value;
  if (form_ != Form::Written) {
    // The text the fields stand for has '="' after its names only (a value ending in '='
    // is kept written), so pos and text are read straight and any other name as Prop
    // reads that text.
    if (SameName(name, "pos")) {
      scratch.clear();
      TfsSourcePlace::AppendText(scratch, line_, column_);
      return scratch;
    }
    if (SameName(name, "text")) return PlaceText();
    std::string written;
    AppendText(written);
    value = rawProp(written, name);
    scratch = value.escaped ? UnescapeXMLText(value.text) : std::string(value.text);
    return scratch;
  }
  value = rawProp(text_, name);
  if (!value.escaped) return value.text;
  scratch = UnescapeXMLText(value.text);
  return scratch;
}

void TfsXMLItem::SetPlace(std::int32_t line, std::int32_t column) {
  text_.clear();
  value_ = {};
  line_ = line;
  column_ = column;
  form_ = Form::Pos;
}

void TfsXMLItem::SetPlace(std::int32_t line, std::int32_t column, std::string_view value) {
  line_ = line;
  column_ = column;
  text_.assign(value);
  value_ = text_;
  form_ = Form::PosText;
  // Its closing quote would follow an '=': Prop's rules read such a text differently.
  if (!value.empty() && value.back() == '=') writeText();
}

void TfsXMLItem::AppendText(std::string& out) const {
  if (form_ == Form::Written) {
    out += text_;
    return;
  }
  if (form_ == Form::PosText) {
    out += "text=\"";
    appendEscaped(out, value_);
    out += "\" ";
  }
  out += "pos=\"";
  TfsSourcePlace::AppendText(out, line_, column_);
  out += '"';
}

void TfsXMLItem::copyAttributes(const TfsXMLItem& source) {
  if (source.form_ == Form::PosText) {
    text_.assign(source.value_);
    value_ = text_;
  } else {
    text_ = source.text_;
    value_ = {};
  }
  line_ = source.line_;
  column_ = source.column_;
  form_ = source.form_;
}

void TfsXMLItem::writeText() const {
  std::string written;
  written.reserve(value_.size() + 24);
  AppendText(written);
  text_ = std::move(written);
  value_ = {};
  form_ = Form::Written;
}

TfsXMLItem& TfsXMLItem::Root() {
  TfsXMLItem* item = this;
  while (item->parent_ != nullptr) item = item->parent_;
  return *item;
}

void TfsXMLItem::CopyTree(const TfsXMLItem* source) {
  Clear();
  if (source == nullptr) return;
  Name = source->Name;
  copyAttributes(*source);
  Data = source->Data;
  // Pairs of (source, copy) still to fill; iterative so that deep trees do not recurse.
  std::vector<std::pair<const TfsXMLItem*, TfsXMLItem*>> work{{source, this}};
  while (!work.empty()) {
    auto [from, to] = work.back();
    work.pop_back();
    to->ReserveChildren(from->Count());
    for (const auto& child : from->Children()) {
      TfsXMLItem& copy = to->Add(child->Name);
      copy.copyAttributes(*child);
      copy.Data = child->Data;
      if (child->count_ != 0) work.emplace_back(child.get(), &copy);
    }
  }
}

// ---- TfsXMLItemMaker -------------------------------------------------------------------------

TfsXMLItemMaker::TfsXMLItemMaker(std::size_t items, std::size_t children,
                                 std::shared_ptr<const void> keepAlive, std::size_t textBytes,
                                 TfsXMLRoom* room) {
  if (items == 0) return;
  block_ = TfsXMLBlock::Create(items, children, textBytes, std::move(keepAlive), room);
  nextItem_ = block_->Items();
  endItems_ = nextItem_ + items;
  nextKid_ = reinterpret_cast<std::unique_ptr<TfsXMLItem>*>(endItems_);
  endKids_ = nextKid_ + children;
  nextText_ = reinterpret_cast<char*>(endKids_);
  endText_ = nextText_ + textBytes;
}

TfsXMLItemMaker::~TfsXMLItemMaker() {
  // The room for items that were not made, and the maker's own hold.
  if (block_ != nullptr) block_->Release(static_cast<std::size_t>(endItems_ - nextItem_) + 1);
}

std::unique_ptr<TfsXMLItem> TfsXMLItemMaker::makePlacedApart(std::string_view name,
                                                             std::int32_t line,
                                                             std::int32_t column) {
  return std::make_unique<TfsXMLItem>(name, line, column);
}

std::unique_ptr<TfsXMLItem> TfsXMLItemMaker::makePlacedApart(std::string_view name,
                                                             std::int32_t line, std::int32_t column,
                                                             std::string_view value) {
  if (nextItem_ == endItems_) return std::make_unique<TfsXMLItem>(name, line, column, value);
  std::unique_ptr<TfsXMLItem> item = Make(TfsXMLItem::BorrowedName{name}, line, column);
  item->SetPlace(line, column, value);
  return item;
}

std::unique_ptr<TfsXMLItem> TfsXMLItemMaker::Copy(const TfsXMLItem& source) {
  const auto copyOf = [this](const TfsXMLItem& from) {
    std::unique_ptr<TfsXMLItem> copy = Make(from.Name);
    copy->copyAttributes(from);
    copy->Data = from.Data;
    GiveRoom(*copy, from.count_);
    return copy;
  };
  std::unique_ptr<TfsXMLItem> top = copyOf(source);
  if (source.count_ == 0) return top;
  std::vector<std::pair<const TfsXMLItem*, TfsXMLItem*>> work{{&source, top.get()}};
  while (!work.empty()) {
    auto [from, to] = work.back();
    work.pop_back();
    for (const auto& child : from->Children()) {
      TfsXMLItem& copy = to->AddItem(copyOf(*child));
      if (child->count_ != 0) work.emplace_back(child.get(), &copy);
    }
  }
  return top;
}

std::size_t TfsXMLItemMaker::TreeSize(const TfsXMLItem& source) {
  if (source.count_ == 0) return 1;
  std::size_t size = 0;
  std::vector<const TfsXMLItem*> work{&source};
  while (!work.empty()) {
    const TfsXMLItem* item = work.back();
    work.pop_back();
    ++size;
    for (const auto& child : item->Children()) work.push_back(child.get());
  }
  return size;
}

// ---- Escaping --------------------------------------------------------------------------------

std::string EscapeXMLText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  appendEscaped(out, s);
  return out;
}

std::string UnescapeXMLText(std::string_view s) {
  if (s.find('&') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '&' && i + 1 < s.size() && s[i + 1] == '#' && s.size() - i - 1 >= 3) {
      std::size_t semi = s.find(';', i + 2);
      if (semi == std::string_view::npos) {
        out.append(s.substr(i));
        break;
      }
      std::string_view digits = s.substr(i + 2, semi - i - 2);
      std::size_t k = 0;
      bool negative = false;
      if (k < digits.size() && (digits[k] == '+' || digits[k] == '-')) {
        negative = digits[k] == '-';
        ++k;
      }
      if (k == digits.size()) raise(msg::kInvalidInteger, digits);
      std::uint64_t value = 0;
      for (; k < digits.size(); ++k) {
        char d = digits[k];
        if (d < '0' || d > '9' || value > 0xFFFFFFFFull) raise(msg::kInvalidInteger, digits);
        value = value * 10 + static_cast<unsigned>(d - '0');
      }
      if (value > (negative ? 0x80000000ull : 0x7FFFFFFFull)) raise(msg::kInvalidInteger, digits);
      if (negative) value = (~value + 1);
      out += static_cast<char>(value & 0xFF);
      i = semi + 1;
    } else {
      out += s[i++];
    }
  }
  return out;
}

// ---- Reader ----------------------------------------------------------------------------------

namespace {

// Characters from a text, or from a stream through a 4096-byte buffer.
class CharSource {
 public:
  explicit CharSource(std::string_view text) : text_(text) {}
  explicit CharSource(std::istream& in) : in_(&in), start_(in.tellg()) {}
  ~CharSource() {
    if (in_ == nullptr) return;
    // Leave the stream just after the last consumed character.
    in_->clear();
    if (start_ != std::streampos(-1)) in_->seekg(start_ + std::streamoff(consumed_));
  }

  int next() {
    if (in_ == nullptr) {
      if (index_ >= text_.size()) return -1;
      ++consumed_;
      return static_cast<unsigned char>(text_[index_++]);
    }
    if (index_ >= fill_) {
      in_->read(buffer_, sizeof buffer_);
      fill_ = static_cast<std::size_t>(in_->gcount());
      index_ = 0;
      if (fill_ == 0) return -1;
    }
    ++consumed_;
    return static_cast<unsigned char>(buffer_[index_++]);
  }

 private:
  std::string_view text_;
  std::istream* in_ = nullptr;
  std::streampos start_{};
  std::uint64_t consumed_ = 0;
  char buffer_[4096]{};
  std::size_t fill_ = 0;
  std::size_t index_ = 0;
};

struct Tag {
  std::string name;
  std::string text;
};

Tag readTag(CharSource& src) {
  std::string buf;
  bool inTag = false;
  for (;;) {
    int c = src.next();
    if (c < 0) {
      if (inTag) badFormat();
      return {};
    }
    if (!inTag) {
      if (c == '<') {
        inTag = true;
        buf.clear();
      }
      continue;
    }
    if (c == '<') badFormat();
    if (c == '>') break;
    buf.push_back(static_cast<char>(c));
    if (buf.size() == 3 && buf == "!--") {
      // A comment: skip to the first pair of dashes, then to the next '>'.
      int dashes = 0;
      while (dashes < 2) {
        c = src.next();
        if (c < 0) badFormat();
        dashes = c == '-' ? dashes + 1 : 0;
      }
      do {
        c = src.next();
        if (c < 0) badFormat();
      } while (c != '>');
      inTag = false;
    }
  }
  if (!buf.empty() && buf.back() == ' ') buf.pop_back();
  Tag tag;
  std::size_t blank = buf.find(' ');
  if (blank == std::string::npos) {
    tag.name = std::move(buf);
  } else {
    tag.name = buf.substr(0, blank);
    tag.text = buf.substr(blank + 1);
  }
  return tag;
}

bool isEndMarker(const Tag& tag) {
  return tag.name.empty() || tag.name[0] == '/';
}

// Fills item from tag; true when children follow.
bool takeTag(TfsXMLItem& item, Tag&& tag) {
  item.Name = std::move(tag.name);
  if (!item.Name.empty() && item.Name.back() == '/') {
    item.Name.pop_back();
    item.SetText(std::move(tag.text));
    return false;
  }
  const bool trailingSlash = !tag.text.empty() && tag.text.back() == '/';
  if (trailingSlash) tag.text.pop_back();
  item.SetText(std::move(tag.text));
  if (trailingSlash) return false;
  return true;
}

void readDocument(CharSource& src, TfsXMLItem& root) {
  Tag header = readTag(src);
  if (header.name.compare(0, 4, "?xml") != 0) badFormat();

  Tag first = readTag(src);
  if (isEndMarker(first)) return;
  std::vector<TfsXMLItem*> open;
  if (takeTag(root, std::move(first))) open.push_back(&root);
  while (!open.empty()) {
    Tag tag = readTag(src);
    if (isEndMarker(tag)) {
      TfsXMLItem* item = open.back();
      if (!tag.name.empty() &&
          !cp1251::sameText(std::string_view(tag.name).substr(1), item->Name)) {
        badFormat();
      }
      open.pop_back();
      continue;
    }
    TfsXMLItem& child = open.back()->Add();
    if (takeTag(child, std::move(tag))) {
      if (static_cast<int>(open.size()) >= kMaxXmlDepth) raise(msg::kXmlTooDeep);
      open.push_back(&child);
    }
  }
}

// ---- Writer ----------------------------------------------------------------------------------

void writeOpen(std::string& out, const TfsXMLItem& item) {
  out += '<';
  out += item.Name;
  if (item.Placed()) {
    // Written straight into the output, the item left as it is.
    out += ' ';
    item.AppendText(out);
  } else if (!item.Text().empty()) {
    if (item.Text()[0] != ' ') out += ' ';
    out += item.Text();
  }
  out += item.Count() == 0 ? "/>" : ">";
}

template <typename Flush>
void writeTree(const TfsXMLItem& root, std::string& out, Flush&& flush) {
  out += "<?xml version=\"1.0\"?>";
  struct Frame {
    const TfsXMLItem* item;
    std::size_t next;
  };
  std::vector<Frame> stack;
  writeOpen(out, root);
  if (root.Count() > 0) stack.push_back({&root, 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.item->Children().size()) {
      out += "</";
      out += top.item->Name;
      out += '>';
      stack.pop_back();
    } else {
      const TfsXMLItem& child = *top.item->Children()[top.next++];
      writeOpen(out, child);
      if (child.Count() > 0) stack.push_back({&child, 0});
    }
    if (out.size() > 4096) flush();
  }
  flush();
}

}  // namespace

void TfsXMLDocument::SetRoot(std::unique_ptr<TfsXMLItem> root) {
  root_ = std::move(root);  // none: an empty one when next asked for
}

std::unique_ptr<TfsXMLItem> TfsXMLDocument::TakeRoot() {
  Root();
  return std::move(root_);
}

void TfsXMLDocument::LoadFromText(std::string_view text) {
  Root().Clear();
  Root().Name.clear();
  Root().SetText({});
  CharSource src(text);
  readDocument(src, Root());
}

void TfsXMLDocument::LoadFromStream(std::istream& in) {
  Root().Clear();
  Root().Name.clear();
  Root().SetText({});
  CharSource src(in);
  readDocument(src, Root());
}

void TfsXMLDocument::LoadFromFile(const std::string& osPath) {
  std::ifstream in(osPath, std::ios::binary);
  if (!in) raise(msg::kCannotOpenFile, fromOsPath(osPath));
  LoadFromStream(in);
}

std::string TfsXMLDocument::SaveToText() const {
  std::string out;
  writeTree(Root(), out, [] {});
  return out;
}

void TfsXMLDocument::SaveToStream(std::ostream& out) const {
  std::string pending;
  writeTree(Root(), pending, [&] {
    out.write(pending.data(), static_cast<std::streamsize>(pending.size()));
    pending.clear();
  });
}

void TfsXMLDocument::SaveToFile(const std::string& osPath) const {
  if (!writeFileAtomic(osPath, SaveToText())) raise(msg::kCannotCreateFile, fromOsPath(osPath));
}

}  // namespace kv::engine
