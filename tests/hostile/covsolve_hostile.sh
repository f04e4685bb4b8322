#!/usr/bin/env bash
# covsolve run whole on hostile ground: five small instances written by
# randinst, files missing or malformed, standard input closed, empty or a
# short pipe, a run report that cannot be created or written, and the table
# of faults (costs past 2^24, terminal escapes and NUL in a token, closed
# standard descriptors, a record beyond the memory budget, files that cannot
# be opened, nothing solved).
#
#   covsolve_hostile.sh <scenario> <covsolve> <randinst> [wrapper...]
#
# The wrapper, when given, runs covsolve (valgrind's memcheck, say); when
# its program is not installed the scenario is skipped (status 77). In the
# sanitizer build no wrapper is needed: AddressSanitizer and LeakSanitizer
# report on standard error and end covsolve with a non-zero status; the
# build says it is one with HOSTILE_BUILD=sanitize.
# Scenarios: missing-and-malformed, stdin (five instances solved with each
# kind of standard input),
# report-unwritable, report-uncreatable, faults.

# The programs are run from other folders: their paths are made absolute.
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
scenario=$1
covsolve=$(absolute "$2")
randinst=$(absolute "$3")
shift 3
solver=("$@" "$covsolve")
for program in "$covsolve" "$randinst"; do
  [ -x "$program" ] || { echo "not a program: $program" >&2; exit 2; }
done

