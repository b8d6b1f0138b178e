# Simulated cables for the station's scripts (sourced). The caller sets `sim`
# (the simulator program) and `work` (a scratch directory) and keeps `pids`.
#
#   cable N [SIMULATOR OPTION...]  starts cable N; its device is then in devices[N]
#   put_on N [RADIO OPTION...]     puts a new radio on cable N
#   take_off N                     takes cable N's radio off
fds=()
devices=()
cable() {
    local n=$1
    shift
    mkfifo "$work/in$n"
    "$sim" "$@" <"$work/in$n" >"$work/out$n" &
    pids+=($!)
    exec {fd}>"$work/in$n"
    fds[n]=$fd
    for _ in $(seq 50); do
        devices[n]=$(head -n 1 "$work/out$n" 2>/dev/null || true)
        [ -n "${devices[n]}" ] && return
        sleep 0.1
    done
    echo "$(basename "$0"): the simulator of cable $n did not start" >&2
    exit 1
}
put_on() {
    local n=$1
    shift
    echo "put-on $*" >&"${fds[n]}"
}
take_off() {
    echo "take-off" >&"${fds[$1]}"
}
