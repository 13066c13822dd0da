#!/usr/bin/env bash
# Builds the fuzz preset and runs each libFuzzer target (or only TARGET) for
# SECONDS each (default 60), starting from its corpus in fuzz/corpus/TARGET.
#   scripts/fuzz.sh [TARGET] [SECONDS]
# Environment: FUZZ_PARALLEL  targets run at the same time (default 1)
#              FUZZ_FORK      worker processes per target (libFuzzer -fork; default: none)
# New inputs go to build/fuzz/corpus/TARGET, never into the repository;
# findings to build/fuzz/artifacts/TARGET. Exits 1 when any target found one.
set -euo pipefail
cd "$(dirname "$0")/.."

targets_all=(profile param_file param_defs backup_catalog tape_image tape_catalog error_file_name
             wire_frames sql_parser control_file log_file data_file)
target="${1:-}"
seconds="${2:-60}"
parallel="${FUZZ_PARALLEL:-1}"
fork="${FUZZ_FORK:-0}"

if [ -n "$target" ]; then
  if [[ ! " ${targets_all[*]} " =~ " $target " ]]; then
    echo "fuzz: no target '$target'; the targets: ${targets_all[*]}" >&2
    exit 2
  fi
  targets=("$target")
else
  targets=("${targets_all[@]}")
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

out=build/fuzz
# The targets' files go in one folder of this run, in memory where there is
# room, removed however the run ends (an interrupted target cannot clean up).
TMPDIR="$(mktemp -d /dev/shm/zr-fuzz-run.XXXXXX 2>/dev/null || mktemp -d)"
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
symbolizer="$(command -v llvm-symbolizer || command -v llvm-symbolizer-14 || true)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1${symbolizer:+:external_symbolizer_path=$symbolizer}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# Returns the dictionary file of a target (none for some).
dict_of() {
  case "$1" in
    tape_image|tape_catalog) echo fuzz/dict/tape.dict ;;
    control_file|log_file|data_file) echo fuzz/dict/engine.dict ;;
    *) [ -f "fuzz/dict/$1.dict" ] && echo "fuzz/dict/$1.dict" ;;
  esac
}

# Runs one target; prints one line: its executions, coverage and findings.
run_one() {
  local t="$1" corpus="$out/corpus/$1" artifacts="$out/artifacts/$1" log="$out/logs/$1.log"
  mkdir -p "$corpus" "$artifacts" "$out/logs"
  # Inputs as long as the files they stand for need to be, and no longer: a
  # longer input only costs time.
  local max_len=4096
  case "$t" in
    wire_frames) max_len=16384 ;;
    tape_image|tape_catalog|control_file|log_file) max_len=32768 ;;
    data_file) max_len=81920 ;;
  esac
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len"
              -artifact_prefix="$artifacts/" -print_final_stats=1)
  local dict
  dict="$(dict_of "$t" || true)"
  [ -n "$dict" ] && args+=(-dict="$dict")
  [ "$fork" -gt 0 ] && args+=(-fork="$fork" -ignore_crashes=0)
  local rc=0
  "$out/bin/fuzz_$t" "${args[@]}" "$corpus" "fuzz/corpus/$t" >"$log" 2>&1 || rc=$?
  local execs cov found
  execs="$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#')"
  cov="$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1)"
  found="$(find "$artifacts" -type f | wc -l)"
  printf 'fuzz: %-16s executions %-10s %-22s findings %s%s\n' "$t" "${execs:-0}" "${cov:-cov: ?}" \
         "$found" "$([ "$rc" -ne 0 ] && echo " (exit $rc, see $log)")"
  [ "$rc" -eq 0 ] && [ "$found" -eq 0 ]
}
export -f run_one dict_of
export out seconds fork

status=0
printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one "$@"' _ {} || status=1
exit $status
