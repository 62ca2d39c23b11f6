// The wrapper's manager, context, primitive, buffer, texture and frame-buffer
// interfaces keep the slots of their published order, so that a client
// built against those headers calls the function it names; operations added
// later come after them. Some list their destructor among the operations.

#include <Orvex/IMgrQuarvel.h>
#include <Orvex/IQVBuffer.h>
#include <Orvex/IQVFrameBuffer.h>
#include <Orvex/IQVPrimitive.h>
#include <Orvex/IQVTexImage2D.h>
#include <Orvex/IQuarvelContext.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../../Core/Tests/Support/VirtualSlot.h"

using namespace Orvex;
using testing::IsEmpty;

namespace {

// The manager's virtual destructor holds the first place, ahead of the operations. Declaring it
// further down would move each operation before it up a place, although every call in the source
// would still compile.
TEST(InterfaceSlotTests, ManagerKeepsItsPublishedOrder) {
  // The list is the expected order: an entry's place in it is the place the operation must have in
  // the interface. CreateContext is overloaded, so its bare address is ambiguous and the cast
  // selects one form. The form that wraps an existing handle comes before the one that creates its
  // own.
  EXPECT_THAT(
      MisplacedOperations({
          Destructor(),
          Listed("CreateContext(QVcontext, IMgrConsole*, bool, bool, const int64_t*)",
                 static_cast<IQuarvelContext* (IMgrQuarvel::*)(QVcontext, IMgrConsole*, bool, bool, const int64_t*)>(
                     &IMgrQuarvel::CreateContext)),
          Listed("CreateContext(IMgrConsole*, bool, bool, const int64_t*)",
                 static_cast<IQuarvelContext* (IMgrQuarvel::*)(IMgrConsole*, bool, bool, const int64_t*)>(
                     &IMgrQuarvel::CreateContext)),
          Listed("DestroyContext", &IMgrQuarvel::DestroyContext),
          Listed("SetActiveContext", &IMgrQuarvel::SetActiveContext),
          Listed("GetActiveContext", &IMgrQuarvel::GetActiveContext),
      }),
      IsEmpty());
}

// Inserting an operation in the middle shifts all that follow. Counting the destructor as the
// first entry, Clear is the tenth and RenderFrame the eleventh; a new operation between them would
// take the eleventh place, and an older client calling RenderFrame would run it instead. New
// operations therefore go after CheckVersion, the last entry here.
TEST(InterfaceSlotTests, ContextKeepsItsPublishedOrder) {
  // The two SetViewport forms are separate entries, the rectangle first. Exchanging them compiles
  // everywhere, yet an older client's rectangle reference would arrive where four integers are
  // expected. The names carry the parameter types for overloads only, so that a failure tells the
  // two apart: IsEmpty fails with the contents of the list it was given.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("Release", &IQuarvelContext::Release),
                  Listed("GetConsole", &IQuarvelContext::GetConsole),
                  Listed("CheckError", &IQuarvelContext::CheckError),
                  Listed("IsHardwareAccelerated", &IQuarvelContext::IsHardwareAccelerated),
                  Listed("QueryStateFlag", &IQuarvelContext::QueryStateFlag),
                  Listed("IsShaderSourceSuppressed", &IQuarvelContext::IsShaderSourceSuppressed),
                  Listed("SetViewport(const QVRect&)",
                         static_cast<bool (IQuarvelContext::*)(const QVRect&)>(&IQuarvelContext::SetViewport)),
                  Listed("SetViewport(int, int, int, int)",
                         static_cast<bool (IQuarvelContext::*)(int, int, int, int)>(&IQuarvelContext::SetViewport)),
                  Listed("Clear", &IQuarvelContext::Clear),
                  Listed("RenderFrame", &IQuarvelContext::RenderFrame),
                  Listed("RenderFrameRegion", &IQuarvelContext::RenderFrameRegion),
                  Listed("Stop", &IQuarvelContext::Stop),
                  Listed("CreatePrimitive", &IQuarvelContext::CreatePrimitive),
                  Listed("DestroyPrimitive", &IQuarvelContext::DestroyPrimitive),
                  Listed("GetNullPrimitive", &IQuarvelContext::GetNullPrimitive),
                  Listed("CompileShaderHandle", &IQuarvelContext::CompileShaderHandle),
                  Listed("DeleteShaderHandle", &IQuarvelContext::DeleteShaderHandle),
                  Listed("CreateShader", &IQuarvelContext::CreateShader),
                  Listed("DestroyShader", &IQuarvelContext::DestroyShader),
                  Listed("CreateProgram", &IQuarvelContext::CreateProgram),
                  Listed("DestroyProgram", &IQuarvelContext::DestroyProgram),
                  Listed("CreateTexImage2D", &IQuarvelContext::CreateTexImage2D),
                  Listed("DestroyTexImage2D", &IQuarvelContext::DestroyTexImage2D),
                  Listed("CreateFrameBuffer", &IQuarvelContext::CreateFrameBuffer),
                  Listed("DestroyFrameBuffer", &IQuarvelContext::DestroyFrameBuffer),
                  Listed("CreateBuffer", &IQuarvelContext::CreateBuffer),
                  Listed("DestroyBuffer", &IQuarvelContext::DestroyBuffer),
                  Listed("BindTexture", &IQuarvelContext::BindTexture),
                  Listed("RestoreTexture", &IQuarvelContext::RestoreTexture),
                  Listed("BindPixelPackBuffer", &IQuarvelContext::BindPixelPackBuffer),
                  Listed("RestorePixelPackBuffer", &IQuarvelContext::RestorePixelPackBuffer),
                  Listed("GetMaxRayDepthLimit", &IQuarvelContext::GetMaxRayDepthLimit),
                  Listed("GetRayDepthLimit", &IQuarvelContext::GetRayDepthLimit),
                  Listed("SetRayDepthLimit", &IQuarvelContext::SetRayDepthLimit),
                  Listed("GetVersionString", &IQuarvelContext::GetVersionString),
                  Listed("GetInfoString", &IQuarvelContext::GetInfoString),
                  Listed("GetFrameStatistics", &IQuarvelContext::GetFrameStatistics),
                  Listed("GetHardwareAcceleratorCount", &IQuarvelContext::GetHardwareAcceleratorCount),
                  Listed("QueryHardwareAccelerated", &IQuarvelContext::QueryHardwareAccelerated),
                  Listed("CheckVersion", &IQuarvelContext::CheckVersion),
              }),
              IsEmpty());
}

