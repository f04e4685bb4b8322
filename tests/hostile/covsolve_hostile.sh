#!/usr/bin/env bash
# covsolve run whole on hostile ground: five small instances written by
# randinst, files missing or malformed, standard input closed, empty or a
# short pipe, and a run report that cannot be created or written.
#
#   covsolve_hostile.sh <scenario> <covsolve> <randinst> [wrapper...]
#
# The wrapper, when given, runs covsolve (valgrind's memcheck, say); when
# its program is not installed the scenario is skipped (status 77). In the
# sanitizer build no wrapper is needed: AddressSanitizer and LeakSanitizer
# report on standard error and end covsolve with a non-zero status.
# Scenarios: five-instances, missing-and-malformed, stdin,
# report-unwritable, report-uncreatable.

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
# empty (/dev/null), or pipe:TEXT (TEXT, then end of file). A run that
# does not end within two minutes is stopped and counts as blocked.
run_covsolve() {
  local folder=$1 input=$2
  (
    cd "$folder" || exit 1
    case $input in
      closed) exec timeout 120 "${solver[@]}" <&- ;;
      empty) exec timeout 120 "${solver[@]}" </dev/null ;;
      pipe:*) printf '%s' "${input#pipe:}" | timeout 120 "${solver[@]}" ;;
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

case $scenario in
  five-instances)
    make_instances "$scratch/run"
    run_covsolve "$scratch/run" empty
    expect_solved "$scratch/run" 5
    ;;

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
    # Permissions bind every user but root.
    [ "$(id -u)" -ne 0 ] && cases+=("read-only-folder:Permission denied")
    for entry in "${cases[@]}"; do
      label=${entry%%:*}
      folder=$scratch/$label
      make_instances "$folder"
      case $label in
        directory) mkdir "$folder/out.txt" ;;
        missing-folder) ln -s missing/out.txt "$folder/out.txt" ;;
        read-only-folder) chmod a-w "$folder" ;;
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
