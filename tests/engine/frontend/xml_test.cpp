#include "engine/frontend/xml.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <sstream>

#include "engine/runtime/values/errors.h"
#include "platform/handle_table.h"

namespace kv::engine {
namespace {

std::string loadError(std::string_view text) {
  TfsXMLDocument doc;
  try {
    doc.LoadFromText(text);
  } catch (const ScriptError& e) {
    return e.what();
  }
  return {};
}

TEST(XmlRead, MalformedInputRaisesInvalidFileFormat) {
  const char* cases[] = {
      "<a/>",                                   // no header
      "<?xml version=\"1.0\"?><a x=\"<\"/>",    // '<' inside a tag
      "<?xml version=\"1.0\"?><a><b",           // stream ends inside a tag
      "<?xml version=\"1.0\"?><a><b></c></a>",  // closing tag does not match
      "<?xml version=\"1.0\"?><!-- never closed",
  };
  for (const char* text : cases) EXPECT_EQ(loadError(text), "Invalid file format") << text;
}

TEST(XmlRead, MissingClosingTagsAtTheEndAreAccepted) {
  TfsXMLDocument doc;
  doc.LoadFromText("<?xml version=\"1.0\"?><a><b><c/>");
  ASSERT_EQ(doc.Root().Name, "a");
  ASSERT_EQ(doc.Root().Count(), 1);
  EXPECT_EQ(doc.Root()[0].Name, "b");
  EXPECT_EQ(doc.Root()[0][0].Name, "c");
}

TEST(XmlRead, CommentEndsAtFirstGreaterThanAfterTwoDashes) {
  // The text after "-- x >" is read as text between tags and skipped.
  TfsXMLDocument doc;
  doc.LoadFromText("<?xml version=\"1.0\"?><a><!-- one -- two > three --><b/><!----></a>");
  ASSERT_EQ(doc.Root().Count(), 1);
  EXPECT_EQ(doc.Root()[0].Name, "b");
}

TEST(XmlRead, SelfClosingFormsAndClosingTagCase) {
  TfsXMLDocument doc;
  doc.LoadFromText("<?xml version=\"1.0\"?><Root k=\"v\"><x/><y a=\"1\"/><z /><w></w></ROOT>");
  TfsXMLItem& r = doc.Root();
  EXPECT_EQ(r.Name, "Root");
  EXPECT_EQ(r.Text(), "k=\"v\"");
  ASSERT_EQ(r.Count(), 4);
  EXPECT_EQ(r[0].Name, "x");
  EXPECT_EQ(r[1].Text(), "a=\"1\"");
  EXPECT_EQ(r[2].Name, "z");
  EXPECT_EQ(r[2].Text(), "");
  EXPECT_EQ(r[3].Name, "w");
  EXPECT_EQ(r[3].Count(), 0);
}

TEST(XmlRead, StreamIsLeftAfterTheOutermostElement) {
  std::istringstream in("<?xml version=\"1.0\"?><a><b/></a>TAIL");
  TfsXMLDocument doc;
  doc.LoadFromStream(in);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "TAIL");
}

TEST(XmlRead, DeepNestingIsAnErrorNotACrash) {
  std::string text = "<?xml version=\"1.0\"?>";
  for (int i = 0; i < kMaxXmlDepth + 5; ++i) text += "<a>";
  EXPECT_EQ(loadError(text), msg::kXmlTooDeep);
  // Just below the limit loads, and the tree is freed without recursion.
  std::string ok = "<?xml version=\"1.0\"?>";
  for (int i = 0; i < kMaxXmlDepth - 1; ++i) ok += "<a>";
  EXPECT_EQ(loadError(ok), "");
}

TEST(XmlItem, FreesBranchedTreesOfAnyDepth) {
  // Freeing walks down a path kept on the stack up to 64 levels and on the heap below; a
  // tree that branches on every level, copied and cut, must be freed whole and once (the
  // sanitizer checks the freeing), also across that boundary and far below it.
  for (int depth : {1, 2, 33, 63, 64, 65, 200, 20000}) {
    auto root = std::make_unique<TfsXMLItem>("r");
    TfsXMLItem* level = root.get();
    for (int i = 0; i < depth; ++i) {
      level->Add("leaf", "text=\"a long enough attribute text\"");
      TfsXMLItem& next = level->Add("n");
      level->Add("leaf").Add("x");
      level = &next;
    }
    TfsXMLItem copy;
    copy.CopyTree(root.get());
    EXPECT_EQ(copy.Count(), 3) << depth;
    root.reset();
    std::unique_ptr<TfsXMLItem> middle = copy[1].Detach();
    EXPECT_EQ(copy.Count(), 2) << depth;
  }
}

TEST(XmlWrite, ElementsAttributesAndEmptyItems) {
  TfsXMLDocument doc;
  doc.Root().Name = "p";
  doc.Root().Add("e");
  TfsXMLItem& b = doc.Root().Add("b", " pos=\"1:1\"");
  b.Add("c", "text=\"x\"");
  EXPECT_EQ(doc.SaveToText(),
            "<?xml version=\"1.0\"?><p><e/><b pos=\"1:1\"><c text=\"x\"/></b></p>");

  TfsXMLDocument again;
  again.LoadFromText(doc.SaveToText());
  EXPECT_EQ(again.SaveToText(), doc.SaveToText());
}

TEST(XmlWrite, LargeDocumentRoundTripsThroughStreams) {
  TfsXMLDocument doc;
  doc.Root().Name = "root";
  for (int i = 0; i < 2000; ++i) {
    doc.Root().Add("item", "text=\"" + EscapeXMLText("v<" + std::to_string(i) + ">&") + "\"");
  }
  std::stringstream s;
  doc.SaveToStream(s);
  EXPECT_EQ(s.str(), doc.SaveToText());
  TfsXMLDocument back;
  back.LoadFromStream(s);
  ASSERT_EQ(back.Root().Count(), 2000);
  EXPECT_EQ(back.Root()[1999].Prop("text"), "v<1999>&");
}

TEST(XmlWrite, FilesRoundTripAndMissingFilesRaise) {
  const std::string path = ::testing::TempDir() + "kvoran_xml_test.xml";
  TfsXMLDocument doc;
  doc.Root().Name = "r";
  doc.Root().Add("c", "text=\"" + EscapeXMLText("\xC0&\"") + "\"");
  doc.SaveToFile(path);
  TfsXMLDocument back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.Root()[0].Prop("text"), "\xC0&\"");
  std::remove(path.c_str());
  EXPECT_THROW(back.LoadFromFile(path), ScriptError);
  try {
    doc.Root().Items(7);
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (7)");
  }
}

