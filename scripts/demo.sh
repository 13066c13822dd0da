#!/usr/bin/env bash
# Builds the program, sets up the embedded demo installation on first use and
# opens the program on it. The demo lives in demo/ (not tracked); remove that
# folder to start afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
bin=$top/build/release/bin
demo=$top/demo
sid=DEMO

if [ ! -f "$demo/zantir.env" ]; then
  echo "demo: creating the installation in $demo"
  "$bin/zanadm" create --home "$demo" --sid "$sid" --archivelog
  mkdir -p "$demo/help"
  cp "$bin"/help/*.hlp "$demo/help/" 2>/dev/null || true
fi
# shellcheck disable=SC1091
. "$demo/zantir.env"

if [ "$("$bin/zanadm" state "$sid" 2>/dev/null || true)" = "idle" ]; then
  "$bin/zanadm" start "$sid"
  "$bin/zanadm" sql "$sid" "CREATE TABLE demo_orders (id NUMBER(8), item VARCHAR2(40))" 2>/dev/null || true
  "$bin/zanadm" sql "$sid" "INSERT INTO demo_orders VALUES (1, 'first order')" >/dev/null
  "$bin/zanadm" sql "$sid" "COMMIT" >/dev/null
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$bin/zanrecover"
fi
exec "$bin/zanrecover"
