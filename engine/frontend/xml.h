// The engine's small XML trees: grammars, intermediate programs and copies of designators.
// Only the subset the engine writes is read: elements with attributes, the header and comments;
// text between tags is skipped. Attribute texts are kept exactly as they stand in the tag.
// Items and documents are handle objects, so that scripts can name them; an item's id dies
// with it, and an item that never got one costs nothing extra.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/handle_table.h"

namespace kv::engine {

// Deeper documents are refused on loading, so that consumers may walk them recursively.
inline constexpr int kMaxXmlDepth = 10000;

class TfsXMLBlock;

// An element's name: a text of its own, or a view of one that outlives the element (the
// grammar's names, which the block of a translated program's items keeps alive). Reads as a
// std::string_view; assigning gives it a text of its own.
class TfsXMLName {
 public:
  TfsXMLName() noexcept = default;
  TfsXMLName(std::string text) : owned_(std::move(text)), view_(owned_) {}  // NOLINT: texts convert
  TfsXMLName(std::string_view text) : TfsXMLName(std::string(text)) {}      // NOLINT
  TfsXMLName(const char* text) : TfsXMLName(std::string(text)) {}           // NOLINT
  TfsXMLName(const TfsXMLName& other) : TfsXMLName(std::string(other.view_)) {}
  TfsXMLName& operator=(const TfsXMLName& other) { return *this = std::string(other.view_); }
  TfsXMLName& operator=(std::string text) {
    owned_ = std::move(text);
    view_ = owned_;
    return *this;
  }
  TfsXMLName& operator=(std::string_view text) { return *this = std::string(text); }
  TfsXMLName& operator=(const char* text) { return *this = std::string(text); }
  // Names text without a copy; text must outlive this name or its next assignment.
  void Borrow(std::string_view text) noexcept { view_ = text; }

  operator std::string_view() const noexcept { return view_; }  // NOLINT
  operator std::string() const { return std::string(view_); }   // NOLINT
  std::string_view view() const noexcept { return view_; }
  std::string str() const { return std::string(view_); }
  bool empty() const noexcept { return view_.empty(); }
  std::size_t size() const noexcept { return view_.size(); }
  const char* data() const noexcept { return view_.data(); }
  char operator[](std::size_t i) const noexcept { return view_[i]; }
  char front() const noexcept { return view_.front(); }
  char back() const noexcept { return view_.back(); }
  std::string_view::const_iterator begin() const noexcept { return view_.begin(); }
  std::string_view::const_iterator end() const noexcept { return view_.end(); }
  void clear() noexcept {
    owned_.clear();
    view_ = {};
  }
  void pop_back() noexcept { view_.remove_suffix(1); }
  // No text of its own in memory of its own (a view, or a short text kept in place).
  bool HoldsNothing() const noexcept { return owned_.capacity() <= std::string().capacity(); }

  friend bool operator==(const TfsXMLName& a, std::string_view b) noexcept { return a.view_ == b; }
  friend bool operator==(const TfsXMLName& a, const TfsXMLName& b) noexcept {
    return a.view_ == b.view_;
  }
  friend bool operator==(const TfsXMLName& a, const char* b) noexcept { return a.view_ == b; }
  friend bool operator==(const TfsXMLName& a, const std::string& b) noexcept {
    return a.view_ == b;
  }
  friend std::string operator+(std::string a, const TfsXMLName& b) { return a.append(b.view_); }
  friend std::string operator+(const char* a, const TfsXMLName& b) {
    return std::string(a).append(b.view_);
  }
  friend std::string operator+(const TfsXMLName& a, std::string_view b) {
    return std::string(a.view_).append(b);
  }
  friend std::string operator+(const TfsXMLName& a, const char* b) {
    return std::string(a.view_).append(b);
  }
  template <class Stream>
  friend Stream& operator<<(Stream& out, const TfsXMLName& name) {
    out << name.view_;
    return out;
  }