TEST(XmlEscape, EscapesAndUnescapes) {
  EXPECT_EQ(EscapeXMLText("a\"b<c>d&e\r\n"), "a&#34;b&#60;c&#62;d&#38;e&#13;&#10;");
  EXPECT_EQ(UnescapeXMLText("a&#34;b&#60;&#38;#60;"), "a\"b<&#60;");
  EXPECT_EQ(UnescapeXMLText("&#321;"), "A");   // low byte of 321
  EXPECT_EQ(UnescapeXMLText("x&#1"), "x&#1");  // too short to be a reference
  EXPECT_THROW(UnescapeXMLText("&#x41;"), ScriptError);
  EXPECT_THROW(UnescapeXMLText("&#;;;"), ScriptError);
}

TEST(XmlItem, PropFindsOnlyTheFirstOccurrence) {
  TfsXMLItem item("e", "text=\"&#34;q&#34;\" pos=\"2:3\"");
  EXPECT_EQ(item.Prop("text"), "\"q\"");
  EXPECT_EQ(item.Prop("POS"), "2:3");
  EXPECT_EQ(item.Prop("missing"), "");
  TfsXMLItem tail("e", "addtext=\"x\" text=\"y\"");
  EXPECT_EQ(tail.Prop("text"), "");
  EXPECT_EQ(tail.Prop("addtext"), "x");
  TfsXMLItem cyr("e", "\xC8\xCC\xDF=\"v\"");  // name in Cyrillic capitals
  EXPECT_EQ(cyr.Prop("\xE8\xEC\xFF"), "v");
}

