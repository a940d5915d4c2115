// The kit's window side on the real skin: the builder's tree and geometry, the
// progress rules, the images, and a real window under the virtual display.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/TestFiles.h"
#include "tests/uikit/ZipBuilder.h"
#include "uikit/CMarkup.h"
#include "uikit/CRenderEngine.h"
#include "uikit/UIlib.h"

namespace {

// Passed with kExStyle to the Create calls in this file. ClassStyleFrameAndGeometry checks the
// style bits the window ends up with, not these values themselves.
const DWORD kStyle = 0x96C80000;
const DWORD kExStyle = 0x100;

// Expected rectangle in client coordinates, in RECT field order.
struct Box {
  LONG left, top, right, bottom;
};

// Compares all four edges of GetPos() with box and tags each failure with the control's name. The
// ASSERT returns only from this helper, so the calling test keeps running after a null control.
void ExpectPos(CControlUI* control, const Box& box) {
  ASSERT_NE(nullptr, control);
  const RECT rc = control->GetPos();
  EXPECT_EQ(box.left, rc.left) << control->GetName().str();
  EXPECT_EQ(box.top, rc.top) << control->GetName().str();
  EXPECT_EQ(box.right, rc.right) << control->GetName().str();
  EXPECT_EQ(box.bottom, rc.bottom) << control->GetName().str();
}

// Yields null both when no control has the name and when the control is of another class, so a
// caller's null check covers both cases.
template <typename T>
T* Find(CPaintManagerUI& pm, const wchar_t* name) {
  return dynamic_cast<T*>(pm.FindControl(name));
}

// ---------------------------------------------------------------- the skin itself

TEST(Skin, ResourceHoldsTheElementsAndAttributesInOrder) {
  std::vector<unsigned char> bytes;
  ASSERT_TRUE(CPaintManagerUI::LoadResourceData(L"129", L"XML", bytes));
  CMarkup markup;
  ASSERT_TRUE(markup.LoadFromUtf8(bytes.data(), bytes.size()));
  // depth, element, then its attributes as name=value, in document order
  const std::vector<std::wstring> expected = {
      L"0 Window size=470,295 caption=0,0,0,50 shadowsize=4 showshadow=true "
      L"shadowimage=Resource/Common/shadow.png shadowcorner=8,6,12,13",
      L"1 Font name=Arial id=0 size=14 bold=false",
      L"1 Font name=Arial id=1 size=16 bold=true",
      L"1 VerticalLayout",
      L"2 HorizontalLayout height=50 bkcolor=0xFF1D1D1D",
      L"3 HorizontalLayout width=20",
      L"3 HorizontalLayout inset=0,16,0,0",
      L"4 Text name=textTitle text=id_clear_cache resourcetext=true font=1 textcolor=0xFFCFCFCF",
      L"3 HorizontalLayout width=30 inset=0,10,0,0",
      L"4 Button name=closebtn tooltip=id_close resourcetext=true height=26 width=30 "
      L"normalimage=res='131' restype='png' hotimage=res='132' restype='png' pushedimage=res='133' restype='png'",
      L"2 VerticalLayout bkcolor=0xFF232323",
      L"3 HorizontalLayout",
      L"4 VerticalLayout inset=20,50,0,0",
      L"5 Label name=showinfolb height=30 text=id_clean_progress resourcetext=true font=0 textcolor=0xFFCFCFCF "
      L"align=top",
      L"5 HorizontalLayout height=50",
      L"6 Progress name=cleanprogress height=20 value=0 bkcolor=0xff292929 foreimage=res='130' restype='png'",
      L"4 HorizontalLayout width=100 inset=10,70,0,0",
      L"5 Button name=clearbtn text=id_clear resourcetext=true width=80 height=30 font=0 textcolor=0xFFFFFFFF "
      L"bordercolor=0xFF230000 bordersize=1",
      L"3 HorizontalLayout height=60 inset=0,12,0,0",
      L"4 HorizontalLayout",
  };
  std::vector<std::wstring> actual;
  // Iterative pre-order walk. Children are pushed in reverse so the first child is popped next,
  // which keeps document order. Each entry carries its depth: the root Window is 0, and its Font
  // and VerticalLayout children are 1.
  std::vector<std::pair<const CMarkup::Node*, int>> pending{{markup.GetRoot(), 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    std::wstring line = std::to_wstring(depth) + L" " + node->name;
    // Attributes are appended in the order the node stores them, so the expected list also pins
    // attribute order.
    for (const auto& attr : node->attributes) line += L" " + attr.first + L"=" + attr.second;
    actual.push_back(line);
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) pending.push_back({it->get(), depth + 1});
  }
  EXPECT_EQ(expected, actual);
}

TEST(Skin, ImagesAndIconsAreEmbedded) {
  CPaintManagerUI pm;
  struct ImageCase {
    const wchar_t* description;
    int cx, cy;
    POINT corner, centre;
    DWORD cornerBgra, centreBgra;  // premultiplied, as stored
  } cases[] = {
      {L"res='130' restype='png'", 126, 7, {0, 0}, {63, 3}, 0xFF4538D1, 0xFF4538D1},
      {L"res='131' restype='png'", 30, 26, {0, 0}, {15, 13}, 0x00000000, 0xFF555555},
      {L"res='132' restype='png'", 30, 26, {0, 0}, {15, 13}, 0xFFD44027, 0xFFFFFFFF},
      {L"res='133' restype='png'", 30, 26, {0, 0}, {15, 13}, 0xFFB73000, 0xFFD48366},
  };
  // Pixels are indexed from the start of bmBits as row y times the width cx plus x. For example,
  // the centre (63,3) of the 126-wide image is pixels[3*126+63] = pixels[441].
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.description, c.description + wcslen(c.description)));
    const TImageInfo* image = pm.GetImage(c.description);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(c.cx, image->nX);
    EXPECT_EQ(c.cy, image->nY);
    DIBSECTION dib = {};
    // GetObjectW fills and returns the size of a DIBSECTION only for a DIB section, so this also
    // checks that bmBits can be read.
    ASSERT_EQ(static_cast<int>(sizeof(dib)), GetObjectW(image->hBitmap, sizeof(dib), &dib));
    const auto* pixels = static_cast<const DWORD*>(dib.dsBm.bmBits);
    EXPECT_EQ(c.cornerBgra, pixels[c.corner.y * c.cx + c.corner.x]);
    EXPECT_EQ(c.centreBgra, pixels[c.centre.y * c.cx + c.centre.x]);
  }
  // An id with no resource gives null, not an empty image.
  EXPECT_EQ(nullptr, pm.GetImage(L"res='999' restype='png'"));
  // Each id must be present in the test executable's own resources under resource type 14.
  for (int id : {107, 108, 128})
    EXPECT_NE(nullptr, FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(14))) << id;
}

