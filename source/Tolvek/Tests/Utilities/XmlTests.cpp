/*
 * Checks the XML tree and its reader and writer against each other. Trees are built by hand with
 * the small helpers below, written to text, read back and compared by DataCRC, which depends on
 * names and values but not on their order. An element's text is held in an unnamed default
 * property beside its attributes, and values read from text stay pending until their first typed
 * read. ReadFromText throws on bad input, while ReadFromTextSafe returns -1 for it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Utilities/QFT_XMLException.h"
#include "Utilities/QFT_XMLNode.h"

namespace {

std::wstring W(const CQFTString& s) { return std::wstring(static_cast<const wchar_t*>(s)); }

CQFT_XMLProperty Attribute(const wchar_t* name, const CQFTVariant& value) {
  return CQFT_XMLProperty(CQFTString(name), value);
}

// The new node is handed to the parent and no test deletes it afterwards; the pointer returned
// serves to fill it or to add children below it.
CQFT_XMLNode* AddChild(CQFT_XMLNode& parent, const wchar_t* tag) {
  return parent.AttachChildNode(new CQFT_XMLNode(CQFTString(tag)));
}

// A property made without a name stands for the element's text. It is a local that dies on return,
// so AddProperty has to keep a copy of its own.
void SetText(CQFT_XMLNode& node, const CQFTVariant& value) {
  const CQFT_XMLProperty text(value);
  node.AddProperty(&text);
}

// Lists names in iterator order and skips the default property, which is present even on an
// element without attributes and would otherwise add an entry.
std::vector<std::wstring> AttributeNames(const CQFT_XMLNode& node) {
  std::vector<std::wstring> names;
  CQFT_XMLNode::PropertyIterator it = node.GetPropertyIterator();
  while (CQFT_XMLProperty* p = it.Next())
    if (!p->IsDefaultProperty()) names.push_back(W(p->Name()));
  return names;
}

TEST(QFTXmlTree, WriterLayout) {
  CQFT_XMLRootNode root;
  SetText(*AddChild(root, L"count"), CQFTVariant(2));
  // A root made without a name is written as "xml". Each level adds one tab, lines end in CR LF,
  // and an element holding only text stays on one line.
  EXPECT_EQ(W(root.WriteToText()), L"<xml>\r\n\t<count>2</count>\r\n</xml>\r\n");

  CQFT_XMLNode single(CQFTString(L"light"));
  const CQFT_XMLProperty on = Attribute(L"on", CQFTVariant(true));
  single.AddProperty(&on);
  EXPECT_EQ(W(single.WriteToText()), L"<light on=\"true\"/>\r\n");

  CQFT_XMLNode escaped(CQFTString(L"n"));
  const CQFT_XMLProperty a = Attribute(L"a", CQFTVariant(L"x<y"));
  escaped.AddProperty(&a);
  // With both text and children, the text follows the opening tag directly and the children start
  // on lines of their own. Markup characters are escaped in attributes and text alike.
  SetText(escaped, CQFTVariant(L"1 & 2"));
  CQFT_XMLNode* inner = AddChild(escaped, L"empty");
  EXPECT_EQ(W(escaped.WriteToText()), L"<n a=\"x&lt;y\">1 &amp; 2\r\n\t<empty/>\r\n</n>\r\n");
  EXPECT_EQ(W(inner->WriteToText()), L"\t<empty/>\r\n");  // at its own depth
}

TEST(QFTXmlTree, PropertiesReplaceIgnoringCaseAndCopiesReverseTheirOrder) {
  CQFT_XMLNode node(CQFTString(L"  settings "));
  EXPECT_EQ(W(node.TagName()), L"settings");
  EXPECT_EQ(node.PropertyCount(), 1);  // the default property
  const CQFT_XMLProperty a = Attribute(L"a", CQFTVariant(1));
  const CQFT_XMLProperty b = Attribute(L"b", CQFTVariant(2));
  node.AddProperty(&a);
  node.AddProperty(&b);
  // The attribute added last comes first. A copy lists them the other way round, and a copy of
  // that copy is back in the first order, so nothing should rely on attribute order surviving a
  // copy.
  EXPECT_EQ(AttributeNames(node), (std::vector<std::wstring>{L"b", L"a"}));
  CQFT_XMLNode copy(node);
  EXPECT_EQ(AttributeNames(copy), (std::vector<std::wstring>{L"a", L"b"}));
  CQFT_XMLNode copyOfCopy(copy);
  EXPECT_EQ(AttributeNames(copyOfCopy), (std::vector<std::wstring>{L"b", L"a"}));

  // Names are trimmed and compared without case, so " A " replaces "a" and the count stays at
  // three: the default property, a and b.
  const CQFT_XMLProperty upper = Attribute(L" A ", CQFTVariant(5));
  node.AddProperty(&upper);
  EXPECT_EQ(node.PropertyCount(), 3);
  EXPECT_EQ(node.GetNamedProperty(L"a")->Value().AsInteger(), 5);
  node.AddProperty(node.GetNamedProperty(L"b"));  // re-adding its own property is safe
  EXPECT_EQ(node.GetNamedProperty(L"B")->Value().AsInteger(), 2);
  EXPECT_TRUE(node.RemoveProperty(L"B"));
  EXPECT_FALSE(node.RemoveProperty(L"b"));
  EXPECT_EQ(node.AddProperty(nullptr), nullptr);
  EXPECT_EQ(node.AttachChildNode(nullptr), nullptr);
  // Clearing removes the attributes but leaves a default property, so callers can still fetch it
  // without a null check.
  node.Clear();
  EXPECT_EQ(node.PropertyCount(), 1);
  EXPECT_NE(node.GetDefaultProperty(), nullptr);
}

TEST(QFTXmlTree, PathsDepthRootAndIterators) {
  CQFT_XMLRootNode root;
  CQFT_XMLNode* data = AddChild(root, L"Plugin_Data");
  AddChild(*data, L"version");
  CQFT_XMLNode* properties = AddChild(*data, L"Properties");
  // A path starts below the node it is asked of, so the root's own name is not part of it. Case,
  // outer spaces and slashes at either end make no difference.
  const wchar_t* found[] = {L"plugin_data/properties", L"/PLUGIN_DATA/properties  ", L" / plugin_data/properties/"};
  for (const wchar_t* path : found) EXPECT_EQ(root.GetNodeAtPath(path), properties) << path;
  EXPECT_EQ(root.GetNodeAtPath(L"plugin_data/missing"), nullptr);
  // A path that names nothing, or a null one, yields the starting node itself; only a name that
  // does not match gives null.
  EXPECT_EQ(root.GetNodeAtPath(L" // "), &root);
  EXPECT_EQ(root.GetNodeAtPath(nullptr), &root);
  EXPECT_EQ(properties->Depth(), 2);
  EXPECT_EQ(properties->GetRoot(), &root);
  EXPECT_EQ(data->ChildCount(), 2);
  CQFT_XMLNode::ChildIterator it = data->GetChildIterator();
  // Children come back in the order they were attached, unlike attributes, where the newest is
  // first.
  EXPECT_EQ(W(it.Next()->TagName()), L"version");
  EXPECT_EQ(it.Next(), properties);
  EXPECT_EQ(it.Next(), nullptr);
}

TEST(QFTXmlTree, DataCrcIgnoresOrderButNotValues) {
  // Swapping reverses both the attributes and the children, so one comparison covers both orders.
  // The caller deletes the tree returned.
  auto build = [](bool swapped, int value) {
    auto* root = new CQFT_XMLRootNode();
    const CQFT_XMLProperty a = Attribute(L"a", CQFTVariant(value));
    const CQFT_XMLProperty b = Attribute(L"b", CQFTVariant(L"text"));
    root->AddProperty(swapped ? &b : &a);
    root->AddProperty(swapped ? &a : &b);
    AddChild(*root, swapped ? L"second" : L"first");
    AddChild(*root, swapped ? L"first" : L"second");
    return root;
  };
  CQFT_XMLRootNode* one = build(false, 1);
  CQFT_XMLRootNode* swapped = build(true, 1);
  CQFT_XMLRootNode* changed = build(false, 2);
  EXPECT_EQ(one->DataCRC(), swapped->DataCRC());
  EXPECT_NE(one->DataCRC(), changed->DataCRC());
  delete one;
  delete swapped;
  delete changed;
}

// Records the tag of each node the reader reports, which makes the order of the calls testable.
struct CountingRoot : CQFT_XMLRootNode {
  void OnNodeReadFromStream(CQFT_XMLNode* node) override { heard.push_back(W(node->TagName())); }
  std::vector<std::wstring> heard;
};

// Found by fuzzing: a stray "</?name>" was read as an element named "?name",
// which the written text then read as a processing instruction and dropped.
// A text either fails to read or reads back, once written, to the same tree.
TEST(QFTXmlReader, ElementNamesTheWriterCannotWriteBackAreRefused) {
  const wchar_t* const texts[] = {L"<xml><a>300</?b></a></xml>", L"<xml><a></!b></a></xml>", L"<xml><a>1</a></xml>"};
  for (const wchar_t* text : texts) {
    CQFT_XMLNode first(CQFTString(L""));
    const bool read = first.ReadFromTextSafe(text) > 0;
    // The expectation is drawn from the text itself: the two with "?" or "!" must be refused, and
    // the plain one must be read, so refusing everything would fail too.
    EXPECT_EQ(read, std::wstring(text).find_first_of(L"?!") == std::wstring::npos) << text;
    if (!read) continue;
    CQFT_XMLNode again(CQFTString(L""));
    ASSERT_GT(again.ReadFromTextSafe(first.WriteToText()), 0) << text;
    EXPECT_EQ(again.DataCRC(), first.DataCRC()) << text;
  }
}

TEST(QFTXmlReader, ReadsWhatTheWriterWrites) {
  CQFT_XMLRootNode root;
  CQFT_XMLNode* data = AddChild(root, L"plugin_data");
  const CQFT_XMLProperty version = Attribute(L"version", CQFTVariant(L"1 < 2 & \"3\""));
  data->AddProperty(&version);
  SetText(*AddChild(*data, L"max_num_pass"), CQFTVariant(300));
  AddChild(*data, L"empty");
  const CQFTString text = root.WriteToText();

  CountingRoot read;
  EXPECT_EQ(read.ReadFromText(text), text.Length() - 2);  // up to the last tag, not its line break
  // A node is reported once its closing tag has been read, so children are heard before their
  // parent and the root comes last. An override of OnNodeReadFromStream can therefore count on the
  // children being there.
  EXPECT_EQ(read.heard, (std::vector<std::wstring>{L"max_num_pass", L"empty", L"plugin_data", L"xml"}));
  CQFT_XMLProperty* passes = read.GetNodeAtPath(L"plugin_data/max_num_pass")->GetDefaultProperty();
  // The reader cannot know that 300 is meant as a number, so it leaves the type open and AsInteger
  // settles it.
  EXPECT_TRUE(passes->Value().IsTypePending());
  EXPECT_EQ(passes->Value().AsInteger(), 300);
  EXPECT_EQ(passes->Value().Type(), CQFTVariant::kInteger);
  EXPECT_EQ(read.DataCRC(), root.DataCRC());
  EXPECT_EQ(W(read.GetNodeAtPath(L"plugin_data")->GetNamedProperty(L"version")->Value().AsString()),
            L"1 < 2 & \"3\"");
}

TEST(QFTXmlReader, ForgivingForms) {
  // The content column shows what becomes of the text. In the third case the outer spaces go, but
  // the space on each side of the child stays, giving "one  two" with two spaces. In the last,
  // named entities are decoded while the numeric one is left as written.
  struct Case {
    const wchar_t* text;
    const wchar_t* tag;
    const wchar_t* content;
    int children;
  } cases[] = {
      {L"<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<root a=\"1\">x</root>", L"root", L"x", 0},
      {L"<empty/>", L"empty", L"", 0},
      {L"<e>  one <c/> two  </e>", L"e", L"one  two", 1},
      {L"<Case>t</CASE>", L"Case", L"t", 0},
      {L"<a><!----><b/></a>", L"a", L"", 1},
      {L"<p>&lt;&#65;&gt;</p>", L"p", L"<&#65;>", 0},
  };
  for (const Case& c : cases) {
    // The node starts with another tag name to show that reading replaces it.
    CQFT_XMLNode node(CQFTString(L"old"));
    ASSERT_GT(node.ReadFromTextSafe(c.text), 0) << c.text;
    EXPECT_EQ(W(node.TagName()), c.tag);
    EXPECT_EQ(W(node.GetDefaultProperty()->Value().AsString()), c.content) << c.text;
    EXPECT_EQ(node.ChildCount(), c.children);
  }
  CQFT_XMLNode first{CQFTString()};
  // The result is the number of characters used: "<a/>" is four, and a caller could go on reading
  // from there.
  EXPECT_EQ(first.ReadFromText(L"<a/><b/>"), 4);  // only the first element is read
}

TEST(QFTXmlReader, RepairsTagsWithStrayAmpersands) {
  CQFT_XMLNode node{CQFTString()};
  // A bare "&" in the tag does not fail the read. The value "a & b" is kept as written, the
  // attribute with a space after its "=" is dropped, and "&amp;" stays undecoded, whereas a
  // well-formed tag has its entities decoded.
  ASSERT_GT(node.ReadFromTextSafe(L"<n good=\"a & b\" bad= \"x\" also=\"&amp;\"/>"), 0);
  EXPECT_EQ(W(node.GetNamedProperty(L"good")->Value().AsString()), L"a & b");
  EXPECT_EQ(node.GetNamedProperty(L"bad"), nullptr);
  EXPECT_EQ(W(node.GetNamedProperty(L"also")->Value().AsString()), L"&amp;");
}

TEST(QFTXmlReader, Failures) {
  // The codes tell two kinds of missing end apart: kTagNotFound when an expected tag never
  // appears, including the closing one of "<a>text", and kEndTagNotFound when a tag or declaration
  // was begun but its ">" never comes.
  struct Case {
    const wchar_t* text;
    int32_t code;
  } cases[] = {
      {L"<a>text", CQFT_XMLException::kTagNotFound},
      {L"no tag at all", CQFT_XMLException::kTagNotFound},
      {L"<a", CQFT_XMLException::kEndTagNotFound},
      {L"<?xml never closed", CQFT_XMLException::kEndTagNotFound},
      {L"<a flag/>", CQFT_XMLException::kMalformedTag},
      {L"<a x=\"1\" trailing/>", CQFT_XMLException::kMalformedTag},
  };
  for (const Case& c : cases) {
    CQFT_XMLNode node{CQFTString()};
    try {
      // This call must throw, so the line after it is reached only when the reader wrongly accepts
      // the text.
      node.ReadFromText(c.text);
      ADD_FAILURE() << "no error for " << static_cast<const void*>(c.text);
    } catch (const CQFT_XMLException& e) {
      EXPECT_EQ(e.Code(), c.code) << W(e.Message()).size();
    }
    // The same node is read again after the failed attempt, so a failure must leave it usable.
    EXPECT_EQ(node.ReadFromTextSafe(c.text), -1);
  }
  CQFT_XMLNode node{CQFTString()};
  // Null and empty text count as failures, not as a read of zero characters.
  EXPECT_EQ(node.ReadFromTextSafe(nullptr), -1);
  EXPECT_EQ(node.ReadFromTextSafe(L""), -1);

  // Opens 1200 elements inside one another and closes none; the read still has to come back with
  // -1.
  std::wstring deep;
  for (int i = 0; i < 1200; ++i) deep += L"<d>";
  EXPECT_EQ(node.ReadFromTextSafe(deep.c_str()), -1);
}

}  // namespace
