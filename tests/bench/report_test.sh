#!/usr/bin/env bash
# bench/report run as a user runs it, on tiny instances written here whose
# optima are known, one that has no cover, and one that the solver cannot
# finish within the time limit of 1 s (800 rows, 8000 columns, from
# shape_instance). cbc is hidden from the PATH (the report must skip it and
# say so) or replaced by a stand-in whose answer the test chooses, to check
# that results which disagree are flagged. Nothing is installed: the report
# runs with --no-install, and apt-get and sudo on its PATH are stand-ins that
# only leave a mark.
#
#   report_test.sh <bench/report> <covsolve> <shape_instance>
export LC_ALL=C
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
report=$(absolute "$1")
covsolve=$(absolute "$2")
shape_instance=$(absolute "$3")
for program in "$covsolve" "$shape_instance"; do
  [ -x "$program" ] || { echo "not a program: $program" >&2; exit 2; }
done
[ -f "$report" ] || { echo "no report script: $report" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/covsolve_report.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT

failures=0
label=""
fail() {
  echo "FAIL [$label]: $*" >&2
  failures=$((failures + 1))
}

# The instances. tiny_a: one column (cost 5) covers all three rows, where the
# three single-row columns cost 6 together. tiny_b: two pairs of columns
# cover the four rows for 7, the column covering all of them costs 8.
# nocover: its second row has no column.
instances=$scratch/instances
mkdir "$instances"
printf '3 4\n5 2 2 2\n2 1 2\n2 1 3\n2 1 4\n' > "$instances/tiny_a.txt"
printf '4 5\n3 4 3 4 8\n3 1 3 5\n3 1 4 5\n3 2 3 5\n3 2 4 5\n' > "$instances/tiny_b.txt"
printf '2 3\n1 1 1\n1 1\n0\n' > "$instances/nocover.txt"
"$shape_instance" 800 8000 5 1 > "$instances/long.txt" || { echo "shape_instance failed" >&2; exit 1; }
mkdir "$scratch/bad"
printf '2 2\n1 x\n' > "$scratch/bad/broken.txt"

# A PATH with every program of this one but cbc, gnuplot when $2 is 0, and
# with stand-ins: apt-get and sudo, which leave a mark, and, when $3 is
# given, a cbc that claims optimality with the cost $3 (and writes the
# arguments of its last run to the file cbc-arguments beside it).
make_path() {
  local bin=$1 gnuplot=$2 cbc_cost=${3:-} dir program name dirs links=()
  local -A taken=()
  mkdir "$bin"
  IFS=: read -ra dirs <<< "$PATH"
  for dir in "${dirs[@]}"; do
    for program in "$dir"/*; do
      name=${program##*/}
      case $name in cbc | apt-get | sudo) continue ;; esac
      [ "$name" != gnuplot ] || [ "$gnuplot" = 1 ] || continue
      if [ -f "$program" ] && [ -x "$program" ] && [ -z "${taken[$name]:-}" ]; then
        taken[$name]=1
        links+=("$program")
      fi
    done
  done
  # One ln for all: a process per link would take seconds.
  ln -s -t "$bin" -- "${links[@]}"
  for name in apt-get sudo; do
    printf '#!/bin/sh\ntouch "%s/installed"\nexit 1\n' "$scratch" > "$bin/$name"
    chmod +x "$bin/$name"
  done
  if [ -n "$cbc_cost" ]; then
    printf '#!/bin/sh\necho "$*" > "$(dirname "$0")/cbc-arguments"\necho "Version: 0.0"\necho "Result - Optimal solution found"\necho\necho "Objective value:                %s.00000000"\necho "Enumerated nodes:               0"\n' \
      "$cbc_cost" > "$bin/cbc"
    chmod +x "$bin/cbc"
  fi
}
make_path "$scratch/plain" 1
make_path "$scratch/plain-nognuplot" 0
if PATH=$scratch/plain command -v cbc > /dev/null; then
  echo "the test could not hide cbc" >&2
  exit 1
fi

# Runs the report with the PATH $1 and the further arguments; sets status
# and leaves its output in $scratch/out.txt and $scratch/err.txt.
run_report() {
  local path=$1
  shift
  status=0
  PATH=$path bash "$report" --no-install --covsolve "$covsolve" "$@" \
    > "$scratch/out.txt" 2> "$scratch/err.txt" < /dev/null || status=$?
}

