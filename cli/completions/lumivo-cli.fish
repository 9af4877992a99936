# fish completion for lumivo-cli

set -g __lumivo_cli_commands iptc restore segments show tags thumbnail write xmp
set -l metadata_commands restore write

# Files come only from __lumivo_cli_arguments, filtered by what each argument takes.
complete -c lumivo-cli -f

# The extensions each kind of file argument takes, lower case; folders are offered with all.
set -g __lumivo_cli_jpeg jpg jpeg jpe
set -g __lumivo_cli_raws dng cr2 cr3 nef arw raf rw2 orf pef
set -g __lumivo_cli_sources $__lumivo_cli_jpeg psd tif tiff heic heif hif avif png webp $__lumivo_cli_raws xmp
set -g __lumivo_cli_destinations $__lumivo_cli_jpeg png webp tif tiff heic heif hif avif xmp
set -g __lumivo_cli_targets $__lumivo_cli_jpeg psd png webp tif tiff heic heif hif avif xmp

# Prints the folders and the files with one of the extensions in $argv (any case) that start
# with the word at the cursor.
function __lumivo_cli_files
    set -l word (commandline -ct)
    # A leading ~/ is the home folder, and stays as typed in the replies.
    set -l home
    if string match -qr '^~(/|$)' -- $word
        set home 1
        set word $HOME(string sub -s 2 -- $word)
    end
    for name in $word*
        set -l reply $name
        test -n "$home"; and set reply "~"(string sub -s (math (string length -- $HOME) + 1) -- $name)
        if test -d $name
            echo $reply/
        else
            set -l extension (string match -r '\.([^./]+)$' -- $name)[2]
            test -n "$extension"; and contains -- (string lower -- $extension) $argv; and echo $reply
        end
    end
end

# Prints the groups to complete a comma-separated list with, each group once.
function __lumivo_cli_groups
    set -l word (string replace -r '^--[a-z-]+=' '' -- (commandline -ct))
    set -l head (string replace -r '[^,]*$' '' -- $word)
    set -l given (string split , -- $head)
    for group in gps makernote xmp iptc thumbnail exif serial owner
        contains -- $group $given; or echo $head$group
    end
end

# The command given so far, if any.
function __lumivo_cli_command
    for word in (commandline -opc)[2..-1]
        if contains -- $word $__lumivo_cli_commands
            echo $word
            return
        end
    end
end

# Whether the command given is one of $argv.
function __lumivo_cli_using
    set -l command (__lumivo_cli_command)
    test -n "$command"; and contains -- $command $argv
end

# Completes the arguments that are no option, by the command and the argument's place.
function __lumivo_cli_arguments
    set -l words (commandline -opc)
    set -l command
    set -l place 0
    set -l pair
    set -l options_end
    for word in (commandline -op)
        test "$word" = --; and break
        test "$word" = --pair; and set pair 1
    end
    set -l skip
    for word in $words[2..-1]
        if test -z "$command"
            contains -- $word $__lumivo_cli_commands; and set command $word
        else if test -n "$skip"
            set skip
        else if test -n "$options_end"
            set place (math $place + 1)
        else if test "$word" = --
            set options_end 1
        else if string match -qr '^-.' -- $word
            contains -- $word --jobs --orientation --match --exclude --only --keep --shift-time --time-zone
            and set skip 1
        else
            set place (math $place + 1)
        end
    end
    # A word that starts like an option is one, until "--".
    if test -z "$options_end"; and string match -q -- '-*' (commandline -ct)
        return
    end
    switch $command:$place
        case restore:\*
            if test -n "$pair"
                __lumivo_cli_files
                return
            end
    end
    switch $command:$place
        case iptc:0 show:0 tags:0 thumbnail:0 xmp:0 restore:0 write:0
            __lumivo_cli_files $__lumivo_cli_sources
        case segments:0 thumbnail:1
            __lumivo_cli_files $__lumivo_cli_jpeg
        case restore:\*
            __lumivo_cli_files $__lumivo_cli_destinations
        case write:\*
            __lumivo_cli_files $__lumivo_cli_targets
    end
end

complete -c lumivo-cli -s h -l help -d 'Print this help message and exit'
complete -c lumivo-cli -n 'test -z "$(__lumivo_cli_command)"' -l version -d 'Display program version information and exit'

