// The XML reader: a forgiving reader of the writer's own dialect. Elements,
// attributes in double quotes, text, the five named entities, and processing
// instructions and comments between tags. A tag that fails validation is
// rebuilt from its well-formed parts and validated again.

#include <cwchar>
#include <cwctype>

#include "Utilities/QFTDebugOutput.h"
#include "Utilities/QFT_XMLException.h"
#include "Utilities/QFT_XMLNode.h"

namespace {

// Deeper nesting than this is refused instead of exhausting the stack.
constexpr int kMaxNesting = 1000;

[[noreturn]] void Fail(int32_t code, const CQFTString& context) { throw CQFT_XMLException(code, context); }

bool IsLeadingTagChar(wchar_t c) { return c == L'<' || c == L'/' || c == L' '; }
bool IsTrailingTagChar(wchar_t c) { return c == L'>' || c == L'/' || c == L' '; }

// The tag without its leading "<", "/", spaces and trailing ">", "/", spaces.
CQFTString TrimTag(const CQFTString& tag) {
  const wchar_t* text = tag;
  int start = 0;
  int end = tag.Length();
  while (start < end && IsLeadingTagChar(text[start])) ++start;
  while (end > start && IsTrailingTagChar(text[end - 1])) --end;
  return CQFTString(text + start, end - start);
}

const wchar_t* Find(const wchar_t* from, wchar_t c) { return std::wcschr(from, c); }

// Scans the next tag from `pos`, skipping processing instructions and
// comments; moves `pos` past the tag's ">".
CQFTString ScanTag(const wchar_t*& pos);

// Throws kMalformedTag unless the quotes pair up, the angle brackets balance and each "&" starts
// one of the five entities. ScanTag cuts the tag at its first ">", so the bracket test trips on a
// second "<" inside it.
void ValidateTag(const CQFTString& tag) {
  if (tag.Count(L'"') % 2 != 0) Fail(CQFT_XMLException::kMalformedTag, tag);
  if (tag.Count(L'<') != tag.Count(L'>')) Fail(CQFT_XMLException::kMalformedTag, tag);
  for (const wchar_t* amp = Find(tag, L'&'); amp; amp = Find(amp + 1, L'&')) {
    const wchar_t* semicolon = Find(amp, L';');
    if (!semicolon || !QFTIsXMLEntity(amp, static_cast<int>(semicolon - amp) + 1))
      Fail(CQFT_XMLException::kMalformedTag, tag);
  }
}

// Appends the attribute whose "=" stands at `equals`, when it is well formed.
void ParseRepairAttribute(const CQFTString& tag, int equals, CQFTString& out) {
  const wchar_t* text = tag;
  // Walks back to just after the preceding space, stopping at index 1 to leave out the "<". In <a
  // b="1"> the "=" is at 4 and start ends at 3, giving the name b.
  int start = equals;
  while (start > 1 && text[start - 1] != L' ') --start;
  const CQFTString name(text + start, equals - start);
  if (name.IsEmpty() || !QFTIsValidTagName(name)) return;
  if (text[equals + 1] != L'"') return;
  const wchar_t* close = Find(text + equals + 2, L'"');
  if (!close) return;
  CQFTString value(text + equals + 2, static_cast<int>(close - (text + equals + 2)));
  value.EncodeXML();
  out += L" ";
  out += name;
  out += L"=\"";
  out += value;
  out += L"\"";
}

CQFTString RepairTag(const CQFTString& tag) {
  const CQFTString name = QFTTagNameFromTag(tag);
  const int length = tag.Length();
  // Without a name nothing can be rebuilt, and the unchanged tag fails ScanTag's second
  // validation. The length test keeps the index length - 2 below from going negative.
  if (name.IsEmpty() || length < 2) return tag;
  const wchar_t* text = tag;
  const bool selfClosing = text[length - 2] == L'/' && text[length - 1] == L'>';
  CQFTString repaired(L"<");
  repaired += name;
  for (int i = 0; i < length; ++i)
    if (text[i] == L'=') ParseRepairAttribute(tag, i, repaired);
  repaired += selfClosing ? L"/>" : L">";
  return repaired;
}

CQFTString ScanTag(const wchar_t*& pos) {
  const wchar_t* start = pos;
  const wchar_t* lt = Find(pos, L'<');
  if (!lt) Fail(CQFT_XMLException::kTagNotFound, CQFTString(start));
  while (lt[1] == L'?') {
    const wchar_t* end = std::wcsstr(lt, L"?>");
    if (!end) Fail(CQFT_XMLException::kEndTagNotFound, CQFTString(start));
    lt = Find(end, L'<');
    if (!lt) Fail(CQFT_XMLException::kTagNotFound, CQFTString(start));
  }
  while (lt[1] == L'!' && lt[2] == L'-' && lt[3] == L'-') {
    // Looks for the full "-->" because a comment may itself contain "<" or ">".
    const wchar_t* end = std::wcsstr(lt, L"-->");
    if (!end) Fail(CQFT_XMLException::kEndTagNotFound, CQFTString(start));
    lt = Find(end, L'<');
    if (!lt) Fail(CQFT_XMLException::kTagNotFound, CQFTString(start));
  }
  const wchar_t* gt = Find(lt, L'>');
  if (!gt) Fail(CQFT_XMLException::kEndTagNotFound, CQFTString(start));
  CQFTString tag(lt, static_cast<int>(gt - lt) + 1);
  pos = gt + 1;
  try {
    // A tag gets one repair; if the rebuilt text fails too, the second ValidateTag's exception
    // leaves ScanTag.
    ValidateTag(tag);
  } catch (const CQFT_XMLException&) {
    tag = RepairTag(tag);
    ValidateTag(tag);
  }
  return tag;
}

}  // namespace

