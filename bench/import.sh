#!/usr/bin/env bash
# Wall time, CPU time and peak memory (GNU time) of `vgazine-tool import` on large pictures made
# with ImageMagick: a 4000 x 3000 photo-like JPEG (12 million pixels, 36 MB decoded), the same
# progressive and as WebP, a PNG of 4000 x 3000, and a JPEG that declares 10048 x 9264 pixels
# and ends 24 bytes into its scan. Usage: bench/import.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tool=$(realpath "${1:-$here/../build/release}")/vgazine-tool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
convert -size 1000x750 plasma:fractal -resize 4000x3000! -quality 90 photo.jpg
convert photo.jpg -interlace JPEG -quality 90 progressive.jpg
convert photo.jpg -quality 85 photo.webp
convert photo.jpg photo.png
# SOF0 of a small JPEG patched to 10048 x 9264 (height first), then cut early in the scan.
convert -size 64x64 plasma:fractal -quality 90 small.jpg
sof=$(LC_ALL=C grep -obUaP '\xFF\xC0' small.jpg | head -1 | cut -d: -f1)
printf '\x24\x30\x27\x40' | dd of=small.jpg bs=1 seek=$((sof + 5)) conv=notrunc status=none
sos=$(LC_ALL=C grep -obUaP '\xFF\xDA' small.jpg | head -1 | cut -d: -f1)
head -c $((sos + 24)) small.jpg >huge-cut.jpg
printf '%-18s %-8s %8s %8s %10s  %s\n' picture target wall_s cpu_s peak_MB result
for pic in photo.jpg progressive.jpg photo.webp photo.png huge-cut.jpg; do
  for target in title cap-top; do
    /usr/bin/time -f '%e %U %S %M' -o time.txt "$tool" import "$target" "$pic" -o out.png \
      >log.txt 2>&1 && result=ok || result=refused
    read -r wall user sys kb < <(tail -1 time.txt)
    awk -v p="$pic" -v t="$target" -v w="$wall" -v u="$user" -v s="$sys" -v k="$kb" -v r="$result" \
      'BEGIN { printf "%-18s %-8s %8.2f %8.2f %10.1f  %s\n", p, t, w, u + s, k / 1024, r }'
  done
done
