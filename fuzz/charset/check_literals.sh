#!/bin/sh
# The sample compiled by g++ with the game's character sets and by clang++
# through scripts/cp932-cc prints the same bytes:
#   check_literals.sh PYTHON SCRIPT SAMPLE WORK_FOLDER
python=$1 script=$2 sample=$3 work=$4
# Without clang there is nothing to compare: skipped (77, as ctest counts it).
command -v clang++ >/dev/null || { echo "clang++ is not installed: skipped"; exit 77; }
# Compiled from a folder whose name has a space and letters CP932 lacks, as
# a checkout's may be: the preprocessed code names it in its line markers.
mkdir -p "$work/José ゲーム" || exit 1
cp "$sample" "$work/José ゲーム/" || exit 1
sample="$work/José ゲーム/${sample##*/}"
g++ -std=c++20 -Wno-multichar -finput-charset=UTF-8 -fexec-charset=CP932 "$sample" -o "$work/gcc" || exit 1
"$python" "$script" clang++ -std=c++20 -Wno-multichar -MD -MT "$work/clang.o" -MF "$work/clang.d" \
  -o "$work/clang.o" -c "$sample" || exit 1
clang++ "$work/clang.o" -o "$work/clang" || exit 1
"$work/gcc" >"$work/gcc.txt" && "$work/clang" >"$work/clang.txt" || exit 1
# The dependency file names the sample, as a plain compile's would.
grep -q "literals_sample.cpp" "$work/clang.d" || { echo "no dependency file"; exit 1; }
diff "$work/gcc.txt" "$work/clang.txt" && echo "same bytes: $(wc -l <"$work/gcc.txt") lines"
