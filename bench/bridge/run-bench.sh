#!/usr/bin/env bash
# Requests per second of GET /pending on the bridge next to nginx serving a small file (one worker, keep-alive
# off), both on 127.0.0.1 and both closing the connection after each answer; then the broadcast latency bench.
# Usage: bench/bridge/run-bench.sh [build-dir]
set -euo pipefail
build=${1:-build}
for tool in wrk nginx curl; do
  if ! command -v "$tool" >/dev/null && [ ! -x "/usr/sbin/$tool" ]; then
    echo "bench/bridge: '$tool' is missing; install it with: apt-get install wrk nginx-light curl" >&2
    exit 2
  fi
done
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
server_bin="$build/bench/bridge/bridge_bench_server"
[ -x "$server_bin" ] || { echo "build $server_bin first (ninja -C $build bridge_bench_server bridge_broadcast_bench)" >&2; exit 2; }

work=$(mktemp -d)
bridge_pid=""; nginx_pid=""
cleanup() {
  set +e
  for pid in $bridge_pid $nginx_pid; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

"$server_bin" > "$work/port" </dev/null &
bridge_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
bport=$(cat "$work/port")
pong=$(curl -s "http://127.0.0.1:$bport/ping")
client=$(sed -E 's/.*"client":([0-9]+).*/\1/' <<<"$pong")
token=$(sed -E 's/.*"token":"([0-9a-f]+)".*/\1/' <<<"$pong")
bridge_url="http://127.0.0.1:$bport/pending?client=$client&token=$token&since=0"

# nginx: one worker, no keep-alive, a body of about the same size as the bridge's answer.
nport=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$work/www" "$work/tmp"
printf '{"requests":[],"seq":0}' > "$work/www/pending.json"
cat > "$work/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  keepalive_timeout 0;
  client_body_temp_path $work/tmp; proxy_temp_path $work/tmp; fastcgi_temp_path $work/tmp;
  uwsgi_temp_path $work/tmp; scgi_temp_path $work/tmp;
  server { listen 127.0.0.1:$nport; root $work/www; }
}
CONF
"$nginx_bin" -e "$work/error.log" -p "$work" -c "$work/nginx.conf" </dev/null >/dev/null 2>&1 &
nginx_pid=$!
for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$nport/pending.json" && break; sleep 0.1; done

rate() {  # url -> requests per second
  wrk -t2 -c32 -d5s -H "Connection: close" "$1" | awk '/Requests\/sec/ {print $2}'
}
rate "$bridge_url" >/dev/null   # warm-up
b1=$(rate "$bridge_url"); n1=$(rate "http://127.0.0.1:$nport/pending.json")
b2=$(rate "$bridge_url"); n2=$(rate "http://127.0.0.1:$nport/pending.json")
python3 - "$b1" "$b2" "$n1" "$n2" <<'PY'
import sys
b1, b2, n1, n2 = map(float, sys.argv[1:])
b, n = (b1 + b2) / 2, (n1 + n2) / 2
print(f"GET /pending: bridge {b:.0f} req/s, nginx {n:.0f} req/s, ratio {b / n:.2f}x (goal >= 0.8x)")
PY

"$build/bench/bridge/bridge_broadcast_bench"
