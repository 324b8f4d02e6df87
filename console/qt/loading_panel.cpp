/*
 * Builds a fixed-size panel that floats over its parent outside the parent's layout and starts
 * hidden. fnShow places and raises it, and an event filter on the parent keeps it centred when the
 * parent is resized. The button just emits cancelRequested; whoever connects to it does the
 * cancelling.
 */
#include "console/qt/loading_panel.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessary {

TLoadingPanel::TLoadingPanel(QWidget* parent) : QFrame(parent) {
  setObjectName("pnLoading");
  setAccessibleName("Loading, please wait");
  setFixedSize(314, 131);
  setAutoFillBackground(true);
  setStyleSheet("#pnLoading { background-color: #404040; border: 1px solid #202020; } QLabel { color: white; }");
  auto* loading = new QLabel("Loading...", this);
  QFont bold = loading->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.5);
  loading->setFont(bold);
  auto* wait = new QLabel("Please wait", this);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("btnCancelRequest");
  cancel->setAccessibleName("Cancel the request (Esc)");
  connect(cancel, &QPushButton::clicked, this, &TLoadingPanel::cancelRequested);
  auto* layout = new QVBoxLayout(this);
  layout->addStretch();
  layout->addWidget(loading, 0, Qt::AlignHCenter);
  layout->addWidget(wait, 0, Qt::AlignHCenter);
  layout->addWidget(cancel, 0, Qt::AlignHCenter);
  layout->addStretch();
  // The parent must not be null: it is used here and again in Centre.
  parent->installEventFilter(this);
  hide();
}

void TLoadingPanel::fnShow() {
  Centre();
  raise();
  show();
}

void TLoadingPanel::Centre() {
  const QWidget* area = parentWidget();
  // In a parent of 900 by 500 the panel lands at ((900 - 314) / 2, (500 - 131) / 2), which is
  // (293, 184).
  move((area->width() - width()) / 2, (area->height() - height()) / 2);
}

bool TLoadingPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) Centre();
  return QFrame::eventFilter(watched, event);
}

}  // namespace tessary
