/*
 * Turns the console's icon and picture values into Qt images, either by asking the application's
 * style or by painting small vector drawings. The drawing functions share one 16 by 16 coordinate
 * grid, which Drawn scales to the wanted pixel size, so one function serves icons and the larger
 * info pictures alike. Compound icons call a base drawing and then a badge on the same painter,
 * and the later one covers the earlier. Nothing is cached here: each call builds its image again,
 * and a QApplication must exist by then.
 */
#include "console/qt/console_icons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <functional>

namespace tessary {
namespace {

// Drawings are made on a 16 by 16 grid and scaled to the pixmap's size.
QPixmap Drawn(int size, const std::function<void(QPainter&)>& draw) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // A 32-pixel picture gets a factor of 2, so the grid point (8, 8) lands on pixel (16, 16); at 48
  // pixels the factor is 3.
  painter.scale(size / 16.0, size / 16.0);
  draw(painter);
  return pixmap;
}

// Draws a head and shoulders around the point at, with lengths multiplied by scale. For User, at
// (8, 9) with scale 1.2, the head's top is near y = 2 and the shoulders end at y = 15, which stays
// inside the grid. The outline width is not scaled.
void Person(QPainter& painter, QPointF at, double scale, QColor colour) {
  painter.setPen(QPen(colour.darker(160), 0.8));
  painter.setBrush(colour);
  painter.drawEllipse(QPointF(at.x(), at.y() - 3.2 * scale), 2.6 * scale, 2.6 * scale);
  QPainterPath body;
  body.moveTo(at.x() - 4.6 * scale, at.y() + 5 * scale);
  body.cubicTo(at.x() - 4.6 * scale, at.y() - 0.5 * scale, at.x() + 4.6 * scale, at.y() - 0.5 * scale,
               at.x() + 4.6 * scale, at.y() + 5 * scale);
  body.closeSubpath();
  painter.drawPath(body);
}

void User(QPainter& painter) { Person(painter, {8, 9}, 1.2, QColor(58, 110, 190)); }

void Group(QPainter& painter) {
  // The paler figure goes first so that the stronger one in front overlaps it.
  Person(painter, {10.8, 8.5}, 0.95, QColor(120, 150, 200));
  Person(painter, {6, 10}, 1.0, QColor(58, 110, 190));
}

void Drive(QPainter& painter) {
  painter.setPen(QPen(QColor(70, 70, 80), 0.8));
  painter.setBrush(QColor(200, 204, 214));
  painter.drawRoundedRect(QRectF(1.5, 4.5, 13, 6), 1.5, 1.5);
  painter.setBrush(QColor(40, 190, 70));
  painter.drawEllipse(QPointF(12, 7.5), 1, 1);
  painter.setPen(QPen(QColor(70, 70, 80), 1.2));
  painter.drawLine(QPointF(8, 10.5), QPointF(8, 13.5));
  painter.drawLine(QPointF(3, 14), QPointF(13, 14));
}

// Fills the lower right quarter of the grid with two bars crossing at (12, 12). The pen is
// switched off because the painter still carries the outline pen of the drawing beneath.
void Plus(QPainter& painter) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(30, 150, 50));
  painter.drawRect(QRectF(11, 8, 2, 8));
  painter.drawRect(QRectF(8, 11, 8, 2));
}

