#pragma once
// The host's text document format (see platform/ulvane/README.md): reading
// into a document and writing a document out.

#include <string>
#include <vector>

#include <ulvane/KvViewport.h>

class CUlvaneDoc;

struct UlvaneDocumentViews {
  std::vector<KV_3dmView> views;
  std::vector<std::pair<int, int>> sizes;  // pixel size of each view
};

// Reads the text into the document (which should be empty). False with a
// message naming the line on any error; what was read stays in the document.
bool UlvaneReadDocumentText(const std::string& text, CUlvaneDoc& doc, UlvaneDocumentViews& views, std::string& error);
std::string UlvaneWriteDocumentText(const CUlvaneDoc& doc, const UlvaneDocumentViews& views);
