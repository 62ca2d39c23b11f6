#pragma once
// A small XML tree: elements with a tag name, named properties and children.
// The property with the empty name (the default property) holds an element's
// text; the others are its attributes. Properties are listed most recent
// first; children keep the order in which they were attached. The writer
// produces indented text (tabs, CR LF); the reader (QFT_XMLReader.cpp) reads
// that dialect back.

#include <cstdint>

#include "Utilities/QFTFixAlloc.h"
#include "Utilities/QFTString.h"
#include "Utilities/QFTVariant.h"

class CQFT_XMLNode;

class CQFT_XMLProperty : public CQFTFixAlloc {
 public:
  CQFT_XMLProperty();
  explicit CQFT_XMLProperty(const CQFTVariant& value);
  CQFT_XMLProperty(const CQFTString& name, const CQFTVariant& value);
  CQFT_XMLProperty(const CQFT_XMLProperty& other);
  CQFT_XMLProperty& operator=(const CQFT_XMLProperty&) = delete;
  virtual ~CQFT_XMLProperty();

  const CQFTString& Name() const { return m_name; }
  void SetName(const CQFTString& name);
  CQFTVariant& Value() { return m_value; }
  void SetValue(const CQFTVariant& value) { m_value = value; }
  // The reader's form: the text becomes a string value marked type-pending.
  void SetValueFromBuffer(CQFTString& text);
  bool IsDefaultProperty() const { return m_name.IsEmpty(); }
  uint32_t DataCRC();
  CQFT_XMLProperty* Next() const { return m_next; }
  CQFT_XMLNode* Owner() const { return m_owner; }

 private:
  friend class CQFT_XMLNode;
  CQFTVariant m_value;
  CQFTString m_name;
  CQFT_XMLProperty* m_next;
  CQFT_XMLNode* m_owner;
};

class CQFT_XMLNode : public CQFTFixAlloc {
 public:
  class ChildIterator {
   public:
    explicit ChildIterator(CQFT_XMLNode* first) : m_current(first) {}
    // The current child (null at the end); moves on to its next sibling.
    CQFT_XMLNode* Next();

   private:
    CQFT_XMLNode* m_current;
  };
  class PropertyIterator {
   public:
    explicit PropertyIterator(CQFT_XMLProperty* first) : m_current(first) {}
    CQFT_XMLProperty* Next();

   private:
    CQFT_XMLProperty* m_current;
  };

  explicit CQFT_XMLNode(const CQFTString& tagName);
  CQFT_XMLNode(const CQFT_XMLNode& other);
  virtual ~CQFT_XMLNode();
  // Called by the reader on the tree's root after each node has been read,
  // innermost first and the root last.
  virtual void OnNodeReadFromStream(CQFT_XMLNode* node);
  // Deep copy; the copy lists the properties in reverse order.
  CQFT_XMLNode& operator=(const CQFT_XMLNode& other);

  void Clear();
  void SetTagName(const CQFTString& name);
  const CQFTString& TagName() const { return m_tagName; }

  CQFT_XMLNode* AttachChildNode(CQFT_XMLNode* child);
  void RemoveAllChildren();
  CQFT_XMLNode* GetNamedChild(const wchar_t* name) const;
  CQFT_XMLNode* GetNodeAtPath(const wchar_t* path);
  int ChildCount() const;
  int PropertyCount() const;
  int Depth() const;
  CQFT_XMLNode* GetRoot();
  CQFT_XMLNode* Parent() const { return m_parent; }
  CQFT_XMLNode* NextSibling() const { return m_nextSibling; }
  ChildIterator GetChildIterator() const { return ChildIterator(m_firstChild); }
  PropertyIterator GetPropertyIterator() const { return PropertyIterator(m_firstProperty); }

  // Replaces a property of the same name (ignoring case) by a copy of the
  // given one, listed first; returns the copy (null for null).
  CQFT_XMLProperty* AddProperty(const CQFT_XMLProperty* property);
  // The same, taking over a property allocated with new.
  CQFT_XMLProperty* AttachProperty(CQFT_XMLProperty* property);
  bool RemoveProperty(const wchar_t* name);
  void RemoveAllProperties(bool addDefault = true);
  void AddEmptyDefaultProperty();
  CQFT_XMLProperty* GetNamedProperty(const wchar_t* name) const;
  CQFT_XMLProperty* GetDefaultProperty() const { return GetNamedProperty(L""); }

  // Order-independent fingerprint of the subtree.
  uint32_t DataCRC();
  CQFTString WriteToText();

  // Replaces this node's content with the first element of the text; returns
  // the characters consumed. Throws CQFT_XMLException.
  int ReadFromText(const wchar_t* text);
  // -1 for a null or empty text and for any failure.
  int ReadFromTextSafe(const wchar_t* text);

 private:
  class Emitter;
  void LinkProperty(CQFT_XMLProperty* property);
  void WriteNode(Emitter& out, int depth);
  int ReadElement(const wchar_t* text, int nesting);
  bool IsClosingTagOf(const CQFTString& tag) const;
  void ParseAttributes(const CQFTString& tag);

  CQFTString m_tagName;
  CQFT_XMLNode* m_nextSibling;
  CQFT_XMLNode* m_parent;
  CQFT_XMLNode* m_firstChild;
  CQFT_XMLNode* m_lastChild;
  CQFT_XMLProperty* m_firstProperty;
};

class CQFT_XMLRootNode : public CQFT_XMLNode {
 public:
  // A node with the tag name "xml".
  CQFT_XMLRootNode();
  CQFT_XMLRootNode(const CQFT_XMLRootNode& other) : CQFT_XMLNode(other) {}
  ~CQFT_XMLRootNode() override = default;
  CQFT_XMLRootNode& operator=(const CQFT_XMLRootNode& other);
};

// Tag-level helpers of the reader.
bool QFTIsValidTagName(const CQFTString& name);
CQFTString QFTTagNameFromTag(const CQFTString& tag);
bool QFTIsXMLEntity(const wchar_t* text, int length);
