#!/usr/bin/env bash
# The demo: a small shop's database in ARCHIVELOG mode with backups and a day
# of orders, damaged as a failure would damage it, and the recovery program
# opened on it. With a display you press START; without one (or with --play)
# the program plays the recovery itself under Xvfb, choosing what a user would.
# With --console the repair is played in the console front end instead, on a
# pseudo-terminal, as a user types (the session is kept in demo/console-NAME.txt).
#
#   scripts/demo.sh [--damage NAME] [--play] [--console] [--reset]
#   scripts/demo.sh --check      unattended: open the program under Xvfb, write
#                                docs/main-window.png, close it
#
# NAME: lost-data-file (default), lost-data-file-automatic, lost-control-file,
#       all-control-files, lost-log-member, lost-current-log, aborted-instance.
# The installation lives in demo/ (not tracked). The first run writes its story
# (tables, backups, orders, archived logs) and keeps the database as the story
# left it in demo/story.tar; every run starts from there, so each damage meets
# the same rows. --reset writes the story afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

damages="lost-data-file lost-data-file-automatic lost-control-file all-control-files lost-log-member lost-current-log aborted-instance"
usage() {
  echo "usage: scripts/demo.sh [--damage NAME] [--play] [--console] [--reset] | --check" >&2
  echo "  NAME: ${damages// /, }" >&2
  exit 2
}
damage=lost-data-file
play=0
console=0
reset=0
check=0
while [ $# -gt 0 ]; do
  case "$1" in
    --damage) [ $# -ge 2 ] || usage; damage=$2; shift ;;
    --damage=*) damage=${1#--damage=} ;;
    --play) play=1 ;;
    --console) console=1 ;;
    --reset) reset=1 ;;
    --check) check=1 ;;
    *) usage ;;
  esac
  shift
done
case " $damages " in *" $damage "*) ;; *) echo "demo: unknown damage '$damage'" >&2; usage ;; esac

scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target zanrecover zanadm zanbackup zantird rstrsus rstrsde lang_help \
  screen_grab demo_player console_player
bin=$top/build/release/bin
demo=$top/demo
sid=DEMO
story=$demo/story.tar
tape=$demo/tapes/tape0.img

# Qt keeps its runtime files in a private folder; a session without one gets its own.
runtime_dir=""
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime_dir=$(mktemp -d)
  export XDG_RUNTIME_DIR=$runtime_dir
fi
# A second session, as the shop's till would hold one, kept open through a fifo.
till_pid=""
till_fifo=$demo/run/till.fifo
end_till() {
  if [ -n "$till_pid" ]; then
    exec 7>&-
    kill "$till_pid" 2>/dev/null || true
    wait "$till_pid" 2>/dev/null || true
    till_pid=""
  fi
  rm -f "$till_fifo"
}
cleanup() {
  end_till
  if [ -n "$runtime_dir" ]; then rm -rf "$runtime_dir"; fi
}
trap cleanup EXIT

zanadm() { "$bin/zanadm" "$@"; }
state() { zanadm state "$sid" 2>/dev/null || echo idle; }
# Ends the instance whatever its database looks like (a damaged one may not close in order).
halt() { if [ "$(state)" != idle ]; then zanadm stop "$sid" --abort >/dev/null; fi; }
sql() { zanadm sql "$sid" >/dev/null; }
# Prints the rows of table, or "-" when the database does not answer.
rows() { zanadm sql "$sid" "SELECT COUNT(*) FROM $1" 2>/dev/null || echo -; }
tables="demo_customers demo_orders"
counts() { local t; for t in $tables; do printf '%s=%s ' "$t" "$(rows "$t")"; done; }
orders() {  # orders FIRST LAST ITEM: one committed order a line, as a till sends them
  local i
  for ((i = $1; i <= $2; i++)); do
    echo "INSERT INTO demo_orders VALUES ($i, $(( (i % 4) + 1 )), '$3 #$i')"
    echo "COMMIT"
  done | sql
}

if [ "$reset" -eq 1 ] || { [ -d "$demo" ] && [ ! -f "$story" ]; }; then
  # The installation's environment names the instance that may still run.
  if [ -f "$demo/zantir.env" ]; then
    # shellcheck disable=SC1091
    (. "$demo/zantir.env"; halt)
  fi
  echo "demo: removing $demo to write the story afresh"
  rm -rf "$demo"
fi

