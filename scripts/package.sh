#!/usr/bin/env bash
# Builds the Debian packages zanrecover (the program) and zantir (the platform)
# into build/package/debs and checks them with lintian (no errors allowed).
#
#   scripts/package.sh             build and check the packages
#   scripts/package.sh --install   then install them with apt and try the installed
#                                  programs: meant for a machine of its own (root), e.g.
#                                  ../shared/tools/fresh-root-check . -- scripts/package.sh --install
set -euo pipefail
cd "$(dirname "$0")/.."

install=0
case "${1:-}" in
  "") ;;
  --install) install=1 ;;
  *) echo "usage: scripts/package.sh [--install]" >&2; exit 2 ;;
esac

scripts/setup.sh --packaging
cmake --preset package
cmake --build --preset package
rm -f build/package/debs/*.deb
cpack --preset package
debs=(build/package/debs/zanrecover_*.deb build/package/debs/zantir_*.deb)
echo "package: lintian ${debs[*]}"
lintian --fail-on error --display-info "${debs[@]}"
echo "package: built ${debs[*]}"
[ "$install" -eq 1 ] || exit 0

# --- the packages installed on this machine, the programs run from them ---
[ "$(id -u)" -eq 0 ] || { echo "package: --install needs root" >&2; exit 2; }
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "./${debs[0]}" "./${debs[1]}"
apt-get install -y -qq --no-install-recommends man-db desktop-file-utils >/dev/null
step() { echo; echo "package: \$ $*"; "$@"; }

step dpkg -L zanrecover zantir
step zanrecover --version
step zanadm --version
step sh -c 'man -P cat zanrecover | head -n 20'
step desktop-file-validate /usr/share/applications/zanrecover.desktop

# The installed program, started as the desktop entry starts it (offscreen
# here), finds its language library from its own folder.
DISPLAY=:99 QT_QPA_PLATFORM=offscreen zanrecover </dev/null >/dev/null & pid=$!
found=""
for _ in $(seq 50); do
  if grep -q /usr/lib/zanrecover/rstrsus.so "/proc/$pid/maps" 2>/dev/null; then found=yes; break; fi
  sleep 0.1
done
kill "$pid"; wait "$pid" 2>/dev/null || true
[ -n "$found" ] || { echo "package: zanrecover did not load /usr/lib/zanrecover/rstrsus.so" >&2; exit 1; }
echo "package: zanrecover loaded /usr/lib/zanrecover/rstrsus.so"

# A new installation, a backup, a lost data file and its restore, all with the
# installed platform.
work=$(mktemp -d /var/tmp/zan-package-check.XXXXXX)
trap 'zanadm --home "$work/inst" stop PKG --abort >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
step zanadm create --home "$work/inst" --sid PKG --archivelog
step grep MSHELP_TOOLS "$work/inst/zantir.env"
# shellcheck disable=SC1091
. "$work/inst/zantir.env"
step zanadm start PKG
zanadm sql PKG "CREATE TABLE t (id NUMBER(8))"
for id in 1 2 3; do zanadm sql PKG "INSERT INTO t VALUES ($id)"; done
zanadm sql PKG "COMMIT"
mkdir "$work/backups"
step zanbackup datafile --home "$work/inst" --sid PKG --folder "$work/backups"
for id in 4 5; do zanadm sql PKG "INSERT INTO t VALUES ($id)"; done
zanadm sql PKG "COMMIT"
step zanadm stop PKG
step rm "$work/inst/database/usr1zntr.zan"
step cp "$(ls "$work"/backups/*usr1zntr.zan)" "$work/inst/database/usr1zntr.zan"
step zanadm start PKG --stage mount
step zanadm sql PKG "ALTER DATABASE RECOVER AUTOMATIC DATABASE"
step zanadm sql PKG "ALTER DATABASE OPEN"
rows=$(zanadm sql PKG "SELECT COUNT(*) FROM t")
echo "package: rows after the restore: $rows (5 committed)"
[ "$rows" = 5 ] || exit 1
step zanadm stop PKG
echo "package: the installed packages work"
