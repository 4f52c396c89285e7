#!/usr/bin/env bash
# Builds every fuzz target with clang and runs each for the given number of seconds, seeded
# from the shared sample files. Usage: fuzz/run.sh [seconds per target] [target ...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(abif scf sff text project settings codecs update minisign)
shared=${AMPLIKO_SHARED_DIR:-../shared}
cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DAMPLIKO_SANITIZE=ON -DAMPLIKO_BUILD_TESTS=OFF -DAMPLIKO_BUILD_GUI=OFF -DAMPLIKO_BUILD_FUZZ=ON >/dev/null
cmake --build build/fuzz --target "${targets[@]/#/fuzz_}"

# Seeds: the shared files of the kinds a target reads. The text and settings targets take the
# first byte as the choice of file name or file kind, so their seeds get one prefixed.
seed_with_prefix() { # corpus prefix-byte files...
    local corpus=$1 prefix=$2
    shift 2
    for f in "$@"; do
        [ -f "$f" ] || continue
        { printf "\\x$(printf %02x "$prefix")"; head -c 200000 "$f"; } >"$corpus/$(basename "$f")"
    done
}

for target in "${targets[@]}"; do
    corpus=build/fuzz/corpus_$target
    mkdir -p "$corpus"
    case $target in
        abif) cp "$shared"/data/abif/*.ab1 "$shared"/data/abif/*.abi "$corpus"/ 2>/dev/null || true ;;
        scf) cp "$shared"/data/scf/*.scf "$corpus"/ ;;
        sff) cp "$shared"/data/sff/*.sff "$corpus"/ ;;
        text)
            seed_with_prefix "$corpus" 0 "$shared"/data/fasta/*
            seed_with_prefix "$corpus" 1 "$shared"/data/fastq/*
            seed_with_prefix "$corpus" 2 "$shared"/data/sam/*
            seed_with_prefix "$corpus" 3 "$shared"/data/illumina/*qseq*
            seed_with_prefix "$corpus" 4 "$shared"/data/illumina/*sequence*
            seed_with_prefix "$corpus" 5 "$shared"/data/solid/*.csfasta
            seed_with_prefix "$corpus" 6 "$shared"/data/genbank/*
            seed_with_prefix "$corpus" 7 "$shared"/data/embl/*
            seed_with_prefix "$corpus" 9 "$shared"/data/solid/*.gff*
            # Compressed copies: the readers take gzip and BGZF by their first bytes.
            for f in "$shared"/data/fastq/tricky.fastq "$shared"/data/fasta/E3MFGYR02_random_10_reads.fasta; do
                { printf '\x01'; gzip -c "$f"; } >"$corpus/$(basename "$f").gz"
                { printf '\x00'; bgzip -c "$f" 2>/dev/null || gzip -c "$f"; } >"$corpus/$(basename "$f").bgz"
            done ;;
        project)
            # A small saved project of real reads as the seed.
            cli=build/fuzz/cli/ampliko-cli
            cmake --build build/fuzz --target ampliko-cli >/dev/null
            "$cli" --quiet --data-dir build/fuzz/data -f "$shared"/data/abif/overlap/Achl_ACHLO006-09_1_F.ab1 \
                -f "$shared"/data/fastq/tricky.fastq --demo -a --save "$corpus"/seed.xml >/dev/null 2>&1 || true ;;
        settings)
            printf '\x00<configuration><color name="color_a" value="5"/></configuration>' >"$corpus"/config
            printf '\x01<clippingrecordset><clippingrecord name="M13" type="primer" sequence="GTAAAACGACGGCCAGT"/></clippingrecordset>' \
                >"$corpus"/database
            printf '\x02\xef\xbb\xbf''file,specimen,well,direction\r"a.ab1","S1, left",A1,F\r\nb.ab1\tS2\n' >"$corpus"/sheet ;;
        codecs) printf '>r1\nACGTACGTACGT\n>r2\nGGCCGGCCAA\n' >"$corpus"/paste ;;
        update)
            h=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef
            printf '\x00<update><release version="9.0" info="a[br]b"/><baseurl path="https://h/r/"/><file name="p/ampliko" destdir="[applicationpath]" size="11" sha256="%s"/><file name="d/db.xml" size="5" sha256="%s" minisig="d/db.xml.minisig"/></update>' $h $h >"$corpus"/document
            printf '\x011.0.3.0\n1.0.2.345' >"$corpus"/versions
            printf '\x02ampliko update journal 1\nstate\tinstalling\nprogram\t/opt/a\ndata\t/home/u/d\nstaging\t/opt/a/.ampliko-update\nfile\t/opt/a/ampliko\t/opt/a/.ampliko-update/file-0\t/opt/a/ampliko.bak\n' >"$corpus"/journal ;;
        minisign)
            # A real key and a real signature of the key text.
            dir=$(mktemp -d)
            minisign -G -W -p "$dir/k.pub" -s "$dir/k.sec" >/dev/null
            minisign -S -s "$dir/k.sec" -m "$dir/k.pub" >/dev/null
            { cat "$dir/k.pub"; printf '\0'; cat "$dir/k.pub.minisig"; } >"$corpus"/signed
            rm -rf "$dir" ;;
    esac
    echo "== $target: ${seconds}s"
    log=build/fuzz/log_$target
    status=0
    build/fuzz/fuzz/fuzz_$target "$corpus" -max_total_time="$seconds" -max_len=400000 -rss_limit_mb=4096 \
        -artifact_prefix=build/fuzz/crash_${target}_ >"$log" 2>&1 || status=$?
    grep -E '^#[0-9]+ +DONE|ERROR|SUMMARY|Done' "$log" || true
    if [ "$status" -ne 0 ]; then
        echo "fuzz_$target found a fault (status $status): $log, build/fuzz/crash_${target}_*" >&2
        failed=1
    fi
done
exit "${failed:-0}"
