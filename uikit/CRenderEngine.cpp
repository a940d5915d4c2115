/*
 * GDI drawing helpers. PNG data is decoded by stb_image into a 32-bit top-down DIB section with
 * premultiplied alpha, and the caller owns it until FreeImage. DrawImage alpha-blends such a
 * bitmap through a temporary memory DC. DrawColor uses a solid brush for opaque colours and
 * otherwise a premultiplied 1x1 DIB stretched by DrawImage. DrawBorder is four DrawColor calls,
 * and DrawText restores every DC setting it changes.
 */
#include "uikit/CRenderEngine.h"

#include <climits>
#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#include <stb_image.h>

namespace {

HBITMAP CreateDib(int cx, int cy, void** bits) {
  BITMAPINFO bmi = {};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = cx;
  // A negative height makes the first scanline the top row, matching the row order of the decoded
  // pixels. Rows of 32-bit pixels need no padding, so pixel i lies at byte i * 4.
  bmi.bmiHeader.biHeight = -cy;  // top-down
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  return CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, bits, nullptr, 0);
}

COLORREF ToColorRef(DWORD argb) {
  // The alpha byte is dropped: 0x80FF0000 becomes RGB(255, 0, 0).
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

}  // namespace

bool CRenderEngine::LoadImageFromMemory(const unsigned char* data, size_t size, TImageInfo& out) {
  // Emptying out first means it holds no bitmap on every failure path, and an earlier bitmap is
  // released, not overwritten.
  FreeImage(out);
  // stb_image takes the length as an int.
  if (data == nullptr || size == 0 || size > static_cast<size_t>(INT_MAX)) return false;
  int cx = 0, cy = 0, channels = 0;
  // Asking for 4 channels makes stb_image return RGBA whatever the file holds; channels receives
  // the file's own count and is not read.
  unsigned char* pixels = stbi_load_from_memory(data, static_cast<int>(size), &cx, &cy, &channels, 4);
  if (pixels == nullptr) return false;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDib(cx, cy, &bits);
  if (bitmap == nullptr || bits == nullptr) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    stbi_image_free(pixels);
    return false;
  }
  // RGBA to premultiplied BGRA, as AlphaBlend wants it.
  auto* dst = static_cast<unsigned char*>(bits);
  const size_t count = static_cast<size_t>(cx) * static_cast<size_t>(cy);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* s = pixels + i * 4;
    unsigned char* d = dst + i * 4;
    const unsigned a = s[3];
    // With alpha 128, a red of 200 becomes 200 * 128 / 255 = 100. The bytes are also swapped from
    // RGBA to BGRA.
    d[0] = static_cast<unsigned char>(s[2] * a / 255);
    d[1] = static_cast<unsigned char>(s[1] * a / 255);
    d[2] = static_cast<unsigned char>(s[0] * a / 255);
    d[3] = static_cast<unsigned char>(a);
  }
  stbi_image_free(pixels);
  out.hBitmap = bitmap;
  out.nX = cx;
  out.nY = cy;
  return true;
}

void CRenderEngine::FreeImage(TImageInfo& image) {
  if (image.hBitmap != nullptr) DeleteObject(image.hBitmap);
  image = TImageInfo();
}

void CRenderEngine::DrawImage(HDC hDC, const TImageInfo& image, const RECT& rc, const RECT& clip) {
  if (image.hBitmap == nullptr || rc.right <= rc.left || rc.bottom <= rc.top) return;
  RECT visible;
  if (!IntersectRect(&visible, &rc, &clip)) return;
  HDC memDC = CreateCompatibleDC(hDC);
  if (memDC == nullptr) return;
  HGDIOBJ old = SelectObject(memDC, image.hBitmap);
  // Saving the DC keeps the extra clip region from staying on the caller's DC after RestoreDC.
  const int saved = SaveDC(hDC);
  IntersectClipRect(hDC, visible.left, visible.top, visible.right, visible.bottom);
  // AC_SRC_ALPHA with constant alpha 255 blends by each pixel's own alpha, which requires the
  // premultiplied source built at load.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // The whole bitmap, nX by nY, is stretched over rc.
  AlphaBlend(hDC, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, memDC, 0, 0, image.nX, image.nY, blend);
  RestoreDC(hDC, saved);
  SelectObject(memDC, old);
  DeleteDC(memDC);
}

void CRenderEngine::DrawColor(HDC hDC, const RECT& rc, DWORD argb) {
  const unsigned alpha = argb >> 24;
  if (alpha == 0 || rc.right <= rc.left || rc.bottom <= rc.top) return;
  if (alpha == 255) {
    HBRUSH brush = CreateSolidBrush(ToColorRef(argb));
    FillRect(hDC, &rc, brush);
    DeleteObject(brush);
    return;
  }
  void* bits = nullptr;
  HBITMAP pixel = CreateDib(1, 1, &bits);
  if (pixel == nullptr || bits == nullptr) {
    if (pixel != nullptr) DeleteObject(pixel);
    return;
  }
  auto* d = static_cast<unsigned char*>(bits);
  // The one pixel is premultiplied in BGRA order. For 0x80FF0000 the alpha is 128, blue and green
  // are 0, and red is 255 * 128 / 255 = 128.
  d[0] = static_cast<unsigned char>((argb & 0xFF) * alpha / 255);
  d[1] = static_cast<unsigned char>(((argb >> 8) & 0xFF) * alpha / 255);
  d[2] = static_cast<unsigned char>(((argb >> 16) & 0xFF) * alpha / 255);
  d[3] = static_cast<unsigned char>(alpha);
  TImageInfo image;
  image.hBitmap = pixel;
  image.nX = image.nY = 1;
  DrawImage(hDC, image, rc, rc);
  DeleteObject(pixel);
}

void CRenderEngine::DrawBorder(HDC hDC, const RECT& rc, int size, DWORD argb) {
  if (size <= 0) return;
  // The left and right sides run only between the top and bottom strips, so no corner is painted
  // twice, which would darken a translucent colour. For rc 0,0,10,10 and size 2, the left side is
  // x 0..2, y 2..8.
  const RECT sides[4] = {{rc.left, rc.top, rc.right, rc.top + size},
                         {rc.left, rc.bottom - size, rc.right, rc.bottom},
                         {rc.left, rc.top + size, rc.left + size, rc.bottom - size},
                         {rc.right - size, rc.top + size, rc.right, rc.bottom - size}};
  for (const RECT& side : sides) DrawColor(hDC, side, argb);
}

void CRenderEngine::DrawText(HDC hDC, const RECT& rc, LPCTSTR text, DWORD argb, HFONT font, UINT style) {
  if (text == nullptr || *text == L'\0' || rc.right <= rc.left || rc.bottom <= rc.top) return;
  RECT box = rc;
  const int oldMode = SetBkMode(hDC, TRANSPARENT);
  const COLORREF oldColor = SetTextColor(hDC, ToColorRef(argb));
  // The DC's font is swapped only when one is given. DT_NOPREFIX draws '&' as itself.
  HGDIOBJ oldFont = font != nullptr ? SelectObject(hDC, font) : nullptr;
  ::DrawTextW(hDC, text, -1, &box, style | DT_NOPREFIX);
  if (oldFont != nullptr) SelectObject(hDC, oldFont);
  SetTextColor(hDC, oldColor);
  SetBkMode(hDC, oldMode);
}
