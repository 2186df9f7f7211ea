#pragma once

#include <string_view>

namespace textbausteine {

// backend/src/index.ts of the small web kind with fastify: serves the static
// site that lies beside the running script.
inline constexpr std::string_view SmallWebProjectFastifyIndexTemplate = R"TEXT(import fastify from 'fastify';
import dotenv from 'dotenv';
import path from 'path';
import fastifyStatic from '@fastify/static';

// Lädt die Variablen einer .env-Datei in die Umgebung
dotenv.config();

const app = fastify();

// Umgebung wählen; außerhalb der Produktion ist der Port fest
const NODE_ENV = process.env.NODE_ENV || 'dev';
const Port = NODE_ENV === 'production' ? parseInt(process.env.PORT || '', 10) || {{.BackendPort}} : {{.BackendPort}};

// Statische Dateien aus dem Verzeichnis static neben diesem Skript; das Präfix ist optional
app.register(fastifyStatic, {
  root: path.join(__dirname, 'static'),
  prefix: '/static/',
});

// Jeder GET-Pfad antwortet mit index.html (Routing im Browser)
app.get('*', (request, reply) => {
  reply.sendFile('index.html');
});

// Auf allen Schnittstellen lauschen, damit der Proxy den Container erreicht
app.listen({ port: Port, host: '0.0.0.0' }, (err, address) => {
  if (err) {
    console.error(err);
    process.exit(1);
  }
  console.log(`Server läuft unter ${address}`);
});
)TEXT";

}  // namespace textbausteine
