#pragma once
// The drop shadow of a skinned window: a layered, click-through window just below it,
// larger by the shadow size on every side, drawn from the skin's shadow image as a
// nine-part grid (corners kept, edges and middle stretched).

#include <windows.h>

#include "uikit/TImageInfo.h"

class CShadowUI {
 public:
  CShadowUI(const TImageInfo& image, int size, const RECT& corner);
  ~CShadowUI();
  CShadowUI(const CShadowUI&) = delete;
  CShadowUI& operator=(const CShadowUI&) = delete;

  // Follows the owner window: position, size and visibility.
  void Update(HWND owner);
  HWND GetHWND() const { return m_hWnd; }

 private:
  bool EnsureWindow();
  void Paint(int cx, int cy, POINT origin);

  const TImageInfo& m_image;
  int m_size;
  RECT m_corner;
  HWND m_hWnd = nullptr;
  SIZE m_painted = {0, 0};
};
