/*
 * Keeps an XML tree as linked lists in which a node owns and deletes its children and properties.
 * Children are appended and keep their order, while properties are put at the front, latest first.
 * The text between a node's tags is held in its default property, next to the named ones.
 * Checksums walk the tree without depending on list order, and writing walks it twice, first to
 * measure and then to fill the text.
 */
#include "Utilities/QFT_XMLNode.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace {

const CQFTString& RootTagName() {
  static const CQFTString name(L"xml");
  return name;
}

const CQFT_XMLProperty& EmptyDefaultProperty() {
  static const CQFT_XMLProperty property;
  return property;
}

uint32_t RotateLeft(uint32_t value, unsigned k) {
  // The zero case is separate because shifting a 32-bit value right by 32 is undefined. 0x80000001
  // rotated by 1 gives 3.
  k %= 32;
  return k == 0 ? value : (value << k) | (value >> (32 - k));
}

// The order feeds into the checksum: as signed numbers 0xFFFFFFFF (-1) comes before 1, and an
// unsigned sort would change the results.
void SortAsSigned(std::vector<uint32_t>& values) {
  std::sort(values.begin(), values.end(),
            [](uint32_t a, uint32_t b) { return static_cast<int32_t>(a) < static_cast<int32_t>(b); });
}

}  // namespace

// ---- properties ----

CQFT_XMLProperty::CQFT_XMLProperty() : m_next(nullptr), m_owner(nullptr) {}

CQFT_XMLProperty::CQFT_XMLProperty(const CQFTVariant& value) : m_next(nullptr), m_owner(nullptr) {
  m_value = value;
}

CQFT_XMLProperty::CQFT_XMLProperty(const CQFTString& name, const CQFTVariant& value)
    : m_next(nullptr), m_owner(nullptr) {
  SetName(name);
  SetValue(value);
}

// The links are copied too, so the copy points into the source's list until LinkProperty
// overwrites both of them.
CQFT_XMLProperty::CQFT_XMLProperty(const CQFT_XMLProperty& other)
    : m_value(other.m_value), m_name(other.m_name), m_next(other.m_next), m_owner(other.m_owner) {}

CQFT_XMLProperty::~CQFT_XMLProperty() = default;

// Trimmed because lookups compare the stored name exactly: " id " is stored and found as "id".
void CQFT_XMLProperty::SetName(const CQFTString& name) {
  m_name = name;
  m_name.TrimLeft();
  m_name.TrimRight();
}

void CQFT_XMLProperty::SetValueFromBuffer(CQFTString& text) {
  m_value.SetString(text);
  // Must follow SetString, which clears the mark. The first typed read then fixes the type.
  m_value.SetTypePending(true);
}

uint32_t CQFT_XMLProperty::DataCRC() { return m_name.DataCRC() ^ m_value.DataCRC(); }

// ---- iterators ----

CQFT_XMLNode* CQFT_XMLNode::ChildIterator::Next() {
  CQFT_XMLNode* current = m_current;
  // Steps on before returning, so the caller may delete the returned node; the one after it has to
  // stay.
  if (current) m_current = current->m_nextSibling;
  return current;
}

CQFT_XMLProperty* CQFT_XMLNode::PropertyIterator::Next() {
  CQFT_XMLProperty* current = m_current;
  if (current) m_current = current->m_next;
  return current;
}

// ---- nodes ----

CQFT_XMLNode::CQFT_XMLNode(const CQFTString& tagName)
    : m_nextSibling(nullptr), m_parent(nullptr), m_firstChild(nullptr), m_lastChild(nullptr), m_firstProperty(nullptr) {
  SetTagName(tagName);
  AddEmptyDefaultProperty();
}

CQFT_XMLNode::CQFT_XMLNode(const CQFT_XMLNode& other)
    : m_nextSibling(nullptr), m_parent(nullptr), m_firstChild(nullptr), m_lastChild(nullptr), m_firstProperty(nullptr) {
  *this = other;
}