bool QFTIsXMLEntity(const wchar_t* text, int length) {
  static const wchar_t* const kEntities[] = {L"&quot;", L"&apos;", L"&lt;", L"&gt;", L"&amp;"};
  const CQFTString candidate(text, length);
  for (const wchar_t* entity : kEntities)
    if (candidate == entity) return true;
  return false;
}

// Accepts the letters a to z in either case, digits, "_" and, except in first place, "-". An empty
// name passes, so ParseRepairAttribute tests for that itself.
bool QFTIsValidTagName(const CQFTString& name) {
  const int length = name.Length();
  for (int i = 0; i < length; ++i) {
    const char c = static_cast<char>(std::towlower(static_cast<unsigned char>(name.GetAtAnsi(i))));
    const bool valid = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || (c == '-' && i > 0);
    if (!valid) {
      QFTDebugOutput(QFTFormat(L"Invalid XML tag syntax - %S\n", static_cast<const wchar_t*>(name)));
      return false;
    }
  }
  return true;
}

CQFTString QFTTagNameFromTag(const CQFTString& tag) {
  CQFTString name = TrimTag(tag);
  const wchar_t* text = name;
  const wchar_t* space = Find(text, L' ');
  if (space) name.Truncate(static_cast<int>(space - text));
  return name;
}

bool CQFT_XMLNode::IsClosingTagOf(const CQFTString& tag) const {
  const wchar_t* text = tag;
  // The "</" test is needed because QFTTagNameFromTag drops the slash and gives the same name for
  // <a> and </a>.
  return tag.Length() >= 2 && text[0] == L'<' && text[1] == L'/' && QFTTagNameFromTag(tag) == m_tagName;
}

