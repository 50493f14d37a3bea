# Sourced by the Wine scripts: what every Wine process of the tests shares.
# No .NET runtime, browser engine or debugger is set up or started, and
# Wine's own messages stay quiet.
export WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe=d"
export WINEDEBUG=-all
export WINEARCH=win64