export LC_ALL=C
if [ $# -gt 0 ] && ! command -v "$1" >/dev/null 2>&1; then
  echo "skipped: $1 is not installed"
  exit 77
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/covsolve_hostile.XXXXXX") || exit 1
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
# Cases whose permissions bind only a user without privileges run as
# "nobody" when these tests run as root (setpriv, from util-linux); the
# scratch folder lets that user in.
as_nobody=()
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1; then
  as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  chmod 755 "$scratch"
  # A build inside a folder that shuts other users out is out of nobody's
  # reach: the cases that need that user are then skipped, and said so.
  if ! "${as_nobody[@]}" test -x "$covsolve"; then
    echo "note: \"nobody\" cannot run $covsolve; the permission cases are skipped"
    as_nobody=()
  fi
fi
# True when permissions bind this run: it is not root's, or it can be
# nobody's.
permissions_bind() { [ "$(id -u)" -ne 0 ] || [ ${#as_nobody[@]} -gt 0 ]; }
capture=$scratch/capture  # what covsolve printed, kept out of its folder
mkdir "$capture"

failures=0
label=""
fail() {
  echo "FAIL [$scenario${label:+, $label}]: $*" >&2
  failures=$((failures + 1))
}

found=$'La soluzione \xe8 stata trovata'
not_found=$'La soluzione non  \xe8 stata trovata'
record=$' \t [0-9]+ \t [0-9]+ \t [0-9]+\\.[0-9]{6}'

# A folder holding scp41.txt ... scp45.txt: small instances (30 rows, 60
# columns), each from its own seed, so that some are proved optimal at the
# root and some are searched.
make_instances() {
  local folder=$1 seed=101 name
  mkdir -p "$folder"
  for name in scp41 scp42 scp43 scp44 scp45; do
    if ! (cd "$folder" && RANDINST_SEED=$seed "$randinst" 30 60 "$name.txt" >/dev/null); then
      fail "randinst could not write $name.txt"
    fi
    seed=$((seed + 1))
  done
}

# Runs covsolve in `folder` with standard input as `input` says: closed,
# empty (/dev/null), or pipe:TEXT (TEXT, then end of file). `how`, when
# given, is shell text run first in the same child (a limit, a variable, a
# closed descriptor). With as_user=1, covsolve runs as "nobody" when the
# tests run as root. A run that does not end within two minutes is
# stopped and counts as blocked.
run_covsolve() {
  local folder=$1 input=$2 how=${3:-} user=()
  [ "${as_user:-0}" = 1 ] && user=("${as_nobody[@]}")
  (
    cd "$folder" || exit 1
    eval "$how"
    case $input in
      closed) exec timeout 120 "${user[@]}" "${solver[@]}" <&- ;;
      empty) exec timeout 120 "${user[@]}" "${solver[@]}" </dev/null ;;
      pipe:*) printf '%s' "${input#pipe:}" | timeout 120 "${user[@]}" "${solver[@]}" ;;
    esac
  ) >"$capture/console" 2>"$capture/errors"
  status=$?
  if [ "$status" -eq 124 ]; then
    fail "covsolve was still running after 120 s (stdin $input)"
  fi
}

count() { grep -a -c -E -- "$1" "$2"; }

show_run() {
  echo "--- console (last lines):" >&2
  tail -n 15 "$capture/console" >&2
  echo "--- standard error:" >&2
  cat "$capture/errors" >&2
}

# A run that solved `solved` instances: status 0, nothing on standard error
# (no sanitizer or memcheck report), each a result and one report record,
# the report holding the console's records in the documented layout.
expect_solved() {
  local folder=$1 solved=$2 before=$failures
  [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
  [ -s "$capture/errors" ] && fail "standard error is not empty"
  [ "$(count "$found" "$capture/console")" -eq "$solved" ] ||
    fail "expected $solved results \"$found\""
  [ "$(count "$not_found" "$capture/console")" -eq 0 ] || fail "an instance found no cover"
  expect_report "$folder/out.txt" "$solved"
  [ "$failures" -eq "$before" ] || show_run
}

# out.txt: an empty first line, then `records` records, the last without a
# line end; each record also shown on the console.
expect_report() {
  local report=$1 records=$2 line
  if [ ! -f "$report" ]; then
    fail "no run report"
    return
  fi
  [ "$(head -n 1 "$report")" = "" ] || fail "the report does not start with an empty line"
  [ "$(tail -c 1 "$report" | od -An -c | tr -d ' ')" != '\n' ] ||
    fail "the report ends with a line end"
  [ "$(tail -n +2 "$report" | count "^$record\$" -)" -eq "$records" ] ||
    fail "the report does not hold $records records: $(tr '\n' '|' <"$report")"
  [ "$(wc -l <"$report")" -eq "$records" ] || fail "the report has lines that are not records"
  while IFS= read -r line; do
    [ -z "$line" ] && continue
    grep -a -q -F -- "$line" "$capture/console" || fail "record \"$line\" not on the console"
  done <"$report"
}

# Standard error holds the one line `message` and nothing else.
expect_error_line() {
  local message=$1
  if [ "$(grep -c . "$capture/errors")" -ne 1 ] ||
    ! grep -q -x -F -- "$message" "$capture/errors"; then
    fail "standard error is not the one line \"$message\""
  fi
}

# out.txt holds `records` records in the documented layout and nothing else;
# the console is not looked at (it was closed).
expect_report_alone() {
  local report=$1 records=$2
  if [ ! -f "$report" ]; then
    fail "no run report"
    return
  fi
  [ "$(head -c 1 "$report" | od -An -c | tr -d ' ')" = '\n' ] ||
    fail "the report does not start with a line end"
  [ "$(tail -n +2 "$report" | count "^$record\$" -)" -eq "$records" ] ||
    fail "the report does not hold $records records: $(tr '\n' '|' <"$report" | head -c 300)"
  [ "$(wc -l <"$report")" -eq "$records" ] || fail "the report has lines that are not records"
}

# Turns `file` (scp41.txt) into the ground of the fault case `label`.
fault_ground() {
  local file=$1 label=$2 folder
  folder=$(dirname "$file")
  case $label in
    cost-above-2^24) printf '1 1\n16777217\n1 1\n' >"$file" ;;
    costs-summing-past-int) printf '2 2\n2147483647 1\n1 1\n1 2\n' >"$file" ;;
    terminal-escapes) printf '1 1\n\033]0;pwned\007\033[2J\n1 1\n' >"$file" ;;
    nul-in-token) printf '1 1\n12\000ab\n1 1\n' >"$file" ;;
    over-memory-budget | over-address-space | allocation-fails-under-ulimit)
      # 204 KB: 100,000 costs, then 1,000 rows of one column each; the
      # dense record would take 768 MiB.
      { echo "1000 100000"; yes 1 | head -n 100000 | tr '\n' ' '; echo; yes $'1\n1' | head -n 2000; } >"$file"
      ;;
    allocation-fails-under-asan-cap)
      # One row, 200,000 columns: the column lists' outer array alone is
      # 1.6 MB, past the sanitizer's cap of 1 MiB on one allocation, while
      # the file's own lists stay below it.
      { echo "1 200000"; yes 1 | head -n 200000 | tr '\n' ' '; printf '\n1\n1\n'; } >"$file"
      ;;
    open-directory) rm "$file" && mkdir "$file" ;;
    open-symlink-loop) rm "$file" && ln -s scp41.txt "$file" ;;
    open-not-a-directory) rm "$file" && printf 'x\n' >"$folder/plain" && ln -s plain/x "$file" ;;
    open-no-permission) chmod 000 "$file" ;;
    open-missing) rm "$file" ;;
    nothing-solved)
      rm "$folder"/scp4[1-5].txt
      mkdir "$folder/scp42.txt"
      printf '1 1\n-1\n1 1\n' >"$folder/scp43.txt"
      printf '1 1\n1 x\n' >"$folder/scp44.txt"
      ;;
  esac
}

