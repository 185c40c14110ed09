#!/usr/bin/env bash
# Makes a throw-away 64-bit wine prefix for the Windows tests and prints its path:
#   export WINEPREFIX=$(scripts/wine-prefix.sh)
# The window's design face "ＭＳ ゴシック" is on every Japanese Windows; here it is mapped to
# IPAGothic through wine's font replacement key, so that the window renders in a Japanese face.
set -euo pipefail
prefix=${1:-$(mktemp -d "${TMPDIR:-/tmp}/tovalix-wine.XXXXXX")}
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# No display is needed to make a prefix, and none of wine's first-run dialogs (Mono, Gecko).
WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= wineboot -i >/dev/null 2>&1
reg=$(mktemp "${TMPDIR:-/tmp}/tovalix-fonts.XXXXXX.reg")
trap 'rm -f "$reg"' EXIT
# Wine's own interface face (Tahoma, for menus, captions and message boxes) has no Japanese
# glyphs, and its font links name faces that are not here: the menus and message boxes get
# IPAGothic instead, as Japanese Windows shows them in its gothic. A LOGFONTW: 12 pixels, weight
# 400 (700 for captions), the face name in 32 UTF-16 units.
face=$(printf 'IPAGothic' | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 -v | tr -s ' \n' ',,' | sed 's/^,//; s/,$//')
pad=$(printf ',00%.0s' $(seq $((64 - 18))))
logfont() { printf 'hex:f4,ff,ff,ff,00,00,00,00,00,00,00,00,00,00,00,00,%s,00,00,00,00,00,00,00,00,00,22,%s%s' "$1" "$face" "$pad"; }
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"ＭＳ ゴシック"="IPAGothic"\r\n"MS Gothic"="IPAGothic"\r\n'
  printf '\r\n[HKEY_CURRENT_USER\\Control Panel\\Desktop\\WindowMetrics]\r\n'
  for metric in MenuFont MessageFont StatusFont IconFont SmCaptionFont; do
    printf '"%s"=%s\r\n' "$metric" "$(logfont 90,01)"
  done
  printf '"CaptionFont"=%s\r\n' "$(logfont bc,02)"
} | iconv -f UTF-8 -t UTF-16 >"$reg"
DISPLAY= wine regedit /S "$(winepath -w "$reg")" >/dev/null 2>&1
wineserver -w
echo "$prefix"
