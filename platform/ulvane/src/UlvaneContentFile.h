#pragma once
// Render-kit contents in the document format:
//
//   content KIND "Name" type TYPE [id UUID]
//     param "name" TYPE VALUE
//     extra "param" "requirement" TYPE VALUE
//     projection N | env-mapping N | mapping-channel N          (textures)
//     repeat X Y Z | offset X Y Z | rotation X Y Z | adjust NAME VALUE
//     child "slot" KIND type TYPE [id UUID] [name "Name"]
//       ... the same lines ...
//     end-child
//   end-content
//   current KIND UUID
//
// KIND is material, environment or texture; TYPE a registered type name or
// a type uuid; value types are null, bool, int, float, double, color R G B A,
// vector X Y Z, string "text" and uuid U.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <ulvane/MpxContent.h>

class CUlvaneDoc;

class UlvaneContentReader {
 public:
  // Inside a content block.
  bool Active() const { return !m_open.empty(); }
  // "content ...": opens a block.
  bool Begin(const std::vector<std::string>& words, std::string& error);
  // A line inside the block; "end-content" attaches the content to the
  // document.
  bool Line(const std::vector<std::string>& words, CUlvaneDoc& doc, std::string& error);

 private:
  std::vector<std::unique_ptr<CUlMpxContent>> m_open;  // the content, then open children
};

// "current KIND UUID": the document's current content of a kind.
bool UlvaneReadCurrentContent(const std::vector<std::string>& words, CUlvaneDoc& doc, std::string& error);
// Every top-level content of the document and the current contents.
void UlvaneWriteContents(std::ostream& out, const CUlvaneDoc& doc);