complete -c lumivo-cli -n 'test -z "$(__lumivo_cli_command)"' -a iptc -d 'Print the IPTC datasets and properties'
complete -c lumivo-cli -n 'test -z "$(__lumivo_cli_command)"' -a restore -d 'Restore metadata into pictures in place'
complete -c lumivo-cli -n 'test -z "$(__lumivo_cli_command)"' -a segments -d 'List the segments of a JPEG file'
complete -c lumivo-cli -n 'test -z "$(__lumivo_cli_command)"' -a show -d 'Print the typed Exif properties'
complete -c lumivo-cli -n 'test -z "$(__lumivo_cli_command)"' -a tags -d 'List the Exif tags'
complete -c lumivo-cli -n 'test -z "$(__lumivo_cli_command)"' -a thumbnail -d 'Write the embedded Exif thumbnail'
complete -c lumivo-cli -n 'test -z "$(__lumivo_cli_command)"' -a write -d 'Save metadata as it is into files'
complete -c lumivo-cli -n 'test -z "$(__lumivo_cli_command)"' -a xmp -d 'Print the XMP packet'

complete -c lumivo-cli -n 'test -n "$(__lumivo_cli_command)"' -a '(__lumivo_cli_arguments)'

complete -c lumivo-cli -n '__lumivo_cli_using iptc restore segments show tags write xmp' -l json -d 'Print JSON instead of text'
complete -c lumivo-cli -n '__lumivo_cli_using show' -l all -d 'Also list the properties that are missing'
complete -c lumivo-cli -n '__lumivo_cli_using show' -l raw -d 'Print the values as stored'
complete -c lumivo-cli -n '__lumivo_cli_using xmp' -l tree -d "Print the packet's properties as a tree"
complete -c lumivo-cli -n '__lumivo_cli_using xmp' -l regenerate -d 'Write the packet as generated from its model'

complete -c lumivo-cli -n '__lumivo_cli_using restore' -l jobs -x -d 'Worker threads'
complete -c lumivo-cli -n '__lumivo_cli_using restore' -l quiet -d 'Show no progress'
complete -c lumivo-cli -n '__lumivo_cli_using restore' -l orientation -x -a 'keep auto reset' -d 'What becomes of the Orientation'
complete -c lumivo-cli -n '__lumivo_cli_using restore' -l pair -d 'SOURCE and DEST are folders: pair by name'
complete -c lumivo-cli -n '__lumivo_cli_using restore' -l recursive -d 'With --pair: search sub-folders too'
complete -c lumivo-cli -n '__lumivo_cli_using restore' -l strict -d 'With --pair: an edit without an original fails'
complete -c lumivo-cli -n '__lumivo_cli_using restore' -l sidecars -d "With --pair: write each edit's XMP sidecar"
complete -c lumivo-cli -n '__lumivo_cli_using restore' -l match -x -a 'name picture name,picture' -d 'With --pair: how edits find their originals'
complete -c lumivo-cli -n '__lumivo_cli_using restore' -l debug -d 'Say each time a source file is read'

complete -c lumivo-cli -n "__lumivo_cli_using $metadata_commands" -l no-iptc -d "Leave the destinations' IPTC data as it is"
complete -c lumivo-cli -n "__lumivo_cli_using $metadata_commands" -l preserve-time -d "Keep each file's modification time"
complete -c lumivo-cli -n "__lumivo_cli_using $metadata_commands" -l backup -d "Keep each file's old content as NAME_original.EXT"
complete -c lumivo-cli -n "__lumivo_cli_using $metadata_commands" -l force -d 'Write even into a file with camera metadata SOURCE lacks'
complete -c lumivo-cli -n "__lumivo_cli_using $metadata_commands" -l dry-run -d 'Change nothing: print what would be written'
complete -c lumivo-cli -n "__lumivo_cli_using $metadata_commands" -l exclude -x -a '(__lumivo_cli_groups)' -d 'Leave these groups out'
complete -c lumivo-cli -n "__lumivo_cli_using $metadata_commands" -l only -x -a '(__lumivo_cli_groups)' -d 'Write only these groups'
complete -c lumivo-cli -n "__lumivo_cli_using $metadata_commands" -l keep -x -a '(__lumivo_cli_groups)' -d "Keep each file's own values of these groups"
complete -c lumivo-cli -n "__lumivo_cli_using $metadata_commands" -l shift-time -x -d 'Move every date-time by [+-]HH:MM[:SS]'
complete -c lumivo-cli -n "__lumivo_cli_using $metadata_commands" -l shift-gps-time -d 'Move the GPS date and time too'
complete -c lumivo-cli -n "__lumivo_cli_using $metadata_commands" -l time-zone -x -d 'Set the time zone (+HH:MM, -HH:MM or Z)'