case $scenario in
  missing-and-malformed)
    # scp43.txt is absent; scp44.txt announces a thousand million rows and
    # columns but holds three numbers, and must be turned down at once.
    make_instances "$scratch/run"
    rm "$scratch/run/scp43.txt"
    printf '1000000000 1000000000\n1 2 3\n' >"$scratch/run/scp44.txt"
    run_covsolve "$scratch/run" empty
    expect_solved "$scratch/run" 3
    [ "$(count $'il file non c\'\xe8' "$capture/console")" -eq 1 ] ||
      fail "the missing file is not reported once"
    grep -a -q -x -F "scp44.txt: the cost of column 4 is missing: the file ends early" \
      "$capture/console" || fail "the malformed file's fault is not reported"
    for name in scp43 scp44; do
      grep -a -q -x -F "$name.txt: skipped, nothing solved for this file" "$capture/console" ||
        fail "$name.txt is not reported as skipped"
    done
    ;;

  stdin)
    # Key reads at end of input, on a closed descriptor or past a short
    # pipe return at once; the run is the same as with keys to spare.
    make_instances "$scratch/run"
    for input in closed empty pipe:ab pipe:abcdefghijkl; do
      label="stdin $input"
      rm -f "$scratch/run/out.txt"
      run_covsolve "$scratch/run" "$input"
      expect_solved "$scratch/run" 5
    done
    ;;

  report-unwritable)
    # Every write to /dev/full fails for want of space: the results are
    # still shown, the failure is named on standard error, status 1.
    if [ ! -c /dev/full ]; then
      echo "skipped: no /dev/full"
      exit 77
    fi
    make_instances "$scratch/run"
    ln -s /dev/full "$scratch/run/out.txt"
    run_covsolve "$scratch/run" empty
    [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
    expect_error_line "out.txt: cannot write the run report: No space left on device"
    [ "$(count "$found" "$capture/console")" -eq 5 ] || fail "the 5 results are not all shown"
    [ "$(count "^$record" "$capture/console")" -eq 5 ] || fail "the 5 records are not all shown"
    [ "$failures" -eq 0 ] || show_run
    ;;

  report-uncreatable)
    # out.txt cannot be created: named on standard error, status 1, and no
    # instance is solved.
    cases=("directory:Is a directory" "missing-folder:No such file or directory")
    # Permissions bind every user but root (who runs the case as nobody).
    permissions_bind && cases+=("read-only-folder:Permission denied")
    for entry in "${cases[@]}"; do
      label=${entry%%:*}
      folder=$scratch/$label
      make_instances "$folder"
      as_user=0
      case $label in
        directory) mkdir "$folder/out.txt" ;;
        missing-folder) ln -s missing/out.txt "$folder/out.txt" ;;
        read-only-folder) chmod a-w "$folder"; as_user=1 ;;
      esac
      before=$failures
      run_covsolve "$folder" empty
      [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
      expect_error_line "out.txt: cannot create the run report: ${entry#*:}"
      [ "$(count "La soluzione" "$capture/console")" -eq 0 ] || fail "an instance was solved"
      [ "$(count "^$record" "$capture/console")" -eq 0 ] || fail "a record was shown"
      [ "$failures" -eq "$before" ] || show_run
    done
    ;;

  faults)
    # The table of faults, one run of covsolve each. Unless a case says
    # otherwise scp42.txt ... scp45.txt are small valid instances, so the
    # run goes on after the fault; every case also checks that no control
    # byte of a file reaches the console raw.
    #
    # name | where | shell text run first | status | records | standard error | console lines
    #
    # where: all, nowrap (no wrapper: valgrind does not start without
    # standard error), plain (no wrapper, no sanitizer: ulimit -v), sanitize,
    # user (permissions bind: run as nobody when the tests run as root).
    # records: how many out.txt holds, each also on the console; "N!" when
    # the console is closed; "none" when out.txt must not exist. Console
    # lines are whole lines, separated by "&&"; one that starts with "~" is
    # a glob pattern.
    skip=scp41.txt:\ skipped,\ nothing\ solved\ for\ this\ file
    large=scp41.txt:\ the\ problem\ record
    faults_table=(
      "cost-above-2^24|all||0|4||scp41.txt: the costs add up to 16777217, more than 16777216: single-precision sums of them would not be exact (column 1, costing 16777217, takes the total past 16777216)&&$skip"
      "costs-summing-past-int|all||0|4||scp41.txt: the costs add up to 2147483648, more than 16777216: single-precision sums of them would not be exact (column 1, costing 2147483647, takes the total past 16777216)&&$skip"
      "terminal-escapes|all||0|4||scp41.txt: the cost of column 1 is not a decimal integer: \"\\x1B]0;pwned\\x07\\x1B[2J\"&&$skip"
      "nul-in-token|all||0|4||scp41.txt: the cost of column 1 is not a decimal integer: \"12\\x00ab\"&&$skip"
      "stdout-closed|all|exec >&-|0|5!||"
      "all-three-closed|nowrap|exec <&- >&- 2>&-|0|5!||"
      "over-memory-budget|all|export COVSOLVE_MEMORY_BUDGET=64|0|4||$large would need 768 MiB (804844000 bytes) of memory, more than the budget of 64 MiB (COVSOLVE_MEMORY_BUDGET)&&$skip"
      "over-address-space|plain|ulimit -v 400000|0|4||~$large would need 768 MiB (804844000 bytes) of memory, more than the budget of * MiB (the room left under the address-space limit)&&$skip"
      "allocation-fails-under-ulimit|plain|ulimit -v 400000; export COVSOLVE_MEMORY_BUDGET=100000|0|4||$large needs 768 MiB (804844000 bytes) of memory, which cannot be had&&$skip"
      "allocation-fails-under-asan-cap|sanitize|export ASAN_OPTIONS=\$ASAN_OPTIONS:allocator_may_return_null=1:max_allocation_size_mb=1|0|4||$large needs 11 MiB (11200044 bytes) of memory, which cannot be had&&$skip"
      "open-directory|all||0|4||scp41.txt: the file cannot be opened: Is a directory&&$skip"
      "open-symlink-loop|all||0|4||scp41.txt: the file cannot be opened: Too many levels of symbolic links&&$skip"
      "open-not-a-directory|all||0|4||scp41.txt: the file cannot be opened: Not a directory&&$skip"
      "open-no-permission|user||0|4||scp41.txt: the file cannot be opened: Permission denied&&$skip"
      "open-missing|all||0|4||il file non c'"$'\xe8'"&&$skip"
      "nothing-solved|all||2|0||scp45.txt: skipped, nothing solved for this file"
      "memory-budget-zero|all|export COVSOLVE_MEMORY_BUDGET=0|2|0||scp45.txt: skipped, nothing solved for this file"
      "memory-budget-malformed|all|export COVSOLVE_MEMORY_BUDGET=64M|2|none|covsolve: COVSOLVE_MEMORY_BUDGET is \"64M\": it must be a whole number of MiB, from 0 to 17592186044415|"
    )
    for row in "${faults_table[@]}"; do
      IFS='|' read -r label where how want_status records want_errors lines <<<"$row"
      case $where in
        nowrap) [ $# -eq 0 ] || continue ;;
        plain) [ $# -eq 0 ] && [ "${HOSTILE_BUILD:-}" != sanitize ] || continue ;;
        sanitize) [ "${HOSTILE_BUILD:-}" = sanitize ] || continue ;;
        user) permissions_bind || continue ;;
      esac
      folder=$scratch/$label
      make_instances "$folder"
      fault_ground "$folder/scp41.txt" "$label"
      before=$failures
      as_user=0
      if [ "$where" = user ]; then
        as_user=1
        chmod 777 "$folder"  # nobody writes out.txt there
      fi
      run_covsolve "$folder" empty "$how"
      [ "$status" -eq "$want_status" ] || fail "exit status $status, expected $want_status"
      grep -v -a 'WARNING: AddressSanitizer failed to allocate' "$capture/errors" >"$capture/own-errors"
      [ "$(cat "$capture/own-errors")" = "$want_errors" ] ||
        fail "standard error is not \"$want_errors\": $(cat "$capture/own-errors")"
      case $records in
        none) [ ! -e "$folder/out.txt" ] || fail "out.txt was created" ;;
        *!) expect_report_alone "$folder/out.txt" "${records%!}" ;;
        *) expect_report "$folder/out.txt" "$records" ;;
      esac
      [ "$(LC_ALL=C tr -d '\n\t\040-\176\350' <"$capture/console" | wc -c)" -eq 0 ] ||
        fail "a control byte reached the console raw"
      while [ -n "$lines" ]; do
        line=${lines%%&&*}
        [ "$line" = "$lines" ] && lines="" || lines=${lines#*&&}
        if [ "${line:0:1}" = "~" ]; then
          found_line=no
          while IFS= read -r console_line; do
            # shellcheck disable=SC2053
            [[ $console_line == ${line:1} ]] && found_line=yes
          done <"$capture/console"
          [ "$found_line" = yes ] || fail "no console line like \"${line:1}\""
        else
          grep -a -q -x -F -- "$line" "$capture/console" || fail "no console line \"$line\""
        fi
      done
      [ "$failures" -eq "$before" ] || show_run
    done
    ;;

  *)
    echo "unknown scenario: $scenario" >&2
    exit 2
    ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "$scenario: $failures check(s) failed" >&2
  exit 1
fi
echo "$scenario: passed"