void Cross(QPainter& painter) {
  // The round caps add 1.1 to each end, so the strokes reach from about 8.4 to 15.6 and are not
  // cut off at the edge.
  painter.setPen(QPen(QColor(200, 30, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
  painter.drawLine(QPointF(14.5, 9.5), QPointF(9.5, 14.5));
}

void Exclamation(QPainter& painter) {
  painter.setPen(QPen(QColor(120, 70, 0), 0.8));
  painter.setBrush(QColor(250, 180, 20));
  painter.drawEllipse(QPointF(12, 12), 4, 4);
  painter.setPen(QPen(Qt::black, 1.4, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(12, 9.6), QPointF(12, 12.6));
  // With a round-capped pen, a single point comes out as a dot 1.4 units wide.
  painter.drawPoint(QPointF(12, 14.6));
}

// A blue disc with one white sign on it: "?" for help, "i" for information.
void Sign(QPainter& painter, const QString& sign) {
  painter.setPen(QPen(QColor(20, 70, 150), 0.8));
  painter.setBrush(QColor(45, 110, 200));
  painter.drawEllipse(QPointF(8, 8), 7, 7);
  QFont font = painter.font();
  font.setBold(true);
  // The size is in grid units and grows with the painter's scale: 11 becomes 22 pixels in a
  // 32-pixel icon. A point size would also depend on the screen's resolution.
  font.setPixelSize(11);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, sign);
}

QIcon DrawnIcon(const std::function<void(QPainter&)>& draw) {
  QIcon icon;
  // Each size is painted afresh, which keeps lines sharper than stretching one bitmap. QIcon picks
  // among the three when it is shown.
  for (const int size : {16, 24, 32}) icon.addPixmap(Drawn(size, draw));
  return icon;
}

QIcon Standard(QStyle::StandardPixmap pixmap) { return QApplication::style()->standardIcon(pixmap); }

}  // namespace

// There is no default case, so a compiler can warn when a new ConsoleIcon value is not handled. In
// the compound cases the badge must come second, or the base drawing would cover it.
QIcon fnConsoleIcon(ConsoleIcon icon) {
  switch (icon) {
    case ConsoleIcon::kRoot: return Standard(QStyle::SP_ComputerIcon);
    case ConsoleIcon::kFolder: return Standard(QStyle::SP_DirClosedIcon);
    case ConsoleIcon::kFolderOpen: return Standard(QStyle::SP_DirOpenIcon);
    case ConsoleIcon::kUser: return DrawnIcon(User);
    case ConsoleIcon::kGroup: return DrawnIcon(Group);
    case ConsoleIcon::kDrive: return DrawnIcon(Drive);
    case ConsoleIcon::kDuplicate: return DrawnIcon([](QPainter& p) { Drive(p); Exclamation(p); });
    case ConsoleIcon::kSuccess: return Standard(QStyle::SP_DialogApplyButton);
    case ConsoleIcon::kWarning: return Standard(QStyle::SP_MessageBoxWarning);
    case ConsoleIcon::kError: return Standard(QStyle::SP_MessageBoxCritical);
    case ConsoleIcon::kAddUser: return DrawnIcon([](QPainter& p) { User(p); Plus(p); });
    case ConsoleIcon::kAddGroup: return DrawnIcon([](QPainter& p) { Group(p); Plus(p); });
    case ConsoleIcon::kSynchronize: return Standard(QStyle::SP_BrowserReload);
    case ConsoleIcon::kAddDrive: return DrawnIcon([](QPainter& p) { Drive(p); Plus(p); });
    case ConsoleIcon::kDeleteDrive: return DrawnIcon([](QPainter& p) { Drive(p); Cross(p); });
    case ConsoleIcon::kDeleteUser: return DrawnIcon([](QPainter& p) { User(p); Cross(p); });
    case ConsoleIcon::kDeleteGroup: return DrawnIcon([](QPainter& p) { Group(p); Cross(p); });
    case ConsoleIcon::kDeploy: return Standard(QStyle::SP_DriveNetIcon);
    case ConsoleIcon::kHelp: return DrawnIcon([](QPainter& p) { Sign(p, "?"); });
    case ConsoleIcon::kAbout: return DrawnIcon([](QPainter& p) { Sign(p, "i"); });
    case ConsoleIcon::kPreferences: return Standard(QStyle::SP_FileDialogDetailedView);
  }
  // A value that matches no case gets an empty icon.
  return {};
}

QPixmap fnInfoPicture(InfoPicture picture) {
  switch (picture) {
    case InfoPicture::kUser: return Drawn(48, User);
    case InfoPicture::kGroup: return Drawn(48, Group);
    // The default picture is the drive, shared with any value that has no case of its own.
    case InfoPicture::kDefault: break;
  }
  return Drawn(48, Drive);
}

}  // namespace tessary