TEST(XmlItem, PropViewReadsLikePropWithoutACopy) {
  struct Case {
    const char* text;
    const char* name;
    const char* value;
  };
  const Case cases[] = {
      {"text=\"sin\" pos=\"1:50\"", "pos", "1:50"},
      {"text=\"sin\" pos=\"1:50\"", "TEXT", "sin"},
      {"pos=\"1:5\"", "pos", "1:5"},
      {"text=\"&#60;=\" pos=\"3:4\"", "text", "<="},
      {"addtext=\"x\" text=\"y\"", "text", ""},  // the first match is inside addtext
      // The first pos=" is the one whose quote closes the text value.
      {"text=\"a pos=\" pos=\"1:2\"", "pos", " pos="},
      {"text=\"unclosed", "text", "unclosed"},
      {"text=\"\"", "text", ""},
      {"te", "text", ""},
      {"", "pos", ""},
      {"\xC8\xCC\xDF=\"v\"", "\xE8\xEC\xFF", "v"},
  };
  for (const Case& c : cases) {
    const TfsXMLItem item("e", c.text);
    std::string scratch;
    const std::string_view view = item.PropView(c.name, scratch);
    EXPECT_EQ(view, c.value) << c.text << " / " << c.name;
    EXPECT_EQ(item.Prop(c.name), c.value) << c.text << " / " << c.name;
  }
  // A value without references is read in place; an escaped one is unescaped into scratch.
  const TfsXMLItem plain("e", "text=\"abc\"");
  std::string scratch;
  const std::string_view view = plain.PropView("text", scratch);
  EXPECT_TRUE(view.data() >= plain.Text().data() &&
              view.data() < plain.Text().data() + plain.Text().size());
  const TfsXMLItem escaped("e", "text=\"a&#34;b\"");
  EXPECT_EQ(escaped.PropView("text", scratch), "a\"b");
  EXPECT_EQ(scratch, "a\"b");
}

TEST(XmlItem, AttributesReadAloneOrInPairs) {
  // The values of text, pos and addtext in each text, as the first-occurrence rule gives them.
  struct Case {
    const char* text;
    const char* values[3];
  };
  const Case cases[] = {
      {"text=\"sin\" pos=\"1:50\"", {"sin", "1:50", ""}},
      {"pos=\"1:5\" TEXT=\"a&#34;b\"", {"a\"b", "1:5", ""}},
      {"addtext=\"x\" text=\"y\" pos=\"2:2\"", {"", "2:2", "x"}},
      {"xpos=\"1\" pos=\"2\"", {"", "", ""}},
      {"text=\"u\" text=\"l\"", {"u", "", ""}},
      // Not in the written form: the rule reads these its own way.
      {"text=\"a pos=\" pos=\"1:2\"", {"a pos=", " pos=", ""}},
      {"text=\"v=\"pos=\"3:3\"", {"v=", "", ""}},
      {"text=\"a\"  pos=\"1:1\"", {"a", "1:1", ""}},
      {"text=x pos=\"1:1\"", {"", "1:1", ""}},
      {"text=\"unclosed", {"unclosed", "", ""}},
      {"te", {"", "", ""}},
      {"", {"", "", ""}},
  };
  const char* names[3] = {"text", "pos", "addtext"};
  const auto value = [](const TfsXMLItem::RawAttr& v) {
    return v.escaped ? UnescapeXMLText(v.text) : std::string(v.text);
  };
  for (const Case& c : cases) {
    const TfsXMLItem item("e", c.text);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(item.Prop(names[i]), c.values[i]) << c.text << " / " << names[i];
      for (int j = 0; j < 3; ++j) {
        if (i == j) continue;
        TfsXMLItem::RawAttr vi;
        TfsXMLItem::RawAttr vj;
        item.RawProps(names[i], names[j], vi, vj);
        EXPECT_EQ(value(vi), c.values[i]) << c.text << " / " << names[i] << " with " << names[j];
        EXPECT_EQ(value(vj), c.values[j]) << c.text << " / " << names[j] << " with " << names[i];
      }
    }
  }
}

TEST(XmlItem, PosAndTextReadLikeProp) {
  const char* texts[] = {
      "pos=\"1:5\"",
      "text=\"sin\" pos=\"1:50\"",
      "text=\"a&#34;b\" pos=\"2:&#49;\"",
      "text=\"\" pos=\"\"",
      "text=\"a=b\" pos=\"1=\"",
      "text=\"v=\" pos=\"3\"",  // the '=' before the quote is a candidate of its own
      "text=\"xpos=\" pos=\"3\"",
      "pos=\"1\" text=\"t\"",
      "text=\"t\" pos=\"1\" pos=\"2\"",
      "text=\"t\"  pos=\"1\"",
      "text=\"t\" pos=\"unclosed",
      "pos=\"unclosed",
      "text=\"t\"",
      "POS=\"1\"",
      "addtext=\"x\" text=\"y\" pos=\"2:2\"",
      "",
  };
  for (const char* t : texts) {
    const TfsXMLItem item("e", t);
    TfsXMLItem::RawAttr pos;
    TfsXMLItem::RawAttr text;
    item.PosAndText(pos, text);
    EXPECT_EQ(pos.escaped ? UnescapeXMLText(pos.text) : std::string(pos.text), item.Prop("pos"))
        << t;
    EXPECT_EQ(text.escaped ? UnescapeXMLText(text.text) : std::string(text.text), item.Prop("text"))
        << t;
  }
}

