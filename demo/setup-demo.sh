#!/usr/bin/env bash
# Lays out the demo home for `make run`: the database folder with the demo
# database (SQLite, local mode), its masks and table settings, and a settings
# file pointing at them. Existing files are kept, so a user's changes to the
# demo survive the next `make run`.
set -euo pipefail
build=$1
home=$2
here=$(cd "$(dirname "$0")" && pwd)
dbdir="$home/database"
userdir="$home/data/Zalkor"
mkdir -p "$dbdir" "$userdir"
"$build/demo/zalkor-demo" --local "$dbdir" >/dev/null
# Masks, table settings and the rights file of the demo; "*.in" files get
# the database folder put in.
if [[ -d "$here/database" ]]; then
  for f in "$here/database/"*; do
    name=$(basename "$f")
    case "$name" in
      *.in)
        target="$dbdir/${name%.in}"
        [[ -f "$target" ]] || sed -e "s|@DBDIR@|$dbdir/|g" "$f" > "$target" ;;
      *) cp -rn "$f" "$dbdir/" ;;
    esac
  done
fi
# Drawings of the first demo drawing records: sample files written by other
# programs (DWG of several releases, one DXF).
drawings="$dbdir/Ablage/Zeichnungen"
fixtures="$here/../tests/platform/drawing/fixtures"
if [[ -d "$fixtures" ]]; then
  mkdir -p "$drawings"
  i=1
  for f in sample_2000.dwg 2000_entities-2d.dwg r14_v.dwg 2004_HatchG.dwg 2018_Leader.dwg 2018_Arc.dwg; do
    target=$(printf "%s/Z-2024-%04d.DWG" "$drawings" "$i")
    [[ -f "$target" ]] || install -m 0644 "$fixtures/$f" "$target"
    i=$((i + 1))
  done
  [[ -f "$drawings/Z-2024-0001.DXF" ]] || install -m 0644 "$fixtures/sample_2000.dxf" "$drawings/Z-2024-0001.DXF"
  # NC programs of the first drawing for the demo's two machines.
  mkdir -p "$drawings/TRUMPF" "$drawings/LASER"
  for v in "" A C; do
    target="$drawings/TRUMPF/Z-2024-0001$v.LST"
    [[ -f "$target" ]] || printf '%%\r\nN10 G90 G71\r\nN20 G00 X10 Y10\r\nN30 G01 X190 F2000\r\nN40 G01 Y110\r\nN50 M30\r\n' > "$target"
  done
  [[ -f "$drawings/TRUMPF/Z-2024-0001.ERP" ]] || printf 'Auftrag 4711\r\nWerkstoff 1.4301 2,0 mm\r\nMenge 25\r\n' > "$drawings/TRUMPF/Z-2024-0001.ERP"
  for v in "" A; do
    [[ -f "$drawings/LASER/Z-2024-0001$v.DXF" ]] || install -m 0644 "$fixtures/sample_2000.dxf" "$drawings/LASER/Z-2024-0001$v.DXF"
  done
fi
# The import folders TRUMPF Boost would watch, and its part archive.
mkdir -p "$dbdir/Boost/Import/Teile" "$dbdir/Boost/Import/Auftraege" "$dbdir/Boost/Server"
# The first drawing record's other files: its PDF sheet, a picture and a
# record message for the next user (made by hand for the demo).
if [[ -d "$here/files" ]]; then
  mkdir -p "$drawings"
  [[ -f "$drawings/Z-2024-0001.PDF" ]] || install -m 0644 "$here/files/Z-2024-0001.pdf" "$drawings/Z-2024-0001.PDF"
  [[ -f "$drawings/Z-2024-0001.PNG" ]] || install -m 0644 "$here/database/Bilder/S235JR.png" "$drawings/Z-2024-0001.PNG"
  [[ -f "$drawings/Z-2024-0001.ZKmsg" ]] || install -m 0644 "$here/files/Z-2024-0001.ZKmsg" "$drawings/Z-2024-0001.ZKmsg"
fi
# Drawings of the first demo parts (the demo order's lines) for the CAM
# exports, two of them with variant files.
if [[ -f "$here/files/Blechteil.dxf" ]]; then
  parts="$dbdir/Ablage/Teile"
  mkdir -p "$parts"
  for f in T-10001 T-10002 T-10003 T-10004 T-10005 T-10006 T-10001_A T-10001_B T-10003_A; do
    [[ -f "$parts/$f.DXF" ]] || install -m 0644 "$here/files/Blechteil.dxf" "$parts/$f.DXF"
  done
fi
# The WiCAM drive of the demo ("W:\" through the settings' path map): its
# material list, machines, sheet pool and archive list as Windows text files,
# a stand-in for the WiCAM program and the WiCAM home folder.
if [[ -d "$here/wicam" ]]; then
  pndrive="$home/PNDrive"
  (cd "$here/wicam" && find . -type f) | while read -r f; do
    target="$pndrive/${f#./}"
    [[ -f "$target" ]] && continue
    mkdir -p "$(dirname "$target")"
    case "$f" in
      *.sh) install -m 0755 "$here/wicam/$f" "$target" ;;
      *) sed -e 's/$/\r/' "$here/wicam/$f" > "$target" ;;
    esac
  done
  mkdir -p "$pndrive/u/home"
