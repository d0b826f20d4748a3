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
#       frames are 10 s apart, and over the one-hour movie (bench-scrub),
#       must bring a new picture at least every 100 ms in every run, and the
#       exact frame once it rests
#   (h) splits of a one-hour 1280x720 movie (the five-minute one copied
#       twelve times) at key frames: into 1,800 pieces of 2 s and into 360
#       pieces of 10 s, into QuickTime Movie from the MP4 and into Matroska
#       from a Matroska copy, against FFmpeg's segment muxer
#   (i) join of 100 pieces of 2 and 4 s (stream copy) into one MP4, against
#       FFmpeg's concat demuxer
#   (j) opening the one-hour movie, MP4 and Matroska (corvantel-media
#       probe), against ffprobe -show_format -show_streams
# and, last, the fuse window's "+" (bench-fuse-add): the 100th clip of the
# join's pieces is added as fast as the first.
#
# The movies and pieces are generated with ffmpeg on first use (not kept in
# the repository). Every command runs pinned to the same two cores
# (BENCH_CPUS). Each job runs BENCH_RUNS times, the two tools taking turns;
# the medians of wall time and the largest peak resident memory are
# reported (GNU time), with the machine's load before and after. Targets:
# (a) and (b) within 1.1x FFmpeg's time, (d) within 1.0x; (c) within 1.05x;
# (e) within 1.2x; (f) within 0.15x of FFmpeg's full re-encode, into
# QuickTime Movie also within 4x of (d); (h) into QuickTime Movie within
# 1.1x, into Matroska within 1.2x; (i) within 1.2x; (j) within 1.5x. Peak
# memory under 150 MB for (a), (b), (d) and (g) to (j). Exit status 1 when
# a target is missed.
#
# Usage: bash bench/run.sh [BUILD_DIR]     (default: build)
#   BENCH_RUNS   runs per job and tool (default 3)
#   BENCH_DIR    where the generated movies live (default BUILD_DIR/bench-data)
#   BENCH_CPUS   the two cores every command is pinned to (taskset's list;
#                default the machine's last two)
#   BENCH_JOBS   the jobs to run, by name: a to j2 as in the table, g for
#                the scrubbing, fuse for the fuse window (default all)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
tool="$build/corvantel-media"
data="${BENCH_DIR:-$build/bench-data}"
runs="${BENCH_RUNS:-3}"
last_cpu=$(($(nproc) - 1))
cpus="${BENCH_CPUS:-$((last_cpu > 0 ? last_cpu - 1 : 0)),$last_cpu}"

if [[ ! -x $tool ]]; then
  echo "bench: $tool is missing; build the project first" >&2
  exit 2
fi
if ! command -v ffmpeg >/dev/null; then
  echo "bench: ffmpeg is missing (bash scripts/install-deps.sh)" >&2
  exit 2
fi
if ! command -v taskset >/dev/null; then
  echo "bench: taskset is missing (util-linux)" >&2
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
# fresh_folders JOB: the job's two output folders, emptied.
fresh_folders() { rm -rf "$out/$1" "$out/$1_ffmpeg"; mkdir -p "$out/$1" "$out/$1_ffmpeg"; }
prepare_d() { fresh_folders d; }
prepare_e() { fresh_folders e; }
# Both tools must have written COUNT pieces, ours all by copying (the
# sound cut at the sample by an edit list: "copy+edit"): JOB COUNT.
check_pieces() {
  local job=$1 count=$2 ours theirs
  selected "$job" || return 0
  ours=$(grep -cE '"video": "copy", "audio": "copy(\+edit)?"' "$out/corv_$job.stdout" || true)
  theirs=$(find "$out/${job}_ffmpeg" -name 'piece*' | wc -l)
  if ((ours != count || theirs != count)); then
    echo "bench: job $job wrote $ours pieces by copying (FFmpeg $theirs), expected $count each" >&2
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
  selected "$1" || return 0
  pieces=$(grep -c "\"video\": \"$2\"" "$out/corv_$1.stdout" || true)
  if ((pieces != 30)); then
    echo "bench: job $1 wrote $pieces pieces as $2, expected 30: $(head -n 3 "$out/corv_$1.stdout")" >&2
    exit 1
  fi
}
frame_exact_benchmarks