# The CSV's columns instance, rows, columns, density, solver, status, cost,
# bound, in order; the long instance's cost and bound read COST and BOUND
# when they are whole numbers with the bound at most the cost.
csv_summary() {
  awk -F, 'NR > 1 {
    cost = $7; bound = $8
    if ($1 == "long" && $5 == "covsolve" && cost ~ /^[0-9]+$/ && bound ~ /^[0-9]+$/ && bound + 0 <= cost + 0) {
      cost = "COST"; bound = "BOUND" }
    print $1 "," $2 "," $3 "," $4 "," $5 "," $6 "," cost "," bound }' "$1"
}

# Every row's seconds a number and its peak memory a number or "-".
check_measures() {
  awk -F, 'NR > 1 && ($10 !~ /^[0-9]+\.[0-9]+$/ || $11 !~ /^([0-9]+|-)$/) { print "bad measures: " $0; bad = 1 }
           END { exit bad }' "$1" >&2 || fail "a row's seconds or peak memory is not a number"
}

check_plots() {  # folder
  local plot
  for plot in profile convergence; do
    if [ ! -s "$1/$plot.png" ]; then
      fail "$plot.png is missing or empty although gnuplot is installed"
    elif [ "$(head -c 4 "$1/$plot.png" | tail -c 3)" != PNG ]; then
      fail "$plot.png is not a PNG file"
    fi
  done
}

header="instance,rows,columns,density_percent,solver,status,cost,bound,nodes,seconds,peak_memory_kb"

# Without cbc, with the batch's method: every instance once per solver, the
# optima, no cover, the time limit, CBC said to be skipped.
label="no cbc"
run_report "$scratch/plain" --classic --time-limit 1 --output "$scratch/report" "$instances"
[ $status = 0 ] || fail "status $status, expected 0; standard error: $(cat "$scratch/err.txt")"
grep -q "cbc is not installed" "$scratch/out.txt" || fail "no word that CBC is skipped"
grep -q "^instance 4 of 4: tiny_b \.\.\." "$scratch/out.txt" || fail "no progress line for the fourth instance"
grep -q "^report written to $scratch/report\$" "$scratch/out.txt" || fail "the folder is not named at the end"
[ "$(head -n 1 "$scratch/report/results.csv")" = "$header" ] || fail "the CSV's header is wrong"
expected="long,800,8000,5.00,covsolve,time limit,COST,BOUND
long,800,8000,5.00,classic,time limit,-,-
nocover,2,3,16.67,covsolve,no cover,-,-
nocover,2,3,16.67,classic,no cover,-,-
tiny_a,3,4,50.00,covsolve,optimal,5,5
tiny_a,3,4,50.00,classic,optimal,5,5
tiny_b,4,5,60.00,covsolve,optimal,7,7
tiny_b,4,5,60.00,classic,optimal,7,7"
actual=$(csv_summary "$scratch/report/results.csv")
[ "$actual" = "$expected" ] || fail "the CSV differs from what was expected:
--- expected
$expected
--- found
$actual"
check_measures "$scratch/report/results.csv"
for name in long nocover tiny_a tiny_b; do
  grep -q "^| $name | " "$scratch/report/results.md" || fail "results.md has no row for $name"
done
grep -q "CBC is not installed" "$scratch/report/results.md" || fail "results.md does not say that CBC was not run"
[ ! -e "$scratch/report/FAILED" ] || fail "marked as failed: $(cat "$scratch/report/FAILED")"
if PATH=$scratch/plain command -v gnuplot > /dev/null; then check_plots "$scratch/report"; fi

# Without gnuplot and with installing turned off: no plots, nothing
# installed, and the run is still complete.
label="no gnuplot"
run_report "$scratch/plain-nognuplot" --time-limit 1 --output "$scratch/report-nognuplot" "$instances/tiny_a.txt"
[ $status = 0 ] || fail "status $status, expected 0; standard error: $(cat "$scratch/err.txt")"
[ ! -e "$scratch/report-nognuplot/profile.png" ] || fail "a plot was drawn without gnuplot"
grep -q "No plots: gnuplot is not installed" "$scratch/report-nognuplot/results.md" ||
  fail "results.md does not say why there are no plots"
[ "$(csv_summary "$scratch/report-nognuplot/results.csv")" = "tiny_a,3,4,50.00,covsolve,optimal,5,5" ] ||
  fail "the CSV is wrong: $(cat "$scratch/report-nognuplot/results.csv")"
[ ! -e "$scratch/installed" ] || fail "the report tried to install something"

