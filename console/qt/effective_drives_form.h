#pragma once
// "Effective drives": what the logon client does for one user at the next logon, letter by letter,
// from the core's reading of the server's answer (effective_drives.h).

#include <QDialog>

#include "console/core/effective_drives.h"

namespace tessary {

class TfrmEffectiveDrives : public QDialog {
  Q_OBJECT

 public:
  TfrmEffectiveDrives(QWidget* owner, const EffectiveDrives& drives);
};

}  // namespace tessary