CQFT_XMLNode::~CQFT_XMLNode() {
  RemoveAllChildren();
  // No default property is added back, since the node is going away.
  RemoveAllProperties(false);
}

void CQFT_XMLNode::OnNodeReadFromStream(CQFT_XMLNode*) {}

// Replaces the content but not the parent and sibling links, so the node keeps its place in its
// tree. The source must not lie below this node, because the old children are deleted before the
// copy.
CQFT_XMLNode& CQFT_XMLNode::operator=(const CQFT_XMLNode& other) {
  if (this == &other) return *this;
  RemoveAllProperties(false);
  RemoveAllChildren();
  m_tagName = other.m_tagName;
  // Linking at the front reverses the order: a, b, c is copied as c, b, a. DataCRC sorts and so is
  // not affected.
  for (CQFT_XMLProperty* p = other.m_firstProperty; p; p = p->m_next) LinkProperty(new CQFT_XMLProperty(*p));
  for (CQFT_XMLNode* c = other.m_firstChild; c; c = c->m_nextSibling) {
    // Children are created as plain nodes whatever class the source child has. The assignment then
    // replaces the default property they start with.
    auto* copy = new CQFT_XMLNode(CQFTString());
    *copy = *c;
    AttachChildNode(copy);
  }
  return *this;
}

void CQFT_XMLNode::Clear() {
  m_tagName.Empty();
  RemoveAllProperties(true);
  RemoveAllChildren();
}

void CQFT_XMLNode::SetTagName(const CQFTString& name) {
  m_tagName = name;
  m_tagName.TrimLeft();
  m_tagName.TrimRight();
}

// Takes ownership: the child is later deleted with this node. It must not be attached elsewhere,
// as its old links are overwritten without being unlinked there.
CQFT_XMLNode* CQFT_XMLNode::AttachChildNode(CQFT_XMLNode* child) {
  if (!child) return nullptr;
  child->m_nextSibling = nullptr;
  child->m_parent = this;
  if (m_lastChild)
    m_lastChild->m_nextSibling = child;
  else
    m_firstChild = child;
  m_lastChild = child;
  return child;
}

void CQFT_XMLNode::RemoveAllChildren() {
  CQFT_XMLNode* child = m_firstChild;
  while (child) {
    // Read before the delete, which destroys the link.
    CQFT_XMLNode* next = child->m_nextSibling;
    delete child;
    child = next;
  }
  m_firstChild = m_lastChild = nullptr;
}

CQFT_XMLNode* CQFT_XMLNode::GetNamedChild(const wchar_t* name) const {
  for (CQFT_XMLNode* c = m_firstChild; c; c = c->m_nextSibling)
    if (c->m_tagName == name) return c;
  return nullptr;
}

// Walks one name per call and recurses for the rest: "/a/b" finds child "a" and asks it for "b".
// Null, blank or "/" gives the node itself, so "a/" gives the same node as "a". A missing step
// gives null.
CQFT_XMLNode* CQFT_XMLNode::GetNodeAtPath(const wchar_t* path) {
  if (!path) return this;
  while (*path && (std::iswspace(static_cast<wint_t>(*path)) || *path == L'/')) ++path;
  if (*path == 0) return this;
  CQFTString rest(path);
  rest.TrimRight();
  const wchar_t* text = rest;
  const wchar_t* slash = std::wcschr(text, L'/');
  const CQFTString first = slash ? CQFTString(text, static_cast<int>(slash - text)) : rest;
  CQFT_XMLNode* child = GetNamedChild(first);
  if (!child) return nullptr;
  // The pointer leads into rest, which stays alive until the recursive call returns.
  return slash ? child->GetNodeAtPath(slash + 1) : child;
}

int CQFT_XMLNode::ChildCount() const {
  int count = 0;
  for (CQFT_XMLNode* c = m_firstChild; c; c = c->m_nextSibling) ++count;
  return count;
}

