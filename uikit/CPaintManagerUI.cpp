/*
 * Implements the paint manager in two halves. The static half keeps the process-wide resource
 * settings in one function-local ResourceSettings and reads bytes from the archive, the resource
 * folder, the instance folder or module resources. Each object serves one window: Init records the
 * HWND and AttachDialog takes the control tree. MessageHandler then drives layout on WM_SIZE,
 * double-buffered painting on WM_PAINT, and mouse routing through m_hot and m_pushed, which SetHot
 * and SendEvent turn into control events. Fonts and decoded images are cached in maps and freed by
 * the destructor; ReapControl must run before a control dies.
 */
#include "uikit/CPaintManagerUI.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "win32/UniqueHandle.h"
#include "uikit/CControlUI.h"
#include "uikit/CRenderEngine.h"
#include "uikit/CShadowUI.h"
#include "uikit/CZipArchive.h"

namespace {

// zipSet records that files come from the archive, and it stays set even when the archive failed
// to open.
struct ResourceSettings {
  HINSTANCE instance = nullptr;
  HINSTANCE resourceDll = nullptr;
  int resourceType = UILIB_FILE;
  bool zipSet = false;
  CZipArchive zip;
  CDuiString resourcePath;
};

// Built on first use, so it does not depend on static initialisation order; every manager shares
// this one copy.
ResourceSettings& Settings() {
  static ResourceSettings settings;
  return settings;
}

// The 16 MiB cap applies to image files read from disk or the archive, not to module resources.
const size_t kMaxImageFile = 16u * 1024u * 1024u;

// Opens the file for reading while still letting others read and write it, and rejects empty files
// or files over maxSize.
bool ReadDiskFile(const std::wstring& path, std::vector<unsigned char>& out, size_t maxSize) {
  out.clear();
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 ||
      static_cast<unsigned long long>(size.QuadPart) > maxSize)
    return false;
  out.resize(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  while (done < out.size()) {
    DWORD got = 0;
    // Reads at most 1 MiB per call, so a 2.5 MiB file takes reads of 1, 1 and 0.5 MiB; the cap
    // also keeps want within a DWORD.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(out.size() - done, 1u << 20));
    // A zero-byte read before the end, as when the file shrank, discards everything.
    if (!ReadFile(file.get(), out.data() + done, want, &got, nullptr) || got == 0) {
      out.clear();
      return false;
    }
    done += got;
  }
  return true;
}

// Value of key='...' inside an image description, or empty.
std::wstring DescriptionValue(const std::wstring& text, const wchar_t* key) {
  // For "res='131' restype='png'", key "res" gives "131" and key "restype" gives "png". The quote
  // right after '=' keeps "res" from matching the "restype" entry.
  const std::wstring pattern = std::wstring(key) + L"='";
  const size_t start = text.find(pattern);
  if (start == std::wstring::npos) return std::wstring();
  const size_t valueStart = start + pattern.size();
  const size_t end = text.find(L'\'', valueStart);
  if (end == std::wstring::npos) return std::wstring();
  return text.substr(valueStart, end - valueStart);
}

// "131" passes; an empty string, "-1" or "13a" does not.
bool IsDecimal(LPCTSTR text) {
  if (text == nullptr || *text == L'\0') return false;
  for (; *text != L'\0'; ++text)
    if (*text < L'0' || *text > L'9') return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- static resources

void CPaintManagerUI::SetInstance(HINSTANCE hInst) { Settings().instance = hInst; }

HINSTANCE CPaintManagerUI::GetInstance() {
  return Settings().instance != nullptr ? Settings().instance : GetModuleHandleW(nullptr);
}

CDuiString CPaintManagerUI::GetInstancePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    // When the buffer is too small, the returned length equals the buffer size.
    const DWORD n = GetModuleFileNameW(GetInstance(), &buffer[0], static_cast<DWORD>(buffer.size()));
    if (n == 0) return CDuiString();
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    // Buffer sizes go 260, 520, … up to 33280; if even that is too short, the result is empty.
    if (buffer.size() >= 32768) return CDuiString();
    buffer.resize(buffer.size() * 2);
  }
  const size_t slash = buffer.rfind(L'\\');
  // Keeps the trailing backslash: "dir\app.exe" gives "dir\". With no backslash the result is
  // empty.
  return CDuiString(slash == std::wstring::npos ? std::wstring() : buffer.substr(0, slash + 1));
}

