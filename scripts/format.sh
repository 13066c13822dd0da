#!/usr/bin/env bash
# Lays out every C++ source of the tree as .clang-format says (the test
# style.clang_format checks the same files).
set -euo pipefail
cd "$(dirname "$0")/.."
find app bench config console console_app db dialogs fuzz lang media platform recovery tests tools ui zantir \
  -path fuzz/corpus -prune -o -type f \( -name '*.h' -o -name '*.cpp' \) -print0 |
  xargs -0 clang-format -i --style=file
