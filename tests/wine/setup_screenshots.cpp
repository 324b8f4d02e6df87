// Not a test: renders SetupTessary.exe's pages under Wine to BMP files for the README
// (scripts/screenshots-setup-windows.sh turns them into docs/screenshots/windows-setup-*.png).
//
//   tessary_setup_screenshots.exe <SetupTessary.exe> <output folder>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "setup/win32/wizard_ids.h"
#include "tests/wine/setup_driver.h"

namespace {

namespace ids = tessary::wizard_ids;
using tessary::setup_driver::TSetupProcess;
using tessary::setup_driver::WaitUntil;

// The window's client area as the screen shows it, as a 24-bit BMP file. (Without a window manager
// on the display nobody draws the frame.)
bool Capture(HWND window, const std::filesystem::path& file) {
  Sleep(500);  // painted
  RECT box{};
  GetClientRect(window, &box);
  // The copy below reads from the screen, so the corners must be in screen coordinates. A 600x400
  // client area placed at (100, 50) becomes (100, 50)-(700, 450), and the size stays the same.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&box), 2);
  const int width = box.right - box.left;
  const int height = box.bottom - box.top;
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  const HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, box.left, box.top, SRCCOPY);
  // GetDIBits needs the bitmap to be selected in no device context, so it is taken out before the
  // pixels are read.
  SelectObject(memory, previous);

  // A positive height asks for the rows bottom-up, the order a BMP file has, so the pixels can be
  // written as they arrive.
  BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // BMP rows are padded to a multiple of 4 bytes: 601 pixels take 1803 bytes and are stored in
  // 1804.
  const int row = ((width * 3 + 3) / 4) * 4;
  std::string pixels(static_cast<std::size_t>(row) * height, '\0');
  GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), reinterpret_cast<BITMAPINFO*>(&header),
            DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);

  BITMAPFILEHEADER file_header{};
  file_header.bfType = 0x4D42;
  // 24-bit pixels need no colour table, so they follow the two headers directly, at 14 + 40 = 54.
  file_header.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file_header.bfSize = file_header.bfOffBits + static_cast<DWORD>(pixels.size());
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file_header), sizeof file_header);
  out.write(reinterpret_cast<const char*>(&header), sizeof header);
  out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  return out.good();
}

}  // namespace

// Returns 2 for wrong arguments, 1 when a setup window does not appear or a picture cannot be
// written, otherwise 0. Each run has its own block, so the first setup is closed before the second
// one starts.
int wmain(int argc, wchar_t* argv[]) {
  if (argc != 3) {
    std::fputs("usage: tessary_setup_screenshots.exe <SetupTessary.exe> <output folder>\n", stderr);
    return 2;
  }
  const std::filesystem::path out = argv[2];
  bool written = true;
  {
    TSetupProcess setup(argv[1]);
    if (!setup.Running()) return 1;
    written &= Capture(setup.Window(), out / L"windows-setup-welcome.bmp");
    setup.Click(ids::kNext);
    // Clicks are only posted, so the page has to be showing before its controls are clicked.
    WaitUntil([&setup] { return setup.IsShown(ids::kInstall); }, 10);
    setup.Click(ids::kInstallManager);
    setup.Click(ids::kInstallServer);
    // A sent WM_SETTEXT can overtake posted clicks, so their effect is awaited before the server
    // name is typed.
    WaitUntil([&setup] { return setup.IsEnabled(ids::kFolder) && setup.IsTicked(ids::kInstallServer); }, 10);
    setup.SetText(ids::kServer, L"srv01.example.org");
    written &= Capture(setup.Window(), out / L"windows-setup-choices.bmp");
    // With the name emptied, Install is expected to bring up a message box, which is captured and
    // then answered so that the wizard can go on.
    setup.SetText(ids::kServer, L"");
    setup.Click(ids::kInstall);
    if (const auto box = setup.WaitForMessageBox(10)) {
      written &= Capture(box->window, out / L"windows-setup-refusal.bmp");
      TSetupProcess::Answer(*box);
    }
    // The console is not chosen now: the server alone, whose registration the test machine refuses
    // once the service is there.
    setup.Click(ids::kInstallManager);
    // The second click on the same box takes its tick away again; the folder field going disabled
    // shows that the click has arrived.
    WaitUntil([&setup] { return !setup.IsEnabled(ids::kFolder); }, 10);
    setup.Click(ids::kInstall);
    WaitUntil([&setup] { return setup.IsShown(ids::kCompleted); }, 60);
    written &= Capture(setup.Window(), out / L"windows-setup-finish.bmp");
  }
  {
    TSetupProcess setup(argv[1]);
    if (!setup.Running()) return 1;
    setup.Click(ids::kNext);
    WaitUntil([&setup] { return setup.IsShown(ids::kInstall); }, 10);
    setup.Click(ids::kInstallServer);
    WaitUntil([&setup] { return setup.IsTicked(ids::kInstallServer); }, 10);
    setup.Click(ids::kInstall);
    // Given a caption, the search ignores the owner and finds the box whichever process shows it.
    // It is answered before the wait for the report.
    if (const auto box = setup.WaitForMessageBox(60, L"Tessary Srv")) TSetupProcess::Answer(*box);
    WaitUntil([&setup] { return setup.IsShown(ids::kReport); }, 30);
    written &= Capture(setup.Window(), out / L"windows-setup-error.bmp");
  }
  // Results are gathered with &=, so one failed picture does not stop the later ones but still
  // decides the exit code.
  return written ? 0 : 1;
}
