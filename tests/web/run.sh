#!/usr/bin/env bash
# Runs a step of the browser tests, or exits 77 (skipped) when what it needs is not installed:
#   run.sh build BUILD_SCRIPT      build the page (needs emcc and node)
#   run.sh test ENGINE NODE        run the browser tests in one engine: chromium, firefox or
#                                  webkit (needs the page, that engine, node_modules)
set -uo pipefail
step=$1
skip() { echo "skipped: $*" >&2; exit 77; }
case "$step" in
  build)
    command -v emcc >/dev/null || skip "emcc is not installed (scripts/setup.sh web)"
    command -v node >/dev/null || skip "node is not installed (scripts/setup.sh web)"
    exec bash "$2" ;;
  test)
    engine=$2 node=${3:-}
    [ -n "$node" ] && [ -x "$node" ] || skip "node is not installed (scripts/setup.sh web)"
    case "$engine" in
      chromium) needs=(/usr/bin/chromium) ;;
      firefox) needs=(/usr/bin/firefox-esr) ;;
      webkit) needs=(/usr/bin/WebKitWebDriver /usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser /usr/bin/Xvfb) ;;
      *) echo "run.sh: unknown engine '$engine'" >&2; exit 2 ;;
    esac
    for path in "${needs[@]}"; do
      [ -x "$path" ] || skip "$path is not installed (scripts/setup.sh web)"
    done
    [ -d node_modules/puppeteer-core ] && [ -d node_modules/axe-core ] && [ -d node_modules/selenium-webdriver ] ||
      skip "node_modules is missing (npm ci)"
    [ -f build-web/tovalix.html ] || skip "build-web/tovalix.html was not built"
    TOVALIX_ENGINE=$engine exec "$node" --test tests/web/ ;;
esac
echo "run.sh: unknown step '$step'" >&2
exit 2
