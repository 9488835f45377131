# Shared by the checks of the manual pages' examples, sourced once `page`
# (the page) and `work` (a scratch directory) are set: `fail`, and `block N`,
# the lines of the page's Nth literal block of EXAMPLES.
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# The literal blocks of EXAMPLES, numbered, with mdoc's \e back to a backslash.
awk '/^\.Sh EXAMPLES/{on=1;next} /^\.Sh /{on=0}
     on&&/^\.Bd -literal/{b++;inb=1;next} on&&/^\.Ed/{inb=0;next}
     on&&inb{gsub(/\\e/,"\\"); print b"\t"$0}' "$page" >"$work/blocks"
block() { awk -F'\t' -v n="$1" '$1==n{print $2}' "$work/blocks"; }
