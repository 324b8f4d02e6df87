#pragma once
// Screenshots for the README: a widget rendered to a PNG file.

#include <QString>
#include <QWidget>

#include <cstdio>

namespace tessary {

// Renders `widget` to `folder`/`name` and prints the path; false (and says why) when it cannot.
inline bool fnSaveScreenshot(QWidget* widget, const QString& folder, const char* name) {
  const QString path = folder + "/" + name;
  if (!widget->grab().save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

}  // namespace tessary
