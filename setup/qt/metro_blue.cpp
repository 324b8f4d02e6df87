/*
 * Gives the whole application one blue look in three layers: Qt's Fusion style as the base, its
 * palette with two colours replaced, and a style sheet on top.
 */
#include "setup/qt/metro_blue.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <cstring>

namespace tessary {
namespace {

// Selectors with # match a widget's objectName, so renaming that object drops its rule without any
// error.
constexpr const char* kMetroBlueSheet = R"(
QWidget#TfrmMainSetup { background: #1b5e9f; }
QStackedWidget#nPaginas, QStackedWidget#nPaginas > QWidget { background: #ffffff; }
QLabel#lblTitulo, QLabel#lblFinal { color: #1b5e9f; }
QPushButton {
  background: #1b5e9f; color: #ffffff; border: 1px solid #154b80; border-radius: 0px;
  padding: 4px 16px; min-width: 60px;
}
QPushButton:hover { background: #2a74bd; }
QPushButton:pressed { background: #154b80; }
QPushButton:focus { border: 1px solid #0b2f52; }
QPushButton:disabled { background: #c9d6e3; color: #7d8b99; border-color: #b5c3d1; }
QPushButton#btnSelectPathInstall { min-width: 24px; padding: 3px 6px; }
QLineEdit {
  background: #ffffff; border: 1px solid #8aa9c8; padding: 3px; selection-background-color: #1b5e9f;
}
QLineEdit:focus { border: 1px solid #1b5e9f; }
QLineEdit:disabled { background: #eef2f6; color: #8a97a5; border-color: #cfd8e1; }
QCheckBox { spacing: 6px; }
QProgressBar { border: 1px solid #8aa9c8; background: #eef2f6; height: 12px; text-align: center; }
QProgressBar::chunk { background: #1b5e9f; }
QListWidget { border: 1px solid #8aa9c8; background: #ffffff; }
)";

}  // namespace

bool fnApplyStyle(QApplication& application, const char* name) {
  // An unknown name returns before anything is changed, so the application keeps its current look.
  if (std::strcmp(name, kMetroBlueStyle) != 0) return false;
  application.setStyle(QStyleFactory::create("Fusion"));
  // Read after setStyle, so the remaining colours are Fusion's own.
  QPalette palette = application.style()->standardPalette();
  // The same colour as #1b5e9f in the sheet, split into its bytes; a new colour has to be set in
  // both places.
  palette.setColor(QPalette::Highlight, QColor(0x1b, 0x5e, 0x9f));  // check marks, selections
  palette.setColor(QPalette::Link, QColor(0x1b, 0x5e, 0x9f));
  application.setPalette(palette);
  application.setStyleSheet(kMetroBlueSheet);
  return true;
}

}  // namespace tessary
