/*
 * Turns the core's questions and refusals into modal Qt message boxes that block the caller until
 * closed.
 */
#include "console/qt/message_boxes.h"

#include <QMessageBox>

namespace tessary {

bool AskYesNo(QWidget* owner, const Question& question) {
  QMessageBox box(QMessageBox::Question, QString::fromStdString(question.caption),
                  QString::fromStdString(question.text), QMessageBox::Yes | QMessageBox::No, owner);
  box.setDefaultButton(QMessageBox::No);
  // Esc also gives No, so only an explicit Yes returns true.
  return box.exec() == QMessageBox::Yes;
}

void fnShowRefusal(QWidget* owner, const Refusal& refusal) {
  QMessageBox::critical(owner, QString::fromStdString(refusal.caption), QString::fromStdString(refusal.text));
}

}  // namespace tessary
