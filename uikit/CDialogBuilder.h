#pragma once
// Builds a control tree from a skin: Window (size, caption, shadow settings), Font,
// VerticalLayout, HorizontalLayout, Text, Label, Button, Progress; element and
// attribute names compared without regard to case.

#include <windows.h>

#include "uikit/CDuiString.h"

class CControlUI;
class CPaintManagerUI;

class CDialogBuilder {
 public:
  // xml: with a non-empty type, a resource number in decimal (or a resource name) of
  // that type in the resource module; otherwise a file name read through the resource
  // archive or folder, or the skin text itself when it starts with '<'.
  // The Window settings and fonts go to the manager when one is given. Returns the
  // root control (owned by the caller until attached), or null on failure.
  CControlUI* Create(LPCTSTR xml, LPCTSTR type = NULL, CPaintManagerUI* manager = NULL);
};
