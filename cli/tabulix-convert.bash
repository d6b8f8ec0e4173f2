# bash completion for tabulix-convert                                   -*- shell-script -*-

_tabulix_convert()
{
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        -w | --width)
            COMPREPLY=($(compgen -W '1 2 4' -- "$cur"))
            return
            ;;
        -n | --name)
            return
            ;;
        --header)
            _filedir
            return
            ;;
        -h | --help | --version)
            return
            ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--width --name --const --header --help --version' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    _filedir
} &&
    complete -F _tabulix_convert tabulix-convert
