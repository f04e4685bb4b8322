# CBC beside covsolve: the instance written as an integer program and solved
# by cbc (Debian package coinor-cbc). Sourced by the benchmark scripts.

# Writes the set-covering instance file $1 as an LP file (minimise the
# columns' costs, each row >= 1, every column binary) to $2.
instance_to_lp() {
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
# to the file $1.
timed_run() {
  local out=$1 stats start end
  shift
  stats=$(mktemp)
  run_status=0
  start=$(date +%s.%N)
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f '%M' -o "$stats" "$@" > "$out" 2> /dev/null || run_status=$?
    run_peak_kb=$(tail -n 1 "$stats")
  else
    "$@" > "$out" 2> /dev/null || run_status=$?
    run_peak_kb="-"
  fi
  end=$(date +%s.%N)
  run_seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
  rm -f "$stats"
}

# Solves instance $1 with cbc, its LP file written into folder $2, within
# $3 seconds; sets cbc_cost ("-" when cbc is missing or gave no optimum),
# cbc_seconds and cbc_peak_kb.
cbc_run() {
  cbc_cost="-"; cbc_seconds="-"; cbc_peak_kb="-"
  command -v cbc > /dev/null || return 0
  instance_to_lp "$1" "$2/model.lp"
  timed_run "$2/cbc.txt" timeout "$3" cbc "$2/model.lp" solve quit
  cbc_seconds=$run_seconds
  cbc_peak_kb=$run_peak_kb
  if grep -q '^Result - Optimal solution found' "$2/cbc.txt"; then
    cbc_cost=$(sed -n 's/^Objective value: *\([-0-9.]*\).*/\1/p' "$2/cbc.txt" | head -n 1)
    cbc_cost=${cbc_cost%.00000000}
  fi
}