void CPaintManagerUI::SetResourceType(int type) { Settings().resourceType = type; }

int CPaintManagerUI::GetResourceType() { return Settings().resourceType; }

void CPaintManagerUI::SetResourceDll(HINSTANCE hInst) { Settings().resourceDll = hInst; }

HINSTANCE CPaintManagerUI::GetResourceDll() {
  // Falls back to the instance, which itself falls back to the executable's module.
  return Settings().resourceDll != nullptr ? Settings().resourceDll : GetInstance();
}

bool CPaintManagerUI::SetResourceZip(const void* data, unsigned int size, LPCTSTR /*password*/) {
  ResourceSettings& s = Settings();
  // The old archive is closed first, so dropping or replacing it never leaves the old one in use.
  s.zip.Close();
  // zipSet stays true even if Open then fails, so LoadResourceFile keeps reading from the archive
  // and not from disk.
  s.zipSet = data != nullptr && size != 0;
  if (!s.zipSet) return true;
  return s.zip.Open(data, size);
}

bool CPaintManagerUI::IsResourceZip() { return Settings().zipSet; }

void CPaintManagerUI::SetResourcePath(LPCTSTR path) {
  CDuiString folder(path);
  // "skin" becomes "skin\"; an empty path stays empty, which means the instance folder.
  if (!folder.IsEmpty() && folder.GetAt(folder.GetLength() - 1) != L'\\') folder += L'\\';
  Settings().resourcePath = folder;
}

CDuiString CPaintManagerUI::GetResourcePath() { return Settings().resourcePath; }

bool CPaintManagerUI::LoadResourceFile(LPCTSTR name, std::vector<unsigned char>& out, size_t maxSize) {
  out.clear();
  if (name == nullptr || *name == L'\0') return false;
  const ResourceSettings& s = Settings();
  if (s.zipSet) {
    // With an archive set, a missing entry fails without trying the disk.
    if (!s.zip.Read(name, out, maxSize)) return false;
  } else {
    // Never the working directory: an unset resource folder means the executable's.
    CDuiString folder = s.resourcePath.IsEmpty() ? GetInstancePath() : s.resourcePath;
    if (folder.IsEmpty()) return false;
    if (!ReadDiskFile((folder + name).str(), out, maxSize)) return false;
  }
  // A read that succeeds but yields no bytes still counts as failure.
  return !out.empty();
}

bool CPaintManagerUI::LoadResourceData(LPCTSTR res, LPCTSTR type, std::vector<unsigned char>& out) {
  out.clear();
  if (res == nullptr || *res == L'\0' || type == nullptr || *type == L'\0') return false;
  const HINSTANCE module = GetResourceDll();
  LPCWSTR name = res;
  // A decimal string becomes an integer resource id; 0 and values over 0xFFFF are refused because
  // such ids are 16-bit, so "65536" fails. Any other string is used as a resource name.
  if (IsDecimal(res)) {
    const unsigned long number = wcstoul(res, nullptr, 10);
    if (number == 0 || number > 0xFFFF) return false;
    name = MAKEINTRESOURCEW(number);
  }
  HRSRC found = FindResourceW(module, name, type);
  if (found == nullptr) return false;
  const DWORD size = SizeofResource(module, found);
  HGLOBAL loaded = LoadResource(module, found);
  if (loaded == nullptr || size == 0) return false;
  const void* data = LockResource(loaded);
  if (data == nullptr) return false;
  // The resource memory belongs to the module, so it is copied into out.
  out.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
  return true;
}

