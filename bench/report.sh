#!/usr/bin/env bash
# Writes benchmarks.md and bench-time.png from the runs scripts/bench recorded.
# Input (environment): BENCH_RESULTS (case tool run wall cpu rss_kb bytes detail, one run a
# line), BENCH_SETS (case files bytes), BENCH_LIST (case, writer_bench list line),
# BENCH_OUT, BENCH_RUNS, BENCH_OTHER_RUNS, BENCH_PEER_RUNS, BENCH_QUICK, BENCH_STARTED,
# BENCH_COMMIT, BENCH_LOAD_BEFORE, BENCH_LOAD_AFTER, BENCH_ROOT, BENCH_MACHINE (the run's
# machine as list lines).
set -euo pipefail
results=$BENCH_RESULTS sets=$BENCH_SETS listing=$BENCH_LIST out=$BENCH_OUT root=$BENCH_ROOT
doc=$out/benchmarks.md
plot=$out/bench-time.png

# values CASE TOOL COLUMN: that column of every run of one tool on one case.
values() { awk -F'\t' -v c="$1" -v t="$2" -v k="$3" '$1 == c && $2 == t { print $k }' "$results"; }
# detail CASE TOOL KEY: a key=value of the detail column of every such run.
detail() { values "$1" "$2" 8 | tr ' ' '\n' | sed -n "s/^$3=//p"; }
median() { sort -g | awk '{ a[NR] = $1 } END { if (NR == 0) print ""; else if (NR % 2) print a[(NR + 1) / 2]; else printf "%.3f\n", (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
minimum() { sort -g | head -1; }
maximum() { sort -g | tail -1; }
count() { values "$1" "$2" 3 | wc -l; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b == 0) print "-"; else printf "%.3f", a / b }'; }
mb() { awk -v k="$1" 'BEGIN { if (k == "") print "-"; else printf "%.0f", k / 1024 }'; }
group() { awk -v n="$1" 'BEGIN { s = sprintf("%.0f", n); while (s ~ /[0-9][0-9][0-9][0-9]/) sub(/[0-9][0-9][0-9]($|,)/, ",&", s); print s }'; }
set_field() { awk -F'\t' -v c="$1" -v k="$2" '$1 == c { print $k }' "$sets"; }
verdict() { awk -v v="$1" -v lim="$2" -v op="$3" 'BEGIN { if (v == "" || v == "-") print "not measured"; else if ((op == "le" && v + 0 <= lim + 0) || (op == "lt" && v + 0 < lim + 0)) print "met"; else print "**missed**" }'; }

describe() {
  ((BENCH_QUICK)) && { echo "scaled down for the quick run"; return; }
  case $1 in
    mixed) echo "about 200 MB of mixed data: 24 tables of a few KB to tens of MB, report templates, rukrel files, the user file and NF-e documents in the five invoice folders" ;;
    files100k) echo "100,000 small NF-e documents in the five invoice folders, with a few small tables" ;;
    files200k) echo "200,000 small NF-e documents (collection only)" ;;
    sparse5g) echo "one table of 5 GiB (a 64-bit size), mostly holes that read as zeros, with 1 MiB of records every 256 MiB" ;;
    mixed*) echo "the mixed data scaled to about ${1#mixed} MB (plot point)" ;;
  esac
}

# The machine as the run described it, not the one writing the page.
machine() {
  cat "$BENCH_MACHINE"
  echo "- Run: $BENCH_STARTED, commit ${BENCH_COMMIT:-$(git -C "$root" rev-parse --short HEAD)}; load average before $BENCH_LOAD_BEFORE, after $BENCH_LOAD_AFTER"
}

