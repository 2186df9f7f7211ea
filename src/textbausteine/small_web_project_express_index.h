#pragma once

#include <string_view>

namespace textbausteine {

// backend/src/index.ts of the small web kind with express: serves the static
// site that lies beside the running script at /, answers a missing file
// with 404 and any other GET path with index.html, keeps stack traces and
// its own name out of the answers, sends the security headers and
// compresses text (nothing else stands between Traefik and this server),
// and ends within a deadline on a stop signal.
inline constexpr std::string_view SmallWebProjectExpressIndexTemplate = R"TEXT(import express, { NextFunction, Request, Response } from 'express';
import compression from 'compression';
import dotenv from 'dotenv';
import { STATUS_CODES } from 'http';
import path from 'path';

// Load the variables of a .env file into the environment (quietly: no log line at every start)
dotenv.config({ quiet: true });

const app = express();
// Don't tell clients which framework answers
app.disable('x-powered-by');
// Traefik is the one proxy in front of this server: req.ip and req.protocol
// are the client's as Traefik saw them, never what a client wrote itself
app.set('trust proxy', 1);

// Choose the environment; outside production the port is fixed
const NODE_ENV = process.env.NODE_ENV || 'dev';
const Port = NODE_ENV === 'production' ? parseInt(process.env.PORT || '') || {{.BackendPort}} : {{.BackendPort}};

// Headers of every answer. The policy allows the site's own files only (no
// inline scripts or styles, no framing by other sites); a page that needs
// more names it here.
const securityHeaders = {
  'Content-Security-Policy':
    "default-src 'self'; base-uri 'self'; form-action 'self'; frame-ancestors 'self'; object-src 'none'",
  'Referrer-Policy': 'strict-origin-when-cross-origin',
  'X-Content-Type-Options': 'nosniff',
};
app.use((req, res, next) => {
  res.set(securityHeaders);
  next();
});

// Text compressed for clients that accept it
app.use(compression());

// Serve the static files from the directory static beside this script
const staticDir = path.join(__dirname, 'static');
app.use(express.static(staticDir));

// A path that names a file (it has an extension) and was not found is a 404;
// every other GET path answers with index.html (client-side routing)
app.get('/{*path}', (req, res) => {
  if (path.extname(req.path) !== '') {
    res.status(404).type('text/plain').send(STATUS_CODES[404]);
    return;
  }
  res.sendFile(path.join(staticDir, 'index.html'));
});

// Every other method and path: a short 404 of our own
app.use((req, res) => {
  res.status(404).type('text/plain').send(STATUS_CODES[404]);
});

// Errors (a malformed URL too) answer with a short text; the stack trace goes to the log only
app.use((err: Error & { status?: number }, req: Request, res: Response, next: NextFunction) => {
  if (res.headersSent) {
    next(err);
    return;
  }
  const status = err.status && err.status >= 400 && err.status < 600 ? err.status : 500;
  if (status >= 500) console.error(err);
  res.status(status).type('text/plain').send(STATUS_CODES[status] ?? 'Error');
});

// Express 5 hands a failed listen (a port in use) to this callback
const server = app.listen(Port, (error) => {
  if (error) {
    console.error(error);
    process.exit(1);
  }
  console.log(`Server läuft auf Port ${Port}`);
});

// docker stop sends SIGTERM, Ctrl+C SIGINT: no new connections, idle ones
// closed at once, the requests in flight answered; whatever is still open
// after the deadline (below the 10 s after which Docker kills) is closed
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
