/*
 * Owns one 2D texture of the API and sets its image, filters and wrap modes. Init has to succeed
 * before SetImage accepts an image, and Shutdown gives the texture back and resets size and
 * format. SetImage and the parameter setters borrow the context's 2D binding: BindTexture saves
 * the current texture under a lock, and RestoreTexture puts it back.
 */
#include <Orvex/QVTexImage2D.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IQuarvelContext.h>


namespace Orvex {

namespace {

const char kSourceFile[] = "..\\..\\Source\\QuarvelWrapper\\QVTexImage";

// Both tables are indexed by the texture format and must keep the same order. Entries 2 and 4 are
// both QV_RGB; only the data type tells them apart, bytes for 2 and floats for 4.
const QVenum kFormatCodes[IQVTexImage::kTF_Count] = {0, QV_LUMINANCE, QV_RGB, QV_RGBA, QV_RGB, QV_RGBA, QV_LUMINANCE};
const QVenum kDataTypeCodes[IQVTexImage::kTF_Count] = {0,        QV_UNSIGNED_BYTE, QV_UNSIGNED_BYTE, QV_UNSIGNED_BYTE,
                                                      QV_FLOAT, QV_FLOAT,         QV_FLOAT};

}  // namespace

QVTexImage2D::~QVTexImage2D() {
  Shutdown();
  m_context = nullptr;
}

bool QVTexImage2D::Init() {
  qvGenTextures(1, &m_texture);
  if (m_texture != nullptr) return true;
  // The failure is this answer: its error is taken, so that the thread's next
  // checked call does not report it as its own.
  qvGetError();
  return false;
}

void QVTexImage2D::Shutdown() {
  if (m_texture != nullptr) qvDeleteTextures(1, &m_texture);
  m_texture = nullptr;
  m_width = 0;
  m_height = 0;
  m_format = kTF_None;
}

bool QVTexImage2D::SetImage(int width, int height, IQVTexImage::TextureFormat format, int wrap,
                            int minFilter, int magFilter, void* data, bool clientStorage) {
  if (m_context == nullptr || m_texture == nullptr) return false;
  // The three table lookups each check the format; past the tables the
  // image is refused instead of being read from outside them.
  bool known = format >= 0 && format < kTF_Count;
  ORVEX_ASSERT_AT(known, "eFormat < IQVTexImage::kTF_Count", kSourceFile, 51, nullptr);
  ORVEX_ASSERT_AT(known, "eFormat < IQVTexImage::kTF_Count", kSourceFile, 60, nullptr);
  ORVEX_ASSERT_AT(known, "eFormat < IQVTexImage::kTF_Count", kSourceFile, 69, nullptr);
  // Refused before any field changes, so the size and format of the previous image stay recorded.
  if (!known) return false;
  m_width = width;
  m_height = height;
  m_format = format;
  QVenum formatCode = kFormatCodes[format];
  // The context's texture lock is held from here to RestoreTexture, so nothing in between may
  // return early.
  m_context->BindTexture(m_texture);
  if (clientStorage) qvPixelStorei(QV_CLIENT_STORAGE, 1);
  qvTexImage2D(QV_TEXTURE_2D, 0, static_cast<QVint>(formatCode), width, height, 0, formatCode,
               kDataTypeCodes[format], data);
  // The setting belongs to the API's pixel store, not to this texture; left on, it would apply to
  // later uploads too.
  if (clientStorage) qvPixelStorei(QV_CLIENT_STORAGE, 0);
  qvTexParameteri(QV_TEXTURE_2D, QV_TEXTURE_MIN_FILTER, minFilter);
  qvTexParameteri(QV_TEXTURE_2D, QV_TEXTURE_MAG_FILTER, magFilter);
  qvTexParameteri(QV_TEXTURE_2D, QV_TEXTURE_WRAP_S, wrap);
  qvTexParameteri(QV_TEXTURE_2D, QV_TEXTURE_WRAP_T, wrap);
  m_context->RestoreTexture();
  return true;
}

// A second name of 0 means that there is only one parameter to set, as the filter setters use it.
void QVTexImage2D::SetParameters(QVenum first, int firstValue, QVenum second, int secondValue) {
  if (m_context == nullptr) return;
  m_context->BindTexture(m_texture);
  qvTexParameteri(QV_TEXTURE_2D, first, firstValue);
  if (second != 0) qvTexParameteri(QV_TEXTURE_2D, second, secondValue);
  m_context->RestoreTexture();
}

void QVTexImage2D::SetWrapMode(int wrapS, int wrapT) {
  SetParameters(QV_TEXTURE_WRAP_S, wrapS, QV_TEXTURE_WRAP_T, wrapT);
}

void QVTexImage2D::SetMinFilter(int filter) { SetParameters(QV_TEXTURE_MIN_FILTER, filter, 0, 0); }

void QVTexImage2D::SetMagFilter(int filter) { SetParameters(QV_TEXTURE_MAG_FILTER, filter, 0, 0); }

bool QVTexImage2D::GenerateMipMaps() {
  qvBindTexture(QV_TEXTURE_2D, m_texture);
  qvGenerateMipmap(QV_TEXTURE_2D);
  return qvGetError() == 0;
}

}  // namespace Orvex
