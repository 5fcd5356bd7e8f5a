# Shared by the script tests that pipe lines into the server: failure counting and the
# lines the server printed in answer to one typed line.
FAILURES=0

fail() {
    echo "FAIL: $*"
    FAILURES=$((FAILURES + 1))
}
# The lines that answer one typed line, up to the next prompt.
answer() { # file typed-line
    awk -v typed="> $2" '$0 == typed { on = 1; next } /^> / { on = 0 } on' "$1"
}
expect_answer() { # file typed-line expected-answer-lines...
    local file="$1" line="$2"
    shift 2
    local expected
    expected="$(printf '%s\n' "$@")"
    [ "$(answer "$file" "$line")" = "$expected" ] ||
        fail "'$line' answered '$(answer "$file" "$line")', not '$expected'"
}
