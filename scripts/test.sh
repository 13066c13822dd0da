#!/usr/bin/env bash
# Builds every test under AddressSanitizer and UndefinedBehaviorSanitizer and runs them, then
# builds the program, the platform and the benches once more with the release flags (the
# optimiser finds warnings that a debug build does not; both builds treat warnings as errors),
# then runs each fuzz target for a few seconds from its corpus, two at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset ci
cmake --build --preset ci
ctest --preset ci -j "$(nproc)"
cmake --preset ci-release
cmake --build --preset ci-release
FUZZ_PARALLEL=2 scripts/fuzz.sh "" 6
