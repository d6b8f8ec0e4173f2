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
        -n | --name | --size | --align)
            return
            ;;
        --line-ends)
            COMPREPLY=($(compgen -W 'crlf lf' -- "$cur"))
            return
            ;;
        --form)
            COMPREPLY=($(compgen -W 'array string' -- "$cur"))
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
        # Reading an array back takes no conversion options.
        local options='--width --name --const --line-ends --header --form --static --char
            --zero-terminated --rows-only --align --check --extract --help --version'
        if [[ " ${words[*]} " == *" --check "* || " ${words[*]} " == *" --extract "* ]]; then
            options='--size --help'
        fi
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    _filedir
} &&
    complete -F _tabulix_convert tabulix-convert
