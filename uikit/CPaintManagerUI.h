#pragma once
// The per-window heart of the kit: owns the control tree, lays it out, paints it
// double-buffered, routes mouse input to controls (hot/pushed states, clicks,
// tooltips) and sends notifications. Its static half holds the process-wide
// resource settings: instance, resource module, resource archive and folder.

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "uikit/CDuiString.h"
#include "uikit/INotifyUI.h"
#include "uikit/TImageInfo.h"
#include "uikit/TNotifyUI.h"

class CControlUI;
class CShadowUI;

// Where resources come from; the kit only records the value.
enum UILIB_RESOURCETYPE {
  UILIB_FILE = 1,
  UILIB_ZIP = 2,
  UILIB_RESOURCE = 3,
  UILIB_ZIPRESOURCE = 4,
};

class CPaintManagerUI {
 public:
  CPaintManagerUI();
  ~CPaintManagerUI();
  CPaintManagerUI(const CPaintManagerUI&) = delete;
  CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

  // ---- process-wide resource settings
  static void SetInstance(HINSTANCE hInst);
  static HINSTANCE GetInstance();
  // Folder of the instance's module file, with a trailing backslash.
  static CDuiString GetInstancePath();
  static void SetResourceType(int type);
  static int GetResourceType();
  static void SetResourceDll(HINSTANCE hInst);
  // The module resources are loaded from: the instance unless another was set.
  static HINSTANCE GetResourceDll();
  // Copies the bytes and opens the archive from the copy; from then on files are
  // looked up in it. Null data (or size 0) drops the archive. False when the bytes
  // are no readable archive (files then cannot be found until another is set).
  static bool SetResourceZip(const void* data, unsigned int size, LPCTSTR password = NULL);
  static bool IsResourceZip();
  // A trailing backslash is added when missing.
  static void SetResourcePath(LPCTSTR path);
  static CDuiString GetResourcePath();
  // A file by name: from the archive when one is set, else from the resource folder.
  // False when missing, empty, larger than maxSize or unreadable.
  static bool LoadResourceFile(LPCTSTR name, std::vector<unsigned char>& out, size_t maxSize);
  // A resource of the resource module by decimal number (or name) and type.
  static bool LoadResourceData(LPCTSTR res, LPCTSTR type, std::vector<unsigned char>& out);
  // Gets, translates and dispatches messages until WM_QUIT.
  static void MessageLoop();

  // ---- one window
  void Init(HWND hWnd);
  HWND GetPaintWindow() const { return m_hWnd; }

  // Takes ownership of the tree.
  bool AttachDialog(CControlUI* root);
  CControlUI* GetRoot() const { return m_root; }
  CControlUI* FindControl(LPCTSTR name) const;
  // The deepest visible control under a client point, or null.
  CControlUI* FindControl(POINT pt) const;

  void SetInitSize(int cx, int cy);
  SIZE GetInitSize() const { return m_initSize; }
  void SetCaptionRect(const RECT& rc) { m_captionRect = rc; }
  RECT GetCaptionRect() const { return m_captionRect; }

  // Shadow settings of the skin. The image is looked up in the resource archive,
  // then beside the executable (never in the working directory).
  void SetShadowSize(int size) { m_shadowSize = size; }
  int GetShadowSize() const { return m_shadowSize; }
  void SetShowShadow(bool show) { m_showShadow = show; }
  bool IsShowShadow() const { return m_showShadow; }
  void SetShadowCorner(const RECT& rc) { m_shadowCorner = rc; }
  RECT GetShadowCorner() const { return m_shadowCorner; }
  void SetShadowImage(LPCTSTR name);
  CDuiString GetShadowImage() const { return m_shadowImageName; }
  // The decoded shadow image, or null when it was not found.
  const TImageInfo* GetShadowImageInfo() const { return m_shadowImage.hBitmap ? &m_shadowImage : nullptr; }
  // The shadow's own window while it is shown, else null.
  HWND GetShadowWindow() const;

  // Fonts by id; height is the character height in pixels.
  HFONT AddFont(int id, LPCTSTR faceName, int height, bool bold);
  // The font of the id, or the default font when the id has none.
  HFONT GetFont(int id) const;

  // An image by its description: "res='131' restype='png'" or a file name. Cached; null
  // when it cannot be loaded.
  const TImageInfo* GetImage(LPCTSTR description);

  void AddNotifier(INotifyUI* notifier);
  void RemoveNotifier(INotifyUI* notifier);
  void SendNotify(CControlUI* control, LPCTSTR type, WPARAM wParam = 0, LPARAM lParam = 0);

  void Invalidate();
  void Invalidate(const RECT& rc);
  // Lays the tree out again before the next paint.
  void NeedUpdate() { m_needUpdate = true; }
  // Lays the tree out at the client size now (done on WM_SIZE and before painting).
  void UpdateLayout();

  CControlUI* GetHotControl() const { return m_hot; }
  CControlUI* GetPushedControl() const { return m_pushed; }
  HWND GetTooltipWindow() const { return m_hwndTooltip; }

  // Called when a control leaves the tree: forgets every reference to it.
  void ReapControl(CControlUI* control);

  // The window's messages; true when handled, with the result in lRes.
  bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);

 private:
  void Paint(HDC hdc, const RECT& rcPaint);
  void SetHot(CControlUI* control, POINT pt);
  static void SendEvent(CControlUI* control, int type, POINT pt, WPARAM wParam = 0, LPARAM lParam = 0);
  void ShowTooltip(CControlUI* control, POINT pt);
  void HideTooltip();
  void UpdateShadow();

  HWND m_hWnd = nullptr;
  CControlUI* m_root = nullptr;
  SIZE m_initSize = {0, 0};
  RECT m_captionRect = {0, 0, 0, 0};
  int m_shadowSize = 0;
  bool m_showShadow = false;
  RECT m_shadowCorner = {0, 0, 0, 0};
  CDuiString m_shadowImageName;
  TImageInfo m_shadowImage;
  std::unique_ptr<CShadowUI> m_shadow;
  std::map<int, HFONT> m_fonts;
  HFONT m_defaultFont = nullptr;
  std::map<std::wstring, TImageInfo> m_images;
  std::vector<INotifyUI*> m_notifiers;
  bool m_needUpdate = true;
  bool m_mouseTracking = false;
  CControlUI* m_hot = nullptr;
  CControlUI* m_pushed = nullptr;
  CControlUI* m_tooltipControl = nullptr;
  HWND m_hwndTooltip = nullptr;
  bool m_tooltipAdded = false;
  std::wstring m_tooltipText;
};
