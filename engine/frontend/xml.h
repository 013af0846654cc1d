// The engine's small XML trees: grammars, intermediate programs and copies of designators.
// Only the subset the engine writes is read: elements with attributes, the header and comments;
// text between tags is skipped. Attribute texts are kept exactly as they stand in the tag.
// Items and documents are handle objects, so that scripts can name them; an item's id dies
// with it, and an item that never got one costs nothing extra.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/handle_table.h"

namespace kv::engine {

// Deeper documents are refused on loading, so that consumers may walk them recursively.
inline constexpr int kMaxXmlDepth = 10000;

class TfsXMLItem final : public kv::HandleObject {
 public:
  TfsXMLItem() = default;
  explicit TfsXMLItem(std::string name, std::string text = {})
      : Name(std::move(name)), text_(std::move(text)) {}
  // An item with its place, and its text attribute's value, as SetPlace gives them.
  TfsXMLItem(std::string_view name, std::int32_t line, std::int32_t column)
      : Name(name), line_(line), column_(column), form_(Form::Pos) {}
  TfsXMLItem(std::string_view name, std::int32_t line, std::int32_t column, std::string_view value)
      : Name(name), text_(value), line_(line), column_(column), form_(Form::PosText) {
    if (!value.empty() && value.back() == '=') [[unlikely]]
      SetPlace(line, column, value);
  }
  TfsXMLItem(const TfsXMLItem&) = delete;
  TfsXMLItem& operator=(const TfsXMLItem&) = delete;
  // Frees the whole subtree without recursion.
  ~TfsXMLItem() override;

  std::string Name;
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
    return form_ == Form::PosText ? std::string_view(text_) : std::string_view();
  }
  // Text appended to out, without writing it into a placed item.
  void AppendText(std::string& out) const;
  std::int32_t Data = 0;

  TfsXMLItem* Parent() const { return parent_; }
  int Count() const { return static_cast<int>(children_.size()); }
  // Raises the list-index error for an index outside 0..Count()-1.
  TfsXMLItem& Items(int index) const;
  TfsXMLItem& operator[](int index) const { return Items(index); }
  const std::vector<std::unique_ptr<TfsXMLItem>>& Children() const { return children_; }

  // A new empty child appended last.
  TfsXMLItem& Add();
  TfsXMLItem& Add(std::string name, std::string text = {});
  // Room for this many children without reallocation.
  void ReserveChildren(int count) { children_.reserve(static_cast<std::size_t>(count)); }
  // Takes an item that has no parent (one made by Detach or created free).
  TfsXMLItem& AddItem(std::unique_ptr<TfsXMLItem> item) {
    // Most elements have a few children: one allocation for the first four.
    if (children_.capacity() == 0) children_.reserve(4);
    item->parent_ = this;
    children_.push_back(std::move(item));
    return *children_.back();
  }
  TfsXMLItem& InsertItem(int index, std::unique_ptr<TfsXMLItem> item);
  // Moves an item of some tree (not an ancestor of this one) to the end of this one's children.
  TfsXMLItem& AddItem(TfsXMLItem& item);
  TfsXMLItem& InsertItem(int index, TfsXMLItem& item);
  // Takes this item out of its parent's list; null for an item without a parent.
  std::unique_ptr<TfsXMLItem> Detach();
  // Hands every child over (each without a parent) and leaves the list empty.
  std::vector<std::unique_ptr<TfsXMLItem>> TakeChildren();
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
  // (and the value in text_), the text not written yet.
  enum class Form : std::uint8_t { Written, Pos, PosText };
  void writeText() const;
  void copyAttributes(const TfsXMLItem& source);

  TfsXMLItem* parent_ = nullptr;
  std::vector<std::unique_ptr<TfsXMLItem>> children_;
  mutable std::string text_;
  std::int32_t line_ = 0;
  std::int32_t column_ = 0;
  mutable Form form_ = Form::Written;
};

class TfsXMLDocument : public kv::HandleObject {
 public:
  TfsXMLDocument() : root_(std::make_unique<TfsXMLItem>()) {}
  TfsXMLItem& Root() const { return *root_; }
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
  std::unique_ptr<TfsXMLItem> root_;
};

// CR, LF, '"', '<', '>' and '&' as decimal character references.
std::string EscapeXMLText(std::string_view s);
// Every "&#n;" becomes the byte n (low byte); a reference that is not decimal raises the
// integer-conversion error.
std::string UnescapeXMLText(std::string_view s);

}  // namespace kv::engine