case_table() {
  local c=$1 b_wall b_rss b_size tool label wall cpu rss size n extra
  b_wall=$(values "$c" B 4 | median)
  b_rss=$(values "$c" B 6 | median)
  b_size=$(values "$c" B 7 | median)
  echo "| | runs | median wall s (min-max) | median CPU s | median peak RSS MiB | archive bytes | wall vs B | RSS vs B | size vs B |"
  echo "|---|---|---|---|---|---|---|---|---|"
  for tool in A "A'" B C; do
    n=$(count "$c" "$tool")
    ((n)) || continue
    case $tool in
      A) label="A: the program (to \"Fim da Compressão\" shown)" ;;
      "A'") label="A': writer bench (collect + save, no GUI)" ;;
      B) label="B: \`7z a -t7z\`" ;;
      C) label="C: \`bsdtar --format 7zip\`" ;;
    esac
    wall=$(values "$c" "$tool" 4 | median)
    cpu=$(values "$c" "$tool" 5 | median)
    rss=$(values "$c" "$tool" 6 | median)
    size=$(values "$c" "$tool" 7 | median)
    echo "| $label | $n | $wall ($(values "$c" "$tool" 4 | minimum)-$(values "$c" "$tool" 4 | maximum)) | $cpu | $(mb "$rss") | $(group "${size%.*}") | $(ratio "$wall" "$b_wall") | $(ratio "$rss" "$b_rss") | $(ratio "$size" "$b_size") |"
  done
  extra=""
  if (($(count "$c" A))); then
    extra+="A's stderr line \"Fim da Compressão\" came at a median $(detail "$c" A line | median) s; the whole run, answering the dialog included, took $(detail "$c" A total | median) s. "
  fi
  if (($(count "$c" "A'"))); then
    extra+="A' split: collecting $(detail "$c" "A'" list | median) s, saving $(detail "$c" "A'" save | median) s (medians)"
    if [[ -n $(detail "$c" "A'" check) ]]; then
      extra+=", of which the engine writing $(detail "$c" "A'" write | median) s, the read-back check $(detail "$c" "A'" check | median) s and the flush and rename $(detail "$c" "A'" commit | median) s"
    fi
    extra+="."
  fi
  [[ -n $extra ]] && { echo; echo "$extra"; }
  return 0
}

targets() {
  local c a b
  echo "| target | case | measured | verdict |"
  echo "|---|---|---|---|"
  for c in mixed files100k sparse5g; do
    (($(count "$c" A))) || continue
    a=$(values "$c" A 4 | median); b=$(values "$c" B 4 | median)
    echo "| wall <= 1.08 x \`7z a\` | $c | $(ratio "$a" "$b") | $(verdict "$(ratio "$a" "$b")" 1.08 le) |"
  done
  for c in mixed files100k sparse5g; do
    (($(count "$c" "A'"))) || continue
    a=$(check_share "$c")
    echo "| the check adds <= 8 % to the save | $c | $( [[ -n $a ]] && echo "$a %" || echo -) | $(verdict "$a" 8 le) |"
  done
  for c in mixed files100k sparse5g; do
    (($(count "$c" A))) || continue
    a=$(values "$c" A 7 | median); b=$(values "$c" B 7 | median)
    local dev
    dev=$(awk -v a="$a" -v b="$b" 'BEGIN { d = (a - b) / b * 100; printf "%+.3f %%", d }')
    echo "| size within 1 % of \`7z a\`'s | $c | $dev | $(awk -v a="$a" -v b="$b" 'BEGIN { d = (a - b) / b; if (d < 0) d = -d; print (d <= 0.01) ? "met" : "**missed**" }') |"
  done
  for c in mixed files100k sparse5g; do
    (($(count "$c" A))) || continue
    a=$(values "$c" A 6 | median); b=$(values "$c" B 6 | median)
    echo "| peak RSS <= 1.1 x \`7z a\`'s | $c | $(ratio "$a" "$b") | $(verdict "$(ratio "$a" "$b")" 1.1 le) |"
  done
  local t1 t2
  t1=$(list_field files100k median_s); t2=$(list_field files200k median_s)
  if [[ -n $t1 ]]; then
    echo "| collecting 100,000 files < 1 s | files100k | $t1 s ($(group "$(list_field files100k items)") items) | $(verdict "$t1" 1 lt) |"
  fi
  if [[ -n $t1 && -n $t2 ]]; then
    echo "| twice the files <= 2.2 x the time | files200k / files100k | $(ratio "$t2" "$t1") | $(verdict "$(ratio "$t2" "$t1")" 2.2 le) |"
  fi
  archives_targets
}

# The archives program against the engine's own command line on the mixed case's archive.
archives_pair() { # TOOL PEER COLUMN: the ratio of the medians
  ratio "$(values archives "$1" "$3" | median)" "$(values archives "$2" "$3" | median)"
}
archives_targets() {
  (($(count archives check))) || return 0
  echo "| \`check\` <= 1.05 x \`7z t\`, cold cache | mixed | $(archives_pair check "7z t" 4) | $(verdict "$(archives_pair check "7z t" 4)" 1.05 le) |"
  if (($(count archives restore))); then
    echo "| \`restore --to\` <= 1.10 x \`7z x\` | mixed | $(archives_pair restore "7z x" 4) | $(verdict "$(archives_pair restore "7z x" 4)" 1.10 le) |"
    echo "| \`restore --to\` peak RSS <= 1.1 x \`7z x\`'s | mixed | $(archives_pair restore "7z x" 6) | $(verdict "$(archives_pair restore "7z x" 6)" 1.1 le) |"
  fi
  local l
  l=$(values archives "list 400" 4 | median)
  [[ -z $l ]] || echo "| \`list\` of 400 archives < 1 s | 400 links to one small archive | $l s | $(verdict "$l" 1 lt) |"
}
archives_table() {
  local tool
  echo "| command | runs | median wall s (min-max) | median CPU s | median peak RSS MiB |"
  echo "|---|---|---|---|---|"
  for tool in check "7z t" restore "7z x" "list 400"; do
    (($(count archives "$tool"))) || continue
    echo "| \`$tool\` | $(count archives "$tool") | $(values archives "$tool" 4 | median) ($(values archives "$tool" 4 | minimum)-$(values archives "$tool" 4 | maximum)) | $(values archives "$tool" 5 | median) | $(mb "$(values archives "$tool" 6 | median)") |"
  done
}

