# bash completion for tidemark-cli
_tidemark_cli() {
    local cur prev command
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    local commands="clean config devices help login logout scan sync verify watch"

    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "$commands --help" -- "$cur"))
        return
    fi
    command=${COMP_WORDS[1]}
    case $command in
    clean) COMPREPLY=($(compgen -W "--synced --yes --json --help" -- "$cur")) ;;
    devices | scan) COMPREPLY=($(compgen -W "--json --help" -- "$cur")) ;;
    login) COMPREPLY=($(compgen -W "--no-browser --insecure-storage --help" -- "$cur")) ;;
    logout) COMPREPLY=($(compgen -W "--help" -- "$cur")) ;;
    watch) COMPREPLY=($(compgen -W "--mount --eject --retry-after --help" -- "$cur")) ;;
    sync | verify)
        if [[ $cur == -* ]]; then
            local options="--json --help"
            [[ ${COMP_WORDS[1]} == sync ]] && options+=" --limit-mbps --recheck --force"
            [[ ${COMP_WORDS[1]} == verify ]] && options+=" --ignore-unsupported --ignore-junk"
            COMPREPLY=($(compgen -W "$options" -- "$cur"))
        else
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
        fi
        ;;
    config)
        # The words after "config", options left out.
        local words=() i
        for ((i = 2; i < COMP_CWORD; i++)); do
            [[ ${COMP_WORDS[i]} == -* ]] || words+=("${COMP_WORDS[i]}")
        done
        case ${#words[@]} in
        0) COMPREPLY=($(compgen -W "show set --json --insecure-storage --help" -- "$cur")) ;;
        1)
            if [ "${words[0]}" = show ]; then
                COMPREPLY=($(compgen -W "--json" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "client-id client-secret target-folder date-subfolders min-video-mb upload-limit-mbps --insecure-storage" -- "$cur"))
            fi
            ;;
        2)
            case ${words[1]} in
            date-subfolders) COMPREPLY=($(compgen -W "on off" -- "$cur")) ;;
            client-secret) COMPREPLY=($(compgen -W "- --insecure-storage" -- "$cur")) ;;
            esac
            ;;
        esac
        ;;
    esac
}
complete -F _tidemark_cli tidemark-cli
