#!/usr/bin/env bash
# Runs the update checker's HTTPS test with the address policy that ships: in network and mount
# namespaces of its own, with a certificate authority made here mounted over the system's, a
# hosts entry for the manifest's host and a TLS server on port 443 of its own loopback, so that
# nothing outside is contacted and nothing of the machine changes.
# Usage: https-in-namespace.sh QM_TESTS_BINARY MANIFEST_HOST
# Exits 77 (skipped) with the reason when this machine cannot make the namespaces.
set -euo pipefail
tests="$1"
host="$2"
here="$(cd "$(dirname "$0")" && pwd)"

if [ -z "${QM_HTTPS_NAMESPACE:-}" ]; then
    for tool in unshare openssl ip mount timeout; do
        command -v "$tool" >/dev/null || { echo "skipped: '$tool' is not installed"; exit 77; }
    done
    map=()
    [ "$(id -u)" -ne 0 ] && map=(--map-root-user)
    if ! reason="$(unshare --mount --net "${map[@]}" true 2>&1)"; then
        echo "skipped: unshare cannot make network and mount namespaces here: $reason"
        exit 77
    fi
    QM_HTTPS_NAMESPACE=1 exec unshare --mount --net "${map[@]}" --fork bash "$0" "$@"
fi

work="$(mktemp -d)"
server=""
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Mounts made from here on stay inside this namespace.
mount --make-rprivate /
ip link set lo up

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 \
    -keyout "$work/ca.key" -out "$work/ca.crt" -subj "/CN=Qelmora Test Authority" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -keyout "$work/server.key" -out "$work/server.csr" -subj "/CN=$host" 2>/dev/null
printf 'subjectAltName=DNS:%s\n' "$host" > "$work/san"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.crt" -CAkey "$work/ca.key" \
    -CAcreateserial -days 1 -extfile "$work/san" -out "$work/server.crt" 2>/dev/null

# The test authority is the only one trusted, as bundle and as folder.
mkdir -p "$work/certs"
cp "$work/ca.crt" "$work/certs/ca-certificates.crt"
mount --bind "$work/certs" /etc/ssl/certs
printf '127.0.0.1 %s\n' "$host" > "$work/hosts"
mount --bind "$work/hosts" /etc/hosts

# The desktop's opener, as the shipped launcher finds it on the path: records what it is given.
mkdir -p "$work/www" "$work/bin" "$work/cache"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/opened"\n' "$work" > "$work/bin/xdg-open"
chmod 700 "$work/bin/xdg-open"

# Bounded in connections and in time.
(cd "$work/www" && exec timeout 120 openssl s_server -WWW -accept 443 -naccept 10 -quiet \
    -cert "$work/server.crt" -key "$work/server.key") &
server=$!
for _ in $(seq 1 100); do
    (exec 3<>/dev/tcp/127.0.0.1/443) 2>/dev/null && break
    sleep 0.05
done

# The card's components reach for an X display even unshown: give the test one of its own, as
# every test process gets, rather than one that another test may be closing.
display=()
[ -f "$here/../support/own-display.sh" ] && display=(bash "$here/../support/own-display.sh")

output="$(PATH="$work/bin:$PATH" XDG_CACHE_HOME="$work/cache" QM_UPDATE_HTTPS_ROOT="$work/www" \
    QM_UPDATE_HTTPS_OPENED="$work/opened" "${display[@]}" "$tests" --gtest_filter='UpdateHttps.*' 2>&1)" || {
    echo "$output"
    exit 1
}
echo "$output"
# It must have run, not skipped.
grep -q '^\[  PASSED  \] 1 test' <<<"$output" && ! grep -q '^\[  SKIPPED \]' <<<"$output"
