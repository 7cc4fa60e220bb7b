#!/bin/sh
# The demo's program for ".DXF" drawings: the drawing button hands it the
# record's drawing. LibreCAD shows it when it is installed; otherwise the
# desktop's program for the file opens it.
[ $# -ge 1 ] || exit 2
if command -v librecad >/dev/null 2>&1; then
  exec librecad "$1"
fi
exec xdg-open "$1"
