# Sourced by scripts/screenshots. A shot script whose first lines hold
# "# server:" plays against a fresh ornaly-server on an ephemeral port of
# 127.0.0.1 (SQLite in a temporary folder, cipher keys made for the run);
# each "# seed: NAME|CITY|COUNTRY|SCORE" line becomes another player on it.

shot_server_pid=
shot_server_dir=

# start_shot_server SCRIPT DATA_DIR BUILD_DIR: writes DATA_DIR/ornaly.conf.
start_shot_server() {
  local script=$1 data=$2 build=$3
  local java=${JAVA_HOME:-/usr/lib/jvm/java-17-openjdk-amd64}/bin/java
  [ -x "$java" ] || java=java
  local credential=c2NyZWVuc2hvdHM=
  shot_server_dir=$(mktemp -d)
  local keys
  keys=$("$java" -cp "$build/desktop/ornaly-host.jar" com.kv.oy.HostKeys)
  {
    echo "listen = 127.0.0.1:0"
    echo "data_dir = $shot_server_dir"
    echo "credential = $credential"
    echo "pwhash_ops = 1"
    echo "pwhash_memory_kib = 8192"
    grep '^cipher_' <<<"$keys"
  } >"$shot_server_dir/server.conf"
  "$build/server/ornaly-server" --config "$shot_server_dir/server.conf" >"$shot_server_dir/server.out" 2>&1 &
  shot_server_pid=$!
  local port=
  for _ in $(seq 100); do
    port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$shot_server_dir/server.out" 2>/dev/null)
    [ -n "$port" ] && break
    sleep 0.05
  done
  if [ -z "$port" ]; then
    echo "screenshots: the game server did not start" >&2
    return 1
  fi
  mkdir -p "$data"
  {
    echo "server = http://127.0.0.1:$port"
    echo "credential = $credential"
    grep -E '^(modulus|delement) ' <<<"$keys"
  } >"$data/ornaly.conf"
  chmod 600 "$data/ornaly.conf"
  local url="http://127.0.0.1:$port" name city country score devid
  while IFS='|' read -r name city country score; do
    devid=$(curl -s -H "KelvoraAuth: Basic $credential" -H "Content-Type: application/json" \
      --data '{"game":"orvane"}' "$url/Score.svc/Rest/devid" | sed -n 's/.*"devid":"\([^"]*\)".*/\1/p')
    curl -s -o /dev/null -H "KelvoraAuth: Basic $credential" -H "Content-Type: application/json" \
      --data "{\"game\":\"orvane\",\"did\":\"$devid\",\"name\":\"$name\",\"city\":\"$city\",\"cont\":\"$country\",\"data\":\"\",\"scr\":$score}" \
      "$url/Score.svc/Rest/backup"
  done < <(sed -n 's/^# seed: //p' "$script")
}

stop_shot_server() {
  [ -n "$shot_server_pid" ] && kill "$shot_server_pid" 2>/dev/null && wait "$shot_server_pid" 2>/dev/null
  [ -n "$shot_server_dir" ] && rm -rf "$shot_server_dir"
  shot_server_pid=
  shot_server_dir=
  return 0
}
