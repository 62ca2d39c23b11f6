// The frame buffer of a render session and its named attachments.

#include <Orvex/Render/FrameBuffer.h>

#include <algorithm>
#include <new>

#include <Orvex/IMgrConsole.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/MutexLock.h>
#include <Orvex/Render/FrameBufferDisplayDataServer.h>
#include <Orvex/Render/IToneMap.h>

#include "PixelOps.h"

namespace Orvex::Render {

namespace {
// Wraps an API frame buffer and keeps its attachments reachable by index and by name. Init makes
// the float RGBA main attachment at index 0 and a display data server, and AddAttachment appends
// further ones. m_attachments and m_names run in parallel, and m_nameTable maps a name to its
// index. Clearing, copying and teardown hold m_attachmentLock, resizing and filter changes take
// the server's lock, and the pass numbers have a mutex of their own.
const char kMainAttachment[] = "o_color";
// GetAttachmentName returns a reference, so a bad index needs a string that outlives the call.
const std::string kNoName;
}  // namespace

IFrameBuffer* CreateFrameBuffer() { return new (std::nothrow) FrameBuffer(); }

FrameBuffer::FrameBuffer() = default;

FrameBuffer::~FrameBuffer() { Shutdown(); }

// May be called again to change context or size. A false return can come after the old attachments
// are already gone, so the caller must not go on using them.
bool FrameBuffer::Init(IMgrConsole* console, IQuarvelContext* context, int width, int height) {
  if (console == nullptr || context == nullptr) return false;
  {
    // A second Init replaces what the first made, in the context that made it.
    MutexLock lock(&m_attachmentLock);
    DestroyApiFrameBuffer();
  }
  m_console = console;
  m_context = context;
  m_width = width;
  m_height = height;

  m_frameBuffer = context->CreateFrameBuffer();
  if (m_frameBuffer == nullptr) {
    console->Error("%s", "Failed to create framebuffer");
    return false;
  }
  if (!m_frameBuffer->Init(width, height)) {
    console->Error("Failed to init framebuffer (size %dx%d)", width, height);
    return false;
  }
  // The pixel count of the client memory, kept apart from width and height so that
  // CopyAttachmentNormalized can bound its reads.
  m_clientPixels = ImagePixelCount(width, height);
  IQVFrameBufferAttachment* main = m_frameBuffer->CreateAttachment(
      0, IQVFrameBufferAttachment::kFormat_RGBA, IQVFrameBufferAttachment::kDataType_Float, true,
      IQVFrameBufferAttachment::kBlendMode_0, Color4f(0.0f, 0.0f, 0.0f, 0.0f));
  if (main == nullptr) {
    console->Error("%s", "Failed to create main framebuffer attachment");
    return false;
  }
  // Being the first entry, the main attachment gets position 0, the index it was created with and
  // the one stored in the name table.
  m_attachments.push_back(main);
  m_names.push_back(kMainAttachment);
  m_nameTable[kMainAttachment] = 0;
  m_frameBuffer->Bind();

  // A server from an earlier Init is kept and only takes over the new size, so pointers handed out
  // by GetDisplayDataServer stay valid.
  if (m_server != nullptr) return m_server->AdoptSize();
  m_server = new (std::nothrow) FrameBufferDisplayDataServer();
  return m_server != nullptr && m_server->Init(this);
}

// The context pointer is cleared last because DestroyApiFrameBuffer still needs it to destroy the
// frame buffer.
void FrameBuffer::Shutdown() {
  MutexLock lock(&m_attachmentLock);
  delete m_server;
  m_server = nullptr;
  DestroyApiFrameBuffer();
  m_context = nullptr;
}

// Both callers hold m_attachmentLock. The attachments go first, since the frame buffer that made
// them must still exist to destroy them. Calling it again with nothing left is harmless.
void FrameBuffer::DestroyApiFrameBuffer() {
  if (m_frameBuffer != nullptr) {
    for (IQVFrameBufferAttachment* attachment : m_attachments) m_frameBuffer->DestroyAttachment(attachment);
    if (m_context != nullptr) m_context->DestroyFrameBuffer(m_frameBuffer);
    m_frameBuffer = nullptr;
  }
  m_attachments.clear();
  m_names.clear();
  m_nameTable.clear();
  m_clientPixels = 0;
}

// Needs a successful API frame buffer from Init. False can also mean that the server failed to
// adopt the size, in which case the frame buffer itself already has the new one.
bool FrameBuffer::Resize(int width, int height) {
  if (m_frameBuffer == nullptr) return false;
  MutexLock lock(m_server != nullptr ? m_server->GetLock() : nullptr);
  // A failed resize keeps the old size, which every attachment still has.
  if (!m_frameBuffer->Resize(width, height)) return false;
  m_width = width;
  m_height = height;
  m_clientPixels = ImagePixelCount(width, height);
  return m_server == nullptr || m_server->AdoptSize();
}

bool FrameBuffer::SetFilter(IQVFrameBufferFilter* filter) {
  if (m_frameBuffer == nullptr) return false;
  MutexLock lock(m_server != nullptr ? m_server->GetLock() : nullptr);
  return m_frameBuffer->SetFilter(filter);
}

void FrameBuffer::Clear() {
  MutexLock lock(&m_attachmentLock);
  if (m_frameBuffer != nullptr) m_frameBuffer->Clear();
}

void FrameBuffer::ClearAttachment(int index) {
  MutexLock lock(&m_attachmentLock);
  if (m_frameBuffer != nullptr) m_frameBuffer->ClearAttachment(index);
}

// Both numbers change under one lock, so GetPassInfo never pairs a new pass with an old maximum.
// The separate mutex also keeps it from waiting behind a long attachment copy.
void FrameBuffer::SetPassInfo(int pass, int maxPasses) {
  std::lock_guard<std::mutex> guard(m_passLock);
  m_pass = pass;
  m_maxPasses = maxPasses;
}

void FrameBuffer::GetPassInfo(int& pass, int& maxPasses) {
  std::lock_guard<std::mutex> guard(m_passLock);
  pass = m_pass;
  maxPasses = m_maxPasses;
}

bool FrameBuffer::CopyAttachmentNormalized(const std::string& name, Color4fSSE* destination, IToneMap* toneMap) {
  return CopyAttachmentNormalized(GetAttachmentIndex(name), destination, toneMap);
}

// Writes the attachment's pixels, normalised by alpha, to destination and then tone maps them in
// place if a tone map is given. The destination must have room for the whole image.
bool FrameBuffer::CopyAttachmentNormalized(int index, Color4fSSE* destination, IToneMap* toneMap) {
  if (!IsIndex(index) || destination == nullptr) return false;
  int pass = 0, maxPasses = 0;
  // Read before m_attachmentLock is taken, so the two locks are never held together here.
  GetPassInfo(pass, maxPasses);

  MutexLock lock(&m_attachmentLock);
  IQVFrameBufferAttachment* attachment = m_attachments[index];
  // Only float RGBA client memory has the pixel layout read here.
  if (attachment->Format() != IQVFrameBufferAttachment::kFormat_RGBA ||
      attachment->DataType() != IQVFrameBufferAttachment::kDataType_Float)
    return false;
  const auto* source = reinterpret_cast<const Color4fSSE*>(attachment->GetClientBuffer());
  if (source == nullptr) return false;
  // Destroying the API frame buffer sets m_clientPixels to 0 but leaves m_width and m_height
  // alone, so the smaller count is the one that memory can back.
  const size_t count = std::min(ImagePixelCount(m_width, m_height), m_clientPixels);
  for (size_t i = 0; i < count; ++i) destination[i] = NormalizedByAlpha(source[i]);
  if (toneMap != nullptr) {
    // The tone map is told the pass before it maps any colour.
    toneMap->InitPass(pass);
    toneMap->MapColors(destination, destination);
  }
  return true;
}

IDisplayDataServer* FrameBuffer::GetDisplayDataServer() { return m_server; }

bool FrameBuffer::AddAttachment(const std::string& name, IQVFrameBufferAttachment::eFormat format,
                                IQVFrameBufferAttachment::eDataType dataType, bool filterEnabled,
                                IQVFrameBufferAttachment::eBlendMode blendMode, const Color4f& clearColor) {
  // Names must be unique and not empty, because the name table holds one index for each.
  if (name.empty() || m_nameTable.count(name) != 0 || m_frameBuffer == nullptr) return false;
  const int index = GetNumAttachments();
  IQVFrameBufferAttachment* attachment =
      m_frameBuffer->CreateAttachment(index, format, dataType, filterEnabled, blendMode, clearColor);
  if (attachment == nullptr) return false;
  // The lists and the table change only after the API attachment exists, so a failed creation
  // leaves them as they were.
  m_attachments.push_back(attachment);
  m_names.push_back(name);
  m_nameTable[name] = index;
  return true;
}

bool FrameBuffer::RemoveAttachment(int index) {
  // Index 0 is refused: the main attachment lives until the frame buffer is destroyed.
  if (index < 1 || !IsIndex(index) || m_frameBuffer == nullptr) return false;
  IQVFrameBufferAttachment* attachment = m_attachments[index];
  m_nameTable.erase(m_names[index]);
  m_attachments.erase(m_attachments.begin() + index);
  m_names.erase(m_names.begin() + index);
  return m_frameBuffer->DestroyAttachment(attachment);
}

IQVFrameBufferAttachment* FrameBuffer::GetAttachment(int index) {
  return IsIndex(index) ? m_attachments[index] : nullptr;
}

// Gives -1 for an unknown name, which callers must check before using it as an index.
int FrameBuffer::GetAttachmentIndex(const std::string& name) {
  auto found = m_nameTable.find(name);
  return found == m_nameTable.end() ? -1 : found->second;
}

const std::string& FrameBuffer::GetAttachmentName(int index) { return IsIndex(index) ? m_names[index] : kNoName; }

int FrameBuffer::GetAttachmentFormat(int index) { return IsIndex(index) ? m_attachments[index]->Format() : -1; }

int FrameBuffer::GetAttachmentDataType(int index) {
  return IsIndex(index) ? m_attachments[index]->DataType() : -1;
}

// An unknown name returns -1 and leaves the shown attachment unchanged. The index is returned even
// when there is no server to switch.
int FrameBuffer::SetDisplayAttachment(const std::string& name) {
  const int index = GetAttachmentIndex(name);
  if (index >= 0 && m_server != nullptr) m_server->SetShownAttachment(index);
  return index;
}

void FrameBuffer::SetDisplayAttachment(int index) {
  if (IsIndex(index) && m_server != nullptr) m_server->SetShownAttachment(index);
}

void FrameBuffer::NotifyPassCompleted() {
  // The same lock guards CopyAttachmentNormalized, so no attachment is notified in the middle of a
  // copy.
  MutexLock lock(&m_attachmentLock);
  for (IQVFrameBufferAttachment* attachment : m_attachments) attachment->NotifyPassCompleted();
}

}  // namespace Orvex::Render
