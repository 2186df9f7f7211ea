#pragma once

#include <string_view>

namespace textbausteine {

// backend/src/index.ts of the medium kind with fastify: the JSON API that
// nginx forwards "/api" to, on 127.0.0.1 only (nginx runs in the same
// container; nothing else on the container's networks reaches it). nginx
// takes the client's address from Traefik and passes it on, so the backend
// trusts 127.0.0.1 alone (fastify 5's trustProxy takes addresses). The start
// line is what the editor's "Start Backend" task waits for. Errors and
// unknown routes answer short JSON without their stack trace, fastify's own
// rejections name neither fastify nor the input, and the server ends within
// a deadline on a stop signal.
inline constexpr std::string_view MediumProjectFastifyIndexTemplate = R"TEXT(import fastify, { FastifyError, FastifyReply, FastifyRequest } from 'fastify';
import dotenv from 'dotenv';
import { STATUS_CODES } from 'http';

// Lädt die Variablen einer .env-Datei in die Umgebung (still: keine Zeile bei jedem Start)
dotenv.config({ quiet: true });

// Ein Fehlerstatus zwischen 400 und 599, sonst 500
function statusOf(error: FastifyError): number {
  return error.statusCode && error.statusCode >= 400 && error.statusCode < 600 ? error.statusCode : 500;
}

const app = fastify({
  // Vertraut wird nur nginx davor (über 127.0.0.1): request.ip und
  // request.protocol sind die des Clients, wie nginx sie von Traefik übernahm
  trustProxy: '127.0.0.1',
  // Beim Beenden: ruhende Verbindungen sofort schließen, laufende Anfragen zu Ende
  // beantworten, auch die, die bis dahin noch auf offenen Verbindungen kommen
  forceCloseConnections: 'idle',
  return503OnClosing: false,
  // Was fastify selbst ablehnt (eine unlesbare URL): kurzes JSON, das weder
  // fastify noch die Eingabe nennt
  frameworkErrors: (error: FastifyError, request: FastifyRequest, reply: FastifyReply) => {
    const status = statusOf(error);
    return reply.code(status).send({ error: STATUS_CODES[status] });
  },
});

// Umgebung wählen; außerhalb der Produktion ist der Port fest
const NODE_ENV = process.env.NODE_ENV || 'dev';
const Port = NODE_ENV === 'production' ? parseInt(process.env.PORT || '') || {{.BackendPort}} : {{.BackendPort}};

// API-Endpunkte; weitere lassen sich hier ergänzen
app.get('/api/hello', async () => {
  return { message: 'Hello from the backend!' };
});

// Jeder andere Pfad, jede andere Methode: ein 404 als JSON
app.setNotFoundHandler((request, reply) => {
  return reply.code(404).send({ error: STATUS_CODES[404] });
});

// Fehler antworten kurz; der Stacktrace geht nur ins Protokoll. Die Meldung
// eines 4xx, den die App selbst auslöst (oder ihre Schema-Prüfung), hilft dem
// Client; die eigenen Fehler von fastify (Codes FST_...) nennen die Eingabe und
// bekommen nur den Statustext.
app.setErrorHandler((error: FastifyError, request, reply) => {
  const status = statusOf(error);
  if (status >= 500) {
    console.error(error);
    return reply.code(status).send({ error: STATUS_CODES[status] });
  }
  if (error.code?.startsWith('FST_') && !error.validation) {
    return reply.code(status).send({ error: STATUS_CODES[status] });
  }
  return reply.code(status).send({ error: STATUS_CODES[status], message: error.message });
});

// Nur auf 127.0.0.1: nginx im selben Container leitet /api hierher weiter
app.listen({ port: Port, host: '127.0.0.1' }).then(
  () => {
    console.log(`Server läuft auf Port ${Port}`);
  },
  (err) => {
    console.error(err);
    process.exit(1);
  },
);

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
