# Fish completion of vexa-benchmark's flags and their values.
complete -c vexa-benchmark -f
complete -c vexa-benchmark -l silence -d 'run at once and print the results to the console'
complete -c vexa-benchmark -l outputPath -r -a '(__fish_complete_directories)' -d 'folder of the result file'
complete -c vexa-benchmark -l runs -x -a '1 2 3 4 5 6 7 8 9 10' -d 'render this many times (headless)'
complete -c vexa-benchmark -l json -d 'print the result as one JSON object (headless)'
complete -c vexa-benchmark -l history -a 'json' -d 'print the last 20 runs of the history'
complete -c vexa-benchmark -s h -l help -d 'show the help and exit'
complete -c vexa-benchmark -s V -l version -d 'show the version and exit'