// Here the destructor comes last of the published entries, after SetTrace. The SetUniform
// overloads fill the sixth to the twenty-eighth place without a gap, so another overload cannot be
// declared beside them for tidiness; it would push SetUniformBlock, SetTrace and the destructor
// down.
TEST(InterfaceSlotTests, PrimitiveKeepsItsPublishedOrder) {
  // The overloads run by kind: primitive handles, textures, integers, matrices, then floats.
  // Within integers and floats the array forms come before the single values, and vectors go from
  // four components down to two. The integer arrays are the irregular part: the form with two ints
  // and a size_t leads, and the plain size_t form follows the vector arrays. Each cast must match
  // its declaration exactly, so a changed parameter type stops this test from compiling instead of
  // failing it at run time.
  EXPECT_THAT(
      MisplacedOperations({
          Listed("SetName", &IQVPrimitive::SetName),
          Listed("GetName", &IQVPrimitive::GetName),
          Listed("Bind", &IQVPrimitive::Bind),
          Listed("GetHandle", &IQVPrimitive::GetHandle),
          Listed("GetQVContext", &IQVPrimitive::GetQVContext),
          Listed("SetUniform(const std::string&, int, size_t, const QVprimitive*)",
                 static_cast<bool (IQVPrimitive::*)(const std::string&, int, size_t, const QVprimitive*)>(
                     &IQVPrimitive::SetUniform)),
          Listed("SetUniform(const std::string&, int, QVprimitive)",
                 static_cast<bool (IQVPrimitive::*)(const std::string&, int, QVprimitive)>(&IQVPrimitive::SetUniform)),
          Listed("SetUniform(const std::string&, int, size_t, _QVtexture* const*)",
                 static_cast<bool (IQVPrimitive::*)(const std::string&, int, size_t, _QVtexture* const*)>(
                     &IQVPrimitive::SetUniform)),
          Listed("SetUniform(const std::string&, int, _QVtexture*)",
                 static_cast<bool (IQVPrimitive::*)(const std::string&, int, _QVtexture*)>(&IQVPrimitive::SetUniform)),
          Listed("SetUniform(const std::string&, int, int, size_t, const int*)",
                 static_cast<bool (IQVPrimitive::*)(const std::string&, int, int, size_t, const int*)>(
                     &IQVPrimitive::SetUniform)),
          Listed("SetUniform(const std::string&, int, int, const Vector4i*)",
                 static_cast<bool (IQVPrimitive::*)(const std::string&, int, int, const Vector4i*)>(
                     &IQVPrimitive::SetUniform)),
          Listed("SetUniform(const std::string&, int, int, const Vector3i*)",
                 static_cast<bool (IQVPrimitive::*)(const std::string&, int, int, const Vector3i*)>(
                     &IQVPrimitive::SetUniform)),
          Listed("SetUniform(const std::string&, int, int, const Vector2i*)",
                 static_cast<bool (IQVPrimitive::*)(const std::string&, int, int, const Vector2i*)>(
                     &IQVPrimitive::SetUniform)),
          Listed("SetUniform(const std::string&, int, size_t, const int*)",
                 static_cast<bool (IQVPrimitive::*)(const std::string&, int, size_t, const int*)>(
                     &IQVPrimitive::SetUniform)),
          Listed(
              "SetUniform(const std::string&, int, const Vector4i&)",
              static_cast<bool (IQVPrimitive::*)(const std::string&, int, const Vector4i&)>(&IQVPrimitive::SetUniform)),
          Listed(
              "SetUniform(const std::string&, int, const Vector3i&)",
              static_cast<bool (IQVPrimitive::*)(const std::string&, int, const Vector3i&)>(&IQVPrimitive::SetUniform)),
          Listed(
              "SetUniform(const std::string&, int, const Vector2i&)",
              static_cast<bool (IQVPrimitive::*)(const std::string&, int, const Vector2i&)>(&IQVPrimitive::SetUniform)),
          Listed("SetUniform(const std::string&, int, int)",
                 static_cast<bool (IQVPrimitive::*)(const std::string&, int, int)>(&IQVPrimitive::SetUniform)),
          Listed("SetUniform(const std::string&, int, size_t, const Matrix44f*)",
                 static_cast<bool (IQVPrimitive::*)(const std::string&, int, size_t, const Matrix44f*)>(
                     &IQVPrimitive::SetUniform)),
          Listed("SetUniform(const std::string&, int, size_t, const Matrix33f*)",
                 static_cast<bool (IQVPrimitive::*)(const std::string&, int, size_t, const Matrix33f*)>(
                     &IQVPrimitive::SetUniform)),
          Listed("SetUniform(const std::string&, int, int, const Vector4f*)",
                 static_cast<bool (IQVPrimitive::*)(const std::string&, int, int, const Vector4f*)>(
                     &IQVPrimitive::SetUniform)),
          Listed("SetUniform(const std::string&, int, int, const Vector3f*)",
                 static_cast<bool (IQVPrimitive::*)(const std::string&, int, int, const Vector3f*)>(
                     &IQVPrimitive::SetUniform)),
          Listed("SetUniform(const std::string&, int, int, const Vector2f*)",
                 static_cast<bool (IQVPrimitive::*)(const std::string&, int, int, const Vector2f*)>(
                     &IQVPrimitive::SetUniform)),
          Listed("SetUniform(const std::string&, int, int, const float*)",
                 static_cast<bool (IQVPrimitive::*)(const std::string&, int, int, const float*)>(
                     &IQVPrimitive::SetUniform)),
          Listed(
              "SetUniform(const std::string&, int, const Vector4f&)",
              static_cast<bool (IQVPrimitive::*)(const std::string&, int, const Vector4f&)>(&IQVPrimitive::SetUniform)),
          Listed(
              "SetUniform(const std::string&, int, const Vector3f&)",
              static_cast<bool (IQVPrimitive::*)(const std::string&, int, const Vector3f&)>(&IQVPrimitive::SetUniform)),
          Listed(
              "SetUniform(const std::string&, int, const Vector2f&)",
              static_cast<bool (IQVPrimitive::*)(const std::string&, int, const Vector2f&)>(&IQVPrimitive::SetUniform)),
          Listed("SetUniform(const std::string&, int, float)",
                 static_cast<bool (IQVPrimitive::*)(const std::string&, int, float)>(&IQVPrimitive::SetUniform)),
          Listed("SetUniformBlock", &IQVPrimitive::SetUniformBlock),
          Listed("SetTrace", &IQVPrimitive::SetTrace),
          Destructor(),
      }),
      IsEmpty());
}

