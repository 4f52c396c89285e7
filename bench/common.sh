# Sourced by the benchmark scripts: the Release batch tool, the shared benchmark folder and a
# work folder removed at the end (KEEP=1 keeps it and says where).
cd "$(dirname "${BASH_SOURCE[0]}")/.."
cli=build/release/cli/ampliko-cli
bench=${AMPLIKO_BENCH_DIR:-../shared/bench}
[ -x "$cli" ] || { echo "build the Release first: bash scripts/run.sh" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "${KEEP:-}" ]; then trap - EXIT; echo "work folder: $work"; fi