# check_share CASE: what the read-back check adds to the save without it, in per cent (A' medians).
check_share() {
  local check save
  check=$(detail "$1" "A'" check | median); save=$(detail "$1" "A'" save | median)
  [[ -n $check && -n $save ]] || return 0
  awk -v c="$check" -v s="$save" 'BEGIN { if (s - c > 0) printf "%.1f", c / (s - c) * 100 }'
}

check_table() {
  local c
  echo "| case | save s | engine writing s | check s | check CPU s | check adds | flush and rename s |"
  echo "|---|---|---|---|---|---|---|"
  for c in mixed files100k sparse5g $(awk -F'\t' '$1 ~ /^mixed[0-9]/ { print $1 }' "$sets"); do
    [[ -n $(detail "$c" "A'" check) ]] || continue
    echo "| $c | $(detail "$c" "A'" save | median) | $(detail "$c" "A'" write | median) | $(detail "$c" "A'" check | median) | $(detail "$c" "A'" check_cpu | median) | $(check_share "$c") % | $(detail "$c" "A'" commit | median) |"
  done
}

list_field() { awk -F'\t' -v c="$1" '$1 == c { print $2 }' "$listing" | tr ' ' '\n' | sed -n "s/^$2=//p"; }

list_table() {
  local c
  echo "| set | items | median s (7 runs) | µs per item | heap bytes per item | RSS bytes per item | peak RSS MiB |"
  echo "|---|---|---|---|---|---|---|"
  for c in files100k files200k; do
    [[ -n $(list_field "$c" items) ]] || continue
    echo "| $c | $(group "$(list_field "$c" items)") | $(list_field "$c" median_s) | $(list_field "$c" us_per_item) | $(list_field "$c" heap_bytes_per_item) | $(list_field "$c" rss_bytes_per_item) | $(mb "$(list_field "$c" peak_rss_kb)") |"
  done
}

make_plot() {
  local dat=$out/.bench-time.dat c bytes
  : >"$dat"
  for c in $(awk -F'\t' '$1 ~ /^mixed/ { print $1 }' "$sets"); do
    bytes=$(set_field "$c" 3)
    printf '%s %s %s %s\n' "$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }')" \
      "$(values "$c" A 4 | median)" "$(values "$c" B 4 | median)" "$(values "$c" C 4 | median)" >>"$dat"
  done
  sort -g -o "$dat" "$dat"
  [[ -s $dat ]] || { rm -f "$dat"; return 1; }
  gnuplot <<EOF
set terminal pngcairo size 900,540 font "DejaVu Sans,11"
set output "$plot"
set title "Time to archive the mixed company data (median wall time, 2 cores)"
set xlabel "data archived (MB)"
set ylabel "wall time (s)"
set key top left
set grid
set xrange [0:*]
set yrange [0:*]
plot "$dat" using 1:2 with linespoints lw 2 pt 7 title "A: backup-automatico", \
     "$dat" using 1:3 with linespoints lw 2 pt 5 title "B: 7z a -t7z", \
     "$dat" using 1:4 with linespoints lw 2 pt 9 title "C: bsdtar --format 7zip"
EOF
  rm -f "$dat"
}

raw_runs() {
  echo "| case | tool | run | wall s | CPU s | peak RSS kB | archive bytes | detail |"
  echo "|---|---|---|---|---|---|---|---|"
  awk -F'\t' '{ printf "| %s | %s | %s | %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5, $6, $7, $8 }' "$results"
}