 private:
  std::string owned_;
  std::string_view view_;
};

class TfsXMLItem final : public kv::HandleObject {
 public:
  TfsXMLItem() = default;
  explicit TfsXMLItem(std::string name, std::string text = {})
      : Name(std::move(name)), text_(std::move(text)) {}
  // An item with its place, and its text attribute's value, as SetPlace gives them.
  TfsXMLItem(std::string_view name, std::int32_t line, std::int32_t column)
      : Name(name), form_(Form::Pos), line_(line), column_(column) {}
  TfsXMLItem(std::string_view name, std::int32_t line, std::int32_t column, std::string_view value)
      : Name(name), form_(Form::PosText), line_(line), column_(column), text_(value) {
    value_ = text_;
    if (!value.empty() && value.back() == '=') [[unlikely]]
      SetPlace(line, column, value);
  }
  TfsXMLItem(const TfsXMLItem&) = delete;
  TfsXMLItem& operator=(const TfsXMLItem&) = delete;
  // Frees the whole subtree without recursion.
  ~TfsXMLItem() override;
  // An item made in a block (TfsXMLItemMaker) gives its room back to the block, which goes
  // with its last item; any other is freed on its own.
  static void operator delete(TfsXMLItem* item, std::destroying_delete_t);

  TfsXMLName Name;
  // The attributes as written after the name, values still escaped. An item given a place
  // (SetPlace) keeps its pos and text attributes as fields and writes this text only when
  // it is asked for.
  const std::string& Text() const {
    if (form_ != Form::Written) [[unlikely]]
      writeText();
    return text_;
  }
  void SetText(std::string text) {
    text_ = std::move(text);
    value_ = {};
    form_ = Form::Written;
  }
  // The attributes pos="line:column" alone, or text="value" pos="line:column" (value given
  // unescaped), kept as fields: Text, Prop and saving see exactly that text.
  void SetPlace(std::int32_t line, std::int32_t column);
  void SetPlace(std::int32_t line, std::int32_t column, std::string_view value);
  // The fields of SetPlace while they are the item's attributes (false once Text was asked
  // for or set): the pos as numbers and the text attribute's value, unescaped ('' without one).
  bool Placed() const { return form_ != Form::Written; }
  std::int32_t PlaceLine() const { return line_; }
  std::int32_t PlaceColumn() const { return column_; }
  std::string_view PlaceText() const {
    return form_ == Form::PosText ? value_ : std::string_view();
  }
  // Text appended to out, without writing it into a placed item.
  void AppendText(std::string& out) const;
  std::int32_t Data = 0;

  TfsXMLItem* Parent() const { return parent_; }
  int Count() const { return static_cast<int>(count_); }
  // Raises the list-index error for an index outside 0..Count()-1.
  TfsXMLItem& Items(int index) const;
  TfsXMLItem& operator[](int index) const { return Items(index); }
  std::span<const std::unique_ptr<TfsXMLItem>> Children() const { return {kids_, count_}; }

  // A new empty child appended last.
  TfsXMLItem& Add();
  TfsXMLItem& Add(std::string name, std::string text = {});
  // Room for this many children without reallocation.
  void ReserveChildren(int count) {
    if (count > 0 && static_cast<std::uint32_t>(count) > room_)
      growKids(static_cast<std::uint32_t>(count));
  }
  // Takes an item that has no parent (one made by Detach or created free).
  TfsXMLItem& AddItem(std::unique_ptr<TfsXMLItem> item) {
    if (count_ == room_) [[unlikely]]
      growKids(count_ + 1);
    item->parent_ = this;
    TfsXMLItem& added = *item;
    ::new (static_cast<void*>(kids_ + count_)) std::unique_ptr<TfsXMLItem>(std::move(item));
    ++count_;
    return added;
  }
  TfsXMLItem& InsertItem(int index, std::unique_ptr<TfsXMLItem> item);
  // Moves an item of some tree (not an ancestor of this one) to the end of this one's children.
  TfsXMLItem& AddItem(TfsXMLItem& item);
  TfsXMLItem& InsertItem(int index, TfsXMLItem& item);
  // Takes this item out of its parent's list; null for an item without a parent.
  std::unique_ptr<TfsXMLItem> Detach();
  // Hands every child over (each without a parent) and leaves the list empty.
  std::vector<std::unique_ptr<TfsXMLItem>> TakeChildren();
  // The same into out, which has room for Count() items; returns how many were taken.
  std::size_t TakeChildrenInto(std::unique_ptr<TfsXMLItem>* out);
  // Frees the child at index.
  void Delete(int index);
  void Clear();