void CPaintManagerUI::MessageLoop() {
  MSG msg;
  for (;;) {
    const BOOL rc = GetMessageW(&msg, nullptr, 0, 0);
    // GetMessageW returns 0 for WM_QUIT and -1 on error; both end the loop.
    if (rc == 0 || rc == -1) break;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

// ---------------------------------------------------------------- one window

CPaintManagerUI::CPaintManagerUI() = default;

// The shadow window and the control tree go first, then the fonts and cached bitmaps, then the
// tooltip window if it still exists.
CPaintManagerUI::~CPaintManagerUI() {
  m_shadow.reset();
  delete m_root;
  m_root = nullptr;
  for (auto& font : m_fonts) DeleteObject(font.second);
  for (auto& image : m_images) CRenderEngine::FreeImage(image.second);
  CRenderEngine::FreeImage(m_shadowImage);
  if (m_hwndTooltip != nullptr && IsWindow(m_hwndTooltip)) DestroyWindow(m_hwndTooltip);
}

void CPaintManagerUI::Init(HWND hWnd) {
  m_hWnd = hWnd;
  // Nothing is laid out yet; the first paint or AttachDialog does it.
  m_needUpdate = true;
}

bool CPaintManagerUI::AttachDialog(CControlUI* root) {
  if (root == nullptr) return false;
  delete m_root;
  // These pointed into the tree just deleted.
  m_hot = m_pushed = m_tooltipControl = nullptr;
  m_root = root;
  m_root->SetManager(this, nullptr);
  m_needUpdate = true;
  // Before Init there is no window, so the layout waits for the first paint through m_needUpdate.
  if (m_hWnd != nullptr) {
    UpdateLayout();
    Invalidate();
  }
  return true;
}

CControlUI* CPaintManagerUI::FindControl(LPCTSTR name) const {
  if (m_root == nullptr || name == nullptr) return nullptr;
  return m_root->FindControl(name);
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
  if (m_root == nullptr) return nullptr;
  return m_root->FindControlAt(pt);
}

void CPaintManagerUI::SetInitSize(int cx, int cy) {
  m_initSize.cx = cx;
  m_initSize.cy = cy;
}

HWND CPaintManagerUI::GetShadowWindow() const { return m_shadow ? m_shadow->GetHWND() : nullptr; }

void CPaintManagerUI::UpdateShadow() {
  // Needs a window, the show flag, a loaded image and a positive size. The shadow is built once
  // with the values of that moment; SetShadowImage resets it so that the next update rebuilds it.
  if (m_hWnd == nullptr || !m_showShadow || m_shadowImage.hBitmap == nullptr || m_shadowSize <= 0) return;
  if (!m_shadow) m_shadow = std::make_unique<CShadowUI>(m_shadowImage, m_shadowSize, m_shadowCorner);
  m_shadow->Update(m_hWnd);
}

void CPaintManagerUI::SetShadowImage(LPCTSTR name) {
  m_shadow.reset();
  m_shadowImageName = name;
  CRenderEngine::FreeImage(m_shadowImage);
  // SetShowShadow(true) must come before this call, because while the flag is off the image is not
  // loaded.
  if (!m_showShadow || m_shadowImageName.IsEmpty()) return;
  std::vector<unsigned char> bytes;
  // The archive first, then beside the executable; the working directory is never searched.
  bool found = IsResourceZip() && Settings().zip.Read(m_shadowImageName.str(), bytes, kMaxImageFile) &&
               !bytes.empty();
  // Unlike LoadResourceFile, a miss in the archive still falls back to the executable's folder.
  if (!found) {
    const CDuiString folder = GetInstancePath();
    found = !folder.IsEmpty() && ReadDiskFile((folder + m_shadowImageName).str(), bytes, kMaxImageFile);
  }
  if (found) CRenderEngine::LoadImageFromMemory(bytes.data(), bytes.size(), m_shadowImage);
}

HFONT CPaintManagerUI::AddFont(int id, LPCTSTR faceName, int height, bool bold) {
  // A negative height asks GDI for the character height rather than the cell height.
  HFONT font = CreateFontW(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           faceName != nullptr ? faceName : L"");
  // The font is created before anything is replaced, so a failed CreateFontW keeps the old font
  // for the id.
  if (font == nullptr) return nullptr;
  auto it = m_fonts.find(id);
  if (it != m_fonts.end()) {
    DeleteObject(it->second);
    it->second = font;
  } else {
    m_fonts[id] = font;
  }
  return font;
}

HFONT CPaintManagerUI::GetFont(int id) const {
  const auto it = m_fonts.find(id);
  if (it != m_fonts.end()) return it->second;
  // The stock font is not put in m_fonts, so the destructor never deletes it.
  return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

const TImageInfo* CPaintManagerUI::GetImage(LPCTSTR description) {
  if (description == nullptr || *description == L'\0') return nullptr;
  // The whole description is the cache key, so the same image written two ways is loaded twice.
  const std::wstring key(description);
  auto it = m_images.find(key);
  if (it == m_images.end()) {
    TImageInfo info;
    std::vector<unsigned char> bytes;
    const std::wstring res = DescriptionValue(key, L"res");
    bool loaded = false;
    if (!res.empty()) {
      loaded = LoadResourceData(res.c_str(), DescriptionValue(key, L"restype").c_str(), bytes);
    } else {
      std::wstring file = DescriptionValue(key, L"file");
      // For a plain name such as "logo.png", the description itself is the file name.
      if (file.empty()) file = key;
      loaded = LoadResourceFile(file.c_str(), bytes, kMaxImageFile);
    }
    if (loaded) CRenderEngine::LoadImageFromMemory(bytes.data(), bytes.size(), info);
    // The returned pointer stays valid because std::map never moves its elements on insert.
    it = m_images.emplace(key, info).first;  // failures are remembered too
  }
  return it->second.hBitmap != nullptr ? &it->second : nullptr;
}

void CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
  // Null and duplicate notifiers are ignored.
  if (notifier != nullptr && std::find(m_notifiers.begin(), m_notifiers.end(), notifier) == m_notifiers.end())
    m_notifiers.push_back(notifier);
}

void CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) {
  m_notifiers.erase(std::remove(m_notifiers.begin(), m_notifiers.end(), notifier), m_notifiers.end());
}

void CPaintManagerUI::SendNotify(CControlUI* control, LPCTSTR type, WPARAM wParam, LPARAM lParam) {
  TNotifyUI msg;
  msg.sType = type;
  msg.pSender = control;
  msg.dwTimestamp = GetTickCount();
  GetCursorPos(&msg.ptMouse);
  if (m_hWnd != nullptr) ScreenToClient(m_hWnd, &msg.ptMouse);
  msg.wParam = wParam;
  msg.lParam = lParam;
  // Iterating over a copy lets a notifier add or remove notifiers inside Notify; one removed
  // during the loop is still called this time.
  const std::vector<INotifyUI*> notifiers(m_notifiers);
  for (INotifyUI* notifier : notifiers) notifier->Notify(msg);
}

void CPaintManagerUI::Invalidate() {
  if (m_hWnd != nullptr) InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CPaintManagerUI::Invalidate(const RECT& rc) {
  if (m_hWnd != nullptr) InvalidateRect(m_hWnd, &rc, FALSE);
}

void CPaintManagerUI::UpdateLayout() {
  // The flag is cleared even when nothing is laid out.
  m_needUpdate = false;
  if (m_root == nullptr || m_hWnd == nullptr) return;
  RECT client;
  GetClientRect(m_hWnd, &client);
  // A client area of zero size, as when minimised, keeps the old positions.
  if (client.right <= client.left || client.bottom <= client.top) return;
  m_root->SetPos(client);
}

void CPaintManagerUI::ReapControl(CControlUI* control) {
  // Clears each of the three control pointers that could name the control.
  if (m_hot == control) m_hot = nullptr;
  if (m_pushed == control) m_pushed = nullptr;
  if (m_tooltipControl == control) {
    HideTooltip();
    m_tooltipControl = nullptr;
  }
}

void CPaintManagerUI::Paint(HDC hdc, const RECT& rcPaint) {
  // Any pending layout runs first, so the paint uses current positions.
  if (m_needUpdate) UpdateLayout();
  RECT client;
  GetClientRect(m_hWnd, &client);
  const int cx = client.right - client.left;
  const int cy = client.bottom - client.top;
  if (cx <= 0 || cy <= 0 || m_root == nullptr) return;
  // Everything goes to an off-screen bitmap first, then to the screen in one copy.
  HDC memDC = CreateCompatibleDC(hdc);
  // The bitmap covers the whole client area, but only rcPaint is painted and copied.
  HBITMAP bitmap = CreateCompatibleBitmap(hdc, cx, cy);
  if (memDC == nullptr || bitmap == nullptr) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (memDC != nullptr) DeleteDC(memDC);
    return;
  }
  HGDIOBJ oldBitmap = SelectObject(memDC, bitmap);
  m_root->DoPaint(memDC, rcPaint);
  BitBlt(hdc, rcPaint.left, rcPaint.top, rcPaint.right - rcPaint.left, rcPaint.bottom - rcPaint.top, memDC,
         rcPaint.left, rcPaint.top, SRCCOPY);
  // The old bitmap is put back before the new one is deleted, because a bitmap still selected into
  // a DC should not be deleted.
  SelectObject(memDC, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memDC);
}

void CPaintManagerUI::SendEvent(CControlUI* control, int type, POINT pt, WPARAM wParam, LPARAM lParam) {
  TEventUI event;
  event.Type = type;
  event.pSender = control;
  event.dwTimestamp = GetTickCount();
  event.ptMouse = pt;
  event.wParam = wParam;
  event.lParam = lParam;
  // control must not be null; every caller checks it first.
  control->DoEvent(event);
}

void CPaintManagerUI::SetHot(CControlUI* control, POINT pt) {
  // Moving within the same control sends nothing.
  if (control == m_hot) return;
  if (m_tooltipControl != nullptr && m_tooltipControl != control) HideTooltip();
  // The old control gets MOUSELEAVE before the new one gets MOUSEENTER.
  if (m_hot != nullptr) SendEvent(m_hot, UIEVENT_MOUSELEAVE, pt);
  m_hot = control;
  if (m_hot != nullptr) SendEvent(m_hot, UIEVENT_MOUSEENTER, pt);
}

void CPaintManagerUI::ShowTooltip(CControlUI* control, POINT pt) {
  if (control == nullptr || m_hWnd == nullptr) return;
  const CDuiString text = control->GetShownToolTip();
  if (text.IsEmpty()) return;
  if (m_hwndTooltip == nullptr) {
    // The common controls are initialised only when the tooltip window is first created.
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    m_hwndTooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr,
                                    GetInstance(), nullptr);
    if (m_hwndTooltip == nullptr) return;
  }
  // Kept in a member so that lpszText points at a buffer that outlives this call.
  m_tooltipText = text.str();
  TTTOOLINFOW info = {};
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  info.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  info.hwnd = m_hWnd;
  // Every control shares one tool, id 1: it is added the first time, and after that only its text
  // is updated.
  info.uId = 1;
  info.rect = control->GetPos();
  info.hinst = GetInstance();
  info.lpszText = &m_tooltipText[0];
  if (!m_tooltipAdded) {
    m_tooltipAdded = ::SendMessageW(m_hwndTooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != FALSE;
  } else {
    ::SendMessageW(m_hwndTooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
  }
  POINT screen = pt;
  ClientToScreen(m_hWnd, &screen);
  ::SendMessageW(m_hwndTooltip, TTM_TRACKPOSITION, 0, MAKELPARAM(screen.x + 2, screen.y + 20));
  ::SendMessageW(m_hwndTooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
  m_tooltipControl = control;
}

void CPaintManagerUI::HideTooltip() {
  if (m_hwndTooltip != nullptr && m_tooltipAdded) {
    TTTOOLINFOW info = {};
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.hwnd = m_hWnd;
    info.uId = 1;
    ::SendMessageW(m_hwndTooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&info));
  }
  // Cleared even when no tooltip window exists.
  m_tooltipControl = nullptr;
}

bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  if (m_hWnd == nullptr) return false;
  switch (uMsg) {
    case WM_ERASEBKGND:
      lRes = 1;  // the paint covers everything; erasing would flicker
      return true;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(m_hWnd, &ps);
      if (hdc != nullptr) {
        // An empty update region skips the paint.
        if (!IsRectEmpty(&ps.rcPaint)) Paint(hdc, ps.rcPaint);
        EndPaint(m_hWnd, &ps);
      }
      lRes = 0;
      return true;
    }
    case WM_PRINTCLIENT: {
      RECT client;
      GetClientRect(m_hWnd, &client);
      // The whole client area is painted into the DC passed in wParam.
      Paint(reinterpret_cast<HDC>(wParam), client);
      lRes = 0;
      return true;
    }
    case WM_WINDOWPOSCHANGED:
    case WM_SHOWWINDOW:
      UpdateShadow();
      // Returning false lets the window's own handling of these messages go on.
      return false;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && GetShadowWindow() != nullptr)
        SendMessageW(GetShadowWindow(), CShadowUI::kOwnerActivated, 0, 0);
      return false;
    case WM_DESTROY:
      m_shadow.reset();
      return false;
    case WM_SIZE:
      // Sets the flag and lays out at once, so UpdateLayout clears it straight away.
      m_needUpdate = true;
      UpdateLayout();
      Invalidate();
      return false;
    case WM_MOUSEMOVE: {
      if (!m_mouseTracking) {
        // Asks for one WM_MOUSELEAVE and one WM_MOUSEHOVER. Either ends tracking, so both handlers
        // clear the flag and the next move arms it again.
        TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE | TME_HOVER, m_hWnd, HOVER_DEFAULT};
        m_mouseTracking = TrackMouseEvent(&tme) != FALSE;
      }
      const POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      SetHot(FindControl(pt), pt);
      lRes = 0;
      return true;
    }
    case WM_MOUSEHOVER: {
      m_mouseTracking = false;  // the next move arms hover again
      const POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // A tooltip is shown only for a hot control that is not already showing it.
      if (m_hot != nullptr && m_hot != m_tooltipControl) ShowTooltip(m_hot, pt);
      lRes = 0;
      return true;
    }
    case WM_MOUSELEAVE: {
      m_mouseTracking = false;
      HideTooltip();
      const POINT pt = {-1, -1};
      // While a press is held, the hot control is kept when the mouse leaves.
      if (m_pushed == nullptr) SetHot(nullptr, pt);
      lRes = 0;
      return true;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      HideTooltip();
      SetHot(FindControl(pt), pt);
      CControlUI* control = m_hot;
      // An empty spot or a disabled control leaves the press unhandled and takes no capture.
      if (control == nullptr || !control->IsEnabled()) return false;
      SetFocus(m_hWnd);
      // Capture makes the button-up arrive even when the cursor is outside the window.
      SetCapture(m_hWnd);
      m_pushed = control;
      SendEvent(control, UIEVENT_BUTTONDOWN, pt, wParam, lParam);
      lRes = 0;
      return true;
    }
    case WM_LBUTTONUP: {
      const POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      CControlUI* control = m_pushed;
      // Cleared before ReleaseCapture: the WM_CAPTURECHANGED that follows then finds no pushed
      // control and sends no second button-up.
      m_pushed = nullptr;
      if (GetCapture() == m_hWnd) ReleaseCapture();
      if (control == nullptr) return false;
      SendEvent(control, UIEVENT_BUTTONUP, pt, wParam, lParam);  // may send "click"; nothing is used after it
      lRes = 0;
      return true;
    }
    case WM_CAPTURECHANGED:
      if (m_pushed != nullptr) {
        // The press was taken away (another window took the mouse): no click.
        CControlUI* control = m_pushed;
        m_pushed = nullptr;
        // The point lies far outside the client area.
        SendEvent(control, UIEVENT_BUTTONUP, POINT{-0x7FFF, -0x7FFF});
      }
      return false;
    default:
      return false;
  }
}