// ---------------------------------------------------------------- the builder

TEST(Builder, RealSkinGivesTheTreeAndGeometry) {
  CPaintManagerUI pm;
  // The tree is built from resource 129 of type XML. FindControl and the window-level values are
  // read only after AttachDialog has taken the root.
  CControlUI* root = CDialogBuilder().Create(L"129", L"XML", &pm);
  ASSERT_NE(nullptr, root);
  ASSERT_TRUE(pm.AttachDialog(root));
  EXPECT_EQ(470, pm.GetInitSize().cx);
  EXPECT_EQ(295, pm.GetInitSize().cy);
  const RECT caption = pm.GetCaptionRect();
  EXPECT_EQ(0, caption.left);
  EXPECT_EQ(0, caption.top);
  EXPECT_EQ(0, caption.right);
  EXPECT_EQ(50, caption.bottom);
  EXPECT_EQ(4, pm.GetShadowSize());
  EXPECT_TRUE(pm.IsShowShadow());
  EXPECT_EQ(L"Resource/Common/shadow.png", pm.GetShadowImage().str());
  const RECT corner = pm.GetShadowCorner();
  EXPECT_EQ(8, corner.left);
  EXPECT_EQ(6, corner.top);
  EXPECT_EQ(12, corner.right);
  EXPECT_EQ(13, corner.bottom);

  struct FontCase {
    int id;
    LONG height;
    LONG weight;
  } fonts[] = {{0, -14, FW_NORMAL}, {1, -16, FW_BOLD}};
  for (const auto& f : fonts) {
    LOGFONTW lf = {};
    ASSERT_EQ(static_cast<int>(sizeof(lf)), GetObjectW(pm.GetFont(f.id), sizeof(lf), &lf));
    EXPECT_EQ(f.height, lf.lfHeight);
    EXPECT_EQ(f.weight, lf.lfWeight);
    EXPECT_STREQ(L"Arial", lf.lfFaceName);
  }

  // No window exists here, so positions come from this SetPos call alone, at the skin's 470x295
  // size.
  const RECT window = {0, 0, 470, 295};
  root->SetPos(window);
  // Worked layout: the title row has a 20-wide spacer and a 30-wide last column. That puts
  // closebtn at x 470-30=440 and, with inset top 10 and height 26, at y 10..36. textTitle fills
  // the 420 pixels between, 20..440, below its inset of 16.
  ExpectPos(pm.FindControl(L"textTitle"), {20, 16, 440, 50});
  ExpectPos(pm.FindControl(L"closebtn"), {440, 10, 470, 36});
  // The body runs from y 50 to 295-60=235. The 100-wide right column leaves 0..370, and inset
  // 20,50 puts the label at x 20, y 100. The progress row follows at 130, and clearbtn sits at
  // (370+10, 50+70).
  ExpectPos(pm.FindControl(L"showinfolb"), {20, 100, 370, 130});
  ExpectPos(pm.FindControl(L"cleanprogress"), {20, 130, 370, 150});
  ExpectPos(pm.FindControl(L"clearbtn"), {380, 120, 460, 150});
  // Name lookup ignores case.
  EXPECT_EQ(pm.FindControl(L"clearbtn"), pm.FindControl(L"ClearBtn"));
  EXPECT_EQ(nullptr, pm.FindControl(L"nothing"));

  auto* title = Find<CTextUI>(pm, L"textTitle");
  ASSERT_NE(nullptr, title);
  // The skin sets neither word-break nor padding on textTitle, so DT_WORDBREAK and the 2-pixel
  // side padding come from the control class.
  EXPECT_EQ(static_cast<UINT>(DT_LEFT | DT_TOP | DT_WORDBREAK), title->GetTextStyle());
  EXPECT_EQ(2, title->GetTextPadding().left);
  EXPECT_EQ(2, title->GetTextPadding().right);
  EXPECT_EQ(1, title->GetFont());
  EXPECT_EQ(0xFFCFCFCFu, title->GetTextColor());

  auto* label = Find<CLabelUI>(pm, L"showinfolb");
  ASSERT_NE(nullptr, label);
  EXPECT_EQ(static_cast<UINT>(DT_LEFT | DT_VCENTER | DT_SINGLELINE), label->GetTextStyle());  // "top" ignored
  EXPECT_TRUE(label->IsResourceText());

  auto* clear = Find<CButtonUI>(pm, L"clearbtn");
  ASSERT_NE(nullptr, clear);
  // The skin gives clearbtn no align, so centred single-line text is the button's own setting.
  EXPECT_EQ(static_cast<UINT>(DT_CENTER | DT_VCENTER | DT_SINGLELINE), clear->GetTextStyle());
  EXPECT_EQ(0xFFFFFFFFu, clear->GetTextColor());
  EXPECT_EQ(0xFF230000u, clear->GetBorderColor());
  EXPECT_EQ(1, clear->GetBorderSize());
  // clearbtn has no image attributes, so its normal image stays empty and only colours and border
  // draw it.
  EXPECT_TRUE(clear->GetNormalImage().IsEmpty());

  auto* close = Find<CButtonUI>(pm, L"closebtn");
  ASSERT_NE(nullptr, close);
  EXPECT_EQ(L"res='132' restype='png'", close->GetHotImage().str());
  EXPECT_EQ(L"id_close", close->GetToolTip().str());

  auto* bar = Find<CProgressUI>(pm, L"cleanprogress");
  ASSERT_NE(nullptr, bar);
  // The skin sets only value=0, so minimum 0 and maximum 100 are the control's own values.
  EXPECT_EQ(0, bar->GetMinValue());
  EXPECT_EQ(100, bar->GetMaxValue());
  EXPECT_EQ(0, bar->GetValue());
  EXPECT_EQ(0xFF292929u, bar->GetBkColor());
}

