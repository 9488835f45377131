# bash completion for travo: the subcommands, each one's options, and
# directories and files where an argument is a path.
_travo() {
    local cur prev words cword
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    local common="-q --quiet --progress --no-progress --threads --screen --help"
    local create="-o --output -i --include -e --exclude -x --exclude-dir --exclude-from --top-only --keep"
    local compare="-m --master --check --no-dir-dates --dots -r --report --json --remove-extras --dry-run --max-remove --force"
    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "create compare help --help --version" -- "$cur"))
        return
    fi
    case $prev in
    -o | --output | -m | --master | -r | --report | --json | --exclude-from)
        COMPREPLY=($(compgen -f -- "$cur"))
        return
        ;;
    -i | --include | -e | --exclude | -x | --exclude-dir | --threads | --max-remove)
        return
        ;;
    --check)
        COMPREPLY=($(compgen -W "size date time mode size,date,time,mode" -- "$cur"))
        return
        ;;
    esac
    case $cur in
    -*)
        case ${COMP_WORDS[1]} in
        create) COMPREPLY=($(compgen -W "$common $create" -- "$cur")) ;;
        compare) COMPREPLY=($(compgen -W "$common $compare" -- "$cur")) ;;
        esac
        ;;
    *)
        COMPREPLY=($(compgen -d -- "$cur"))
        ;;
    esac
}
complete -o filenames -F _travo travo
