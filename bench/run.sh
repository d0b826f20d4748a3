#!/usr/bin/env bash
# Media benchmarks: corvantel-media side by side with the FFmpeg
# command-line tool doing the same work on the same files in the same run.
#
#   (a) stream-copy export of 280 s of a 5-minute 1280x720 H.264/AAC movie
#   (b) join of the movie's thirty 10-second pieces (stream copy)
#   (c) re-encode of one minute that starts between key frames, with the
#       export's own encoder settings (H.264 via libx264 preset fast, CRF 22,
#       a key frame every 2 s; the sound is copied, as the export decides);
#       re-encoding asked for, as the cut alone would re-encode only up to
#       the next key frame
#   (d) split of the movie into 10 s pieces at key frames (stream copy),
#       against FFmpeg's segment muxer
#   (e) the same split from a Matroska copy of the movie
#   (f) frame-exact splits of the movie into 30 pieces whose cuts all fall
#       between key frames, re-encoding only around the cuts: into
#       QuickTime Movie against FFmpeg re-encoding the whole movie with the
#       export's own encoder settings and against our own key-frame split
#       (d), and into Matroska against FFmpeg's full re-encode
#   (g) scrubbing: a pointer dragged over a 1280x720 H.264 movie whose key
#       frames are 10 s apart (bench-scrub) must bring a new picture at
#       least every 100 ms, and the exact frame once it rests
#
# The movie and its pieces are generated with ffmpeg on first use (not kept
# in the repository). Each job runs BENCH_RUNS times, the two tools taking
# turns; the medians of wall time and the largest peak resident memory are
# reported (GNU time). Targets: (a), (b) and (d) within 1.1x FFmpeg's time
# and under 150 MB; (c) within 1.05x; (e) within 1.2x; (f) within 0.15x of
# FFmpeg's full re-encode, into QuickTime Movie also within 4x of (d). Exit
# status 1 when a target is missed.
#
# Usage: bash bench/run.sh [BUILD_DIR]     (default: build)
#   BENCH_RUNS   runs per job and tool (default 3)
#   BENCH_DIR    where the generated movies live (default BUILD_DIR/bench-data)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
tool="$build/corvantel-media"
data="${BENCH_DIR:-$build/bench-data}"
runs="${BENCH_RUNS:-3}"

if [[ ! -x $tool ]]; then
  echo "bench: $tool is missing; build the project first" >&2
  exit 2
fi
if ! command -v ffmpeg >/dev/null; then
  echo "bench: ffmpeg is missing (bash scripts/install-deps.sh)" >&2
  exit 2
fi
if [[ ! -x /usr/bin/time ]]; then
  echo "bench: GNU time (/usr/bin/time) is missing (bash scripts/install-deps.sh)" >&2
  exit 2
fi

mkdir -p "$data/pieces" "$data/out"
# make_movie FILE SECONDS X264_OPTIONS...: a 1280x720 H.264/AAC test movie,
# written under a temporary name and moved into place once complete.
make_movie() {
  local file=$1 seconds=$2
  shift 2
  ffmpeg -v error -y \
    -f lavfi -i "testsrc2=size=1280x720:rate=25" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000" \
    -t "$seconds" -map 0:v -map 1:a \
    -c:v libx264 -preset veryfast "$@" -pix_fmt yuv420p \
    -c:a aac -ac 2 -b:a 128k \
    "${file%.mp4}.tmp.mp4"
  mv "${file%.mp4}.tmp.mp4" "$file"
}

source_movie="$data/source.mp4"
if [[ ! -s $source_movie ]]; then
  echo "Making the 5-minute 1280x720 H.264/AAC movie..."
  make_movie "$source_movie" 300 -g 50