// Sets the tag name, then consumes the rest from the front, one attribute per pass. With b="1"
// c="2" the first pass cuts off b, then =", then 1", and leaves c="2" for the next. A remainder
// without "=" or a quoted value throws.
void CQFT_XMLNode::ParseAttributes(const CQFTString& tag) {
  SetTagName(QFTTagNameFromTag(tag));
  CQFTString rest = TrimTag(tag);
  const wchar_t* text = rest;
  const wchar_t* space = Find(text, L' ');
  if (!space) return;
  rest.DeleteFront(static_cast<int>(space - text) + 1);
  while (!rest.IsEmpty()) {
    const wchar_t* r = rest;
    const wchar_t* equals = Find(r, L'=');
    if (!equals) Fail(CQFT_XMLException::kMalformedTag, tag);
    CQFTString name(r, static_cast<int>(equals - r));
    name.TrimLeft();
    rest.DeleteFront(static_cast<int>(equals - r));
    r = rest;
    const wchar_t* open = Find(r, L'"');
    if (!open) Fail(CQFT_XMLException::kMalformedTag, tag);
    rest.DeleteFront(static_cast<int>(open - r) + 1);
    r = rest;
    const wchar_t* close = Find(r, L'"');
    if (!close) Fail(CQFT_XMLException::kMalformedTag, tag);
    CQFTString value(r, static_cast<int>(close - r));
    rest.DeleteFront(static_cast<int>(close - r) + 1);
    rest.TrimLeft();
    // Decoded only after the closing quote has been found, so that an encoded &quot; cannot end
    // the value early.
    value.DecodeXML();
    auto* property = new CQFT_XMLProperty();
    property->SetName(name);
    property->SetValueFromBuffer(value);
    // The name must be set before this call, since AttachProperty replaces a property of the same
    // name. The node owns the property from here on.
    AttachProperty(property);
  }
}

int CQFT_XMLNode::ReadFromText(const wchar_t* text) { return ReadElement(text, 0); }

// Returns the characters consumed, counted from text and including anything skipped before the
// tag. Text around children is joined into one default property: <a>x<b/>y</a> gives a the text
// xy.
int CQFT_XMLNode::ReadElement(const wchar_t* text, int nesting) {
  if (nesting > kMaxNesting) Fail(CQFT_XMLException::kNoValidXML, CQFTString(L"Elements nested too deeply"));
  Clear();
  const wchar_t* pos = text;
  const CQFTString tag = ScanTag(pos);
  ParseAttributes(tag);
  // A name written back would read as a processing instruction or a comment.
  const wchar_t* name = m_tagName;
  if (name != nullptr && (name[0] == L'?' || name[0] == L'!')) Fail(CQFT_XMLException::kMalformedTag, tag);
  const int tagLength = tag.Length();
  const bool empty = tagLength >= 2 && static_cast<const wchar_t*>(tag)[tagLength - 2] == L'/';
  if (!empty) {
    CQFTString content;
    for (;;) {
      const wchar_t* chunk = pos;
      const wchar_t* lt = Find(chunk, L'<');
      if (!lt) Fail(CQFT_XMLException::kTagNotFound, CQFTString(chunk));
      content.Append(chunk, static_cast<int>(lt - chunk));
      const wchar_t* scan = chunk;
      // This is a look ahead through scan; pos takes over its position only when the tag closes
      // this element. Otherwise the child scans the same tag again from chunk.
      const CQFTString next = ScanTag(scan);
      if (IsClosingTagOf(next)) {
        pos = scan;
        break;
      }
      // Attached before it is read, so that GetRoot in the child's own call reaches the top of the
      // tree.
      CQFT_XMLNode* child = AttachChildNode(new CQFT_XMLNode(CQFTString()));
      // The child counts from chunk, not from its tag. In <a>x<b/>y</a> chunk is at offset 3 and
      // the child consumes x<b/>, 5 characters, so pos moves to 8.
      pos = chunk + child->ReadElement(chunk, nesting + 1);
    }
    content.TrimLeft();
    content.TrimRight();
    // Decoding waits until the tags have been scanned, so a decoded "<" is not taken for markup.
    // Content of nothing but whitespace adds no property.
    content.DecodeXML();
    if (!content.IsEmpty()) {
      auto* property = new CQFT_XMLProperty();
      property->SetValueFromBuffer(content);
      AttachProperty(property);
    }
  }
  GetRoot()->OnNodeReadFromStream(this);
  return static_cast<int>(pos - text);
}

// A failed read does not restore the node: ReadElement clears it before scanning, so it may be
// left holding the part read before the error.
int CQFT_XMLNode::ReadFromTextSafe(const wchar_t* text) {
  if (!text || text[0] == 0) return -1;
  try {
    return ReadFromText(text);
  } catch (...) {
    return -1;
  }
}