TEST(Builder, ResourceTextIsLookedUpWhenShown) {
  // The text map is process-wide and shared by every paint manager. It is reset before and after
  // the test so no ids leak into other tests.
  CResourceManager::GetInstance()->ResetTextMap();
  ASSERT_EQ(1, CResourceManager::GetInstance()->LoadLanguage(
                   L"<Res><Text id=\"id_clear\" value=\"Clear\"/><Text id=\"id_close\" value=\"Close\"/></Res>"));
  CPaintManagerUI pm;
  ASSERT_TRUE(pm.AttachDialog(CDialogBuilder().Create(L"129", L"XML", &pm)));
  // With resourcetext=true, the shown text is the map's value for the id. id_clean_progress has no
  // entry, so the id itself is shown.
  EXPECT_EQ(L"Clear", pm.FindControl(L"clearbtn")->GetShownText().str());
  EXPECT_EQ(L"Close", pm.FindControl(L"closebtn")->GetShownToolTip().str());
  EXPECT_EQ(L"id_clean_progress", pm.FindControl(L"showinfolb")->GetShownText().str());
  pm.FindControl(L"showinfolb")->SetText(L"Start clearing cache");  // no id: shown unchanged
  EXPECT_EQ(L"Start clearing cache", pm.FindControl(L"showinfolb")->GetShownText().str());
  CResourceManager::GetInstance()->ResetTextMap();
}

TEST(Builder, NamesWithoutCaseAndColoursWithOrWithoutPrefix) {
  CPaintManagerUI pm;
  // Element and attribute names in mixed case, a colour without the 0x prefix, and an element the
  // builder does not know.
  CControlUI* root = CDialogBuilder().Create(
      L"<WINDOW SIZE=\"200,100\"><verticallayout BKCOLOR=\"FF102030\"><label Name=\"a\" TextColor=\"0x80FFEEDD\" "
      L"Align=\"center\"/><BUTTON name=\"b\" align=\"right\"/><Unknown name=\"u\"/></verticallayout></WINDOW>",
      nullptr, &pm);
  ASSERT_NE(nullptr, root);
  ASSERT_TRUE(pm.AttachDialog(root));
  EXPECT_EQ(200, pm.GetInitSize().cx);
  // "FF102030" without a prefix parses the same as the 0x form on the label.
  EXPECT_EQ(0xFF102030u, root->GetBkColor());
  auto* a = Find<CLabelUI>(pm, L"a");
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(0x80FFEEDDu, a->GetTextColor());
  // align=center on a label replaces only the horizontal flag; DT_VCENTER and DT_SINGLELINE stay.
  EXPECT_EQ(static_cast<UINT>(DT_CENTER | DT_VCENTER | DT_SINGLELINE), a->GetTextStyle());
  auto* b = Find<CButtonUI>(pm, L"b");
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(static_cast<UINT>(DT_RIGHT | DT_VCENTER | DT_SINGLELINE), b->GetTextStyle());
  // The unknown element yields no control, so its name "u" is never registered.
  EXPECT_EQ(nullptr, pm.FindControl(L"u"));

  // An element left unclosed makes Create return null, and so does an id with no resource.
  EXPECT_EQ(nullptr, CDialogBuilder().Create(L"<Window><VerticalLayout></Window>", nullptr, &pm));
  EXPECT_EQ(nullptr, CDialogBuilder().Create(L"999", L"XML", &pm));
}

// ---------------------------------------------------------------- progress rules

