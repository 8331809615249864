#!/usr/bin/env bash
# Level files against a real .NET BinaryFormatter (Mono): files .NET writes must decode with our
# reader, files our writer makes must deserialise in .NET, and for the class form both writers must
# produce the same bytes.
#   level_file_interop.sh ZARN_LEVELS WORK_DIR
# Exits 77 (skipped) when Mono is not installed.
set -uo pipefail
tool=$1
work=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if ! command -v mcs >/dev/null || ! command -v mono >/dev/null; then
  echo "SKIPPED: Mono is not installed (apt-get install mono-mcs mono-runtime)"
  exit 77
fi

export LANG=C.UTF-8 LC_ALL=C.UTF-8
rm -rf "$work" && mkdir -p "$work"
# The assembly name is what .NET writes as the library name into every file.
if ! mcs -nologo -out:"$work/Assembly-CSharp.exe" "$here/LevelInterop.cs"; then
  echo "FAIL: mcs could not compile LevelInterop.cs"
  exit 1
fi
dotnet() { mono "$work/Assembly-CSharp.exe" "$@"; }

failures=0
check() {  # name expected actual
  if [ "$2" == "$3" ]; then
    echo "ok   $1"
  else
    echo "FAIL $1"
    echo "     expected: $2"
    echo "     actual:   $3"
    failures=$((failures + 1))
  fi
}

long=$(printf 'L%.0s' $(seq 1 200))  # a name whose length prefix takes two bytes
uni="Würfel_Größe_ß"

# .NET writes, we read.
pieces=("Easy_01:0" "Hard_03:2" "$long:1" "$uni:4")
json_pieces='{"Name":"Easy_01","DiffIndex":0},{"Name":"Hard_03","DiffIndex":2},{"Name":"'$long'","DiffIndex":1},{"Name":"'$uni'","DiffIndex":4}'
for mode in write struct list; do
  dotnet "$mode" "$work/$mode.bin" -4 "${pieces[@]}"
  check ".NET $mode form -> our reader" '{"Level":-4,"Pieces":['"$json_pieces"']}' "$("$tool" decode "$work/$mode.bin" 2>&1)"
done
dotnet shared "$work/shared.bin" 77 "Easy_01:0" 3
check ".NET shared element -> our reader" \
  '{"Level":77,"Pieces":[{"Name":"Easy_01","DiffIndex":0},{"Name":"Easy_01","DiffIndex":0},{"Name":"Easy_01","DiffIndex":0}]}' \
  "$("$tool" decode "$work/shared.bin" 2>&1)"
dotnet null "$work/null.bin" 3
check ".NET null Pieces -> our reader" '{"Level":3,"Pieces":null}' "$("$tool" decode "$work/null.bin" 2>&1)"
# Null elements: alone (ObjectNull), in a short run (ObjectNullMultiple256), in a long run
# (ObjectNullMultiple); and a null field.
nulls=$(printf 'null,%.0s' $(seq 1 300))
dotnet nulls "$work/nulls.bin" 5000 "Easy_01:0" "null*1" "~:2" "null*3" "Hard_03:2" "null*300"
check ".NET null elements and fields -> our reader" \
  '{"Level":5000,"Pieces":[{"Name":"Easy_01","DiffIndex":0},null,{"Name":null,"DiffIndex":2},null,null,null,{"Name":"Hard_03","DiffIndex":2},'"${nulls%,}"']}' \
  "$("$tool" decode "$work/nulls.bin" 2>&1)"
# The game treats such a level, a level without pieces and one of another number as invalid and
# makes it again.
mkdir -p "$work/data"
dotnet null "$work/null_5002.bin" 5002
for case in "nulls.bin:5000" "null_5002.bin:5002" "write.bin:5001"; do
  file=${case%%:*} level=${case##*:}
  cp "$work/$file" "$work/data/LastLevelMeta_$level"
  out=$("$tool" show "$level" --data-dir "$work/data" 2>&1)
  check "$file as level $level is made again" "yes" "$([[ $out == *"generated now"* ]] && echo yes || echo "no: $out")"
done
dotnet write "$work/empty.bin" 2147483647
check ".NET empty array -> our reader" '{"Level":2147483647,"Pieces":[]}' "$("$tool" decode "$work/empty.bin" 2>&1)"

# We write, .NET reads.
levels=(
  '{"Level":12,"Pieces":[{"Name":"Easy_01","DiffIndex":0},{"Name":"Hard_03","DiffIndex":2}]}'
  '{"Level":-1,"Pieces":[]}'
  '{"Level":55,"Pieces":['"$json_pieces"',{"Name":"","DiffIndex":3},{"Name":"Easy_01","DiffIndex":0}]}'
)
i=0
for level in "${levels[@]}"; do
  i=$((i + 1))
  if ! "$tool" encode "$level" "$work/ours_$i.bin"; then
    check "our writer, level $i" "written" "encode failed"
    continue
  fi
  check "our writer, level $i -> .NET reader" "$level" "$(dotnet read "$work/ours_$i.bin" 2>&1)"
done

# The class form is byte for byte what .NET writes.
dotnet write "$work/dotnet_example.bin" 12 "Easy_01:0" "Hard_03:2"
if cmp -s "$work/dotnet_example.bin" "$work/ours_1.bin"; then
  echo "ok   class form is byte-identical to .NET ($(wc -c <"$work/ours_1.bin") bytes)"
else
  echo "FAIL class form differs from .NET's bytes"
  cmp "$work/dotnet_example.bin" "$work/ours_1.bin"
  failures=$((failures + 1))
fi

# A file .NET cannot have written is refused, with the file named.
head -c 120 "$work/write.bin" >"$work/truncated.bin"
out=$("$tool" decode "$work/truncated.bin" 2>&1)
rc=$?
check "truncated file refused" "1 yes" "$rc $([[ $out == *truncated.bin*offset* ]] && echo yes || echo "no: $out")"

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
