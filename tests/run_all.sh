#!/usr/bin/env bash
# Runs every test of a build folder (default: build).
# Only tests labelled x11 may run a second time: they drive a real X server and can lose a race
# with it on a busy machine. Every other test runs once, so an intermittent fault counts.
# Fails when a test failed, or when a test was skipped that tests/known_skips.txt does not name.
set -uo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
jobs="${VELMO_TEST_JOBS:-2}"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
status=0

echo "== Tests (each runs once)"
ctest --test-dir "$build" --output-on-failure -j"$jobs" -LE x11 2>&1 | tee "$log" || status=1

echo "== Tests on a private X server (a failing one runs once more)"
if ! ctest --test-dir "$build" --output-on-failure -L x11 2>&1 | tee -a "$log"; then
  failed="$build/Testing/Temporary/LastTestsFailed.log"
  if [ -s "$failed" ]; then
    echo "== Second run of:"
    sed 's/^[0-9]*:/  /' "$failed"
    ctest --test-dir "$build" --output-on-failure --rerun-failed 2>&1 | tee -a "$log" || status=1
  else
    status=1
  fi
fi

# Skipped tests: "  123 - Suite.Name (Skipped)" in ctest's summary.
allowed="tests/known_skips.txt"
unexpected=0
while read -r name; do
  if ! grep -v '^#' "$allowed" | grep -qxF "$name"; then
    echo "Skipped without being a known skip: $name"
    unexpected=1
  fi
done < <(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$log" | sort -u)
if [ "$unexpected" -ne 0 ]; then
  echo "A test skipped that should have run (see above; known skips are listed in $allowed)."
  status=1
fi

if [ "$status" -eq 0 ]; then echo "== All tests passed"; else echo "== Tests FAILED"; fi
exit "$status"
