/*
 * Holds the GDI fonts and brushes of the setup's look and paints with them. The constructor
 * creates the shared objects once, the painting methods reuse them for each message, and the
 * destructor deletes them. Colours that only buttons or the logo's band need get a brush made and
 * deleted on the spot.
 */
#include "setup/win32/metro_blue.h"

#include <initializer_list>

namespace tessary {
namespace {

constexpr COLORREF kBlue = RGB(0x1b, 0x5e, 0x9f);
constexpr COLORREF kLightBlue = RGB(0x2a, 0x74, 0xbd);
constexpr COLORREF kDarkBlue = RGB(0x15, 0x4b, 0x80);
constexpr COLORREF kFocusBlue = RGB(0x0b, 0x2f, 0x52);
constexpr COLORREF kWhite = RGB(0xff, 0xff, 0xff);
constexpr COLORREF kText = RGB(0x1f, 0x1f, 0x1f);
constexpr COLORREF kRed = RGB(0xd0, 0x00, 0x00);
constexpr COLORREF kDisabledFill = RGB(0xee, 0xf2, 0xf6);
constexpr COLORREF kDisabledText = RGB(0x8a, 0x97, 0xa5);
constexpr COLORREF kDisabledButton = RGB(0xc9, 0xd6, 0xe3);
constexpr COLORREF kDisabledButtonText = RGB(0x7d, 0x8b, 0x99);

// The font is taken by value, so the caller's copy stays as it was. A negative lfHeight is a
// character height and keeps its sign: -12 at 135 percent becomes -16. The caller owns the
// returned font.
HFONT FontFrom(LOGFONTW font, int weight, int percent) {
  font.lfWeight = weight;
  font.lfHeight = MulDiv(font.lfHeight, percent, 100);
  font.lfQuality = CLEARTYPE_QUALITY;
  return CreateFontIndirectW(&font);
}

void DrawCentred(HDC dc, const wchar_t* text, RECT box, HFONT font, COLORREF colour) {
  // The old font is put back at the end, since a font still selected into a device context must
  // not be deleted.
  const HGDIOBJ previous = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  DrawTextW(dc, text, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, previous);
}

}  // namespace

TMetroBlue::TMetroBlue() {
  NONCLIENTMETRICSW metrics{};
  // Windows checks cbSize to know the structure's layout, so it is set before the call.
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  const LOGFONTW& message = metrics.lfMessageFont;
  normal_ = FontFrom(message, FW_NORMAL, 100);
  bold_ = FontFrom(message, FW_BOLD, 100);
  title_ = FontFrom(message, FW_BOLD, 135);
  LOGFONTW logo = message;
  // Fixed pixel heights instead of the system's size keep the lettering within the tile, which
  // does not scale either.
  logo.lfHeight = -30;
  logo_ = FontFrom(logo, FW_BOLD, 100);
  logo.lfHeight = -12;
  logo_small_ = FontFrom(logo, FW_BOLD, 100);
  frame_ = CreateSolidBrush(kBlue);
  page_ = CreateSolidBrush(kWhite);
  disabled_ = CreateSolidBrush(kDisabledFill);
}

TMetroBlue::~TMetroBlue() {
  for (HGDIOBJ object : {static_cast<HGDIOBJ>(normal_), static_cast<HGDIOBJ>(bold_), static_cast<HGDIOBJ>(title_),
                         static_cast<HGDIOBJ>(logo_), static_cast<HGDIOBJ>(logo_small_), static_cast<HGDIOBJ>(frame_),
                         static_cast<HGDIOBJ>(page_), static_cast<HGDIOBJ>(disabled_)}) {
    if (object != nullptr) DeleteObject(object);
  }
}

void TMetroBlue::PaintFrame(HDC dc, const RECT& client, const RECT& page) const {
  // The page is filled second because `client` covers it too.
  FillRect(dc, &client, frame_);
  FillRect(dc, &page, page_);
}

HBRUSH TMetroBlue::ControlColours(HDC dc, HWND control, Ink ink) const {
  const bool enabled = IsWindowEnabled(control) != FALSE;
  COLORREF colour = kText;
  if (ink == Ink::kTitle) colour = kBlue;
  if (ink == Ink::kWarning) colour = kRed;
  SetTextColor(dc, enabled ? colour : kDisabledText);
  // The text background matches the returned brush, otherwise the letters would stand in boxes of
  // another colour. The brush still belongs to this object; the caller must not delete it.
  SetBkColor(dc, enabled ? kWhite : kDisabledFill);
  return enabled ? page_ : disabled_;
}

void TMetroBlue::DrawButton(const DRAWITEMSTRUCT& item) const {
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  const bool focused = (item.itemState & ODS_FOCUS) != 0;
  COLORREF fill = pressed ? kDarkBlue : kBlue;
  if (disabled) fill = kDisabledButton;
  RECT box = item.rcItem;
  // Being pressed outranks focus in the fill: a focused button is light blue, and dark blue while
  // held down. The border shows focus in both cases.
  const HBRUSH brush = CreateSolidBrush(focused && !pressed ? kLightBlue : fill);
  FillRect(item.hDC, &box, brush);
  DeleteObject(brush);
  const HBRUSH border = CreateSolidBrush(focused ? kFocusBlue : kDarkBlue);
  FrameRect(item.hDC, &box, border);
  DeleteObject(border);

  // Room for 63 characters and the terminator; a longer caption is cut.
  wchar_t text[64];
  GetWindowTextW(item.hwndItem, text, 64);
  DrawCentred(item.hDC, text, box, normal_, disabled ? kDisabledButtonText : kWhite);
}

void TMetroBlue::DrawLogo(HDC dc, int left, int top) const {
  // All offsets count from the logo's corner: with `left` 20 the tile runs from 24 to 112, which
  // is 88 pixels.
  RECT tile{left + 4, top + 4, left + 92, top + 92};
  FillRect(dc, &tile, frame_);
  RECT band{left + 4, top + 62, left + 92, top + 86};
  const HBRUSH light = CreateSolidBrush(kLightBlue);
  FillRect(dc, &band, light);
  DeleteObject(light);
  DrawCentred(dc, L"QEL", RECT{left + 4, top + 10, left + 92, top + 58}, logo_, kWhite);
  DrawCentred(dc, L"Velmora", band, logo_small_, kWhite);
}

}  // namespace tessary
