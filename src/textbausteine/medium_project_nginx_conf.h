#pragma once

#include <string_view>

namespace textbausteine {

// nginx/default.conf of the medium kind, copied into the image as its only
// site: serves the frontend build and forwards "/api" to the backend in the
// same container. The two frontends differ in where their content-hashed
// files lie (HashedAssetsPath: create-react-app's /static/, Vite's /assets/)
// and in the files a browser must revalidate on every load (NoCacheFiles:
// index.html and the PWA's worker files). The caching header comes from a
// map on the path, so that no location has an add_header of its own: such a
// location would drop the server's security headers.
inline constexpr std::string_view MediumProjectNginxConfTemplate = R"TEXT(# nginx im Container: liefert den Build des Frontends aus und leitet /api an
# das Backend im selben Container weiter. TLS endet davor bei Traefik.

# Das Schema, mit dem der Browser kam, nur als http oder https: Traefiks Wert,
# wenn er genau einer davon ist, sonst das eigene (ein Client setzt sonst
# beliebigen Text wie "javascript" ein, und das Backend baut damit Adressen)
map $http_x_forwarded_proto $forwarded_proto {
    default $scheme;
    http    http;
    https   https;
}

# Wie lange der Browser eine Datei behalten darf. Die Dateien mit
# Inhalts-Hash im Namen ändern sich nie (ein Jahr); index.html und die
# Dateien des Service Workers nennen den aktuellen Build (bei jedem Laden neu
# prüfen); alles andere ohne Vorgabe, auch die API (dort entscheidet das Backend).
map $uri $cache_control {
    default                       "";
    "~^{{.HashedAssetsPath}}"     "public, max-age=31536000, immutable";
    "~{{.NoCacheFiles}}"          "no-cache";
}

server {
    listen {{.NginxPort}};
    root /var/www/html;
    index index.html;

    # Keine Versionsnummer im Server-Header und auf Fehlerseiten
    server_tokens off;

    # Ein Client, der eine Anfrage halb schickt, hält nginx nicht auf: der
    # Header muss in 8 s da sein, Body und Antwort dürfen höchstens 8 s
    # stocken, auch beim Beenden des Containers (worker_shutdown_timeout in
    # docker/start.sh). Ruhende Keep-alive-Verbindungen schließt nginx beim
    # Beenden sofort; keepalive_timeout bleibt, denn kürzer als Traefiks
    # eigene Wartezeit brächte Traefik auf schon geschlossene Verbindungen.
    client_header_timeout 8s;
    client_body_timeout 8s;
    send_timeout 8s;

    # Die Adresse des Clients: Vor nginx steht nur Traefik (im Docker-Netz,
    # also aus einem privaten Bereich). Es hängt die Adresse, von der die
    # Anfrage kam, hinten an X-Forwarded-For an; nur diese letzte zählt
    # (real_ip_recursive off), denn alles davor schreibt der Client selbst.
    set_real_ip_from 10.0.0.0/8;
    set_real_ip_from 172.16.0.0/12;
    set_real_ip_from 192.168.0.0/16;
    set_real_ip_from 127.0.0.0/8;
    set_real_ip_from ::1;
    real_ip_header X-Forwarded-For;
    real_ip_recursive off;

    # Text, JSON, JavaScript, CSS, SVG und das Manifest komprimiert, auch über Traefik
    gzip on;
    gzip_vary on;
    gzip_proxied any;
    gzip_min_length 256;
    gzip_types text/plain text/css text/javascript application/javascript application/json
               application/manifest+json image/svg+xml;

    # Auf jeder Antwort, auch der API und den Fehlerseiten ("always"). Die
    # Seite lädt Skripte, Styles, Worker und Manifest nur vom eigenen Server
    # (beide Builds kommen ohne Inline-Skripte aus), Bilder auch als data:-URL;
    # keine fremde Seite bettet sie ein (frame-ancestors).
    add_header X-Content-Type-Options "nosniff" always;
    add_header Referrer-Policy "strict-origin-when-cross-origin" always;
    add_header Content-Security-Policy "default-src 'self'; img-src 'self' data:; object-src 'none'; base-uri 'self'; form-action 'self'; frame-ancestors 'self'" always;
    # Ohne "always": nur auf erfolgreiche Antworten (200, 204, 206, 301, 302,
    # 303, 304, 307, 308), denn ein 404 darf nicht ein Jahr im Cache bleiben.
    # Ist der Wert leer, setzt nginx den Header nicht.
    add_header Cache-Control $cache_control;

    # Setzt das Backend sie selbst, gelten nur die von nginx (sonst kämen sie doppelt)
    proxy_hide_header X-Content-Type-Options;
    proxy_hide_header Referrer-Policy;
    proxy_hide_header Content-Security-Policy;

    # Was das Backend über die ursprüngliche Anfrage wissen muss. Die Adresse
    # des Clients ersetzt X-Forwarded-For, statt angehängt zu werden: so
    # vertraut das Backend nur nginx auf der Loopback-Adresse, und nichts,
    # was ein Client selbst schreibt, kommt bei ihm an.
    proxy_set_header Host $http_host;
    proxy_set_header X-Real-IP $remote_addr;
    proxy_set_header X-Forwarded-For $remote_addr;
    proxy_set_header X-Forwarded-Proto $forwarded_proto;

    # Routen der App im Browser: was keine Datei ist, bekommt index.html
    location / {
        try_files $uri $uri/ /index.html;
    }

    # Ein Pfad mit Endung (/logo.png, /x.js) meint eine Datei: fehlt sie, ist
    # das ein 404, nicht die Seite der App
    location ~ \.[^/]+$ {
        try_files $uri =404;
    }

    # Die Dateien mit Inhalts-Hash im Namen; eine fehlende ist ein 404
    location ^~ {{.HashedAssetsPath}} {
        try_files $uri =404;
    }

    # Die API des Backends: /api und alles darunter, nicht aber /apifoo
    location ^~ /api/ {
        proxy_pass http://127.0.0.1:{{.BackendPort}};
    }
    location = /api {
        proxy_pass http://127.0.0.1:{{.BackendPort}};
    }
}
)TEXT";

}  // namespace textbausteine