TEST(Progress, ValueRules) {
  // A lone control with no paint manager. GetFilledWidth is derived from its 350-pixel width
  // alone.
  CProgressUI bar;
  const RECT rc = {20, 130, 370, 150};
  bar.SetPos(rc);
  struct Step {
    const char* action;
    int argument;
    int value, max, filled;
  } steps[] = {
      {"start", 0, 0, 100, 0},
      {"value", 50, 50, 100, 175},
      {"value", 50, 50, 100, 175},    // equal: ignored
      {"value", -1, 50, 100, 175},    // below the minimum: ignored
      {"value", 101, 50, 100, 175},   // above the maximum: ignored
      {"value", 100, 100, 100, 350},
      {"max", 5, 100, 5, 350},        // the value stays; the bar paints no further than itself
      {"value", 6, 100, 5, 350},
      {"value", 3, 3, 5, 210},
      {"max", 5, 3, 5, 210},
      {"value", 5, 5, 5, 350},
      {"max", 0, 5, 0, 350},          // an empty range: full while above the minimum
      {"value", 0, 0, 0, 0},
  };
  // Filled width is the width times (value - min) / (max - min), capped at the width: 50 of 100
  // gives 175, and 3 of 5 gives 210. SetValue ignores values outside [min,max] and the current
  // value. Lowering max keeps a higher value, which then paints full. With max equal to min, any
  // value above it is full and the minimum itself is empty.
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << s.action << " " << s.argument);
    if (std::string(s.action) == "value") bar.SetValue(s.argument);
    if (std::string(s.action) == "max") bar.SetMaxValue(s.argument);
    EXPECT_EQ(s.value, bar.GetValue());
    EXPECT_EQ(s.max, bar.GetMaxValue());
    EXPECT_EQ(s.filled, bar.GetFilledWidth());
  }
}

// ---------------------------------------------------------------- a real window

class TestWindow : public WindowImplBase {
 public:
  // Observations held through a shared_ptr so they outlive the window object, which deletes itself
  // in OnFinalMessage. The atomics are also read by the poster thread in the flood test; the
  // vectors are touched only on the window's thread.
  struct Record {
    bool initWindow = false;
    bool finalMessage = false;
    std::vector<std::wstring> notes;
    std::vector<UINT> custom;
    std::vector<WPARAM> keys;  // key-downs that reached the window's own handler
    std::atomic<long> appMessages{0};  // messages from WM_APP on, for other threads to read
    std::atomic<ULONGLONG> keyAt{0};   // when the first key-down reached the window
    // Copy of appMessages taken when keyAt is set, giving the number of flood messages handled
    // before the key.
    std::atomic<long> appMessagesAtKey{0};
  };
  explicit TestWindow(std::shared_ptr<Record> record) : m_record(std::move(record)) {}

  LPCTSTR GetWindowClassName() const override { return L"UikitTestWindow"; }
  CDuiString GetSkinFile() override { return L"129"; }
  LPCTSTR GetSkinType() override { return L"XML"; }
  // Finding cleanprogress here shows that the skin tree is already attached when InitWindow runs.
  void InitWindow() override {
    m_record->initWindow = m_PaintManager.FindControl(L"cleanprogress") != nullptr;
  }
  // Records "type:name" for each notification, such as "click:clearbtn", then passes it to the
  // base class. A notification with no sender records "type:".
  void Notify(TNotifyUI& msg) override {
    m_record->notes.push_back(msg.sType.str() + L":" + (msg.pSender ? msg.pSender->GetName().str() : L""));
    WindowImplBase::Notify(msg);
  }
  // Messages at or above WM_APP are counted and listed, and key-downs are listed. Only the first
  // key-down sets keyAt and copies appMessages, so later keys do not move the measurement.
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override {
    if (uMsg >= WM_APP) {
      m_record->custom.push_back(uMsg);
      ++m_record->appMessages;
    }
    if (uMsg == WM_KEYDOWN) {
      m_record->keys.push_back(wParam);
      if (m_record->keyAt == 0) {
        m_record->appMessagesAtKey = m_record->appMessages.load();
        m_record->keyAt = GetTickCount64();
      }
    }
    return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  }
  // The object deletes itself, so m_window must not be used after the window is destroyed. Only
  // the Record survives.
  void OnFinalMessage(HWND) override {
    m_record->finalMessage = true;
    delete this;
  }

 private:
  std::shared_ptr<Record> m_record;
};

// Dispatches only what is already queued for this thread and returns once the queue is empty; it
// never waits for more.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

// Renders the client area into an off-screen bitmap with WM_PRINTCLIENT and reads the pixel there.
// The result therefore does not depend on the window being visible or uncovered. The old object is
// selected back before the bitmap is deleted.
COLORREF PixelOf(HWND hWnd, int x, int y) {
  RECT client;
  GetClientRect(hWnd, &client);
  HDC screen = GetDC(hWnd);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ old = SelectObject(mem, bitmap);
  SendMessageW(hWnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT);
  const COLORREF pixel = GetPixel(mem, x, y);
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteDC(mem);
  ReleaseDC(hWnd, screen);
  return pixel;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The module handle is set before Create, whose skin 129 is a resource of that module. Pump
    // then drains the creation messages so each test starts from an idle queue.
    CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    m_record = std::make_shared<TestWindow::Record>();
    m_window = new TestWindow(m_record);
    m_hWnd = m_window->Create(nullptr, L"", kStyle, kExStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, nullptr);
    ASSERT_NE(nullptr, m_hWnd);
    Pump();
  }
  // Destroys the window unless the test already did. Pump delivers its last messages, and
  // finalMessage confirms that OnFinalMessage ran and deleted the object.
  void TearDown() override {
    if (IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
    Pump();
    EXPECT_TRUE(m_record->finalMessage);
  }
  // Valid only while the window object is alive, so not after ShowModal has ended the window.
  CPaintManagerUI& pm() { return m_window->GetPaintManager(); }

  std::shared_ptr<TestWindow::Record> m_record;
  TestWindow* m_window = nullptr;
  HWND m_hWnd = nullptr;
};

