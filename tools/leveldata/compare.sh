#!/usr/bin/env bash
# Usage: tools/leveldata/compare.sh <before> <after>
# Builds the level data generator of two versions of the tree, lets each write every level it
# knows into a folder of its own and compares the two folders file by file, byte for byte.
# A version is a commit (anything `git rev-parse` takes, archived into a scratch folder) or a
# source folder (a checkout with its uncommitted changes). Prints each file that only one side
# wrote and each file whose bytes differ (with its first differing offsets), and ends with
# status 0 only when both sides wrote the same files with the same bytes.
# KELTO_JOBS: parallel compile jobs (default 4). KELTO_COMPARE_KEEP=1 keeps the scratch folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
[ $# -eq 2 ] || { echo "usage: $0 <before> <after> (commits or source folders)" >&2; exit 2; }
jobs="${KELTO_JOBS:-4}"
scratch="$(mktemp -d /tmp/leveldata_compare.XXXXXX)"
if [ "${KELTO_COMPARE_KEEP:-0}" = 1 ]; then
    echo "scratch folder: $scratch"
else
    trap 'rm -rf "$scratch"' EXIT
fi

# Writes <side>'s level data into $scratch/<name>/data.
write_side() { # name version
    local name="$1" version="$2"
    local source="$scratch/$name/source"
    mkdir -p "$source"
    if [ -d "$version" ]; then
        # The folder's files as its checkout has them, committed or not.
        (cd "$version" && git ls-files -z --cached --others --exclude-standard |
            xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
            tar --null -T - -cf -) | tar -x -C "$source"
    else
        local commit
        commit="$(git -C "$root" rev-parse --verify "$version^{commit}")" ||
            { echo "$version is neither a folder nor a commit" >&2; exit 2; }
        git -C "$root" archive "$commit" | tar -x -C "$source"
    fi
    # The sanitizer build's flags and folder, which every checkout's compiler cache already holds;
    # paths are hashed relative to the source folder, as scripts/build.sh has them.
    local build="$source/build/asan"
    CCACHE_BASEDIR="$source" CCACHE_NOHASHDIR=1 \
        cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELTO_SANITIZE=ON \
        -DKELTO_SANITIZE_THREAD=OFF -DKELTO_BUILD_TESTS=OFF > "$scratch/$name/cmake.log" 2>&1 ||
        { cat "$scratch/$name/cmake.log" >&2; exit 1; }
    CCACHE_BASEDIR="$source" CCACHE_NOHASHDIR=1 \
        cmake --build "$build" -j "$jobs" --target talmor_leveldata_generator > "$scratch/$name/build.log" 2>&1 ||
        { tail -n 40 "$scratch/$name/build.log" >&2; exit 1; }
    # Its own logs go to the working folder's "logfiles", away from the data it writes.
    mkdir -p "$scratch/$name/work" "$scratch/$name/data"
    (cd "$scratch/$name/work" && ASAN_OPTIONS=detect_leaks=1 "$build/talmor_leveldata_generator" "$scratch/$name/data") ||
        { echo "the generator of $version failed" >&2; exit 1; }
}

write_side before "$1"
write_side after "$2"

(cd "$scratch/before/data" && find . -type f | sort) > "$scratch/before.files"
(cd "$scratch/after/data" && find . -type f | sort) > "$scratch/after.files"
differences=0
while read -r file; do
    echo "only in $1: ${file#./}"
    differences=$((differences + 1))
done < <(comm -23 "$scratch/before.files" "$scratch/after.files")
while read -r file; do
    echo "only in $2: ${file#./}"
    differences=$((differences + 1))
done < <(comm -13 "$scratch/before.files" "$scratch/after.files")
same=0
while read -r file; do
    if cmp -s "$scratch/before/data/$file" "$scratch/after/data/$file"; then
        same=$((same + 1))
    else
        echo "differs: ${file#./} ($(stat -c %s "$scratch/before/data/$file") and $(stat -c %s "$scratch/after/data/$file") bytes; first differing offsets and bytes:"
        # cmp fails for files that differ (and ends on the pipe head closes): the listing goes on.
        cmp -l "$scratch/before/data/$file" "$scratch/after/data/$file" 2> /dev/null | head -n 5 | sed 's/^/    /' || true
        differences=$((differences + 1))
    fi
done < <(comm -12 "$scratch/before.files" "$scratch/after.files")
if [ "$differences" -eq 0 ]; then
    echo "identical: $same files, $(cd "$scratch/after/data" && cat $(cat "$scratch/after.files") | wc -c) bytes"
    exit 0
fi
echo "$differences differences, $same files identical"
exit 1
