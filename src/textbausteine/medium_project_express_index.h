#pragma once

#include <string_view>

namespace textbausteine {

// backend/src/index.ts of the medium kind with express: the JSON API that
// nginx forwards "/api" to.
inline constexpr std::string_view MediumProjectExpressIndexTemplate = R"TEXT(import express from 'express';
import dotenv from 'dotenv';

// Lädt die Variablen einer .env-Datei in die Umgebung
dotenv.config();

const app = express();

// Umgebung wählen; außerhalb der Produktion ist der Port fest
const NODE_ENV = process.env.NODE_ENV || 'dev';
const Port = NODE_ENV === 'production' ? parseInt(process.env.PORT || '') || {{.BackendPort}} : {{.BackendPort}};

// JSON-Inhalte aller Anfragen auswerten
app.use(express.json());

// API-Endpunkte; weitere lassen sich hier ergänzen
app.get('/api/hello', (req, res) => {
  res.json({ message: 'Hello from the backend!' });
});

// Express 5 übergibt ein gescheitertes Lauschen (Port belegt) diesem Callback
app.listen(Port, (error) => {
  if (error) {
    console.error(error);
    process.exit(1);
  }
  console.log(`Server läuft auf Port ${Port}`);
});
)TEXT";

}  // namespace textbausteine
