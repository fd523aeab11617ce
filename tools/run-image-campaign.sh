#!/usr/bin/env bash
# A longer hunt for image files the decoders mishandle: builds the two image fuzz targets
# (tools/fuzz-common.sh), fuzzes each for MINUTES minutes at the same time on the machine's cores
# (libFuzzer's fork mode, JOBS cores in all, default every core), each on a corpus of its own that
# persists from campaign to campaign (build-campaign/<target>/corpus/, seeded from
# fuzz/corpus/<target>/, which is only read), then runs the image memory check over everything the
# campaigns kept. Prints each target's executions and corpus, then the finds: inputs that crashed
# a target or made its two painted decodes differ (build-campaign/<target>/finds/, emptied at the
# start of each campaign) and still fail when run alone, and kept inputs the memory check flagged,
# each with the command that copies it into fuzz/corpus/<target>/, once the decoders are mended
# for it. Exits 1 when there was any find.
#   tools/run-image-campaign.sh [MINUTES=10]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source tools/fuzz-common.sh
minutes=${1:-10}
jobs=${JOBS:-$(nproc)}
campaign=build-campaign
targets=("${fuzz_image_targets[@]}")
forks=$((jobs / ${#targets[@]}))
if [ "$forks" -lt 1 ]; then forks=1; fi

fuzz_build "${targets[@]/#/fuzz_}"
fuzz_environment

# Fuzzes one target for the campaign's time; its log goes beside its corpus. Fork mode ends with
# the status of a crash it ignored, so only a status without finds counts as the fuzzer's failure.
fuzz_target() {
  local name=$1 dir=$campaign/$1
  rm -rf "$dir/finds"
  mkdir -p "$dir/corpus" "$dir/finds"
  fuzz_target_options "$name"
  # Crashes and differing decodes are written to finds/ and the campaign goes on; libFuzzer adds
  # new inputs to the first folder only.
  "$fuzz_build_dir/fuzz/fuzz_$name" -fork="$forks" -ignore_crashes=1 -max_total_time=$((minutes * 60)) \
    -rss_limit_mb=2048 -timeout=10 "${fuzz_options[@]}" -artifact_prefix="$dir/finds/" \
    "$dir/corpus" "fuzz/corpus/$name" >"$dir/fuzz.log" 2>&1 && return
  [ -n "$(ls -A "$dir/finds")" ]
}

echo "campaign: ${targets[*]} for $minutes min each, $forks processes each"
pids=()
for name in "${targets[@]}"; do
  fuzz_target "$name" &
  pids+=($!)
done
fuzz_failed=0
for pid in "${pids[@]}"; do wait "$pid" || fuzz_failed=1; done

for name in "${targets[@]}"; do
  dir=$campaign/$name
  # Fork mode's last progress line holds the executions of all its processes ("#N: cov: ...").
  executions=$(grep -o '^#[0-9]*:' "$dir/fuzz.log" | tail -n 1 | tr -d '#:')
  files=$(find "$dir/corpus" -maxdepth 1 -type f | wc -l)
  bytes=$(find "$dir/corpus" -maxdepth 1 -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
  echo "campaign: $name: ${executions:-0} executions; corpus $files files, $bytes bytes ($dir/corpus)"
done
if [ "$fuzz_failed" != 0 ]; then
  echo "campaign: a fuzzer stopped with an error and no find; its log is $campaign/<target>/fuzz.log"
fi

corpora=()
for name in "${targets[@]}"; do corpora+=("$campaign/$name/corpus"); done
memcheck_log=$campaign/memcheck.log
memcheck_status=0
bash tools/run-image-memcheck.sh "${corpora[@]}" >"$memcheck_log" 2>&1 || memcheck_status=$?
sed -n 's/^image memcheck: /campaign: memcheck: /p' "$memcheck_log"

finds=0
for name in "${targets[@]}"; do
  dir=$campaign/$name
  for find in "$dir"/finds/*; do
    [ -f "$find" ] || continue
    # An input fork mode found slow (or out of memory) may have been so only on a loaded machine:
    # it is a find when it still fails alone.
    if output=$("$fuzz_build_dir/fuzz/fuzz_$name" -timeout=10 -rss_limit_mb=2048 "$find" 2>&1); then
      echo "campaign: $name: $(basename "$find") runs clean alone: slow only under the campaign's load"
      continue
    fi
    finds=$((finds + 1))
    what=$(grep -m 1 -E 'two paints|changed the library|ERROR: |runtime error' <<<"$output" || true)
    echo "find: $name: ${what:-see $dir/fuzz.log}"
    echo "  cp $find fuzz/corpus/$name/$(sha1sum "$find" | cut -d' ' -f1)"
  done
  while read -r decoder file; do
    finds=$((finds + 1))
    echo "find: $name: the memory check found bytes nobody wrote ($decoder)"
    echo "  cp $file fuzz/corpus/$name/$(basename "$file")"
  done < <(sed -n "s|^undefined: \([^ ]*\) \($dir/corpus/.*\)$|\1 \2|p" "$memcheck_log" | sort -u -k2,2)
done
if [ "$memcheck_status" != 0 ] && [ "$finds" = 0 ]; then
  finds=1
  echo "find: the memory check failed on no file of the campaigns; its report is in $memcheck_log"
fi
if [ "$finds" != 0 ] || [ "$fuzz_failed" != 0 ]; then
  echo "campaign: $finds finds; add them to fuzz/corpus/<target>/ once the decoders are mended for them"
  exit 1
fi
echo "campaign: no finds"