# (h): the one-hour movie, the five-minute one copied twelve times, split at
# key frames into pieces of 2 s and of 10 s; from the MP4 into QuickTime
# Movie and from a Matroska copy into Matroska.
long_movie="$data/long.mp4"
long_mkv="$data/long.mkv"
long_benchmarks() {
  if [[ ! -s $long_movie ]]; then
    echo "Copying the movie twelve times into a one-hour movie..."
    local list="$data/twelve.txt"
    : > "$list"
    for ((k = 0; k < 12; ++k)); do printf "file '%s'\n" "$source_movie" >> "$list"; done
    ffmpeg -v error -y -f concat -safe 0 -i "$list" -map 0 -c copy "$data/long.tmp.mp4"
    mv "$data/long.tmp.mp4" "$long_movie"
  fi
  if [[ ! -s $long_mkv ]]; then
    echo "Copying the one-hour movie into Matroska..."
    ffmpeg -v error -y -i "$long_movie" -map 0 -c copy "$data/long.tmp.mkv"
    mv "$data/long.tmp.mkv" "$long_mkv"
  fi
  cat "$long_movie" "$long_mkv" > /dev/null
  split_long h1 "$long_movie" "QuickTime Movie" mov 2
  split_long h2 "$long_movie" "QuickTime Movie" mov 10
  split_long h3 "$long_mkv" Matroska mkv 2
  split_long h4 "$long_mkv" Matroska mkv 10
}
# split_long JOB MOVIE FORMAT EXTENSION SECONDS: the two commands of a split
# at key frames into pieces of SECONDS, each tool writing into a folder of
# its own that is emptied before every run.
split_long() {
  local job=$1 movie=$2 format=$3 ext=$4 seconds=$5
  local -n corv="corv_$job" ff="ffmpeg_$job"
  corv=("$tool" split "$movie" --folder "$out/$job" --length "$seconds" --unit second --keyframes --format "$format")
  ff=(ffmpeg -v error -y -i "$movie" -map 0 -c copy -f segment -segment_time "$seconds" -reset_timestamps 1
    "$out/${job}_ffmpeg/piece%04d.$ext")
  jobs+=("$job")
}
prepare_h1() { fresh_folders h1; }
prepare_h2() { fresh_folders h2; }
prepare_h3() { fresh_folders h3; }
prepare_h4() { fresh_folders h4; }
long_benchmarks

# (i): 100 pieces of 2 and 4 s taking turns (the five-minute movie cut at
# its key frames), joined by copying.
join_benchmark() {
  local folder="$data/join" cuts="" t=0 k
  if [[ ! -s $folder/piece099.mp4 ]]; then
    echo "Cutting the movie into 100 pieces of 2 and 4 seconds..."
    rm -rf "$folder"
    mkdir -p "$folder"
    for ((k = 1; k < 100; ++k)); do
      t=$((t + (k % 2 ? 2 : 4)))
      cuts+="${cuts:+,}$t"
    done
    ffmpeg -v error -y -i "$source_movie" -map 0 -c copy -f segment -segment_times "$cuts" \
      -reset_timestamps 1 "$folder/piece%03d.mp4"
  fi
  local join_pieces=("$folder"/piece*.mp4) segments=()
  if ((${#join_pieces[@]} != 100)); then
    echo "bench: expected 100 pieces to join, found ${#join_pieces[@]}" >&2
    exit 2
  fi
  : > "$data/join.txt"
  for k in "${join_pieces[@]}"; do
    printf "file '%s'\n" "$k" >> "$data/join.txt"
    segments+=(--segment "$k" 0 all)
  done
  cat "${join_pieces[@]}" > /dev/null
  corv_i=("$tool" export --format MPEG-4 --out "$out/i.mp4" "${segments[@]}")
  ffmpeg_i=(ffmpeg -v error -y -f concat -safe 0 -i "$data/join.txt" -map 0 -c copy "$out/i_ffmpeg.mp4")
  jobs+=(i)
}
join_benchmark

# (j): opening the one-hour movie, as the program does before it shows it.
corv_j1=("$tool" probe "$long_movie")
ffmpeg_j1=(ffprobe -v error -show_format -show_streams "$long_movie")
corv_j2=("$tool" probe "$long_mkv")
ffmpeg_j2=(ffprobe -v error -show_format -show_streams "$long_mkv")
jobs+=(j1 j2)

# selected JOB: whether BENCH_JOBS names the job (every job without it).
selected() { [[ -z ${BENCH_JOBS:-} || " $BENCH_JOBS " == *" $1 "* ]]; }
chosen=()
for job in "${jobs[@]}"; do
  if selected "$job"; then chosen+=("$job"); fi
done
jobs=(${chosen[@]+"${chosen[@]}"})

# run LABEL CMD... : one timed run on the two cores; appends "seconds
# kilobytes" to LABEL.times.
run() {
  local label=$1
  shift
  if ! /usr/bin/time -o "$out/$label.time" -f "%e %M" taskset -c "$cpus" "$@" > "$out/$label.stdout" 2> "$out/$label.stderr"; then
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
echo "Running ${#jobs[@]} jobs $runs times on cores $cpus (load average $(cut -d ' ' -f 1-3 /proc/loadavg))..."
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
  selected "$1" || return 0
  if ! grep -q "\"video\": \"$2\"" "$out/corv_$1.stdout"; then
    echo "bench: job $1 did not $2 the picture: $(cat "$out/corv_$1.stdout")" >&2
    exit 1
  fi
}
expect_video a copy
expect_video b copy
expect_video c encode
check_pieces d 30
check_pieces e 30
check_frame_exact f1 smart
check_frame_exact f2 smart
check_pieces h1 1800
check_pieces h2 360
check_pieces h3 1800
check_pieces h4 360
expect_video i copy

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
    h1) echo "(h) 1 h by 2 s, MOV" ;;
    h2) echo "(h) 1 h by 10 s, MOV" ;;
    h3) echo "(h) 1 h by 2 s, MKV" ;;
    h4) echo "(h) 1 h by 10 s, MKV" ;;
    i) echo "(i) join 100 x 2-4 s" ;;
    j1) echo "(j) open 1 h MP4" ;;
    j2) echo "(j) open 1 h MKV" ;;
  esac
}
limit() {
  case $1 in
    a | b | h1 | h2) echo 1.10 ;; c) echo 1.05 ;; d) echo 1.00 ;; e | h3 | h4 | i) echo 1.20 ;; f1) echo 4.00 ;;
    f2 | f3) echo 0.15 ;; j1 | j2) echo 1.50 ;;
  esac
}
# Peak memory target in MB, "-" for none.
memory_limit() { case $1 in a | b | d | h* | i | j* | scrub*) echo 150 ;; *) echo - ;; esac; }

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
    printf "%s: %s\n" "$(describe "$job")" "$(tail -n 1 "$out/corv_$job.stdout" | cut -c 1-200)"
  fi
