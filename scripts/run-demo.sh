#!/usr/bin/env bash
# Starts Zalkor on the demo database in local mode, in a home of its own under
# the build folder so the demo never touches the user's real settings.
set -euo pipefail
build=${1:-build}
home=${2:-$build/demo-home}
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  cat >&2 <<MSG
Zalkor is a desktop program and needs a display, but neither DISPLAY nor
WAYLAND_DISPLAY is set. Start it in a virtual display instead:

    xvfb-run -a -s "-screen 0 1600x1000x24" make run

MSG
  exit 1
fi
mkdir -p "$home"
# The settings written below hold paths into the home; relative ones would
# depend on the folder the program is started from.
home=$(cd "$home" && pwd)
if [[ -f demo/setup-demo.sh ]]; then
  bash demo/setup-demo.sh "$build" "$home"
fi
export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
# WiCAM's drive, home and archive as WiCAM sets them on Windows; the demo's
# path map puts "W:" into the demo home.
export PNDRIVE='W:\' PNHOMEDRIVE='W:' PNHOMEPATH='\u\home\' ARDRIVE='W:\'
# The TruTops drive: the demo's stand-in converter lies below it.
export TOPS_DRIVE="${TOPS_DRIVE:-$home/tops/}"
exec "$build/zalkor/Zalkor"
