#pragma once
// A decoded image: a 32-bit top-down DIB section with premultiplied alpha.

#include <windows.h>

struct TImageInfo {
  HBITMAP hBitmap = nullptr;
  int nX = 0;
  int nY = 0;
};
