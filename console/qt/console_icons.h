#pragma once
// The console's 16 by 16 pictures: the style's standard icons where one fits, small drawings of
// our own for users, groups and drives; and the info panel's 48 by 48 pictures.

#include <QIcon>
#include <QPixmap>

#include "console/core/console.h"

namespace tessary {

enum class ConsoleIcon {
  kRoot, kFolder, kFolderOpen, kUser, kGroup, kDrive, kDuplicate,
  kSuccess, kWarning, kError,
  kAddUser, kAddGroup, kSynchronize, kAddDrive, kDeleteDrive, kDeleteUser, kDeleteGroup,
  kDeploy, kHelp, kAbout, kPreferences,
};

QIcon fnConsoleIcon(ConsoleIcon icon);
QPixmap fnInfoPicture(InfoPicture picture);

}  // namespace tessary
