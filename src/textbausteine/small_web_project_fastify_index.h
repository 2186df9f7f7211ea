#pragma once

#include <string_view>

namespace textbausteine {

// backend/src/index.ts of the small web kind with fastify: serves the static
// site that lies beside the running script at /, as the express variant
// does: a missing file is a 404, any other GET path answers with
// index.html, with the same security headers, compression and short error
// texts. fastify 5's trustProxy takes addresses (a hop count trusts
// nothing): trusted are loopback and the private ranges, where Traefik's
// container network lies. The server ends within a deadline on a stop
// signal.
inline constexpr std::string_view SmallWebProjectFastifyIndexTemplate = R"TEXT(import fastify, { FastifyError, FastifyReply, FastifyRequest } from 'fastify';
import dotenv from 'dotenv';
import { STATUS_CODES } from 'http';
import path from 'path';
import fastifyCompress from '@fastify/compress';
import fastifyStatic from '@fastify/static';

// Lädt die Variablen einer .env-Datei in die Umgebung (still: keine Zeile bei jedem Start)
dotenv.config({ quiet: true });

// Kopfzeilen jeder Antwort. Die Richtlinie erlaubt nur die eigenen Dateien der
// Website (keine Skripte oder Stile im HTML, keine Einbettung in fremde
// Seiten); braucht eine Seite mehr, steht es hier.
const securityHeaders = {
  'Content-Security-Policy':
    "default-src 'self'; base-uri 'self'; form-action 'self'; frame-ancestors 'self'; object-src 'none'",
  'Referrer-Policy': 'strict-origin-when-cross-origin',
  'X-Content-Type-Options': 'nosniff',
};

// Ein Fehlerstatus zwischen 400 und 599, sonst 500
function statusOf(error: FastifyError): number {
  return error.statusCode && error.statusCode >= 400 && error.statusCode < 600 ? error.statusCode : 500;
}

const app = fastify({
  // Traefik davor kommt aus einem privaten Netz (oder von localhost): request.ip
  // und request.protocol sind die des Clients, wie Traefik sie sah
  trustProxy: ['loopback', 'uniquelocal'],
  // Beim Beenden: ruhende Verbindungen sofort schließen, laufende Anfragen zu Ende
  // beantworten, auch die, die bis dahin noch auf offenen Verbindungen kommen
  forceCloseConnections: 'idle',
  return503OnClosing: false,
  // Was fastify selbst ablehnt (eine unlesbare URL): ein kurzer Text, der weder
  // fastify noch die Eingabe nennt
  frameworkErrors: (error: FastifyError, request: FastifyRequest, reply: FastifyReply) => {
    const status = statusOf(error);
    return reply.code(status).headers(securityHeaders).type('text/plain').send(STATUS_CODES[status]);
  },
});

// Umgebung wählen; außerhalb der Produktion ist der Port fest
const NODE_ENV = process.env.NODE_ENV || 'dev';
const Port = NODE_ENV === 'production' ? parseInt(process.env.PORT || '', 10) || {{.BackendPort}} : {{.BackendPort}};

app.addHook('onRequest', async (request, reply) => {
  reply.headers(securityHeaders);
});

// Text komprimiert, wenn der Client es annimmt
app.register(fastifyCompress);

// Statische Dateien aus dem Verzeichnis static neben diesem Skript, unter /
app.register(fastifyStatic, {
  root: path.join(__dirname, 'static'),
});

// Was nicht gefunden wurde: ein Pfad mit Dateiendung und jede andere Methode
// als GET ist ein 404, jeder andere GET-Pfad antwortet mit index.html
// (Routing im Browser)
app.setNotFoundHandler((request, reply) => {
  const pathname = request.url.split('?')[0];
  if ((request.method !== 'GET' && request.method !== 'HEAD') || path.extname(pathname) !== '') {
    return reply.code(404).type('text/plain').send(STATUS_CODES[404]);
  }
  return reply.sendFile('index.html');
});

// Fehler antworten kurz; Stacktrace und interne Meldungen nur ins Protokoll
app.setErrorHandler((error: FastifyError, request, reply) => {
  const status = statusOf(error);
  if (status >= 500) console.error(error);
  return reply.code(status).type('text/plain').send(STATUS_CODES[status]);
});

// Auf allen Schnittstellen lauschen, damit der Proxy den Container erreicht
app.listen({ port: Port, host: '0.0.0.0' }, (err, address) => {
  if (err) {
    console.error(err);
    process.exit(1);
  }
  console.log(`Server läuft unter ${address}`);
});

// docker stop schickt SIGTERM, Strg+C SIGINT: keine neuen Verbindungen, laufende
// Anfragen werden noch beantwortet; was nach der Frist (unter den 10 s, nach
// denen Docker den Prozess tötet) noch offen ist, wird geschlossen
const shutdownDeadlineMs = 8000;
function shutdown() {
  setTimeout(() => app.server.closeAllConnections(), shutdownDeadlineMs).unref();
  app.close().then(
    () => process.exit(0),
    (err) => {
      console.error(err);
      process.exit(1);
    },
  );
}
process.once('SIGTERM', shutdown);
process.once('SIGINT', shutdown);
)TEXT";

}  // namespace textbausteine
