#!/bin/sh
# Packs a small folder, checks every entry through the game's reader, unpacks it again and
# compares the result with the original, both compressed and stored.
set -eu
TOOL=$1
WORK=$2
rm -rf "$WORK"
mkdir -p "$WORK/src/data/gfx" "$WORK/src/menü"
printf 'TYPE Haus\nCOST 10\n' > "$WORK/src/data/gfx/types.ini"
printf 'übergröße' > "$WORK/src/menü/dialogs.map"
: > "$WORK/src/empty.txt"
head -c 300000 /dev/urandom > "$WORK/src/data/noise.bin"
i=0; while [ $i -lt 2000 ]; do echo "line $i of a long compressible text"; i=$((i+1)); done > "$WORK/src/data/long.txt"
for mode in "" --store; do
  "$TOOL" pack "$WORK/src" "$WORK/kvt0.qma" $mode
  "$TOOL" list "$WORK/kvt0.qma"
  "$TOOL" check "$WORK/kvt0.qma" "$WORK/src"
  rm -rf "$WORK/out"
  "$TOOL" extract "$WORK/kvt0.qma" "$WORK/out"
  diff -r "$WORK/src" "$WORK/out"
done
# Links in the target folder are never followed: neither a linked folder nor a linked file
# is written through, and both are reported.
rm -rf "$WORK/out" "$WORK/outside"
mkdir -p "$WORK/out" "$WORK/outside/gfx"
printf 'unberührt' > "$WORK/outside/victim"
ln -s "$WORK/outside" "$WORK/out/data"
ln -s "$WORK/outside/victim" "$WORK/out/empty.txt"
if "$TOOL" extract "$WORK/kvt0.qma" "$WORK/out" 2> "$WORK/extract.err"; then
  echo "extract through links reported success"; exit 1
fi
grep -q "Link" "$WORK/extract.err"
[ "$(cat "$WORK/outside/victim")" = "unberührt" ]
[ -z "$(ls -A "$WORK/outside/gfx")" ] && [ ! -e "$WORK/outside/noise.bin" ]
cmp "$WORK/src/menü/dialogs.map" "$WORK/out/menü/dialogs.map"
echo roundtrip ok