{
  echo "# Benchmarks"
  echo
  echo "Is a backup with this tool as fast as archiving the same files with \`7z a\` by hand, and does it stay"
  echo "fast and lean on a big company directory? \`scripts/bench\` answers on generated data and writes this page"
  echo "(the figures below are from its last full run; it is not part of the tests)."
  echo
  echo "- **A**: \`backup-automatico 'C:\\lumo\\firma3'\` under a private Xvfb, from its start to the moment the"
  echo "  \"Fim da Compressão\" dialog is on the screen (the script then answers it); the save includes reading the new"
  echo "  archive back through the engine before it replaces the old one. **A'**: \`bench/writer_bench\`, the archive"
  echo "  writer alone, collecting the same plan and saving, without windows; it reports the engine's write, the"
  echo "  read-back check and the flush and rename apart."
  echo "- **B**: \`7z a -t7z\` with no switches (the same engine, same defaults) over exactly the files of the plan, run"
  echo "  from the prefix's \`drive_c\` with a list of relative paths, so the items get the program's names (\`lumo/a.dbf\`,"
  echo "  \`lumo/firma3/nfe/n.xml\`). The first round checks that A's and B's archives hold the same paths."
  echo "- **C**: \`bsdtar --format 7zip\` over the same list, an independent writer (single-threaded LZMA)."
  echo
  echo "Runs alternate A, B, A', C on warm caches; wall times from the shell's clock, CPU (user + system) and peak RSS"
  echo "from \`/usr/bin/time -v\`; each cell is the median of the runs. Ratios are against B."
  echo "Repetitions: A and B ${BENCH_RUNS} times on the mixed data and ${BENCH_OTHER_RUNS:-$BENCH_RUNS} times on the other cases, A' and C"
  echo "${BENCH_PEER_RUNS} time(s) per case; the smaller sizes of the plot once each (a full run takes about 55 minutes here)."
  if ((BENCH_QUICK)); then
    echo
    echo "**Quick run** (\`--quick\`): small data, one run each; the figures only show that the bench works."
  fi
  load1=${BENCH_LOAD_BEFORE%% *}
  if awk -v l="$load1" 'BEGIN { exit !(l >= 0.7) }'; then
    echo
    echo "**Note:** the machine was not quiet when this run started (1-minute load $load1): other work shared the two"
    echo "cores, so absolute times are inflated and noisier; A and B alternate, so their ratio suffers least."
  fi
  echo
  echo "## Machine"
  echo
  machine
  echo
  echo "## Data"
  echo
  echo "Generated by \`bench/gen_data\` (seed 1) into a Wine-style prefix under \`bench/data/\` (not in the repository): dBASE III"
  echo "tables with real headers and fixed-length records of repetitive text and numbers, FastReport templates, rukrel"
  echo "files, \`siuser.dat\`, NF-e XML documents, and decoys the plan must not collect."
  echo
  echo "| case | files in the plan | bytes | what |"
  echo "|---|---|---|---|"
  while IFS=$'\t' read -r c files bytes; do
    echo "| $c | $(group "$files") | $(group "$bytes") | $(describe "$c") |"
  done <"$sets"
  echo
  echo "## Targets"
  echo
  targets
  for c in mixed files100k sparse5g; do
    (($(count "$c" B))) || continue
    echo
    echo "## Case $c"
    echo
    case_table "$c"
  done
  if [[ -n $(check_table | sed -n 3p) ]]; then
    echo
    echo "## The read-back check"
    echo
    echo "Before the new archive replaces the old one, the writer opens it through the engine's 7z reader and tests every"
    echo "item (the engine's test mode: decoding without writing, every CRC compared). The writer bench times it apart"
    echo "(wall and the process's CPU while it runs); \"check adds\" is its time against the rest of the save."
    echo
    check_table
  fi
  if [[ -s $listing ]]; then
    echo
    echo "## Collecting (listing only, no compression)"
    echo
    echo "The writer bench collects the plan 7 times, one writer each; heap bytes per item from \`mallinfo2\`, RSS from"
    echo "\`/proc/self/status\`, measured around the collection."
    echo
    list_table
  fi
  if (($(count archives check))); then
    echo
    echo "## The archives program"
    echo
    echo "\`backup-automatico-archives\` on the mixed case's archive: \`check\` (every item decoded, its CRC compared) against"
    echo "\`7z t\`, and \`restore --to\` into an empty folder against \`7z x\` into one. Cold cache: the archive's pages are"
    echo "dropped before every run of either command (\`posix_fadvise\` DONTNEED after an fsync), so both read it from the"
    echo "disk. \`list 400\`: a company directory with 400 dated archives (links to one small archive), its whole run."
    echo
    archives_table
  fi
  if make_plot; then
    echo
    echo "## Time against data size"
    echo
    echo "![Wall time against data size for A, B and C](bench-time.png)"
    echo
    echo "The mixed data at several sizes (one run per tool at the smaller sizes, the medians above at the largest)."
  fi
  if [[ -f $root/bench/findings.md ]]; then
    echo
    cat "$root/bench/findings.md"
  fi
  echo
  echo "## Every run"
  echo
  echo "<details><summary>raw figures</summary>"
  echo
  raw_runs
  echo
  echo "</details>"
} >"$doc"
