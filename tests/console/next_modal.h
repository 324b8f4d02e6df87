#pragma once
// Meets the next modal window of a Qt test or screenshot program.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace tessary::console_testing {

// Runs `answer` on the next modal window from inside its own event loop. It polls rather than
// waits, so a window that opens only after a command has run on another thread is met too.
inline void fnOnNextModal(std::function<void(QWidget*)> answer) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, answer = std::move(answer)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    poll->stop();
    poll->deleteLater();
    answer(modal);
  });
  poll->start();
}

}  // namespace tessary::console_testing
