# Bash completion of vexa-benchmark's flags and their values.
_vexa_benchmark()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local flags='--silence --outputPath= --runs= --json --history --history=json --help -h --version -V'
    # Bash splits "--runs=3" into "--runs", "=" and "3" where COMP_WORDBREAKS holds "=".
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]]; then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    else
        case $cur in
        --*=*)
            prev=${cur%%=*}
            cur=${cur#*=}
            ;;
        *)
            prev=
            ;;
        esac
    fi
    case $prev in
    --outputPath | -outputPath)
        compopt -o filenames 2> /dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return
        ;;
    --runs | -runs)
        COMPREPLY=($(compgen -W '1 2 3 4 5 6 7 8 9 10' -- "$cur"))
        return
        ;;
    --history | -history)
        COMPREPLY=($(compgen -W 'json' -- "$cur"))
        return
        ;;
    esac
    COMPREPLY=($(compgen -W "$flags" -- "$cur"))
    # A flag that takes its value after "=" is completed without a blank after it.
    if [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]]; then
        compopt -o nospace 2> /dev/null
    fi
}
complete -F _vexa_benchmark vexa-benchmark
