#pragma once
// The drop shadow of a skinned window: a layered, click-through window just below it,
// larger by the shadow size on every side, drawn from the skin's shadow image as a
// nine-part grid (corners kept, edges and middle stretched). It keeps its place below the
// window itself: under X11 a window that is shown is stacked on top, and Wine then takes
// that order over without telling the window, so the shadow would cover its window; and
// Wine raises a window that is activated again (a click, SetForegroundWindow from another
// process) without a WM_WINDOWPOSCHANGED, leaving the shadow below the windows it passed.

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
  // Sent to the shadow window when its owner window becomes active: the shadow checks its
  // place then and for a while.
  enum : UINT { kOwnerActivated = WM_USER + 1 };

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  bool EnsureWindow();
  void Paint(int cx, int cy, POINT origin);
  // Puts the shadow back just below its window when something else took that place.
  void KeepBelowOwner();

  const TImageInfo& m_image;
  int m_size;
  RECT m_corner;
  HWND m_hWnd = nullptr;
  HWND m_owner = nullptr;
  int m_checksLeft = 0;
  bool m_raising = false;  // the shadow itself goes to the top for a moment
  SIZE m_painted = {0, 0};
};