// The buffer has no virtual destructor: the context deletes it as what it is.
TEST(InterfaceSlotTests, BufferKeepsItsPublishedOrder) {
  // With no virtual destructor there is no Destructor entry, and adding one to the interface would
  // take up a place of its own. The const and non-const GetQVBuffer are two functions with two
  // places, the const one first. The casts spell out their return types, a reference to a const
  // pointer and a reference to a plain one, so changing either to return by value would not
  // compile here.
  EXPECT_THAT(
      MisplacedOperations({
          Listed("Init", &IQVBuffer::Init),
          Listed("Shutdown", &IQVBuffer::Shutdown),
          Listed("Resize", &IQVBuffer::Resize),
          Listed("GetSize", &IQVBuffer::GetSize),
          Listed("GetQVBuffer() const", static_cast<_QVbuffer* const& (IQVBuffer::*)() const>(&IQVBuffer::GetQVBuffer)),
          Listed("GetQVBuffer()", static_cast<_QVbuffer*& (IQVBuffer::*)()>(&IQVBuffer::GetQVBuffer)),
      }),
      IsEmpty());
}

// The list spans two interfaces, because IQVTexImage2D continues the order that IQVTexImage
// begins. The destructor therefore stands in the middle, as the last entry of the base part.
TEST(InterfaceSlotTests, TextureKeepsItsPublishedOrder) {
  // A virtual operation added to IQVTexImage, even at its very end, would come before SetImage,
  // the fourth entry here, and move it and everything after it. Additions meant for
  // two-dimensional textures belong after GetQVTexture.
  EXPECT_THAT(MisplacedOperations({
                  Listed("Shutdown", &IQVTexImage::Shutdown),
                  Listed("GenerateMipMaps", &IQVTexImage::GenerateMipMaps),
                  Destructor(),
                  Listed("SetImage", &IQVTexImage2D::SetImage),
                  Listed("SetWrapMode", &IQVTexImage2D::SetWrapMode),
                  Listed("SetMinFilter", &IQVTexImage2D::SetMinFilter),
                  Listed("SetMagFilter", &IQVTexImage2D::SetMagFilter),
                  Listed("GetWidth", &IQVTexImage2D::GetWidth),
                  Listed("GetHeight", &IQVTexImage2D::GetHeight),
                  Listed("GetTextureFormat", &IQVTexImage2D::GetTextureFormat),
                  Listed("GetQVTexture", &IQVTexImage2D::GetQVTexture),
              }),
              IsEmpty());
}

