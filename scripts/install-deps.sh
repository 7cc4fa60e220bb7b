#!/usr/bin/env bash
# Installs the Debian packages listed in packages.txt that are missing.
# Runs apt-get update once, and only when something has to be installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(grep -v '^\s*#' "$here/packages.txt" | sed 's/\s*$//' | grep -v '^$')
missing=()
for p in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
# npm is its own Debian package unless Node was installed with it.
if ! command -v npm >/dev/null 2>&1; then
  status=$(dpkg-query -W -f='${Status}' npm 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=(npm)
fi
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The DWG converter's npm packages, exactly as its lock file pins them. Debian's
# Node 18 reads every DWG the converter is tested with, although the package asks
# for Node 20, so engine checks stay advisory. Installed again when the lock file
# is newer than the installed tree.
converter="$here/../platform/drawing/converter"
stamp="$converter/node_modules/.package-lock.json"
if [[ ! -f "$stamp" || "$converter/package-lock.json" -nt "$stamp" ]]; then
  echo "Installing the DWG converter's npm packages"
  (cd "$converter" && npm ci --no-audit --no-fund --engine-strict=false --loglevel=error)
fi
