# bash completion for travo: the subcommands, each one's options, option
# values from their sets, and directories and files where an argument is a
# path, one name a candidate whatever blanks it holds, quoted by bash as its
# own file completion quotes them.
_travo_paths() {
    # -d: directories only; else files and directories. One candidate a line.
    local IFS=$'\n'
    COMPREPLY=($(compgen "$1" -- "$2"))
}

_travo() {
    local cur prev option
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    # bash breaks words at "=": "--check=si" comes as "--check" "=" "si".
    if [ "$cur" = "=" ]; then
        option=$prev
        cur=
    elif [ "$prev" = "=" ] && [ "$COMP_CWORD" -ge 2 ]; then
        option=${COMP_WORDS[COMP_CWORD-2]}
    else
        option=$prev
    fi
    local common="-q --quiet --progress --no-progress --threads --screen --verbose -h --help -V --version"
    local create="-o --output -i --include -e --exclude -x --exclude-dir --exclude-from --top-only --keep --force --checksum"
    local compare="-m --master --check --no-dir-dates --dots -r --report --format --json --remove-extras --dry-run --max-remove --force"
    local diff="-q --quiet --progress --no-progress -h --help -V --version --check --no-dir-dates --dots -r --report --format --json"
    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "create compare diff help -h --help -V --version" -- "$cur"))
        return
    fi
    case $option in
    -o | --output | -m | --master | -r | --report | --json | --exclude-from)
        _travo_paths -f "$cur"
        return
        ;;
    -i | --include | -e | --exclude | -x | --exclude-dir | --threads | --max-remove)
        return
        ;;
    --checksum)
        # Its word only after "=": "--checksum sha256" takes sha256 for DIR.
        if [ "${COMP_WORDS[COMP_CWORD]}" = "=" ] || [ "$prev" = "=" ]; then
            COMPREPLY=($(compgen -W "sha256 xxh128" -- "$cur"))
            compopt +o filenames 2>/dev/null
            return
        fi
        ;;
    --check)
        # A comma list: the words not yet given, after those that are.
        local given=${cur%"${cur##*,}"} last=${cur##*,} word left=
        for word in type mode owner group size time link content; do
            case ",$given" in *",$word,"*) ;; *) left="$left $word" ;; esac
        done
        COMPREPLY=($(compgen -P "$given" -W "$left" -- "$last"))
        # Not names, and the list may go on after a comma.
        compopt +o filenames -o nospace 2>/dev/null
        return
        ;;
    --format)
        COMPREPLY=($(compgen -W "text classic" -- "$cur"))
        compopt +o filenames 2>/dev/null
        return
        ;;
    esac
    case $cur in
    -*)
        case ${COMP_WORDS[1]} in
        create) COMPREPLY=($(compgen -W "$common $create" -- "$cur")) ;;
        compare) COMPREPLY=($(compgen -W "$common $compare" -- "$cur")) ;;
        diff) COMPREPLY=($(compgen -W "$diff" -- "$cur")) ;;
        esac
        ;;
    *)
        # A diff's arguments are two master files.
        if [ "${COMP_WORDS[1]}" = diff ]; then
            _travo_paths -f "$cur"
            return
        fi
        _travo_paths -d "$cur"
        ;;
    esac
}
complete -o filenames -F _travo travo
