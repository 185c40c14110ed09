# The configure preset a script builds with: on CI (CI=true) the preset's variant that treats
# warnings as errors, so that they stay gone (ci for release, ci-NAME for the others; see
# CMakePresets.json). Sourced by the scripts; safe under `set -euo pipefail`.
ci_preset() {  # preset name
  if [ "${CI:-}" != "true" ]; then
    echo "$1"
  elif [ "$1" = release ]; then
    echo ci
  else
    echo "ci-$1"
  fi
}