// The destructor follows DestroyAttachment. It takes part in the order like any operation, so a
// new one declared just above it, at what looks like the end of the interface, would still move
// it.
TEST(InterfaceSlotTests, FrameBufferKeepsItsPublishedOrder) {
  // No name is overloaded here, so the plain addresses are enough. Giving one of them, such as
  // Clear, a second form would make its address ambiguous; the entry would then need a cast that
  // names the published form.
  EXPECT_THAT(MisplacedOperations({
                  Listed("Init", &IQVFrameBuffer::Init),
                  Listed("Shutdown", &IQVFrameBuffer::Shutdown),
                  Listed("Resize", &IQVFrameBuffer::Resize),
                  Listed("SetFilter", &IQVFrameBuffer::SetFilter),
                  Listed("Clear", &IQVFrameBuffer::Clear),
                  Listed("ClearAttachment", &IQVFrameBuffer::ClearAttachment),
                  Listed("Bind", &IQVFrameBuffer::Bind),
                  Listed("CreateAttachment", &IQVFrameBuffer::CreateAttachment),
                  Listed("DestroyAttachment", &IQVFrameBuffer::DestroyAttachment),
                  Destructor(),
              }),
              IsEmpty());
}

// Deleting an object through this interface goes through the destructor's place, the thirteenth
// entry. If an operation were inserted before it, an older client's delete would run
// NotifyPassCompleted and the object would not be destroyed.
TEST(InterfaceSlotTests, AttachmentKeepsItsPublishedOrder) {
  // Lock and UnLock are neighbours with separate places, and exchanging them would turn an older
  // client's locking into unlocking without a compile error. The accessors from Format to
  // ClearColor depend on their order in the same way, since only the place decides which value a
  // client reads.
  EXPECT_THAT(MisplacedOperations({
                  Listed("GetQuarvelContext", &IQVFrameBufferAttachment::GetQuarvelContext),
                  Listed("GetIndex", &IQVFrameBufferAttachment::GetIndex),
                  Listed("Lock", &IQVFrameBufferAttachment::Lock),
                  Listed("UnLock", &IQVFrameBufferAttachment::UnLock),
                  Listed("GetQVTexture", &IQVFrameBufferAttachment::GetQVTexture),
                  Listed("GetClientBuffer", &IQVFrameBufferAttachment::GetClientBuffer),
                  Listed("Format", &IQVFrameBufferAttachment::Format),
                  Listed("DataType", &IQVFrameBufferAttachment::DataType),
                  Listed("FilterEnabled", &IQVFrameBufferAttachment::FilterEnabled),
                  Listed("BlendMode", &IQVFrameBufferAttachment::BlendMode),
                  Listed("ClearColor", &IQVFrameBufferAttachment::ClearColor),
                  Listed("NotifyPassCompleted", &IQVFrameBufferAttachment::NotifyPassCompleted),
                  Destructor(),
              }),
              IsEmpty());
}

// Even with two operations the order matters: with the destructor moved to the front, an older
// client asking for GetRadius would destroy the filter instead.
TEST(InterfaceSlotTests, FilterKeepsItsPublishedOrder) {
  // An operation added to the filter goes after the destructor, not beside the two getters, as the
  // destructor is the last published entry and has to stay third.
  EXPECT_THAT(MisplacedOperations({
                  Listed("GetRadius", &IQVFrameBufferFilter::GetRadius),
                  Listed("GetValueAtRadius", &IQVFrameBufferFilter::GetValueAtRadius),
                  Destructor(),
              }),
              IsEmpty());
}

}  // namespace
