# Helpers for comparing covsolve runs. Sourced by the golden checks.

# The console output and out.txt of a run, with the seconds of each record
# masked: the only part of a run that may change from one run to the next.
normalize_seconds() {
  LC_ALL=C sed -E 's/( \t [0-9-]+ \t [0-9-]+ \t )[0-9]+\.[0-9]{6}/\1<seconds>/g'
}

# Runs covsolve in `folder` (standard input at end of file, at most `limit`
# seconds) and prints one checksum of its exit status, its normalised
# console output and its normalised out.txt. Fails when the run timed out.
run_and_digest() {
  local covsolve=$1 folder=$2 limit=${3:-600} status=0
  (cd "$folder" && rm -f out.txt && timeout "$limit" "$covsolve" < /dev/null > console.txt) || status=$?
  [ "$status" -ne 124 ] || return 1
  { echo "status $status"; normalize_seconds < "$folder/console.txt";
    echo; echo "out.txt:"; normalize_seconds < "$folder/out.txt"; } | sha256sum | cut -d' ' -f1
}
