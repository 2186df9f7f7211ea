#pragma once

#include <string_view>

namespace textbausteine {

// backend/src/index.ts of the medium kind with fastify: the JSON API that
// nginx forwards "/api" to. Fastify's default host, localhost, binds the
// loopback addresses: nginx in the same container reaches it on 127.0.0.1,
// the development proxy on localhost, and nothing outside does. The start
// line is what the editor's "Start Backend" task waits for.
inline constexpr std::string_view MediumProjectFastifyIndexTemplate = R"TEXT(import fastify from 'fastify';
import dotenv from 'dotenv';

// Lädt die Variablen einer .env-Datei in die Umgebung
dotenv.config();

const app = fastify();

// Umgebung wählen; außerhalb der Produktion ist der Port fest
const NODE_ENV = process.env.NODE_ENV || 'dev';
const Port = NODE_ENV === 'production' ? parseInt(process.env.PORT || '') || {{.BackendPort}} : {{.BackendPort}};

// API-Endpunkte; weitere lassen sich hier ergänzen
app.get('/api/hello', async () => {
  return { message: 'Hello from the backend!' };
});

// Lauscht auf localhost; nginx im selben Container erreicht das Backend über 127.0.0.1
app.listen({ port: Port }).then(
  () => {
    console.log(`Server läuft auf Port ${Port}`);
  },
  (err) => {
    console.error(err);
    process.exit(1);
  },
);
)TEXT";

}  // namespace textbausteine