TEST_F(WindowTest, ClassStyleFrameAndGeometry) {
  EXPECT_TRUE(m_record->initWindow);
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"UikitTestWindow", &wc));
  // Only CS_DBLCLKS is set, which is why ButtonStatesAndClicks receives a WM_LBUTTONDBLCLK.
  EXPECT_EQ(static_cast<UINT>(CS_DBLCLKS), wc.style);
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)), wc.hCursor);
  EXPECT_EQ(nullptr, wc.hIcon);
  EXPECT_EQ(nullptr, wc.hbrBackground);

  const LONG_PTR style = GetWindowLongPtrW(m_hWnd, GWL_STYLE);
  // No caption and no sizing frame, so the window and client rectangles are both 470x295.
  EXPECT_EQ(0, style & WS_CAPTION);
  EXPECT_NE(0, style & WS_SYSMENU);
  EXPECT_NE(0, style & WS_POPUP);
  EXPECT_EQ(0, style & WS_THICKFRAME);

  RECT rc;
  GetWindowRect(m_hWnd, &rc);
  EXPECT_EQ(470, rc.right - rc.left);
  EXPECT_EQ(295, rc.bottom - rc.top);
  GetClientRect(m_hWnd, &rc);
  EXPECT_EQ(470, rc.right);
  EXPECT_EQ(295, rc.bottom);

  ExpectPos(pm().FindControl(L"textTitle"), {20, 16, 440, 50});
  ExpectPos(pm().FindControl(L"closebtn"), {440, 10, 470, 36});
  ExpectPos(pm().FindControl(L"showinfolb"), {20, 100, 370, 130});
  ExpectPos(pm().FindControl(L"cleanprogress"), {20, 130, 370, 150});
  ExpectPos(pm().FindControl(L"clearbtn"), {380, 120, 460, 150});

  m_window->CenterWindow();
  MONITORINFO mi = {};
  mi.cbSize = sizeof(mi);
  GetMonitorInfoW(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &mi);
  GetWindowRect(m_hWnd, &rc);
  // Centred in the nearest monitor's work area: for a work area 0..1920, left is (0+1920-470)/2 =
  // 725.
  EXPECT_EQ((mi.rcWork.left + mi.rcWork.right - 470) / 2, rc.left);
  EXPECT_EQ((mi.rcWork.top + mi.rcWork.bottom - 295) / 2, rc.top);
}

// The caption rectangle 0,0,0,50 acts here as the top 50 rows across the full width: (430,49)
// drags while (100,50) does not. Over the close button (440..470 x 10..36), (450,20) is client,
// but (455,40) just below it drags. With no sizing frame, the edge points are client too.
TEST_F(WindowTest, CaptionDragsExceptOverButtons) {
  RECT rc;
  GetWindowRect(m_hWnd, &rc);
  struct HitCase {
    int x, y;
    LRESULT expected;
  } cases[] = {
      {5, 5, HTCAPTION},      {100, 30, HTCAPTION},   {430, 49, HTCAPTION}, {450, 20, HTCLIENT},
      {455, 40, HTCAPTION},   {100, 50, HTCLIENT},    {400, 130, HTCLIENT}, {0, 294, HTCLIENT},
      {469, 294, HTCLIENT},   {469, 150, HTCLIENT},
  };
  for (const auto& c : cases) {
    // WM_NCHITTEST takes screen coordinates, so each case is offset by the window's top-left
    // corner.
    EXPECT_EQ(c.expected, SendMessageW(m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(rc.left + c.x, rc.top + c.y)))
        << c.x << "," << c.y;
  }
}

TEST_F(WindowTest, ButtonStatesAndClicks) {
  auto* clear = dynamic_cast<CButtonUI*>(pm().FindControl(L"clearbtn"));
  ASSERT_NE(nullptr, clear);
  // (420,135) lies inside clearbtn's 380..460 x 120..150.
  SendMessageW(m_hWnd, WM_MOUSEMOVE, 0, At(420, 135));
  EXPECT_EQ(CButtonUI::kHot, clear->GetState());
  SendMessageW(m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(420, 135));
  EXPECT_EQ(CButtonUI::kPushed, clear->GetState());
  SendMessageW(m_hWnd, WM_LBUTTONUP, 0, At(420, 135));
  EXPECT_EQ(CButtonUI::kHot, clear->GetState());
  ASSERT_EQ(1u, m_record->notes.size());
  EXPECT_EQ(L"click:clearbtn", m_record->notes[0]);

  // Pressed, dragged off and released elsewhere: no click.
  SendMessageW(m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(420, 135));
  // Moving off while pressed returns the button to normal, and the later release yields no click.
  SendMessageW(m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, At(200, 200));
  EXPECT_EQ(CButtonUI::kNormal, clear->GetState());
  SendMessageW(m_hWnd, WM_LBUTTONUP, 0, At(200, 200));
  EXPECT_EQ(1u, m_record->notes.size());

  // A click on a label sends nothing.
  SendMessageW(m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(100, 110));
  SendMessageW(m_hWnd, WM_LBUTTONUP, 0, At(100, 110));
  EXPECT_EQ(1u, m_record->notes.size());
  EXPECT_TRUE(IsWindow(m_hWnd));

  // A quick second click comes as a double-click (the class asks for them): it is a
  // click of its own.
  SendMessageW(m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(420, 135));
  SendMessageW(m_hWnd, WM_LBUTTONUP, 0, At(420, 135));
  SendMessageW(m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, At(420, 135));
  // The double-click message pushes the button just as a press does, so the following release
  // counts as a third click.
  EXPECT_EQ(CButtonUI::kPushed, clear->GetState());
  SendMessageW(m_hWnd, WM_LBUTTONUP, 0, At(420, 135));
  const std::vector<std::wstring> clicks(3, L"click:clearbtn");
  EXPECT_EQ(clicks, m_record->notes);
}

