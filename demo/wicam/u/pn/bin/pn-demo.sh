#!/bin/sh
# Stand-in for WiCAM PN4000 in the demo: WiCAM itself runs on Windows (or
# under Wine). It notes how it was started and, for a script, the script's
# first lines, in ../log/pn-demo.log beside this folder.
here=$(cd "$(dirname "$0")" && pwd)
log="$here/../log/pn-demo.log"
mkdir -p "$(dirname "$log")"
{
  printf '%s WiCAM gestartet in %s mit:\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$(pwd)"
  for a in "$@"; do printf '  [%s]\n' "$a"; done
} >> "$log"
