# bash completion for corvane: verbs, options, project names and task IDs.
# Project names and task IDs come from the program itself, on the folder the line names.

_corvane_words_folder=()

# A word of the line as the program will get it. Never evaluated: a word is only unquoted.
_corvane_dequote()
{
    local word=$1
    case $word in
    \'*\') word=${word:1:${#word}-2} ;;
    \"*\") word=${word:1:${#word}-2} ;;
    \'* | \"*) word=${word:1} ;;
    *) word=${word//\\/} ;;
    esac
    [[ $word == "~"* ]] && word=$HOME${word:1}
    printf '%s' "$word"
}

# The project names of the folder, quoted for the line; matched in any case.
_corvane_complete_projects()
{
    local cur=$1 name
    local lower
    lower=$(_corvane_dequote "$cur")
    lower=${lower,,}
    local IFS=$'\n'
    local names=($("$_corvane_program" "${_corvane_words_folder[@]}" projects --names 2>/dev/null))
    for name in "${names[@]}"; do
        [[ ${name,,} == "$lower"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
    done
}

# The task IDs of a project: the first column of `corvane tasks`.
_corvane_complete_tasks()
{
    local cur=$1 project=$2 id
    local IFS=$'\n'
    local ids=($("$_corvane_program" "${_corvane_words_folder[@]}" tasks "$project" 2>/dev/null |
        while IFS=" " read -r id _; do echo "$id"; done))
    for id in "${ids[@]}"; do
        [[ $id == "$cur"* ]] && COMPREPLY+=("$id")
    done
}

_corvane()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    local verbs="projects tasks next show add edit done reopen start stop link unlink rm new import export help"
    _corvane_program=${COMP_WORDS[0]}
    _corvane_words_folder=()
    COMPREPLY=()

    # The verb, the arguments after it, and the folder the line names.
    local verb="" arguments=() i word
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
        --folder)
            # bash splits "--folder=DIR" at the "=".
            [[ ${COMP_WORDS[i + 1]} == "=" ]] && ((i++))
            ((i + 1 < COMP_CWORD)) && _corvane_words_folder=(--folder "$(_corvane_dequote "${COMP_WORDS[i + 1]}")")
            ((i++))
            ;;
        --status | --order | --format | -o | --output | --after | --before | --note | --title | --name) ((i++)) ;;
        -*) ;;
        *)
            if [[ -z $verb ]]; then
                verb=$word
            else
                arguments+=("$(_corvane_dequote "$word")")
            fi
            ;;
        esac
    done

    case $prev in
    --folder)
        COMPREPLY=($(compgen -d -- "$cur"))
        return
        ;;
    -o | --output)
        COMPREPLY=($(compgen -f -- "$cur"))
        return
        ;;
    --status)
        COMPREPLY=($(compgen -W "ready blocked in-progress done" -- "$cur"))
        return
        ;;
    --order)
        COMPREPLY=($(compgen -W "manual status dependencies impact" -- "$cur"))
        return
        ;;
    --format)
        COMPREPLY=($(compgen -W "json taskwarrior canvas" -- "$cur"))
        return
        ;;
    --after | --before)
        _corvane_complete_tasks "$cur" "${arguments[0]}"
        return
        ;;
    --note | --title | --name) return ;;
    esac

    if [[ -z $verb ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--folder --json --help --version" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$verbs" -- "$cur") $(compgen -f -X '!*.corvane' -- "$cur") $(compgen -d -- "$cur"))
        fi
        return
    fi

    if [[ $cur == -* ]]; then
        local options="--folder --json --help"
        case $verb in
        tasks) options+=" --status --order" ;;
        next) options+=" --all" ;;
        add) options+=" --after --before --note" ;;
        edit) options+=" --title --note" ;;
        import) options+=" --name" ;;
        export) options+=" --format -o --output" ;;
        esac
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    local count=${#arguments[@]}
    case $verb in
    help) ((count == 0)) && COMPREPLY=($(compgen -W "$verbs" -- "$cur")) ;;
    import) ((count == 0)) && COMPREPLY=($(compgen -f -- "$cur")) ;;
    projects | new) ;;
    tasks | next | add | export) ((count == 0)) && _corvane_complete_projects "$cur" ;;
    show | edit)
        if ((count == 0)); then
            _corvane_complete_projects "$cur"
        elif ((count == 1)); then
            _corvane_complete_tasks "$cur" "${arguments[0]}"
        fi
        ;;
    link | unlink)
        if ((count == 0)); then
            _corvane_complete_projects "$cur"
        elif ((count <= 2)); then
            _corvane_complete_tasks "$cur" "${arguments[0]}"
        fi
        ;;
    done | reopen | start | stop | rm)
        if ((count == 0)); then
            _corvane_complete_projects "$cur"
        else
            _corvane_complete_tasks "$cur" "${arguments[0]}"
        fi
        ;;
    esac
}

complete -F _corvane corvane