fi
if [[ ! -s $data/pieces/piece29.mp4 ]]; then
  echo "Cutting it into thirty 10-second pieces..."
  rm -f "$data"/pieces/*.mp4
  ffmpeg -v error -y -i "$source_movie" -map 0 -c copy \
    -f segment -segment_time 10 -reset_timestamps 1 "$data/pieces/piece%02d.mp4"
fi
pieces=("$data"/pieces/piece*.mp4)
if ((${#pieces[@]} != 30)); then
  echo "bench: expected 30 pieces, found ${#pieces[@]}" >&2
  exit 2
fi
: > "$data/pieces.txt"
join_segments=()
for p in "${pieces[@]}"; do
  printf "file '%s'\n" "$p" >> "$data/pieces.txt"
  join_segments+=(--segment "$p" 0 all)
done
cat "$source_movie" "${pieces[@]}" > /dev/null  # the same warm cache for both tools

out="$data/out"
# The jobs: name, then the two commands as bash arrays built below.
corv_a=("$tool" export --format MPEG-4 --out "$out/a.mp4" --segment "$source_movie" 10 280)
ffmpeg_a=(ffmpeg -v error -y -ss 10 -i "$source_movie" -t 280 -map 0 -c copy "$out/a_ffmpeg.mp4")
corv_b=("$tool" export --format MPEG-4 --out "$out/b.mp4" "${join_segments[@]}")
ffmpeg_b=(ffmpeg -v error -y -f concat -safe 0 -i "$data/pieces.txt" -map 0 -c copy "$out/b_ffmpeg.mp4")
corv_c=("$tool" export --format MPEG-4 --out "$out/c.mp4" --reencode --segment "$source_movie" 60.52 60)
ffmpeg_c=(ffmpeg -v error -y -ss 60.52 -i "$source_movie" -t 60 -map 0
  -c:v libx264 -preset fast -crf 22 -g 50 -pix_fmt yuv420p -c:a copy "$out/c_ffmpeg.mp4")
jobs=(a b c)

# (d) and (e): the split into 10 s pieces, each tool writing into a folder
# of its own that is emptied before every run (the split refuses to replace
# files; the segment muxer would overwrite them).
split_benchmarks() {
  local mkv_movie="$data/source.mkv"
  if [[ ! -s $mkv_movie ]]; then
    echo "Copying the movie into Matroska..."
    ffmpeg -v error -y -i "$source_movie" -map 0 -c copy "$data/source.tmp.mkv"
    mv "$data/source.tmp.mkv" "$mkv_movie"
  fi
  cat "$mkv_movie" > /dev/null
  corv_d=("$tool" split "$source_movie" --folder "$out/d" --length 10 --unit second --keyframes --format MPEG-4)
  ffmpeg_d=(ffmpeg -v error -y -i "$source_movie" -map 0 -c copy
    -f segment -segment_time 10 -reset_timestamps 1 "$out/d_ffmpeg/piece%02d.mp4")
  corv_e=("$tool" split "$mkv_movie" --folder "$out/e" --length 10 --unit second --keyframes --format MPEG-4)
  ffmpeg_e=(ffmpeg -v error -y -i "$mkv_movie" -map 0 -c copy
    -f segment -segment_time 10 -reset_timestamps 1 "$out/e_ffmpeg/piece%02d.mp4")
  jobs+=(d e)
}
prepare_d() { rm -rf "$out/d" "$out/d_ffmpeg"; mkdir -p "$out/d" "$out/d_ffmpeg"; }
prepare_e() { rm -rf "$out/e" "$out/e_ffmpeg"; mkdir -p "$out/e" "$out/e_ffmpeg"; }
# Both tools must have written the thirty pieces, ours all by copying (the
# sound cut at the sample by an edit list: "copy+edit").
check_split() {
  local job=$1 ours theirs
  ours=$(grep -cE '"video": "copy", "audio": "copy(\+edit)?"' "$out/corv_$job.stdout" || true)
  theirs=$(find "$out/${job}_ffmpeg" -name 'piece*.mp4' | wc -l)
  if ((ours != 30 || theirs != 30)); then
    echo "bench: job $job wrote $ours pieces by copying (FFmpeg $theirs), expected 30 each" >&2
    exit 1
  fi
}
split_benchmarks

# (f): 10-second pieces from 1 s on, so that with key frames every 2 s
# every cut falls between two of them. f1 is compared with our own
# key-frame split (d) of the same run, f2 with FFmpeg's full re-encode, and
# f3 is f1's runs compared with that re-encode (it runs nothing itself).
frame_exact_benchmarks() {
  corv_f1=("$tool" split "$source_movie" --folder "$out/f1" --length 10 --unit second --start 1
    --format "QuickTime Movie")
  reference_f1=corv_d
  corv_f2=("$tool" split "$source_movie" --folder "$out/f2" --length 10 --unit second --start 1 --format Matroska)
  ffmpeg_f2=(ffmpeg -v error -y -i "$source_movie" -map 0
    -c:v libx264 -preset fast -crf 22 -g 50 -pix_fmt yuv420p -c:a copy "$out/f2_ffmpeg.mkv")
  runs_of_f3=f1
  reference_f3=ffmpeg_f2
  jobs+=(f1 f2 f3)
}
prepare_f1() { rm -rf "$out/f1"; mkdir -p "$out/f1"; }
prepare_f2() { rm -rf "$out/f2"; mkdir -p "$out/f2"; }
# All thirty pieces written the frame-exact way: JOB WAY.
check_frame_exact() {
  local pieces
  pieces=$(grep -c "\"video\": \"$2\"" "$out/corv_$1.stdout" || true)
  if ((pieces != 30)); then
    echo "bench: job $1 wrote $pieces pieces as $2, expected 30: $(head -n 3 "$out/corv_$1.stdout")" >&2
    exit 1
  fi
}
frame_exact_benchmarks

# run LABEL CMD... : one timed run; appends "seconds kilobytes" to LABEL.times.
run() {
  local label=$1
  shift
  if ! /usr/bin/time -o "$out/$label.time" -f "%e %M" "$@" > "$out/$label.stdout" 2> "$out/$label.stderr"; then
    echo "bench: $label failed:" >&2
    cat "$out/$label.stdout" "$out/$label.stderr" >&2
    exit 1
  fi
  tail -n 1 "$out/$label.time" >> "$out/$label.times"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
peak_mb() { awk '{ if ($2 > m) m = $2 } END { printf "%.0f", m / 1024 }'; }

for job in "${jobs[@]}"; do
  rm -f "$out/corv_$job.times" "$out/ffmpeg_$job.times"
done
for ((i = 1; i <= runs; ++i)); do
  for job in "${jobs[@]}"; do
    # A job that compares another one's runs runs nothing itself.
    if declare -p "runs_of_$job" &> /dev/null; then
      continue
    fi
    corv="corv_$job[@]"
    ff="ffmpeg_$job[@]"
    if declare -F "prepare_$job" > /dev/null; then
      "prepare_$job"
    fi
    # A job without an FFmpeg command is compared with one of ours.
    if ! declare -p "ffmpeg_$job" &> /dev/null; then
      run "corv_$job" "${!corv}"
    elif ((i % 2)); then
      run "corv_$job" "${!corv}"
      run "ffmpeg_$job" "${!ff}"
    else
      run "ffmpeg_$job" "${!ff}"
      run "corv_$job" "${!corv}"
    fi
  done
done

# The exports must have done the work measured: copies in (a) and (b), a
# picture encode in (c).
expect_video() {
  if ! grep -q "\"video\": \"$2\"" "$out/corv_$1.stdout"; then
    echo "bench: job $1 did not $2 the picture: $(cat "$out/corv_$1.stdout")" >&2
    exit 1
  fi
}
expect_video a copy
expect_video b copy
expect_video c encode
check_split d
check_split e
check_frame_exact f1 smart
check_frame_exact f2 smart

describe() {
  case $1 in
    a) echo "(a) copy 280 s of 300 s" ;;
    b) echo "(b) join 30 x 10 s" ;;
    c) echo "(c) re-encode 60 s" ;;
    d) echo "(d) split 300 s by 10 s" ;;
    e) echo "(e) split of the MKV" ;;
    f1) echo "(f) exact split, MOV vs (d)" ;;
    f2) echo "(f) exact split, MKV" ;;
    f3) echo "(f) exact split, MOV" ;;
  esac
}
limit() { case $1 in a | b | d) echo 1.10 ;; c) echo 1.05 ;; e) echo 1.20 ;; f1) echo 4.00 ;; f2 | f3) echo 0.15 ;; esac; }
# Peak memory target in MB, "-" for none.
memory_limit() { case $1 in a | b | d) echo 150 ;; *) echo - ;; esac; }

missed=0
echo
printf "%-26s %10s %10s %7s %7s %18s %8s %s\n" "job (median of $runs)" "corvantel" "ffmpeg" "ratio" "target" "peak MB corv/ffm" "target" "result"
for job in "${jobs[@]}"; do
  timed="runs_of_$job"
  timed=corv_${!timed:-$job}
  corv_s=$(awk '{ print $1 }' "$out/$timed.times" | median)
  reference="reference_$job"
  reference=${!reference:-ffmpeg_$job}
  ff_s=$(awk '{ print $1 }' "$out/$reference.times" | median)
  corv_mb=$(peak_mb < "$out/$timed.times")
  ff_mb=$(peak_mb < "$out/$reference.times")
  ratio=$(awk -v c="$corv_s" -v f="$ff_s" 'BEGIN { printf "%.3f", (f > 0) ? c / f : 0 }')
  target=$(limit "$job")
  memory_target="-"
  ok=$(awk -v r="$ratio" -v t="$target" 'BEGIN { print (r <= t) ? "ok" : "MISSED" }')
  if [[ $(memory_limit "$job") != - ]]; then
    memory_target="<$(memory_limit "$job")"
    ((corv_mb < $(memory_limit "$job"))) || ok=MISSED
  fi
  [[ $ok == ok ]] || missed=1
  printf "%-26s %9.2fs %9.2fs %7s %7s %18s %8s %s\n" "$(describe "$job")" "$corv_s" "$ff_s" "$ratio" "<=$target" \
    "$corv_mb / $ff_mb" "$memory_target" "$ok"
done
echo
for job in "${jobs[@]}"; do
  if ! declare -p "runs_of_$job" &> /dev/null; then
    printf "%s: %s\n" "$(describe "$job")" "$(tail -n 1 "$out/corv_$job.stdout")"
  fi
done

scrub_movie="$data/scrub.mp4"
if [[ ! -s $scrub_movie ]]; then
  echo "Making the 1-minute 1280x720 movie with key frames 10 s apart..."
  make_movie "$scrub_movie" 60 -g 250 -keyint_min 250 -sc_threshold 0
fi
echo
echo "(g) scrubbing"
"$build/bench-scrub" "$scrub_movie" || missed=1
exit $missed