int CQFT_XMLNode::PropertyCount() const {
  int count = 0;
  for (CQFT_XMLProperty* p = m_firstProperty; p; p = p->m_next) ++count;
  return count;
}

// The root has depth 0. WriteToText uses this as the starting indentation.
int CQFT_XMLNode::Depth() const {
  int depth = 0;
  for (CQFT_XMLNode* p = m_parent; p; p = p->m_parent) ++depth;
  return depth;
}

CQFT_XMLNode* CQFT_XMLNode::GetRoot() {
  CQFT_XMLNode* node = this;
  while (node->m_parent) node = node->m_parent;
  return node;
}

// Does not look for an equal name; callers that need unique names remove the old property first.
void CQFT_XMLNode::LinkProperty(CQFT_XMLProperty* property) {
  property->m_owner = this;
  property->m_next = m_firstProperty;
  m_firstProperty = property;
}

CQFT_XMLProperty* CQFT_XMLNode::AddProperty(const CQFT_XMLProperty* property) {
  if (!property) return nullptr;
  // Copied before the replacement, which may delete the given property.
  auto* copy = new CQFT_XMLProperty(*property);
  RemoveProperty(copy->Name());
  LinkProperty(copy);
  return copy;
}

// Links the given object itself and takes ownership of it, where AddProperty stores a copy.
// Another property with the same name is deleted.
CQFT_XMLProperty* CQFT_XMLNode::AttachProperty(CQFT_XMLProperty* property) {
  if (!property) return nullptr;
  CQFT_XMLProperty* previous = nullptr;
  for (CQFT_XMLProperty* p = m_firstProperty; p; previous = p, p = p->m_next) {
    if (p != property && p->m_name == property->m_name) {
      (previous ? previous->m_next : m_firstProperty) = p->m_next;
      delete p;
      break;
    }
  }
  LinkProperty(property);
  return property;
}

bool CQFT_XMLNode::RemoveProperty(const wchar_t* name) {
  // Trails one step behind p. It is still null when the first property matches, and then the list
  // head is relinked instead.
  CQFT_XMLProperty* previous = nullptr;
  for (CQFT_XMLProperty* p = m_firstProperty; p; previous = p, p = p->m_next) {
    if (p->m_name == name) {
      (previous ? previous->m_next : m_firstProperty) = p->m_next;
      delete p;
      return true;
    }
  }
  return false;
}

void CQFT_XMLNode::RemoveAllProperties(bool addDefault) {
  CQFT_XMLProperty* p = m_firstProperty;
  while (p) {
    CQFT_XMLProperty* next = p->m_next;
    delete p;
    p = next;
  }
  m_firstProperty = nullptr;
  // Keeps a default property on a node that lives on. The destructor and assignment pass false,
  // the latter because the copied list replaces the old one.
  if (addDefault) AddEmptyDefaultProperty();
}

// AddProperty links a copy, so the shared static never becomes part of a list.
void CQFT_XMLNode::AddEmptyDefaultProperty() { AddProperty(&EmptyDefaultProperty()); }

CQFT_XMLProperty* CQFT_XMLNode::GetNamedProperty(const wchar_t* name) const {
  for (CQFT_XMLProperty* p = m_firstProperty; p; p = p->m_next)
    if (p->m_name == name) return p;
  return nullptr;
}

// Reading the values goes through their text form, which also clears their type-pending marks.
uint32_t CQFT_XMLNode::DataCRC() {
  uint32_t result = m_tagName.DataCRC();
  std::vector<uint32_t> properties;
  std::vector<uint32_t> children;
  for (CQFT_XMLProperty* p = m_firstProperty; p; p = p->m_next) properties.push_back(p->DataCRC());
  for (CQFT_XMLNode* c = m_firstChild; c; c = c->m_nextSibling) children.push_back(c->DataCRC());
  SortAsSigned(properties);
  SortAsSigned(children);
  // Rotating by position stops equal values from cancelling out: two children of 5 give 5 ^ 10 =
  // 15 instead of 0. The counter runs on from properties to children, so after two properties the
  // first child is rotated by 2.
  unsigned k = 0;
  for (uint32_t v : properties) result ^= RotateLeft(v, k++);
  for (uint32_t v : children) result ^= RotateLeft(v, k++);
  return result;
}

