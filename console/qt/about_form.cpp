/*
 * Builds a fixed-size modal-style box from top to bottom: an animated picture band, product and
 * version lines, two contact links and an accept button. The constructor does all the work, and
 * the widgets belong to the dialog through Qt parenting, so no pointers are kept. The band runs
 * its own timer and repaints itself from one phase value, independently of the rest. A click on a
 * link leaves the label as a signal and goes to fnOpenUrl, while the button simply accepts the
 * dialog.
 */
#include "console/qt/about_form.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "console/core/window_rules.h"
#include "console/qt/shell_open.h"

namespace tessary {
namespace {

// The picture band: slow ripples on water, for decoration only.
class RippleBand : public QWidget {
 public:
  explicit RippleBand(QWidget* parent) : QWidget(parent) {
    setFixedSize(315, 73);
    setAccessibleName("Velmora");
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] {
      // At 0.15 radians per 60 ms tick, a full cycle of 2π takes about 42 ticks, or roughly 2.5
      // seconds.
      phase_ += 0.15;
      update();
    });
    timer->start(60);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient water(0, 0, 0, height());
    water.setColorAt(0, QColor(18, 60, 120));
    water.setColorAt(1, QColor(40, 130, 190));
    painter.fillRect(rect(), water);
    // The base lines run from 12 to 66 in steps of 9. With a swing of 2.5 the lowest wave reaches
    // 68.5, inside the band's height of 73; more lines or a larger swing need a taller band.
    for (int line = 0; line < 7; ++line) {
      QPainterPath wave;
      const double base = 12.0 + line * 9.0;
      wave.moveTo(0, base);
      for (int x = 0; x <= width(); x += 5) {
        wave.lineTo(x, base + 2.5 * std::sin(x / 22.0 + phase_ + line * 0.9));
      }
      // Opacity rises from 40 for the top line to 112 for the bottom one.
      painter.setPen(QPen(QColor(255, 255, 255, 40 + line * 12), 1.2));
      painter.drawPath(wave);
    }
    QFont title = font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 2.2);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(rect().adjusted(16, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, "Velmora");
  }

 private:
  double phase_ = 0;
};

// The two-argument arg() fills both places in one pass, so a percent sign in the URL is not taken
// for a place marker. The shown text is escaped but the URL goes into the href as it is, so it
// must not contain a double quote.
QLabel* Link(const QString& text, const QString& url, QWidget* parent) {
  auto* link = new QLabel(QString("<a href=\"%1\">%2</a>").arg(url, text.toHtmlEscaped()), parent);
  link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  link->setAccessibleName(text);
  QObject::connect(link, &QLabel::linkActivated, link, [](const QString& target) { fnOpenUrl(QUrl(target)); });
  return link;
}

}  // namespace

TfrmAbout::TfrmAbout(QWidget* owner) : QDialog(owner) {
  setObjectName("frmAbout");
  setWindowTitle("About");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new RippleBand(this));
  auto* title = new QLabel("QEL Velmora", this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  layout->addWidget(title);
  layout->addWidget(new QLabel("Manager version 1.0 build 365", this));
  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  layout->addWidget(rule);
  layout->addWidget(new QLabel("Contact information:", this));
  auto* internet = new QHBoxLayout;
  internet->addWidget(new QLabel("Internet:", this));
  auto* site = Link(QString(kWebSite), kWebSite, this);
  site->setObjectName("lnkWebSite");
  internet->addWidget(site, 1);
  layout->addLayout(internet);
  auto* mail = new QHBoxLayout;
  mail->addWidget(new QLabel("E-mail:", this));
  // The shown text drops the first seven characters of kContactMail, while the link target keeps
  // the whole string. A constant with a prefix of another length needs another number here.
  auto* address = Link(QString(kContactMail).mid(7), kContactMail, this);
  address->setObjectName("lnkEmail");
  mail->addWidget(address, 1);
  layout->addLayout(mail);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* accept_button = buttons->addButton("&Accept", QDialogButtonBox::AcceptRole);
  accept_button->setObjectName("btnAccept");
  accept_button->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  // This has to come last, because the size hint counts just the widgets already in the layout.
  setFixedSize(sizeHint());
}

}  // namespace tessary
