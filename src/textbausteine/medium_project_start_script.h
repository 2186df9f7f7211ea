#pragma once

#include <string_view>

namespace textbausteine {

// docker/start.sh of the medium kind: the container's command, PID 1, which
// runs nginx and the backend side by side. A stop signal goes on to both
// (nginx's graceful stop is SIGQUIT; SIGTERM would cut its open requests),
// and the script ends with status 0 once both have ended. When either ends
// by itself, the other is stopped and the script ends with a status other
// than 0, so that the restart policy brings the container back. bash, not
// sh: "wait -n" returns as soon as either child ends. The user id is the one
// the Dockerfile creates; as a number it needs no lookup.
inline constexpr std::string_view MediumProjectStartScriptTemplate = R"TEXT(#!/bin/bash
# Startkommando des Containers (PID 1): nginx und das Backend nebeneinander.
#
# docker stop schickt SIGTERM: nginx endet nach den laufenden Anfragen
# (SIGQUIT ist sein sanftes Ende), das Backend schließt seinen Server
# (SIGTERM), der Container endet mit Status 0. Endet einer der beiden von
# selbst, beendet das Skript auch den anderen und endet mit einem Status
# ungleich 0, damit die Restart-Policy den Container neu startet.
set -u

stopping=0
trap 'stopping=1' TERM INT QUIT

nginx -g 'daemon off; worker_shutdown_timeout 8s;' &
nginx_pid=$!
# Das Backend läuft als Benutzer backend (10001, im Dockerfile angelegt), nicht als root
setpriv --reuid=10001 --regid=10001 --clear-groups node backend/dist/index.js &
backend_pid=$!

# Kehrt zurück, sobald einer der beiden endet oder ein Signal kommt
# (ein Signal schon beim Start hat stopping gesetzt)
status=0
if [ "$stopping" = 0 ]; then
  wait -n
  status=$?
fi

kill -QUIT "$nginx_pid" 2>/dev/null
kill -TERM "$backend_pid" 2>/dev/null
wait

if [ "$stopping" = 1 ]; then
  exit 0
fi
echo "start.sh: nginx oder das Backend hat sich unerwartet beendet (Status $status)." >&2
if [ "$status" = 0 ]; then
  status=1
fi
exit "$status"
)TEXT";

}  // namespace textbausteine