// ---- writer ----

// Counts characters on the first pass and writes them on the second.
class CQFT_XMLNode::Emitter {
 public:
  // A null pointer selects counting; otherwise the buffer must have room for everything that is
  // put.
  explicit Emitter(wchar_t* out) : m_out(out) {}
  void Put(const wchar_t* text, size_t n) {
    if (m_out) std::wmemcpy(m_out + m_count, text, n);
    m_count += n;
  }
  void Put(const wchar_t* text) { Put(text, std::wcslen(text)); }
  void Put(const CQFTString& text) { Put(text, static_cast<size_t>(text.Length())); }
  void Tabs(int n) {
    for (int i = 0; i < n; ++i) Put(L"\t", 1);
  }
  size_t Count() const { return m_count; }

 private:
  wchar_t* m_out;
  // Serves as both the running total and the next write position, so the two passes advance alike.
  size_t m_count = 0;
};

namespace {
CQFTString EscapedText(CQFTVariant& value) {
  // Works on a copy, so the escaping does not get into the stored value.
  CQFTString text = value.AsString();
  if (text.NeedsXMLEncoding()) text.EncodeXML();
  return text;
}
}  // namespace

// A node with x = 1 and the text "hi" becomes <a x="1">hi</a>; without text and children it
// shortens to <a/>.
void CQFT_XMLNode::WriteNode(Emitter& out, int depth) {
  out.Tabs(depth);
  out.Put(L"<");
  out.Put(m_tagName);
  for (CQFT_XMLProperty* p = m_firstProperty; p; p = p->m_next) {
    if (p->IsDefaultProperty()) continue;
    out.Put(L" ");
    out.Put(p->m_name);
    out.Put(L"=\"");
    out.Put(EscapedText(p->m_value));
    out.Put(L"\"");
  }
  CQFT_XMLProperty* defaultProperty = GetDefaultProperty();
  const CQFTString text = defaultProperty ? EscapedText(defaultProperty->m_value) : CQFTString();
  if (text.IsEmpty() && !m_firstChild) {
    out.Put(L"/>\r\n");
    return;
  }
  out.Put(L">");
  out.Put(text);
  // Line breaks and tabs are added just for nodes with children, so a plain text value gets no
  // extra white space before its end tag.
  if (m_firstChild) {
    out.Put(L"\r\n");
    for (CQFT_XMLNode* c = m_firstChild; c; c = c->m_nextSibling) c->WriteNode(out, depth + 1);
    out.Tabs(depth);
  }
  out.Put(L"</");
  out.Put(m_tagName);
  out.Put(L">\r\n");
}

CQFTString CQFT_XMLNode::WriteToText() {
  // A node written from inside a tree keeps the indentation of its level.
  const int depth = Depth();
  Emitter counter(nullptr);
  WriteNode(counter, depth);
  CQFTString result;
  // Sized by the counting pass, so the tree must not change before the second one. The terminator
  // goes one place after the counted characters.
  wchar_t* buffer = result.GetBufferExact(static_cast<int>(counter.Count()));
  Emitter writer(buffer);
  WriteNode(writer, depth);
  buffer[writer.Count()] = 0;
  // The characters were written straight into the buffer, so the string has to work out its length
  // again.
  result.InvalidateLength();
  result.SetTemporary(true);
  return result;
}

// ---- root ----

CQFT_XMLRootNode::CQFT_XMLRootNode() : CQFT_XMLNode(RootTagName()) {}

// Goes through the node assignment, so the root also takes the source's tag name along with copies
// of its properties and children.
CQFT_XMLRootNode& CQFT_XMLRootNode::operator=(const CQFT_XMLRootNode& other) {
  CQFT_XMLNode::operator=(other);
  return *this;
}
