#pragma once
// "Metro Blue", the setup's look on Windows: a blue frame around a white page, flat blue buttons
// with white text, dark text on white, and the fonts of the system's message boxes. The window
// hands its colour and owner-draw messages to this class; nothing here changes behaviour.

#include <windows.h>

namespace tessary {

class TMetroBlue {
 public:
  enum class Ink { kText, kTitle, kWarning };

  TMetroBlue();
  ~TMetroBlue();
  TMetroBlue(const TMetroBlue&) = delete;
  TMetroBlue& operator=(const TMetroBlue&) = delete;

  HFONT NormalFont() const { return normal_; }
  HFONT BoldFont() const { return bold_; }
  HFONT TitleFont() const { return title_; }

  // The window's background: the blue frame and the white page inside `page`.
  void PaintFrame(HDC dc, const RECT& client, const RECT& page) const;
  // WM_CTLCOLORSTATIC and WM_CTLCOLOREDIT: the brush of the control's background.
  HBRUSH ControlColours(HDC dc, HWND control, Ink ink) const;
  // WM_DRAWITEM of a BS_OWNERDRAW push button.
  void DrawButton(const DRAWITEMSTRUCT& item) const;
  // The logo: the maker's initials on a blue tile, at `left`, `top`, 96 by 96 pixels.
  void DrawLogo(HDC dc, int left, int top) const;

 private:
  HFONT normal_ = nullptr;
  HFONT bold_ = nullptr;
  HFONT title_ = nullptr;
  HFONT logo_ = nullptr;
  HFONT logo_small_ = nullptr;
  HBRUSH frame_ = nullptr;
  HBRUSH page_ = nullptr;
  HBRUSH disabled_ = nullptr;
};

}  // namespace tessary
