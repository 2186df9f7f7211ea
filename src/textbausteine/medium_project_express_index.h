#pragma once

#include <string_view>

namespace textbausteine {

// backend/src/index.ts of the medium kind with express: the JSON API that
// nginx forwards "/api" to, on the loopback address only (nginx runs in the
// same container; nothing else on the container's networks reaches it).
// nginx takes the client's address from Traefik and passes it on, so the
// backend trusts loopback alone. Errors and unknown routes answer short JSON
// without their stack trace, the framework's name is not sent, and the
// server ends within a deadline on a stop signal.
inline constexpr std::string_view MediumProjectExpressIndexTemplate = R"TEXT(import express, { NextFunction, Request, Response } from 'express';
import dotenv from 'dotenv';
import { STATUS_CODES } from 'http';

// Lädt die Variablen einer .env-Datei in die Umgebung (still: keine Zeile bei jedem Start)
dotenv.config({ quiet: true });

const app = express();
// Verrät nicht, welches Framework antwortet
app.disable('x-powered-by');
// Vertraut wird nur nginx davor (über 127.0.0.1): req.ip und req.protocol sind
// die des Clients, wie nginx sie von Traefik übernahm
app.set('trust proxy', 'loopback');

// Umgebung wählen; außerhalb der Produktion ist der Port fest
const NODE_ENV = process.env.NODE_ENV || 'dev';
const Port = NODE_ENV === 'production' ? parseInt(process.env.PORT || '') || {{.BackendPort}} : {{.BackendPort}};

// JSON-Inhalte aller Anfragen auswerten
app.use(express.json());

// API-Endpunkte; weitere lassen sich hier ergänzen
app.get('/api/hello', (req, res) => {
  res.json({ message: 'Hello from the backend!' });
});

// Jeder andere Pfad, jede andere Methode: ein 404 als JSON
app.use((req, res) => {
  res.status(404).json({ error: STATUS_CODES[404] });
});

// Fehler (auch eine unlesbare URL) antworten kurz; der Stacktrace geht nur ins Protokoll
app.use((err: Error & { status?: number }, req: Request, res: Response, next: NextFunction) => {
  if (res.headersSent) {
    next(err);
    return;
  }
  const status = err.status && err.status >= 400 && err.status < 600 ? err.status : 500;
  if (status >= 500) console.error(err);
  res.status(status).json({ error: STATUS_CODES[status] ?? 'Error' });
});

// Nur auf 127.0.0.1: nginx im selben Container leitet /api hierher weiter.
// Express 5 übergibt ein gescheitertes Lauschen (Port belegt) diesem Callback.
const server = app.listen(Port, '127.0.0.1', (error) => {
  if (error) {
    console.error(error);
    process.exit(1);
  }
  console.log(`Server läuft auf Port ${Port}`);
});

// docker stop schickt SIGTERM, Strg+C SIGINT: keine neuen Verbindungen, ruhende
// sofort geschlossen, laufende Anfragen noch beantwortet; was nach der Frist
// (unter den 10 s, nach denen Docker den Prozess tötet) noch offen ist, wird geschlossen
const shutdownDeadlineMs = 8000;
function shutdown() {
  server.close(() => process.exit(0));
  server.closeIdleConnections();
  setTimeout(() => server.closeAllConnections(), shutdownDeadlineMs).unref();
}
process.once('SIGTERM', shutdown);
process.once('SIGINT', shutdown);
)TEXT";

}  // namespace textbausteine
