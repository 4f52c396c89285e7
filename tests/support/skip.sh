# Sourced by the test scripts: `skip REASON` ends a test that cannot run here as skipped (exit
# 77, which ctest counts as not run), or under CI (CI=true) as failed, so that a run which
# checked nothing cannot pass.
skip() {
    echo "skipped: $*"
    if [ "${CI:-}" = true ]; then
        echo "CI cannot skip this" >&2
        exit 1
    fi
    exit 77
}
