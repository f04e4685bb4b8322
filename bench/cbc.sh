# CBC beside covsolve: the instance written as an integer program and solved
# by cbc (Debian package coinor-cbc). Sourced by the benchmark scripts.

# Writes the set-covering instance file $1 as an LP file (minimise the
# columns' costs, each row >= 1, every column binary) to $2: with the
# program bench/instance_to_lp of a build when INSTANCE_TO_LP names it (any
# format covsolve reads), else with the awk below (the row format).
instance_to_lp() {
  if [ -n "${INSTANCE_TO_LP:-}" ] && [ -x "$INSTANCE_TO_LP" ]; then
    "$INSTANCE_TO_LP" "$1" > "$2"
    return
  fi
  awk 'BEGIN { RS = "[ \t\r\n]+" }
       $1 == "" { next }
       { t++ }
       t == 1 { m = $1; next }
       t == 2 { n = $1; printf "Minimize\n obj:"; next }
       t <= 2 + n { printf " + %d x%d", $1, t - 2; next }
       t == 3 + n { printf "\nSubject To\n"; row = 0; left = 0 }
       { if (left == 0) { if (row > 0) printf " >= 1\n"; row++; left = $1; printf " r%d:", row;
                          if (left == 0) printf " 0 x1"; next }
         printf " + x%d", $1; left-- }
       END { if (row > 0) printf " >= 1\n"; printf "Binary\n";
             for (j = 1; j <= n; j++) printf " x%d\n", j; printf "End\n" }' "$1" > "$2"
}

# Runs a command and sets run_seconds (wall clock, from the shell's clock
# around it), run_peak_kb (peak resident memory, from /usr/bin/time; "-"
# where that is missing) and run_status; the command's standard output goes
# to the file $1, its standard error to the file that run_errors names (when
# that is set and not empty; dropped otherwise).
timed_run() {
  local out=$1 errors=${run_errors:-/dev/null} stats start end
  shift
  stats=$(mktemp)
  run_status=0
  start=$(date +%s.%N)
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f '%M' -o "$stats" "$@" > "$out" 2> "$errors" || run_status=$?
    run_peak_kb=$(tail -n 1 "$stats")
  else
    "$@" > "$out" 2> "$errors" || run_status=$?
    run_peak_kb="-"
  fi
  end=$(date +%s.%N)
  run_seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
  rm -f "$stats"
}

# Seconds that cbc may run past its time limit before it is killed: it
# looks at its clock only between steps (the root's LP of a large instance
# can take seconds more), and a run that stops by itself reports its best
# cover and bound, a killed one nothing.
cbc_grace_seconds=30

# Solves instance $1 with cbc, its LP file written into folder $2, within
# $3 seconds of wall-clock time (a number above 0), on $4 threads (1 when
# not given: cbc's own default, a search on one thread); sets cbc_cost (the
# optimum; "-" when cbc is missing or gave no optimum), cbc_seconds and
# cbc_peak_kb, and those that cbc_read_result sets. cbc's output is left in
# $2/cbc.txt.
cbc_run() {
  cbc_cost="-"; cbc_seconds="-"; cbc_peak_kb="-"
  cbc_status="-"; cbc_objective="-"; cbc_bound="-"; cbc_nodes="-"
  command -v cbc > /dev/null || return 0
  local threads=()
  if [ "${4:-1}" != 1 ]; then threads=(threads "$4"); fi
  instance_to_lp "$1" "$2/model.lp"
  timed_run "$2/cbc.txt" timeout "$(awk -v a="$3" -v b="$cbc_grace_seconds" 'BEGIN { print a + b }')" \
    cbc "$2/model.lp" "${threads[@]}" timeMode elapsed sec "$3" solve quit
  cbc_seconds=$run_seconds
  cbc_peak_kb=$run_peak_kb
  cbc_read_result "$2/cbc.txt" "$run_status"
  if [ "$cbc_status" = optimal ]; then cbc_cost=$cbc_objective; fi
}

# Reads cbc's output $1, from a run that ended with status $2, into
# cbc_status (optimal, time limit, no cover or failed), cbc_objective (the
# best cover's cost), cbc_bound (the best bound, rounded up to a whole number:
# the costs are whole numbers, so no cover costs less; 0.01 is taken off first
# so that a bound printed a hair above a whole number stays on it) and
# cbc_nodes; "-" for what the output does not say. A run killed past its
# time limit says only what its last progress line said.
cbc_read_result() {
  local result progress
  result=$(sed -n 's/^Result - //p' "$1" | head -n 1)
  case $result in
    "Optimal solution found"*) cbc_status=optimal ;;
    "Stopped on time limit"*) cbc_status="time limit" ;;
    "Problem proven infeasible"*) cbc_status="no cover" ;;
    *) if [ "$2" = 124 ] || [ "$2" = 137 ]; then cbc_status="time limit"; else cbc_status=failed; fi ;;
  esac
  cbc_objective=$(sed -n 's/^Objective value: *\([-+0-9.eE]*\).*/\1/p' "$1" | head -n 1)
  cbc_bound=$(sed -n 's/^Lower bound: *\([-+0-9.eE]*\).*/\1/p' "$1" | head -n 1)
  cbc_nodes=$(sed -n 's/^Enumerated nodes: *\([0-9]*\).*/\1/p' "$1" | head -n 1)
  if [ -z "$result" ]; then
    # Cbc0010I After N nodes, K on tree, COST best solution, best possible BOUND (S seconds)
    progress=$(sed -n 's/^Cbc0010I After \([0-9]*\) nodes, [0-9]* on tree, \([-+0-9.eE]*\) best solution, best possible \([-+0-9.eE]*\) .*/\1 \2 \3/p' "$1" | tail -n 1)
    if [ -n "$progress" ]; then read -r cbc_nodes cbc_objective cbc_bound <<< "$progress"; fi
  fi
  [ "$cbc_status" != optimal ] || cbc_bound=$cbc_objective
  # cbc writes 1e+50 for the cost of no cover.
  cbc_objective=$(awk -v v="$cbc_objective" 'BEGIN {
    if (v == "" || v + 0 >= 1e49) print "-"; else printf "%.0f", v }')
  cbc_bound=$(awk -v v="$cbc_bound" 'BEGIN {
    if (v == "" || v + 0 <= -1e49) { print "-"; exit }
    b = v - 0.01; c = int(b); if (c < b) c++; printf "%d", c }')
  cbc_nodes=${cbc_nodes:--}
}
