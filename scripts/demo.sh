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
  cp "$bin"/help/*.hlp "$demo/help/"
fi
# The installation's own variables: instance name, database, settings and help folders.
# shellcheck disable=SC1091
. "$demo/zantir.env"

if [ "$("$bin/zanadm" state "$sid")" = "idle" ]; then
  "$bin/zanadm" start "$sid"
fi
if [ ! -f "$demo/.demo-rows" ]; then
  echo "demo: a table with a few committed rows"
  "$bin/zanadm" sql "$sid" >/dev/null <<'SQL'
CREATE TABLE demo_orders (id NUMBER(8), item VARCHAR2(40))
INSERT INTO demo_orders VALUES (1, 'ten tins of paint')
INSERT INTO demo_orders VALUES (2, 'a ladder')
INSERT INTO demo_orders VALUES (3, 'two brushes')
COMMIT
SQL
  touch "$demo/.demo-rows"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display; running under xvfb-run (close it with Ctrl+C)"
  exec xvfb-run -a "$bin/zanrecover"
fi
exec "$bin/zanrecover"