done

# (g): every drag of every run brings a new picture at least every 100 ms.
scrub_movie="$data/scrub.mp4"
if [[ ! -s $scrub_movie ]]; then
  echo "Making the 1-minute 1280x720 movie with key frames 10 s apart..."
  make_movie "$scrub_movie" 60 -g 250 -keyint_min 250 -sc_threshold 0
fi
# scrub LABEL MOVIE: BENCH_RUNS runs of bench-scrub, each printed; then the
# summary line: runs that kept every gap within 100 ms, the longest gap of
# all, the peak memory.
scrub() {
  local label=$1 movie=$2 k status passed=0
  rm -f "$out/$label.times" "$out/$label.stdout"
  echo "$label: $movie"
  for ((k = 1; k <= runs; ++k)); do
    status=0
    /usr/bin/time -o "$out/$label.time" -f "%e %M" taskset -c "$cpus" "$build/bench-scrub" "$movie" \
      > "$out/$label.run" 2> "$out/$label.stderr" || status=$?
    if ((status > 1)); then
      echo "bench: bench-scrub failed on $movie:" >&2
      cat "$out/$label.run" "$out/$label.stderr" >&2
      exit 1
    fi
    ((status == 0)) && passed=$((passed + 1))
    tail -n 1 "$out/$label.time" >> "$out/$label.times"
    sed 's/^/  /' "$out/$label.run"
    tail -n +2 "$out/$label.run" >> "$out/$label.stdout"
  done
  local worst mb ok=ok
  worst=$(awk '{ if ($(NF - 4) > m) m = $(NF - 4) } END { print m + 0 }' "$out/$label.stdout")
  mb=$(peak_mb < "$out/$label.times")
  ((passed == runs && mb < $(memory_limit "$label"))) || ok=MISSED
  [[ $ok == ok ]] || missed=1
  printf "%-26s %d of %d runs within 100 ms, longest gap %d ms, peak %d MB (<%d) %s\n" "(g) $label" "$passed" "$runs" \
    "$worst" "$mb" "$(memory_limit "$label")" "$ok"
}
if selected g; then
  echo
  echo "(g) scrubbing (load $(cut -d ' ' -f 1-3 /proc/loadavg))"
  scrub scrub-10s "$scrub_movie"
  scrub scrub-1h "$long_movie"
fi

# The fuse window: the 100th clip is added as fast as the first.
if selected fuse; then
  echo
  echo "fuse window adds (load $(cut -d ' ' -f 1-3 /proc/loadavg))"
  if ! QT_QPA_PLATFORM=offscreen taskset -c "$cpus" "$build/bench-fuse-add" "$data"/join/piece*.mp4 2> "$out/fuse-add.stderr"; then
    missed=1
  fi
fi
echo
echo "load average at the end: $(cut -d ' ' -f 1-3 /proc/loadavg); pinned to cores $cpus"
exit $missed
