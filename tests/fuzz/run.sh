#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on
# a copy of its corpus. Usage: tests/fuzz/run.sh [SECONDS per target] [JOBS]
set -euo pipefail
shopt -s nullglob
top=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
jobs=${2:-1}
build="$top/build-fuzz"
# Warnings are errors here as in every build CI makes.
CXX=clang++ cmake -S "$top" -B "$build" -DTRAVO_FUZZ=ON -DTRAVO_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_master_file fuzz_command_line fuzz_wildcard >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for pair in master_file:master command_line:command_line wildcard:wildcard; do
  target=${pair%%:*}
  corpus=${pair##*:}
  mkdir -p "$work/$corpus"
  cp "$top/tests/fuzz/corpus/$corpus"/* "$work/$corpus/"
  echo "== fuzz_$target for ${seconds}s"
  (cd "$work" && "$build/tests/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
      -jobs="$jobs" -workers="$jobs" -print_final_stats=1 "$work/$corpus" > "$work/$target.log" 2>&1) || status=1
  # Each job's log is also copied into the main one: read the jobs' logs only.
  logs=("$work"/fuzz-*.log)
  [ ${#logs[@]} -gt 0 ] || logs=("$work/$target.log")
  awk -v name="fuzz_$target" '
    /^stat::number_of_executed_units:/ { runs += $2; jobs++ }
    /^stat::new_units_added:/ { added += $2 }
    /^stat::peak_rss_mb:/ { if ($2 > rss) rss = $2 }
    END { printf "%s: %d executions in %d job(s), %d new inputs, peak RSS %d MB\n", name, runs, jobs, added, rss }
  ' "${logs[@]}"
  grep -a -h -E "property broken|ERROR|SUMMARY" "${logs[@]}" | sort -u | head -40 || true
  findings=("$work"/crash-* "$work"/timeout-* "$work"/leak-* "$work"/oom-*)
  if [ ${#findings[@]} -gt 0 ]; then
    mkdir -p "$build/findings" && cp "${findings[@]}" "$build/findings/"
    echo "findings kept in $build/findings"
    status=1
  fi
  rm -f "$work"/fuzz-*.log
done
exit $status
