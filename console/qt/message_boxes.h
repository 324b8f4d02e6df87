#pragma once
// The console's message boxes: questions and refusals of the core, shown as real QMessageBoxes.

#include "console/core/console.h"
#include "console/core/refusal.h"

class QWidget;

namespace tessary {

// Yes and No with the question icon, No the default, so that Return declines. True on Yes.
bool AskYesNo(QWidget* owner, const Question& question);

// The refusal's text under its caption, with the error icon.
void fnShowRefusal(QWidget* owner, const Refusal& refusal);

}  // namespace tessary
