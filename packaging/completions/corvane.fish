# fish completion for corvane: verbs, options, project names and task IDs. Project names and
# task IDs come from the program itself, on the folder the line names.

# The line's words before the cursor, without the program.
function __corvane_words
    set -l tokens (commandline -opc)
    set -e tokens[1]
    string join \n -- $tokens
end

# --folder DIR as the line gives it.
function __corvane_folder
    set -l tokens (__corvane_words)
    for i in (seq (count $tokens))
        switch $tokens[$i]
            case --folder
                set -l next (math $i + 1)
                if set -q tokens[$next]
                    echo --folder
                    echo $tokens[$next]
                end
            case '--folder=*'
                echo $tokens[$i]
        end
    end
end

# The verb, then the arguments after it.
function __corvane_positionals
    set -l skip 0
    for token in (__corvane_words)
        if test $skip = 1
            set skip 0
            continue
        end
        switch $token
            case --folder --status --order --format -o --output --after --before --note --title --name
                set skip 1
            case '-*'
            case '*'
                echo $token
        end
    end
end

function __corvane_verb_is
    set -l positionals (__corvane_positionals)
    contains -- "$positionals[1]" $argv
end

# True when the verb is one of argv and it already has as many arguments as the first of argv says.
function __corvane_argument_count
    set -l positionals (__corvane_positionals)
    set -l count (math (count $positionals) - 1)
    test $count -ge $argv[1]; and test $count -le $argv[2]; and contains -- "$positionals[1]" $argv[3..-1]
end

function __corvane_projects
    corvane (__corvane_folder) projects --names 2>/dev/null
end

function __corvane_tasks
    set -l positionals (__corvane_positionals)
    corvane (__corvane_folder) tasks $positionals[2] 2>/dev/null | string replace -r '^\s*(\S+)\s+(.*)$' '$1\t$2'
end

set -l verbs projects tasks next show add edit done reopen start stop link unlink rm new import export help
set -l project_verbs tasks next show add edit done reopen start stop link unlink rm export

complete -c corvane -f
complete -c corvane -n "not __fish_seen_subcommand_from $verbs" -F -a '(__fish_complete_suffix .corvane)'
complete -c corvane -n "not __fish_seen_subcommand_from $verbs" -a projects -d 'List the projects of the folder'
complete -c corvane -n "not __fish_seen_subcommand_from $verbs" -a tasks -d 'List a project’s tasks'
complete -c corvane -n "not __fish_seen_subcommand_from $verbs" -a next -d 'Show the Ready task to do next'
complete -c corvane -n "not __fish_seen_subcommand_from $verbs" -a show -d 'Show one task'
complete -c corvane -n "not __fish_seen_subcommand_from $verbs" -a add -d 'Add a task and print its ID'
complete -c corvane -n "not __fish_seen_subcommand_from $verbs" -a edit -d 'Change a task’s title or note'
complete -c corvane -n "not __fish_seen_subcommand_from $verbs" -a done -d 'Mark tasks as done'
complete -c corvane -n "not __fish_seen_subcommand_from $verbs" -a reopen -d 'Mark tasks as not done'
complete -c corvane -n "not __fish_seen_subcommand_from $verbs" -a start -d 'Mark tasks In Progress'
complete -c corvane -n "not __fish_seen_subcommand_from $verbs" -a stop -d 'End the In Progress mark'
complete -c corvane -n "not __fish_seen_subcommand_from $verbs" -a link -d 'Make a task depend on another'
complete -c corvane -n "not __fish_seen_subcommand_from $verbs" -a unlink -d 'Remove a dependency'
complete -c corvane -n "not __fish_seen_subcommand_from $verbs" -a rm -d 'Delete tasks'
complete -c corvane -n "not __fish_seen_subcommand_from $verbs" -a new -d 'Create an empty project'
complete -c corvane -n "not __fish_seen_subcommand_from $verbs" -a import -d 'Create a project from a file'
complete -c corvane -n "not __fish_seen_subcommand_from $verbs" -a export -d 'Write a project’s tasks to a file'
complete -c corvane -n "not __fish_seen_subcommand_from $verbs" -a help -d 'Show the help of one verb'
complete -c corvane -n "__corvane_verb_is help; and __corvane_argument_count 0 0 help" -a "$verbs"

complete -c corvane -l folder -x -a '(__fish_complete_directories)' -d 'Project folder'
complete -c corvane -l json -d 'Print JSON for programs'
complete -c corvane -s h -l help -d 'Show help'
complete -c corvane -n "not __fish_seen_subcommand_from $verbs" -l version -d 'Show the version'

complete -c corvane -n "__corvane_argument_count 0 0 $project_verbs" -a '(__corvane_projects)' -d Project
complete -c corvane -n "__corvane_argument_count 1 1 show edit" -a '(__corvane_tasks)'
complete -c corvane -n "__corvane_argument_count 1 2 link unlink" -a '(__corvane_tasks)'
complete -c corvane -n "__corvane_argument_count 1 999 done reopen start stop rm" -a '(__corvane_tasks)'
complete -c corvane -n "__corvane_verb_is import; and __corvane_argument_count 0 0 import" -F

complete -c corvane -n "__corvane_verb_is tasks" -l status -x -a 'ready blocked in-progress done' -d 'Only tasks with this status'
complete -c corvane -n "__corvane_verb_is tasks" -l order -x -a 'manual status dependencies impact' -d 'Order of the tasks'
complete -c corvane -n "__corvane_verb_is next" -l all -d 'All Ready tasks'
complete -c corvane -n "__corvane_verb_is add" -l after -x -a '(__corvane_tasks)' -d 'The new task depends on this one'
complete -c corvane -n "__corvane_verb_is add" -l before -x -a '(__corvane_tasks)' -d 'This task depends on the new one'
complete -c corvane -n "__corvane_verb_is add edit" -l note -x -d 'Note'
complete -c corvane -n "__corvane_verb_is edit" -l title -x -d 'New title'
complete -c corvane -n "__corvane_verb_is import" -l name -x -d 'The new project’s name'
complete -c corvane -n "__corvane_verb_is export" -l format -x -a 'json taskwarrior canvas' -d 'File format'
complete -c corvane -n "__corvane_verb_is export" -s o -l output -r -F -d 'Write to this file'
