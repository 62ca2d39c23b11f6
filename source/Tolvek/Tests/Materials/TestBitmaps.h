#pragma once
// Bitmap textures over real image files for the material tests: small
// plain images written into the test process's image folder (which is on
// the host's texture search path, so contents and classic records may name
// them alone).

#include <string>

#include <ulvane/MpxContent.h>

#include "TestImages.h"

// Writes a 2 x 2 image of one colour under the name (any extension: the
// host reads images by their bytes) and answers the name.
inline std::wstring TestBitmapFile(const std::string& name, float r = 0.5f, float g = 0.5f, float b = 0.5f) {
  TestImageFolder::Get().WriteBmp(name, PlainImage(2, 2, r, g, b));
  return KV_Widen(name);
}

// Makes a bitmap content show the file, read at its own size.
inline void ShowTestBitmap(CUlMpxContent& bitmap, const std::wstring& file) {
  bitmap.SetParameter(L"filename", CUlMpxVariant(file.c_str()));
  bitmap.SetParameter(L"pixel-width", CUlMpxVariant(2));
  bitmap.SetParameter(L"pixel-height", CUlMpxVariant(2));
}