if [ ! -f "$story" ]; then
  echo "demo: writing the story of the demo database in $demo"
  zanadm create --home "$demo" --sid "$sid" --archivelog --log-members 2 >/dev/null
  mkdir -p "$demo/help" "$demo/backups" "$demo/tapes"
  cp "$bin"/help/*.hlp "$demo/help/"
  # The tape drive of the demo is an image file: \\.\TAPE0 reads it.
  printf 'export ZANTIR_TAPE0=%q\n' "$tape" >>"$demo/zantir.env"
  # shellcheck disable=SC1091
  . "$demo/zantir.env"
  zanadm start "$sid" >/dev/null
  echo "demo:   Monday: the shop's tables, 4 customers and 6 orders"
  sql <<'SQL'
CREATE TABLE demo_customers (id NUMBER(8), name VARCHAR2(40))
CREATE TABLE demo_orders (id NUMBER(8), customer NUMBER(8), item VARCHAR2(40))
INSERT INTO demo_customers VALUES (1, 'Ada''s Paint Shop')
INSERT INTO demo_customers VALUES (2, 'Brook Joinery')
INSERT INTO demo_customers VALUES (3, 'Cole & Daughters')
INSERT INTO demo_customers VALUES (4, 'Dunmore Roofing')
COMMIT
SQL
  orders 1 6 "opening stock"
  zanadm stop "$sid" >/dev/null
  echo "demo:   Monday night: an offline full backup into $demo/backups/full-1"
  zanbackup_out=$("$bin/zanbackup" full --home "$demo" --sid "$sid" --folder "$demo/backups/full-1")
  echo "demo:     $zanbackup_out"
  zanadm start "$sid" >/dev/null
  orders 7 10 "Tuesday morning"
  echo "demo:   Tuesday noon: the USERS data file backed up online onto the tape image $tape"
  zanbackup_out=$("$bin/zanbackup" datafile --home "$demo" --sid "$sid" --tape '\\.\TAPE0' \
    --file "$RDBMS73_CONTROL/usr1zntr.zan" </dev/null)
  echo "demo:     $zanbackup_out"
  echo "demo:   Tuesday afternoon: 14 more orders; two log switches archive the filled logs"
  orders 11 16 "Tuesday afternoon"
  echo "ALTER SYSTEM SWITCH LOGFILE" | sql
  orders 17 20 "Tuesday afternoon"
  echo "ALTER SYSTEM SWITCH LOGFILE" | sql
  orders 21 24 "Tuesday evening"
  # The program keeps the lists of the database's files in the settings file
  # whenever it finds the instance running; the administrator opened it once.
  echo "demo:   the recovery program opened once on the running database: it stores the file lists"
  mkdir -p "$demo/shots/story"
  xvfb-run -a -s "-screen 0 1280x800x24" "$bin/demo_player" --shots "$demo/shots/story" >/dev/null
  zanadm stop "$sid" >/dev/null
  echo "demo:   the story ends: $(ls "$demo/archive" | wc -l) archived logs; kept in $story"
  tar -C "$demo" -cf "$story.part" database settings archive backups tapes
  mv "$story.part" "$story"
fi

# shellcheck disable=SC1091
. "$demo/zantir.env"
db=$RDBMS73_CONTROL
echo "demo: the database back at the end of its story"
halt
rm -rf "$demo/database" "$demo/settings" "$demo/archive" "$demo/backups" "$demo/tapes"
tar -C "$demo" -xf "$story"
# With a password file, every zanadm call below asks for INTERNAL's password.
if [ -f "$db/pwd$sid.zan" ] && ! [ -t 0 ]; then
  echo "demo: INTERNAL of the demo has a password ($db/pwd$sid.zan), and there is no terminal" >&2
  echo "demo: to type it: run scripts/demo.sh from a terminal; to go without: remove that file" >&2
  exit 1
fi
zanadm start "$sid" >/dev/null

# Opens the till's session on the instance.
open_till() {
  rm -f "$till_fifo"
  mkfifo "$till_fifo"
  "$bin/zanadm" sql "$sid" <"$till_fifo" >/dev/null 2>&1 &
  till_pid=$!
  exec 7>"$till_fifo"
  echo "SELECT COUNT(*) FROM demo_orders" >&7
}
# Prints the members of the current online log group, one a line.
current_log_members() {
  local group
  group=$(zanadm sql "$sid" "SELECT GROUP# FROM v\$log WHERE STATUS = 'CURRENT'")
  zanadm sql "$sid" "SELECT MEMBER FROM v\$logfile WHERE GROUP# = $group"
}

plan=(automatic)
case "$damage" in
  aborted-instance)
    orders 25 28 "Wednesday, just before the power cut"
    before=$(counts)
    zanadm stop "$sid" --abort >/dev/null
    line1="the instance was aborted, as by a power cut, right after orders 25-28 were committed: they are only in the online log"
    line2="press Start with Automatic recovery: the instance refuses to change its log mode (265), media recovery replays the online log, and the database opens"
    ;;
  lost-data-file)
    before=$(counts)
    open_till
    rm -f "$db/usr1zntr.zan"
    line1="the data file usr1zntr.zan (tablespace USERS: the shop's tables) was deleted while the database was open and the till connected"
    line2="choose Data file restore with $db/usr1zntr.zan, press Start, take the newest backup (tape TAPE0) and answer Yes to stop the instance; then Automatic recovery and Start"
    plan=("data-file=$db/usr1zntr.zan" automatic)
    ;;
  lost-data-file-automatic)
    before=$(counts)
    open_till
    rm -f "$db/usr1zntr.zan"
    line1="the data file usr1zntr.zan (tablespace USERS: the shop's tables) was deleted while the database was open and the till connected"
    line2="press Start with Automatic recovery, answer Yes to stop the instance and take the newest backup that holds the file (tape TAPE0): the file alone is put back and brought forward through the archived and online logs"
    ;;
  lost-control-file)
    before=$(counts)
    zanadm stop "$sid" >/dev/null
    rm -f "$db/ctl1zntr.zan"
    line1="the control file ctl1zntr.zan was deleted while the instance was down; its copy ctl2zntr.zan survives"
    line2="press Start with Automatic recovery: the surviving copy is copied over the lost one and the database opens"
    ;;
  all-control-files)
    before=$(counts)
    zanadm stop "$sid" >/dev/null
    rm -f "$db/ctl1zntr.zan" "$db/ctl2zntr.zan"
    line1="both control files, ctl1zntr.zan and ctl2zntr.zan, were deleted while the instance was down"
    line2="press Start with Automatic recovery and take the newest backup (the folder of Monday's full backup): the archived and online logs bring the database forward and it opens with a reset of the logs"
    ;;
  lost-log-member)
    before=$(counts)
    mapfile -t members < <(current_log_members)
    zanadm stop "$sid" >/dev/null
    rm -f "${members[1]}"
    line1="the online log member $(basename "${members[1]}") of the current group was deleted while the instance was down; its twin $(basename "${members[0]}") survives"
    line2="press Start with Automatic recovery: the database opens and rebuilds the lost member from its twin"
    ;;
  lost-current-log)
    before=$(counts)
    mapfile -t members < <(current_log_members)
    zanadm stop "$sid" >/dev/null
    rm -f "${members[@]}"
    line1="both members of the current online log group ($(basename -a "${members[@]}" | paste -sd, -)) were deleted after an orderly shut-down"
    line2="press Start with Automatic recovery: recovery cannot go through the lost group, so it is cancelled and the database opens with a reset of the logs; the orderly shut-down had written every order to the data files"
    ;;
esac
echo "demo: damaged: $line1."
echo "demo: to repair: $line2."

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

status=0
if [ "$console" -eq 1 ]; then
  transcript=$demo/console-$damage.txt
  echo "demo: playing the recovery in the console front end, without a display; the session is kept in $transcript"
  # A question nobody answers would wait: the player gives each step ten minutes.
  set +e
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$bin/console_player" "$bin/zanrecover" "${plan[@]}" | tee "$transcript"
  status=${PIPESTATUS[0]}
  set -e
elif [ "$play" -eq 0 ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  echo "demo: opening the program; press Start, and close it when the database is open"
  "$bin/zanrecover" || status=$?
else
  shots=$demo/shots/$damage
  rm -rf "$shots"
  mkdir -p "$shots"
  echo "demo: playing the recovery under Xvfb; screenshots of every window in $shots"
  # A window that waits for an answer nobody gives ends the play instead of hanging it.
  timeout 900 xvfb-run -a -s "-screen 0 1280x800x24" \
    "$bin/demo_player" --shots "$shots" "${plan[@]}" || status=$?
fi
end_till

# The rows as the database's files hold them: the instance is started afresh on them.
if [ "$(state)" = open ] && zanadm stop "$sid" >/dev/null 2>&1; then :; else halt; fi
zanadm start "$sid" >/dev/null 2>&1 || true
after=$(counts)
echo "demo: rows before the damage: $before"
echo "demo: rows after the repair:  $after"
if [ "$(state)" != open ]; then
  echo "demo: the database does not open yet: run scripts/demo.sh --damage $damage to start over" >&2
  exit 1
fi
if [ "$before" != "$after" ]; then
  echo "demo: not every committed row is back" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "demo: the recovery did not end as a user would expect (exit code $status)" >&2
  exit "$status"
fi
echo "demo: every committed row is back ($damage repaired)"