  // Index of the first child called name (case-blind, CP1251 letters too), or -1.
  int Find(std::string_view name) const;
  // The first child called name; appended when missing.
  TfsXMLItem& FindItem(std::string_view name);
  // The unescaped value of an attribute, '' when absent. Only the first occurrence of
  // name="..." counts, and it must stand at the start of Text or after a blank.
  std::string Prop(std::string_view name) const;
  // Prop without a copy: a view into Text, or into scratch when the value had to be
  // unescaped. Valid while both stay unchanged.
  std::string_view PropView(std::string_view name, std::string& scratch) const;
  // An attribute's value as it stands in Text (still escaped when `escaped`); empty when
  // Prop would give ''.
  struct RawAttr {
    std::string_view text;
    bool escaped = false;
  };
  // Two attributes found by the rules of Prop in one pass over Text.
  void RawProps(std::string_view name1, std::string_view name2, RawAttr& value1,
                RawAttr& value2) const;
  // RawProps of pos and text, which nearly every element of an intermediate program has.
  void PosAndText(RawAttr& pos, RawAttr& text) const;
  TfsXMLItem& Root();
  // Clear, then a deep copy of source's name, text, data and children (none when null).
  void CopyTree(const TfsXMLItem* source);

 private:
  // Written: text_ is the attribute text. Pos, PosText: the attributes are line_ and column_
  // (and value_, in text_ or in the block the item was made in), the text not written yet.
  enum class Form : std::uint8_t { Written, Pos, PosText };
  using Owned = std::unique_ptr<TfsXMLItem>;
  friend class TfsXMLItemMaker;
  // The placed forms above, the name a view (made by a maker that keeps its text alive).
  struct BorrowedName {
    std::string_view text;
  };
  explicit TfsXMLItem(BorrowedName name) { Name.Borrow(name.text); }
  TfsXMLItem(BorrowedName name, std::int32_t line, std::int32_t column)
      : form_(Form::Pos), line_(line), column_(column) {
    Name.Borrow(name.text);
  }
  // The value kept where it stands (in the maker's block).
  TfsXMLItem(BorrowedName name, std::int32_t line, std::int32_t column, std::string_view value)
      : form_(Form::PosText), line_(line), column_(column), value_(value) {
    Name.Borrow(name.text);
    if (!value.empty() && value.back() == '=') [[unlikely]]
      SetPlace(line, column, value);
  }
  void writeText() const;
  void copyAttributes(const TfsXMLItem& source);
  // Room for at least `need` children (a heap array of this item's own from then on).
  void growKids(std::uint32_t need);
  // The child at index taken out of the list, the later ones moved up.
  Owned removeKid(std::uint32_t index);
  void freeChildren();
  // Nothing of its own to free: made in a block, its texts and child list in place or there,
  // and no handle id.
  bool holdsNothing() const noexcept {
    return !ownsKids_ && !HasHandleId() && Name.HoldsNothing() &&
           text_.capacity() <= std::string().capacity();
  }
  // Frees a subtree whose top holds nothing: the items of its block that hold nothing go
  // with their room, without their destructors; any other is freed as usual.
  static void freeInBlock(TfsXMLItem* top);