TEST_F(WindowTest, EscapeIsSwallowedAndCustomMessagesReachTheWindow) {
  SetForegroundWindow(m_hWnd);
  // The first Escape is sent directly; the three posted keys and the WM_APP message arrive through
  // Pump.
  SendMessageW(m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
  PostMessageW(m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
  PostMessageW(m_hWnd, WM_KEYDOWN, VK_F5, 0);
  PostMessageW(m_hWnd, WM_KEYDOWN, VK_RETURN, 0);
  // The only message here at or above WM_APP, so custom must hold exactly this one.
  PostMessageW(m_hWnd, WM_APP + 5, 1, 2);
  Pump();
  EXPECT_TRUE(IsWindow(m_hWnd));
  ASSERT_EQ(1u, m_record->custom.size());
  EXPECT_EQ(static_cast<UINT>(WM_APP + 5), m_record->custom[0]);
  // The kit keeps Escape to itself; every other key goes on to the window.
  const std::vector<WPARAM> passed = {VK_F5, VK_RETURN};
  EXPECT_EQ(passed, m_record->keys);
}

TEST_F(WindowTest, CloseButtonEndsTheModalLoopWithCodeOne) {
  // Hovering first, then a press and release over the close button at (455,20).
  SendMessageW(m_hWnd, WM_MOUSEMOVE, 0, At(455, 20));
  SendMessageW(m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(455, 20));
  SendMessageW(m_hWnd, WM_LBUTTONUP, 0, At(455, 20));
  ASSERT_EQ(1u, m_record->notes.size());
  EXPECT_EQ(L"click:closebtn", m_record->notes[0]);
  EXPECT_TRUE(IsWindow(m_hWnd));  // the close is posted
  const HWND hWnd = m_hWnd;
  EXPECT_EQ(1u, m_window->ShowModal());  // the object is deleted while this runs
  // The window is gone after the loop, so TearDown finds nothing to destroy and only pumps.
  EXPECT_FALSE(IsWindow(hWnd));
  EXPECT_TRUE(m_record->finalMessage);
}

TEST_F(WindowTest, QuitMessageEndsTheModalLoopAndIsLeftForTheOuterLoop) {
  // WM_QUIT is queued before the loop starts. The loop returns IDCANCEL, the window survives, and
  // the quit with its code 7 is still waiting in the queue afterwards.
  PostQuitMessage(7);
  EXPECT_EQ(static_cast<UINT>(IDCANCEL), m_window->ShowModal());
  EXPECT_TRUE(IsWindow(m_hWnd));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(7u, msg.wParam);
}

// A thread that keeps the window's queue full of posted messages does not keep a key
// away from it: the modal loop takes waiting input first.
TEST_F(WindowTest, ModalLoopTakesAKeyBeforeAFloodOfPostedMessages) {
  constexpr UINT kFlood = WM_APP + 7;
  // Backlog ceiling: while posted minus handled reaches 1000, the poster yields instead of
  // posting. The queue therefore stays about that deep instead of growing without bound.
  constexpr long kWaiting = 1000;
  const HWND hWnd = m_hWnd;
  // The lambda captures by reference. This local copy of the shared_ptr keeps the Record alive
  // after the window deletes itself.
  const std::shared_ptr<TestWindow::Record> record = m_record;
  std::atomic<ULONGLONG> keySentAt{0};
  std::atomic<long> posted{0};
  // Bounded in time: it closes the window when the key is in, or after ten seconds.
  std::thread poster([&] {
    const ULONGLONG start = GetTickCount64();
    while (record->keyAt == 0 && GetTickCount64() - start < 10000) {
      if (posted - record->appMessages >= kWaiting) {
        SwitchToThread();
        continue;
      }
      // Posts in batches of 100. PostMessageW fails once the window is gone, which ends the
      // thread.
      for (int i = 0; i < 100; ++i, ++posted) {
        if (!PostMessageW(hWnd, kFlood, 0, 0)) return;
      }
      // The key is sent once, 300 ms after the start, when a backlog is already waiting. SendInput
      // synthesises a press and release of K as input, not as a posted message.
      if (keySentAt == 0 && GetTickCount64() - start >= 300) {
        INPUT key[2] = {};
        key[0].type = key[1].type = INPUT_KEYBOARD;
        key[0].ki.wVk = key[1].ki.wVk = 'K';
        key[1].ki.dwFlags = KEYEVENTF_KEYUP;
        keySentAt = GetTickCount64();
        if (SendInput(2, key, sizeof(INPUT)) != 2) break;
      }
    }
    // Ends the modal loop whether the key arrived or the 10 seconds ran out.
    PostMessageW(hWnd, WM_CLOSE, 1, 0);
  });
  m_window->ShowModal();  // the object is deleted while this runs
  poster.join();
  ASSERT_FALSE(IsWindow(hWnd));
  ASSERT_NE(0u, keySentAt.load()) << "the flood never started";
  ASSERT_NE(0u, record->keyAt.load()) << "the key never reached the window";
  // The key must be handled within 500 ms of being sent, despite the backlog.
  EXPECT_LE(record->keyAt - keySentAt, 500u);
  // Flood messages were still waiting when the key was taken.
  EXPECT_LT(record->appMessagesAtKey, posted);
  ASSERT_FALSE(record->keys.empty());
  EXPECT_EQ(static_cast<WPARAM>('K'), record->keys.front());
  std::printf("key after %llu ms, %ld of %ld flood messages handled by then\n",
              record->keyAt.load() - keySentAt.load(), record->appMessagesAtKey.load(), posted.load());
}

// A window object whose memory holds a new, living window as soon as its own window is
// gone, as the memory of a deleted object may be reused: a modal loop that read the
// object after the end of its window would find a window there and run on.
class ReusedWindow : public CWindowWnd {
 public:
  // Set on the first final message, so the replacement window's own final message does not create
  // a third window.
  bool reused = false;

 protected:
  LPCTSTR GetWindowClassName() const override { return L"UikitReusedWindow"; }
  // Creates a new window in the same object the moment the old one ends, so GetHWND() reports a
  // living window again.
  void OnFinalMessage(HWND) override {
    if (reused) return;
    reused = true;
    Create(nullptr, L"", WS_POPUP, 0, 0, 0, 20, 20);
  }
};

ReusedWindow* g_runOn = nullptr;
bool g_stopped = false;

// Ends a loop that ran on: the second window goes, and no third one comes.
void CALLBACK StopTheRun(HWND, UINT, UINT_PTR, DWORD) {
  g_stopped = true;
  if (g_runOn != nullptr && IsWindow(g_runOn->GetHWND())) DestroyWindow(g_runOn->GetHWND());
}

TEST(ModalLoop, KeepsItsOwnHandleAndEndsWithTheWindow) {
  CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
  ReusedWindow window;
  const HWND first = window.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 20, 20);
  ASSERT_NE(nullptr, first);
  g_runOn = &window;
  g_stopped = false;
  // The close is posted, so the loop starts with it queued and should return 5 when the first
  // window ends.
  window.Close(5);
  // A 3-second thread timer as fallback. If the loop kept running on the replacement window,
  // StopTheRun destroys that window and sets g_stopped, which fails the test.
  const UINT_PTR timer = SetTimer(nullptr, 0, 3000, StopTheRun);
  ASSERT_NE(0u, timer);
  const UINT code = window.ShowModal();
  KillTimer(nullptr, timer);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_TRUE(window.reused);
  EXPECT_FALSE(g_stopped) << "the loop ran on after its window was gone";
  EXPECT_EQ(5u, code);
  // The replacement window is expected to still be alive, so the test destroys it here.
  if (IsWindow(window.GetHWND())) DestroyWindow(window.GetHWND());
  g_runOn = nullptr;
  Pump();
}

TEST_F(WindowTest, TooltipShowsTheLanguageText) {
  CResourceManager::GetInstance()->ResetTextMap();
  ASSERT_EQ(1, CResourceManager::GetInstance()->LoadLanguage(L"<Res><Text id=\"id_close\" value=\"Close\"/></Res>"));
  auto* close = dynamic_cast<CButtonUI*>(pm().FindControl(L"closebtn"));
  ASSERT_NE(nullptr, close);
  SendMessageW(m_hWnd, WM_MOUSEMOVE, 0, At(455, 20));
  EXPECT_EQ(CButtonUI::kHot, close->GetState());
  // Hover is sent by hand rather than waited for, which makes the paint manager show the tooltip
  // for the hot button.
  SendMessageW(m_hWnd, WM_MOUSEHOVER, 0, At(455, 20));
  const HWND tip = pm().GetTooltipWindow();
  ASSERT_NE(nullptr, tip);
  wchar_t text[64] = {};
  TTTOOLINFOW info = {};
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  info.hwnd = m_hWnd;
  info.uId = 1;
  info.lpszText = text;
  // TTM_GETTEXTW copies at most 64 characters into text.
  SendMessageW(tip, TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&info));
  EXPECT_STREQ(L"Close", text);
  EXPECT_TRUE(IsWindowVisible(tip));
  // Leaving the window hides the tip and returns the button to normal.
  SendMessageW(m_hWnd, WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(tip));
  EXPECT_EQ(CButtonUI::kNormal, close->GetState());
  CResourceManager::GetInstance()->ResetTextMap();
}

