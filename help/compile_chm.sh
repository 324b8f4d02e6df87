#!/bin/sh
# Usage: compile_chm.sh CHMCMD PROJECT_DIR OUTPUT
# Compiles PROJECT_DIR/help.hhp (with its topics beside it) into the HTML Help file OUTPUT.
#
# chmcmd 3.2.2 records the topic of each [MAP] context with the project folder's absolute path in
# front (/home/.../deploy_gpo.html), a name no help viewer finds inside the file, so context help
# would open nothing. Run with the project folder as its root directory, chmcmd records the topic's
# own name in the file (/deploy_gpo.html). That root is made in a private mount namespace (/usr bound
# in for the program and its libraries); nothing outside the namespace sees it. Where no namespace
# can be made, the file is compiled in place and this script says that its contexts are broken (the
# help_file test then fails).
set -eu
chmcmd=$(readlink -f "$1")
project=$2
output=$3

cd "$project"
rm -f help.chm
case "$chmcmd" in
  /usr/*) ;;
  *) echo "compile_chm.sh: $chmcmd is outside /usr; cannot run it with the project as root" >&2; exit 1 ;;
esac
mkdir -p usr
ln -sfn usr/lib lib
ln -sfn usr/lib64 lib64
compile='mount --rbind /usr usr && exec chroot . "$0" --no-html-scan help.hhp'
if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
  unshare -m sh -c "$compile" "$chmcmd" >chmcmd.log
elif unshare -rm true 2>/dev/null; then
  unshare -rm sh -c "$compile" "$chmcmd" >chmcmd.log
else
  echo "compile_chm.sh: WARNING: no private mount namespace here (unshare -m or -rm); help.chm is" \
    "compiled in place and its context numbers name topics it does not hold" >&2
  "$chmcmd" --no-html-scan help.hhp >chmcmd.log
fi
# chmcmd reports a missing table of contents, index or topic as an error but still writes a file.
if grep -E '^(Error|Warning):' chmcmd.log >&2; then exit 1; fi
mv help.chm "$output"