// An item given its place as fields reads, writes, copies and saves exactly as the same item
// with its attribute text written out.
TEST(XmlItem, PlacedItemsReadAsTheirWrittenText) {
  struct Case {
    int line, column;
    const char* value;  // nullptr: pos alone
    const char* written;
  };
  const Case cases[] = {
      {1, 5, nullptr, "pos=\"1:5\""},
      {12, 0, "sin", "text=\"sin\" pos=\"12:0\""},
      {1, 7, "", "text=\"\" pos=\"1:7\""},
      {2, 3, "'a&b \"q\" <x>'\r\n",
       "text=\"'a&#38;b &#34;q&#34; &#60;x&#62;'&#13;&#10;\" pos=\"2:3\""},
      {3, 1, "v=", "text=\"v=\" pos=\"3:1\""},  // a closing quote after '='
      {3, 1, "pos=", "text=\"pos=\" pos=\"3:1\""},
      {4, 2, "a pos=b", "text=\"a pos=b\" pos=\"4:2\""},
  };
  const std::string_view names[] = {"pos", "text", "POS", "tExt", "os", "ext", "t", "", "unit"};
  for (const Case& c : cases) {
    TfsXMLItem placed("e");
    if (c.value)
      placed.SetPlace(c.line, c.column, c.value);
    else
      placed.SetPlace(c.line, c.column);
    const TfsXMLItem written("e", c.written);
    for (std::string_view name : names) {
      EXPECT_EQ(placed.Prop(name), written.Prop(name)) << c.written << " " << name;
      std::string scratch;
      EXPECT_EQ(placed.PropView(name, scratch), written.Prop(name)) << c.written << " " << name;
    }
    TfsXMLItem copy;
    copy.CopyTree(&placed);
    TfsXMLDocument saved;
    saved.Root().Name = "r";
    saved.Root().AddItem(std::make_unique<TfsXMLItem>("e")).CopyTree(&placed);
    EXPECT_EQ(saved.SaveToText(),
              std::string("<?xml version=\"1.0\"?><r><e ") + c.written + "/></r>");
    EXPECT_EQ(placed.Text(), c.written);
    EXPECT_FALSE(placed.Placed());
    EXPECT_EQ(placed.Prop("text"), written.Prop("text"));
    EXPECT_EQ(copy.Text(), c.written);
  }
  TfsXMLItem item("e");
  item.SetPlace(1, 2, "x");
  ASSERT_TRUE(item.Placed());
  EXPECT_EQ(item.PlaceText(), "x");
  item.SetText("unit=\"u\"");
  EXPECT_FALSE(item.Placed());
  EXPECT_EQ(item.Prop("pos"), "");
  EXPECT_EQ(item.Prop("unit"), "u");
}

TEST(XmlItem, ItemsMadeTogetherOutliveTheirMakerAndItsRoom) {
  // A maker with room for two items and one child: the rest come from the heap. Items of one
  // block are freed in any order, the block with the last, the maker long gone.
  std::unique_ptr<TfsXMLItem> a, b, c;
  {
    TfsXMLItemMaker maker(2, 1);
    a = maker.MakePlaced("a", 1, 2);
    b = maker.MakePlaced("b", 3, 4, "x=");
    c = maker.MakePlaced("c", 5, 6, "v");
    maker.GiveRoom(*a, 1);
    maker.GiveRoom(*b, 2);
  }
  EXPECT_EQ(b->Text(), "text=\"x=\" pos=\"3:4\"");
  EXPECT_EQ(c->PlaceText(), "v");
  b->AddItem(std::move(c));
  a->AddItem(std::make_unique<TfsXMLItem>("heap"));
  a->Add("grown");  // past the block's room for a's children
  a->AddItem(std::move(b));
  EXPECT_EQ(a->Count(), 3);
  EXPECT_EQ((*a)[2][0].Name, "c");
  std::unique_ptr<TfsXMLItem> moved = (*a)[2].Detach();
  a.reset();
  EXPECT_EQ(moved->Name, "b");
  moved->Name = "renamed";
  EXPECT_EQ(moved->Name, "renamed");
}

