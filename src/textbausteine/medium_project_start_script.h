#pragma once

#include <string_view>

namespace textbausteine {

// docker/start.sh of the medium kind: the container's command, PID 1, which
// runs nginx and the backend side by side. A stop signal goes on to both,
// once to each (nginx's graceful stop is SIGQUIT, SIGTERM would cut its open
// requests; the backend ends at once on a second SIGTERM), and the script
// keeps waiting through any further signals until both have ended, then ends
// with status 0. When either ends by itself, the other is stopped and the
// script ends with a status other than 0, so that the restart policy brings
// the container back. The trap passes the stop on itself, so that a signal
// that comes just before the wait starts reaches both all the same. bash,
// not sh: "wait -n -p" returns as soon as either child ends and says which.
// The user id is the one the Dockerfile creates; as a number it needs no
// lookup.
inline constexpr std::string_view MediumProjectStartScriptTemplate = R"TEXT(#!/bin/bash
# Startkommando des Containers (PID 1): nginx und das Backend nebeneinander.
#
# docker stop schickt SIGTERM: nginx endet nach den laufenden Anfragen
# (SIGQUIT ist sein sanftes Ende), das Backend schließt seinen Server
# (SIGTERM), der Container endet mit Status 0, sobald beide geendet haben;
# weitere Signale ändern daran nichts. Endet einer der beiden von selbst,
# beendet das Skript auch den anderen und endet mit einem Status ungleich 0,
# damit die Restart-Policy den Container neu startet.
set -u

stopping=0
nginx_pid=
backend_pid=
nginx_told=0
backend_told=0
# Gibt das Ende an jeden der beiden einmal weiter: ein zweites SIGTERM
# beendete das Backend sofort, mitten in seinen Anfragen
stop_both() {
  if [ -n "$nginx_pid" ] && [ "$nginx_told" = 0 ]; then
    nginx_told=1
    kill -QUIT "$nginx_pid" 2>/dev/null
  fi
  if [ -n "$backend_pid" ] && [ "$backend_told" = 0 ]; then
    backend_told=1
    kill -TERM "$backend_pid" 2>/dev/null
  fi
}
# Die Falle gibt das Signal selbst weiter: auch eines kurz vor dem Warten
# erreicht so beide, und ihr Ende beendet das Warten
trap 'stopping=1; stop_both' TERM INT QUIT

nginx -g 'daemon off; worker_shutdown_timeout 8s;' &
nginx_pid=$!
# Das Backend läuft als Benutzer backend (10001, im Dockerfile angelegt), nicht als root
setpriv --reuid=10001 --regid=10001 --clear-groups node backend/dist/index.js &
backend_pid=$!
# Ein Signal, bevor beide liefen, hat nicht jeden erreicht
if [ "$stopping" = 1 ]; then
  stop_both
fi

# Wartet, bis beide geendet haben. "wait -n" kehrt zurück, sobald einer
# endet (dann nennt -p ihn) oder ein Signal kommt (dann bleibt ended unbelegt).
# Endet einer, ohne dass ein Signal kam, zählt sein Status
unplanned=
running=2
while [ "$running" -gt 0 ]; do
  wait -n -p ended
  code=$?
  if [ -z "${ended-}" ]; then
    # 127: kein Kind mehr, auf das zu warten wäre
    [ "$code" = 127 ] && break
    continue
  fi
  running=$((running - 1))
  if [ "$stopping" = 0 ] && [ -z "$unplanned" ]; then
    unplanned=$code
  fi
  stop_both
done

if [ -z "$unplanned" ]; then
  exit 0
fi
echo "start.sh: nginx oder das Backend hat sich unerwartet beendet (Status $unplanned)." >&2
if [ "$unplanned" = 0 ]; then
  unplanned=1
fi
exit "$unplanned"
)TEXT";

}  // namespace textbausteine