TEST_F(WindowTest, PaintsColoursAndTheBarWithinItsRectangle) {
  // fill is pixel 0xFF4538D1 of image 130 stored as BGRA: blue 0xD1 = 209, green 0x38 = 56, red
  // 0x45 = 69.
  const COLORREF title = RGB(0x1D, 0x1D, 0x1D), body = RGB(0x23, 0x23, 0x23), track = RGB(0x29, 0x29, 0x29),
                 fill = RGB(69, 56, 209);
  EXPECT_EQ(title, PixelOf(m_hWnd, 5, 5));
  EXPECT_EQ(body, PixelOf(m_hWnd, 5, 200));
  EXPECT_EQ(track, PixelOf(m_hWnd, 25, 140));
  EXPECT_EQ(title, PixelOf(m_hWnd, 441, 11));  // the close image is transparent at its corner
  EXPECT_EQ(RGB(0x23, 0, 0), PixelOf(m_hWnd, 380, 120));  // the button's border

  // The close button's state images: hover, then pressed, then normal again.
  SendMessageW(m_hWnd, WM_MOUSEMOVE, 0, At(455, 20));
  // Hot image 132's corner 0xFFD44027 reads as RGB(212,64,39). Pushed image 133's corner
  // 0xFFB73000 reads as RGB(183,48,0).
  EXPECT_EQ(RGB(212, 64, 39), PixelOf(m_hWnd, 441, 11));
  SendMessageW(m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(455, 20));
  EXPECT_EQ(RGB(183, 48, 0), PixelOf(m_hWnd, 441, 11));
  // Dragging off before release restores the normal image and sends no click, so notes stays
  // empty.
  SendMessageW(m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, At(100, 200));
  SendMessageW(m_hWnd, WM_LBUTTONUP, 0, At(100, 200));
  EXPECT_EQ(title, PixelOf(m_hWnd, 441, 11));
  EXPECT_TRUE(m_record->notes.empty());

  auto* bar = dynamic_cast<CProgressUI*>(pm().FindControl(L"cleanprogress"));
  ASSERT_NE(nullptr, bar);
  bar->SetValue(50);
  // 50 of 100 fills 175 pixels from x 20, up to x 195, so 190 is filled and 200 shows the track.
  EXPECT_EQ(fill, PixelOf(m_hWnd, 25, 140));
  EXPECT_EQ(fill, PixelOf(m_hWnd, 190, 140));
  EXPECT_EQ(track, PixelOf(m_hWnd, 200, 140));
  bar->SetValue(100);
  bar->SetMaxValue(5);  // the value is now far above the maximum
  // With the value above the maximum, the fill stops at the bar's right edge at 370. 369 is
  // filled, while 371 and 375 show the body behind.
  EXPECT_EQ(fill, PixelOf(m_hWnd, 369, 140));
  EXPECT_EQ(body, PixelOf(m_hWnd, 371, 140));
  EXPECT_EQ(body, PixelOf(m_hWnd, 375, 140));
}