fi
# The demo's program for DXF drawings, started by the drawing buttons.
if [[ -f "$here/viewer/dxf-view.sh" ]]; then
  mkdir -p "$home/viewer"
  [[ -f "$home/viewer/dxf-view.sh" ]] || install -m 0755 "$here/viewer/dxf-view.sh" "$home/viewer/dxf-view.sh"
fi
if [[ -d "$here/masks" ]]; then
  mkdir -p "$userdir/Masken"
  cp -rn "$here/masks/." "$userdir/Masken/"
fi
# The demo reports in the report folder of the settings; the parts mask starts
# with the parts list as its last report.
if [[ -d "$here/reports" ]]; then
  mkdir -p "$userdir/Reports"
  cp -rn "$here/reports/." "$userdir/Reports/"
  if [[ ! -f "$userdir/DEMO.Ini" ]]; then
    printf '[Teile_Report]\nLastReport=%s\n' "$userdir/Reports/Stueckliste.fr3" > "$userdir/DEMO.Ini"
  fi
fi
# Grid layouts of the demo (the order list grouped by status).
if [[ -d "$here/grid" ]]; then
  mkdir -p "$userdir/Grid"
  cp -rn "$here/grid/." "$userdir/Grid/"
fi
# TruTops: the folders of the demo laser, the GEO line template, the
# administrator's material names and a stand-in for TRUMPF's converter under
# its usual name below TOPS_DRIVE (run-demo.sh points it here). The stand-in
# reads the file list and writes for each drawing a GEO text whose 6th line
# holds length, width and 0.0, with an empty TruTops information block.
tops="$home/tops"
homeabs=$(cd "$home" && pwd)
mkdir -p "$tops/geo" "$tops/gmt" "$tops/job" "$tops/lcc"
[[ -f "$tops/geo/ZKGeo.dat" ]] || printf '2=<Datei>\r\n3=<Artikelnummer> %%DATE\r\n' > "$tops/geo/ZKGeo.dat"
[[ -f "$dbdir/TrumpfMaterial.dat" ]] || printf '[Global]\r\nDC01=1.0330\r\nS235JR=1.0038\r\n' > "$dbdir/TrumpfMaterial.dat"
converter="$tops/TRUMPF.NET/Applications/ToPsCADConverter/Bin/tc_conv.exe"
if [[ ! -f "$converter" ]]; then
  mkdir -p "$(dirname "$converter")"
  cat > "$converter" <<'CONVERTER'
#!/bin/sh
# Stand-in for the TruTops DXF/DWG-to-GEO converter of the Zalkor demo. The
# paths arrive as Windows paths of the demo's path map: T: the demo home,
# \\BOOST\teile the parts' drawings, Z: the root.
tolocal() {
  printf '%s' "$1" | sed -e 's|\\|/|g' -e 's|^[Tt]:/|@HOME@/|' -e 's|^//BOOST/teile/|@PARTS@/|I' -e 's|^[Zz]:/|/|'
}
geo=''; list=''
while [ $# -gt 0 ]; do
  case "$1" in -x) geo=$(tolocal "$2"); shift;; @*) list=$(tolocal "${1#@}");; esac; shift
done
[ -n "$list" ] && [ -n "$geo" ] || exit 1
tr -d '\r' < "$list" | while IFS= read -r f; do
  src=$(tolocal "$f"); name=$(basename "$src"); name=${name%.*}
  size=$(wc -c < "$src" 2>/dev/null || echo 0)
  printf '#~1\r\n1.03\r\n1\r\n%s\r\n0.000000000 0.000000000 0.000000000\r\n%d.125 %d.5 0.0\r\n1\r\n0.001000000\r\n#~30\r\n#~TTINFO_END\r\n#~31\r\n#~EOF\r\n' \
    "$(date +%d.%m.%Y)" $((100 + size % 400)) $((50 + size % 200)) > "$geo$name.geo"
done
CONVERTER
  sed -i -e "s|@HOME@|$homeabs|g" -e "s|@PARTS@|$(cd "$dbdir" && pwd)/Ablage/Teile|g" "$converter"
  chmod 0755 "$converter"
fi
# The settings file: local mode on the demo database folder.
if [[ ! -f "$userdir/Zalkor.ini" && -f "$here/Zalkor.ini.in" ]]; then
  sed -e "s|@DBDIR@|$dbdir/|g" -e "s|@USERDIR@|$userdir/|g" -e "s|@HOME@|$(cd "$home" && pwd)/|g" \
    -e "s|@TOPSDIR@|$(cd "$tops" && pwd)/|g" "$here/Zalkor.ini.in" > "$userdir/Zalkor.ini"
fi
