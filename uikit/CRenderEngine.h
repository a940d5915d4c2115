#pragma once
// Drawing helpers over GDI and image decoding (PNG and the like through stb_image).

#include <windows.h>

#include "uikit/TImageInfo.h"

class CRenderEngine {
 public:
  // Decodes an encoded image into a premultiplied 32-bit DIB; false when it cannot.
  static bool LoadImageFromMemory(const unsigned char* data, size_t size, TImageInfo& out);
  static void FreeImage(TImageInfo& image);
  // Stretches the image over the rectangle with its alpha, clipped to clip.
  static void DrawImage(HDC hDC, const TImageInfo& image, const RECT& rc, const RECT& clip);
  // Fills with an AARRGGBB colour (alpha honoured).
  static void DrawColor(HDC hDC, const RECT& rc, DWORD argb);
  static void DrawBorder(HDC hDC, const RECT& rc, int size, DWORD argb);
  static void DrawText(HDC hDC, const RECT& rc, LPCTSTR text, DWORD argb, HFONT font, UINT style);
};