TEST(XmlItem, ABlockInARoomGivesItBackWithItsLastItem) {
  // The room holds one block at a time: a second maker, or one too large for it, takes the
  // heap; the room is free again once the last item of its block is gone, however freed.
  alignas(std::max_align_t) std::byte bytes[4096];
  TfsXMLRoom room(bytes, sizeof bytes);
  std::unique_ptr<TfsXMLItem> top, moved, apart, large;
  {
    TfsXMLItemMaker maker(3, 2, nullptr, 8, &room);
    TfsXMLItemMaker second(1, 0, nullptr, 0, &room);
    TfsXMLItemMaker tooLarge(100, 0, nullptr, 0, &room);
    top = maker.MakePlaced("top", 1, 1);
    maker.SetChildren(*top, 2, [&](std::size_t k) {
      return maker.MakePlaced(k == 0 ? "leaf" : "node", 1, 2, "v").release();
    });
    apart = second.MakePlaced("apart", 2, 1);
    large = tooLarge.MakePlaced("large", 3, 1);
    EXPECT_TRUE(room.InUse());
  }
  moved = (*top)[1].Detach();
  apart.reset();
  large.reset();
  top.reset();
  EXPECT_TRUE(room.InUse());  // moved still stands in it
  EXPECT_EQ(moved->PlaceText(), "v");
  moved.reset();
  EXPECT_FALSE(room.InUse());
  {
    TfsXMLItemMaker again(1, 0, nullptr, 0, &room);
    std::unique_ptr<TfsXMLItem> item = again.MakePlaced("again", 1, 1);
    EXPECT_TRUE(room.InUse());
  }
  EXPECT_FALSE(room.InUse());
}

TEST(XmlItem, FreeingATreeOfOneBlockFreesWhatItsItemsHold) {
  // Items of one block that hold nothing go without their destructors; those with a long name
  // or text, a child list of their own, a handle id, or from the heap or another block are
  // freed as usual, at any depth (the path past 64 levels is kept on the heap).
  for (int depth : {1, 64, 65, 200}) {
    TfsXMLItemMaker other(1, 0);
    std::unique_ptr<TfsXMLItem> top;
    HandleTable::Id id = 0;
    {
      TfsXMLItemMaker maker(3 * static_cast<std::size_t>(depth) + 4, 2 * depth + 4);
      top = maker.MakePlaced("top", 1, 1);
      TfsXMLItem* level = top.get();
      for (int i = 0; i < depth; ++i) {
        maker.GiveRoom(*level, 2);
        level->AddItem(maker.MakePlaced("leaf", 1, 2, "v"));
        level = &level->AddItem(maker.MakePlaced("n", 1, 3));
      }
      level->AddItem(maker.MakePlaced("long", 1, 4, std::string(100, 'x')));
      level->AddItem(maker.MakePlaced("renamed", 1, 5)).Name = std::string(50, 'n');
      id = HandleTable::instance().addBorrowed(&level->AddItem(maker.MakePlaced("named", 1, 6)));
      level->AddItem(std::make_unique<TfsXMLItem>("heap")).Add("below");
      level->AddItem(other.MakePlaced("foreign", 1, 7)).Add("x");
    }
    ASSERT_NE(HandleTable::instance().find(id), nullptr);
    top.reset();
    EXPECT_EQ(HandleTable::instance().find(id), nullptr) << depth;
  }
}

TEST(XmlItem, TreeOperations) {
  TfsXMLItem root("root");
  TfsXMLItem& a = root.Add("a");
  TfsXMLItem& b = root.Add("B");
  EXPECT_EQ(root.Find("b"), 1);
  EXPECT_EQ(root.Find("c"), -1);
  EXPECT_EQ(&root.FindItem("A"), &a);
  root.FindItem("c");
  EXPECT_EQ(root.Count(), 3);
  EXPECT_THROW(root.Items(3), ScriptError);
  EXPECT_THROW(root.Items(-1), ScriptError);

  // Moving an item detaches it from its old parent.
  TfsXMLItem& child = a.Add("child");
  b.AddItem(child);
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(child.Parent(), &b);
  EXPECT_EQ(&child.Root(), &root);
  root.InsertItem(0, child);
  EXPECT_EQ(&root[0], &child);
  EXPECT_EQ(b.Count(), 0);

  TfsXMLItem copy;
  copy.CopyTree(&root);
  EXPECT_EQ(copy.Count(), 4);
  EXPECT_EQ(copy[0].Name, "child");
  copy.CopyTree(nullptr);
  EXPECT_EQ(copy.Count(), 0);

  root.Clear();
  EXPECT_EQ(root.Count(), 0);
}

}  // namespace
}  // namespace kv::engine
