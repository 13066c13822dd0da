#!/usr/bin/env bash
# Builds the program, sets up the embedded demo installation on first use and
# opens the program on it. The demo lives in demo/ (not tracked); remove that
# folder to start afresh.
#
#   scripts/demo.sh          open the program on the demo (under xvfb-run without a display)
#   scripts/demo.sh --check  unattended: open it under Xvfb, write docs/main-window.png, close it
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
check=0
case "${1:-}" in
  --check) check=1 ;;
  "") ;;
  *) echo "usage: scripts/demo.sh [--check]" >&2; exit 2 ;;
esac
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target zanrecover zanadm zanbackup zantird rstrsus lang_help screen_grab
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

if [ "$check" -eq 1 ]; then
  # The program on a virtual display of its own: it must still be running when
  # the screenshot is taken, and it is closed by its process id afterwards.
  echo "demo: opening the program under Xvfb for the screenshot"
  shot=$top/docs/main-window.png
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$1/zanrecover" & pid=$!
    "$1/screen_grab" "$2.part" 4000
    if ! kill -0 "$pid" 2>/dev/null; then echo "demo: the program ended before the screenshot" >&2; exit 1; fi
    kill "$pid"; wait "$pid" 2>/dev/null || true
    mv "$2.part" "$2"' _ "$bin" "$shot"
  echo "demo: check passed; screenshot in $shot"
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display; running under xvfb-run (close it with Ctrl+C)"
  exec xvfb-run -a "$bin/zanrecover"
fi
exec "$bin/zanrecover"