  mutable Form form_ = Form::Written;
  // kids_ is this item's own heap array; otherwise it is none or room in a block.
  bool ownsKids_ = false;
  std::int32_t line_ = 0;
  std::int32_t column_ = 0;
  TfsXMLItem* parent_ = nullptr;
  mutable std::string_view value_;
  // The children: count_ of them, room for room_. The room past count_ holds no objects.
  Owned* kids_ = nullptr;
  std::uint32_t count_ = 0;
  std::uint32_t room_ = 0;
  TfsXMLBlock* block_ = nullptr;  // the block the item was made in, if any
  mutable std::string text_;
};

// Room for the block of one maker, held by the owner of a short program whose items all go
// before it does (a translation read by a script's compile): the block is made there rather
// than taken from the heap when it fits and the room is free.
class TfsXMLRoom {
 public:
  TfsXMLRoom(std::byte* data, std::size_t size) : data_(data), size_(size) {}
  TfsXMLRoom(const TfsXMLRoom&) = delete;
  TfsXMLRoom& operator=(const TfsXMLRoom&) = delete;
  // True while a block stands in the room (some of its items live).
  bool InUse() const { return used_; }

 private:
  friend class TfsXMLBlock;
  std::byte* data_;
  std::size_t size_;
  bool used_ = false;
};

// Items made together in one allocation, with room for their child lists, as a translated
// program's elements are: each item still frees on its own and may be moved to any other
// tree, and the block goes once its last item is freed. Past the room asked for, items and
// lists come from the heap as usual.
class TfsXMLItemMaker {
 public:
  // Room for items, their children and text bytes of placed values; keepAlive is held as
  // long as the block: the texts that placed names view.
  // room, when given, holds the block if it fits there and is free.
  TfsXMLItemMaker(std::size_t items, std::size_t children,
                  std::shared_ptr<const void> keepAlive = nullptr, std::size_t textBytes = 0,
                  TfsXMLRoom* room = nullptr);
  TfsXMLItemMaker(const TfsXMLItemMaker&) = delete;
  TfsXMLItemMaker& operator=(const TfsXMLItemMaker&) = delete;
  ~TfsXMLItemMaker();

