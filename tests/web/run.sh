#!/usr/bin/env bash
# Runs a step of the browser tests, or exits 77 (skipped) when what it needs is not installed:
#   run.sh build BUILD_SCRIPT    build the page (needs emcc and node)
#   run.sh test NODE             run the browser tests (needs the page, Chromium, node_modules)
set -uo pipefail
step=$1 tool=${2:-}
skip() { echo "skipped: $*" >&2; exit 77; }
case "$step" in
  build)
    command -v emcc >/dev/null || skip "emcc is not installed (scripts/setup.sh web)"
    command -v node >/dev/null || skip "node is not installed (scripts/setup.sh web)"
    exec bash "$tool" ;;
  test)
    [ -n "$tool" ] && [ -x "$tool" ] || skip "node is not installed (scripts/setup.sh web)"
    [ -x /usr/bin/chromium ] || skip "/usr/bin/chromium is not installed (scripts/setup.sh web)"
    [ -d node_modules/puppeteer-core ] && [ -d node_modules/axe-core ] || skip "node_modules is missing (npm ci)"
    [ -f build-web/tovalix.html ] || skip "build-web/tovalix.html was not built"
    exec "$tool" --test tests/web/ ;;
esac
echo "run.sh: unknown step '$step'" >&2
exit 2