// ---------------------------------------------------------------- the shadow image

TEST(ShadowImage, ArchiveThenBesideTheProgramNeverTheWorkingDirectory) {
  std::vector<unsigned char> png;
  // Every planted shadow.png holds the bytes of PNG resource 130.
  ASSERT_TRUE(CPaintManagerUI::LoadResourceData(L"130", L"PNG", png));
  // base must end with a backslash because paths are appended to it directly.
  auto makeTree = [&](const std::wstring& base) {
    CreateDirectoryW((base + L"Resource").c_str(), nullptr);
    CreateDirectoryW((base + L"Resource\\Common").c_str(), nullptr);
    testsupport::WriteBytes(base + L"Resource\\Common\\shadow.png", std::string(png.begin(), png.end()));
  };
  auto removeTree = [](const std::wstring& base) {
    DeleteFileW((base + L"Resource\\Common\\shadow.png").c_str());
    RemoveDirectoryW((base + L"Resource\\Common").c_str());
    RemoveDirectoryW((base + L"Resource").c_str());
  };
  // A fresh manager builds the real skin, whose shadowimage is Resource/Common/shadow.png. A
  // non-null result means that file was found and decoded.
  auto shadowFound = []() {
    CPaintManagerUI pm;
    EXPECT_TRUE(pm.AttachDialog(CDialogBuilder().Create(L"129", L"XML", &pm)));
    return pm.GetShadowImageInfo() != nullptr;
  };

  // Planted in the working directory: not decoded.
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // A folder per process id, so concurrent runs do not share files.
  const std::wstring cwd = std::wstring(temp) + L"uikit_shadow_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  CreateDirectoryW(cwd.c_str(), nullptr);
  makeTree(cwd);
  wchar_t oldCwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, oldCwd);
  SetCurrentDirectoryW(cwd.c_str());
  // No archive is set, so the copy in the working directory is the only one present, and it must
  // not be used.
  CPaintManagerUI::SetResourceZip(nullptr, 0);
  EXPECT_FALSE(shadowFound());

  // In the archive (names without case), even with the working directory holding one too.
  const ZipLayout zip = BuildZip({{"resource/common/SHADOW.PNG", std::string(png.begin(), png.end()), true}});
  ASSERT_TRUE(CPaintManagerUI::SetResourceZip(zip.bytes.data(), static_cast<unsigned>(zip.bytes.size())));
  EXPECT_TRUE(shadowFound());
  CPaintManagerUI::SetResourceZip(nullptr, 0);
  SetCurrentDirectoryW(oldCwd);
  removeTree(cwd);
  RemoveDirectoryW(cwd.c_str());

  // Beside the program.
  const std::wstring exeFolder = CPaintManagerUI::GetInstancePath().str();
  makeTree(exeFolder);
  const bool besideFound = shadowFound();
  // A window of that skin now has its shadow: 4 pixels larger on every side, just below it.
  auto record = std::make_shared<TestWindow::Record>();
  auto* window = new TestWindow(record);
  const HWND hWnd = window->Create(nullptr, L"", kStyle, kExStyle);
  removeTree(exeFolder);
  EXPECT_TRUE(besideFound);
  ASSERT_NE(nullptr, hWnd);
  Pump();
  const HWND shadow = window->GetPaintManager().GetShadowWindow();
  ASSERT_NE(nullptr, shadow);
  EXPECT_TRUE(IsWindowVisible(shadow));
  RECT main, outer;
  GetWindowRect(hWnd, &main);
  GetWindowRect(shadow, &outer);
  // shadowsize=4 widens each side by 4, so a 470x295 window gets a 478x303 shadow.
  EXPECT_EQ(main.left - 4, outer.left);
  EXPECT_EQ(main.top - 4, outer.top);
  EXPECT_EQ(main.right + 4, outer.right);
  EXPECT_EQ(main.bottom + 4, outer.bottom);
  EXPECT_NE(0, GetWindowLongPtrW(shadow, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
  // Moving the main window moves the shadow with it, still offset by 4.
  window->CenterWindow();
  Pump();
  GetWindowRect(hWnd, &main);
  GetWindowRect(shadow, &outer);
  EXPECT_EQ(main.left - 4, outer.left);
  EXPECT_EQ(main.top - 4, outer.top);
  DestroyWindow(hWnd);
  Pump();
  EXPECT_TRUE(record->finalMessage);
  // Destroying the main window also takes the shadow window away.
  EXPECT_FALSE(IsWindow(shadow));
}

}  // namespace