  template <class... Args>
  std::unique_ptr<TfsXMLItem> Make(Args&&... args) {
    if (nextItem_ == endItems_) [[unlikely]]
      return std::unique_ptr<TfsXMLItem>(new TfsXMLItem(std::forward<Args>(args)...));
    auto* item = ::new (static_cast<void*>(nextItem_)) TfsXMLItem(std::forward<Args>(args)...);
    ++nextItem_;
    item->block_ = block_;  // counted by the block from the start
    return std::unique_ptr<TfsXMLItem>(item);
  }
  // An element with its place and text attributes as fields (see SetPlace), named by a view
  // of name: a text that lives as long as keepAlive, or for ever. Past the block's room it
  // is made with a name of its own.
  [[gnu::always_inline]] std::unique_ptr<TfsXMLItem> MakePlaced(std::string_view name,
                                                                std::int32_t line,
                                                                std::int32_t column) {
    if (nextItem_ == endItems_) [[unlikely]]
      return makePlacedApart(name, line, column);
    return Make(TfsXMLItem::BorrowedName{name}, line, column);
  }
  // The value is copied into the block while it has room for it.
  [[gnu::always_inline]] std::unique_ptr<TfsXMLItem> MakePlaced(std::string_view name,
                                                                std::int32_t line,
                                                                std::int32_t column,
                                                                std::string_view value) {
    if (nextItem_ == endItems_ || value.size() > static_cast<std::size_t>(endText_ - nextText_))
        [[unlikely]]
      return makePlacedApart(name, line, column, value);
    // Values are a few characters: copied in place rather than through a call.
    char* kept = nextText_;
    for (std::size_t i = 0; i < value.size(); ++i) kept[i] = value[i];
    nextText_ += value.size();
    return Make(TfsXMLItem::BorrowedName{name}, line, column, std::string_view(kept, value.size()));
  }
  // An element without attributes named by a text that is never freed (a literal).
  std::unique_ptr<TfsXMLItem> MakeNamed(std::string_view name) {
    return Make(TfsXMLItem::BorrowedName{name});
  }
  // Room for exactly count children of an item that has none and no room for them yet.
  void GiveRoom(TfsXMLItem& item, std::size_t count) {
    if (count == 0) return;
    if (count > static_cast<std::size_t>(endKids_ - nextKid_)) [[unlikely]] {
      item.ReserveChildren(static_cast<int>(count));
      return;
    }
    item.kids_ = nextKid_;
    item.room_ = static_cast<std::uint32_t>(count);
    nextKid_ += count;
  }
  // Hands count items over to parent, which has no children yet, as its children in order:
  // at(k) gives the k-th, an item without a parent.
  template <class At>
  void SetChildren(TfsXMLItem& parent, std::size_t count, At&& at) {
    GiveRoom(parent, count);
    for (std::size_t k = 0; k < count; ++k) {
      TfsXMLItem* child = at(k);
      child->parent_ = &parent;
      ::new (static_cast<void*>(parent.kids_ + k)) std::unique_ptr<TfsXMLItem>(child);
    }
    parent.count_ = static_cast<std::uint32_t>(count);
  }
  // A deep copy of source made in the block (Name, Text, Data and the children).
  std::unique_ptr<TfsXMLItem> Copy(const TfsXMLItem& source);
  // Items in source's tree, source included.
  static std::size_t TreeSize(const TfsXMLItem& source);

 private:
  // MakePlaced past the room for items or for values: the name, and the value, kept by the item.
  static std::unique_ptr<TfsXMLItem> makePlacedApart(std::string_view name, std::int32_t line,
                                                     std::int32_t column);
  std::unique_ptr<TfsXMLItem> makePlacedApart(std::string_view name, std::int32_t line,
                                              std::int32_t column, std::string_view value);

  TfsXMLBlock* block_ = nullptr;
  TfsXMLItem* nextItem_ = nullptr;
  TfsXMLItem* endItems_ = nullptr;
  std::unique_ptr<TfsXMLItem>* nextKid_ = nullptr;
  std::unique_ptr<TfsXMLItem>* endKids_ = nullptr;
  char* nextText_ = nullptr;
  char* endText_ = nullptr;
};

class TfsXMLDocument : public kv::HandleObject {
 public:
  TfsXMLDocument() = default;
  // The empty root is made when first asked for: a translation sets its own straight away.
  TfsXMLItem& Root() const {
    if (!root_) root_ = std::make_unique<TfsXMLItem>();
    return *root_;
  }
  // Replaces the root element (used to hand over a tree built elsewhere).
  void SetRoot(std::unique_ptr<TfsXMLItem> root);
  // Hands the root element over and leaves an empty one in its place.
  std::unique_ptr<TfsXMLItem> TakeRoot();

  // Raise ScriptError("Invalid file format") on malformed input; Root then holds what was read.
  void LoadFromText(std::string_view text);
  // Leaves the stream just after the last character the reader consumed.
  void LoadFromStream(std::istream& in);
  void LoadFromFile(const std::string& osPath);
  std::string SaveToText() const;
  void SaveToStream(std::ostream& out) const;
  void SaveToFile(const std::string& osPath) const;

 private:
  mutable std::unique_ptr<TfsXMLItem> root_;
};

// CR, LF, '"', '<', '>' and '&' as decimal character references.
std::string EscapeXMLText(std::string_view s);
// Every "&#n;" becomes the byte n (low byte); a reference that is not decimal raises the
// integer-conversion error.
std::string UnescapeXMLText(std::string_view s);

}  // namespace kv::engine
