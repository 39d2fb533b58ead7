#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset) and runs each for SECONDS (default 60), all at once.
# Prints per target the executions, exec/s and whether it found a crash or a slow input; exits 1
# when one crashed. A slow input (over the target's time, 2 s for picture decoders) is listed with
# its file but does not fail the run: timing on a shared machine under ASan is no test (the
# benchmark holds the time goals); QELT_FUZZ_SLOW_FAILS=1 makes it fail too.
# Crash inputs land in build-fuzz/artifacts/<target>/, new corpus units in build-fuzz/corpus/<target>/;
# the committed seeds in fuzz/corpus/ are only read.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
case "$seconds" in '' | *[!0-9]*) echo "usage: fuzz/run.sh [SECONDS]" >&2; exit 2 ;; esac

build="build-fuzz"   # the fuzz preset's folder
shared="${QELT_SHARED_DIR:-../shared}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
# The TIFF and WebP modules lie beside the programs; picture_fuzzer reaches them through this.
export QELT_MODULES="$PWD/$build/cli"

# Per target: longest input, and the memory a single input may take (the tool's own limits).
options_for() {
    case "$1" in
        settings_fuzzer) echo "-max_len=65536" ;;
        number_fuzzer) echo "-max_len=4096" ;;
        descriptor_fuzzer) echo "-max_len=4096" ;;
        sysfs_fuzzer) echo "-max_len=8192" ;;
        discovery_fuzzer) echo "-max_len=16384" ;;
        gif_fuzzer) echo "-max_len=65536 -malloc_limit_mb=512 -rss_limit_mb=1024" ;;
        picture_fuzzer) echo "-max_len=262144 -malloc_limit_mb=1024 -rss_limit_mb=2048" ;;
        png_fuzzer) echo "-max_len=262144 -malloc_limit_mb=512 -rss_limit_mb=1024" ;;
        bmp_fuzzer | ico_fuzzer | pnm_fuzzer | xbm_fuzzer) echo "-max_len=65536 -malloc_limit_mb=512 -rss_limit_mb=2048" ;;
        jpeg_fuzzer) echo "-max_len=65536 -malloc_limit_mb=512 -rss_limit_mb=1024" ;;
        tiff_fuzzer | webp_fuzzer) echo "-max_len=262144 -malloc_limit_mb=512 -rss_limit_mb=1024" ;;
        *) echo "" ;;
    esac
}

# Seconds one input may take: a picture target's input that takes more is a finding (a decoder
# that lets a small file demand unbounded work), whatever it decodes to.
timeout_for() {
    case "$1" in
        picture_fuzzer | png_fuzzer | gif_fuzzer | jpeg_fuzzer | tiff_fuzzer | webp_fuzzer | bmp_fuzzer | ico_fuzzer | pnm_fuzzer | xbm_fuzzer) echo 2 ;;
        *) echo 10 ;;
    esac
}

targets=()
for exe in "$build"/fuzz/*_fuzzer; do [ -x "$exe" ] && targets+=("$(basename "$exe")"); done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets were built" >&2; exit 1; }

logs="$build/logs"
mkdir -p "$logs"
touch "$logs/.start"
pids=()
for t in "${targets[@]}"; do
    mkdir -p "$build/corpus/$t" "$build/artifacts/$t"
    seeds=()
    [ -d "fuzz/corpus/$t" ] && seeds=("fuzz/corpus/$t")
    # Real descriptors from the shared conformance data, read where they lie.
    [ "$t" = descriptor_fuzzer ] && [ -d "$shared/testdata/hid-windows" ] && seeds+=("$shared/testdata/hid-windows")
    # shellcheck disable=SC2046
    "$build/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 -timeout="$(timeout_for "$t")" \
        -artifact_prefix="$build/artifacts/$t/" $(options_for "$t") \
        "$build/corpus/$t" "${seeds[@]}" >"$logs/$t.log" 2>&1 &
    pids+=($!)
done

failed=0
printf '%-20s %12s %10s  %s\n' target executions exec/s result
for i in "${!targets[@]}"; do
    t="${targets[$i]}"
    rc=0
    wait "${pids[$i]}" || rc=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$t.log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$logs/$t.log" | tail -1)
    found=$(find "$build/artifacts/$t" -type f -newer "$logs/.start" | head -1)
    if [ "$rc" -ne 0 ] && [ "${found##*/timeout-}" != "$found" ] && [ "${QELT_FUZZ_SLOW_FAILS:-0}" != 1 ]; then
        result="SLOW INPUT (over $(timeout_for "$t") s: $found); see $logs/$t.log"
    elif [ "$rc" -ne 0 ]; then
        failed=1
        result="CRASH (exit $rc${found:+, input $found}); see $logs/$t.log"
    else
        result="no crash"
    fi
    printf '%-20s %12s %10s  %s\n' "$t" "${runs:-?}" "${rate:-?}" "$result"
done
exit "$failed"