# A stand-in cbc on tiny_a (optimum 5): the rows it gives, and the status,
# the word in the output and the FAILED file for a cost that differs.
# Columns: stand-in's cost | expected status | expected text in the output ("" for none)
cases="5|0|
4|1|tiny_a: COST DIFFERS: covsolve 5, cbc 4, both optimal"
while IFS='|' read -r cbc_cost expected_status expected_text; do
  label="stand-in cbc, cost $cbc_cost"
  folder=$scratch/report-cbc-$cbc_cost
  make_path "$scratch/cbc-$cbc_cost" 1 "$cbc_cost"
  run_report "$scratch/cbc-$cbc_cost" --time-limit 1 --output "$folder" "$instances/tiny_a.txt"
  [ "$status" = "$expected_status" ] || fail "status $status, expected $expected_status"
  actual=$(csv_summary "$folder/results.csv")
  [ "$actual" = "tiny_a,3,4,50.00,covsolve,optimal,5,5
tiny_a,3,4,50.00,cbc,optimal,$cbc_cost,$cbc_cost" ] || fail "the CSV is wrong: $actual"
  grep -q "^| tiny_a | 3 | 4 | 50.00 | covsolve | optimal | 5 | 5 | .* | [0-9.]* |\$" "$folder/results.md" ||
    fail "results.md shows no time ratio to CBC for covsolve"
  if [ -z "$expected_text" ]; then
    [ ! -e "$folder/FAILED" ] || fail "marked as failed: $(cat "$folder/FAILED")"
  else
    grep -qF "$expected_text" "$scratch/out.txt" || fail "the output does not say: $expected_text"
    grep -qF "$expected_text" "$folder/FAILED" || fail "FAILED does not say: $expected_text"
    grep -qF "$expected_text" "$folder/results.md" || fail "results.md does not say: $expected_text"
  fi
done <<< "$cases"

# --threads reaches both solvers: cbc is asked for as many threads, and the
# report says so; with one thread cbc runs as it does by default.
label="stand-in cbc, two threads"
run_report "$scratch/cbc-5" --threads 2 --time-limit 1 --output "$scratch/report-threads" "$instances/tiny_a.txt"
[ "$status" = 0 ] || fail "status $status, expected 0"
grep -q " threads 2 " "$scratch/cbc-5/cbc-arguments" || fail "cbc was run with: $(cat "$scratch/cbc-5/cbc-arguments")"
grep -q "on 2 thread(s)\. CBC: CBC 0.0, on 2 thread(s)\." "$scratch/report-threads/results.md" ||
  fail "results.md does not give both solvers' threads"
run_report "$scratch/cbc-5" --time-limit 1 --output "$scratch/report-one-thread" "$instances/tiny_a.txt"
! grep -q "threads" "$scratch/cbc-5/cbc-arguments" || fail "cbc was run with: $(cat "$scratch/cbc-5/cbc-arguments")"

# A file that covsolve cannot read fails the report, which says so.
label="unreadable instance"
run_report "$scratch/plain" --time-limit 1 --output "$scratch/report-bad" "$scratch/bad"
[ $status = 1 ] || fail "status $status, expected 1"
[ "$(csv_summary "$scratch/report-bad/results.csv")" = "broken,-,-,-,covsolve,failed,-,-" ] ||
  fail "the CSV is wrong: $(cat "$scratch/report-bad/results.csv")"
grep -q "broken: covsolve failed" "$scratch/report-bad/FAILED" 2>/dev/null || fail "FAILED does not name the failed run"

# Usage errors: status 2, said on standard error, no folder made.
# Columns: arguments | what standard error says
usage_cases="--time-limit 0|is not a number of seconds above 0
--time-limit abc|is not a number of seconds above 0
--time-limit|needs a value
--bogus|unknown option --bogus
$scratch/nothing-here|is neither an instance file nor a folder
$scratch/bad/broken.txt $scratch/bad/broken.txt|two instance files are named broken"
while IFS='|' read -r arguments message; do
  label="usage: $arguments"
  read -ra words <<< "$arguments"
  run_report "$scratch/plain" --output "$scratch/report-usage" "${words[@]}"
  [ $status = 2 ] || fail "status $status, expected 2"
  grep -qF -- "$message" "$scratch/err.txt" || fail "standard error does not say \"$message\": $(cat "$scratch/err.txt")"
  [ ! -e "$scratch/report-usage" ] || fail "the output folder was made"
done <<< "$usage_cases"

if [ $failures -gt 0 ]; then
  echo "$failures checks failed" >&2
  exit 1
fi
echo "bench/report: all checks passed"
