#!/usr/bin/env bash
# Usage: help_file_test.sh HELP_CHM HTML_DIR
# Reads help.chm back with chmlib's tools (extract_chmLib, enum_chmLib) and checks it the way the
# HTML Help viewer uses it, against the plain HTML topics in HTML_DIR:
#  - every topic and the style sheet are inside, byte for byte as in HTML_DIR;
#  - the table of contents and the index are the ones the file names in #SYSTEM, and each of their
#    entries leads to a topic (and anchor) inside the file; every topic stands in the contents;
#  - every context number of context_map.txt is in #IVB, and the topic name it points to in #STRINGS
#    is that topic inside the file; context 12 opens the topic titled "Deploy GPO";
#  - every link and picture of every topic leads to a file and anchor that exist.
set -uo pipefail
chm=$1
html_dir=$2

prerequisite_missing() {
  if [ -n "${CI:-}" ]; then echo "FAILED: $* (CI is set: a missing prerequisite fails the test)" >&2; exit 1; fi
  echo "SKIPPED: $*"
  exit 77
}
for tool in extract_chmLib enum_chmLib; do
  command -v "$tool" >/dev/null || prerequisite_missing "not installed: $tool (Debian package libchm-bin)"
done

failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
extracted="$work/chm"
extract_chmLib "$chm" "$extracted" >/dev/null || { echo "FAILED: extract_chmLib cannot read $chm" >&2; exit 1; }
# The names of the files inside, as the viewer asks for them ("/deploy_gpo.html").
enum_chmLib "$chm" | sed -n 's/^.*normal file\t*//p' | sed 's/^[[:space:]]*//' >"$work/names"
inside() { grep -qxF -- "/${1#/}" "$work/names"; }

# A link target ("topic.html#anchor", "#anchor") seen from topic $1 in folder $2: the file exists
# and, with an anchor, holds an element with that id.
link_resolves() {
  local from=$1 folder=$2 target=$3 file anchor
  file=${target%%#*}
  [ -n "$file" ] || file=$from
  [ -f "$folder/$file" ] || return 1
  case $target in
    *'#'*) anchor=${target#*#}; grep -qF -- "id=\"$anchor\"" "$folder/$file" ;;
  esac
}

# The link checker itself must see a broken link and a broken anchor.
mkdir "$work/fixture"
printf '<p id="here"><a href="missing.html">x</a></p>' >"$work/fixture/a.html"
if link_resolves a.html "$work/fixture" missing.html || link_resolves a.html "$work/fixture" a.html#nowhere \
  || ! link_resolves a.html "$work/fixture" '#here'; then
  fail "the link check does not tell broken links from good ones"
fi

# Topics and the style sheet, byte for byte.
topics=()
for path in "$html_dir"/*.html "$html_dir"/*.css; do
  name=$(basename "$path")
  case $name in *.html) topics+=("$name") ;; esac
  inside "$name" || { fail "$name is not in help.chm"; continue; }
  cmp -s "$path" "$extracted/$name" || fail "$name in help.chm differs from $path"
done
[ ${#topics[@]} -ge 6 ] || fail "only ${#topics[@]} topics in $html_dir"

# Table of contents and index, as #SYSTEM names them.
for sitemap in contents.hhc index.hhk; do
  grep -aqF "$sitemap" "$extracted/#SYSTEM" || fail "#SYSTEM does not name $sitemap"
  inside "$sitemap" || { fail "$sitemap is not in help.chm"; continue; }
  entries=$(grep -o 'name="Local" value="[^"]*"' "$extracted/$sitemap" | sed 's/.*value="//; s/"$//')
  [ -n "$entries" ] || fail "$sitemap has no entries"
  for entry in $entries; do
    inside "${entry%%#*}" || fail "$sitemap: $entry is not in help.chm"
    link_resolves "" "$extracted" "$entry" || fail "$sitemap: $entry does not resolve"
  done
done
for topic in "${topics[@]}"; do
  grep -qF "name=\"Local\" value=\"$topic\"" "$extracted/contents.hhc" || fail "$topic is not in the contents"
done
grep -aqF "index.html" "$extracted/#SYSTEM" || fail "#SYSTEM does not name index.html as the default topic"

# Context numbers: #IVB is a little-endian size, then (context number, offset into #STRINGS) pairs; at
# the offset stands the topic's name, NUL-terminated. The viewer opens "/" + the name without its
# leading "/".
read -r -a ivb < <(od -An -v -t u4 --endian=little "$extracted/#IVB" | tr -s ' \n' ' ')
[ "${ivb[0]:-}" = $(($(stat -c %s "$extracted/#IVB") - 4)) ] || fail "#IVB: its size word says ${ivb[0]:-nothing}"
context_topic() {
  local i
  for ((i = 1; i + 1 < ${#ivb[@]}; i += 2)); do
    if [ "${ivb[i]}" = "$1" ]; then
      tail -c +$((ivb[i + 1] + 1)) "$extracted/#STRINGS" | tr '\0' '\n' | head -n 1
      return 0
    fi
  done
  return 1
}
contexts=0
while read -r number alias topic; do
  case $number in '#'* | '') continue ;; esac
  contexts=$((contexts + 1))
  if ! url=$(context_topic "$number"); then fail "context $number ($alias) is not in #IVB"; continue; fi
  [ "/${url#/}" = "/$topic" ] || fail "context $number ($alias) points to \"$url\", not to $topic"
  inside "$url" || fail "context $number ($alias) points to \"$url\", which is not in help.chm"
done <"$html_dir/context_map.txt"
[ $contexts -ge 1 ] || fail "context_map.txt lists no context"
if url=$(context_topic 12); then
  grep -qF '<title>Deploy GPO</title>' "$extracted/${url#/}" 2>/dev/null \
    || fail "context 12 opens \"$url\", not the topic titled Deploy GPO"
else
  fail "context 12 is not in #IVB"
fi

# Every link and picture of every topic.
for topic in "${topics[@]}"; do
  targets=$(grep -oE '(href|src)="[^"]*"' "$html_dir/$topic" | sed -E 's/^(href|src)="//; s/"$//')
  for target in $targets; do
    case $target in http:* | https:* | mailto:*) continue ;; esac
    link_resolves "$topic" "$html_dir" "$target" || fail "$topic: the link $target does not resolve"
  done
done

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "help.chm: ${#topics[@]} topics, $contexts context(s), contents and index checked"
