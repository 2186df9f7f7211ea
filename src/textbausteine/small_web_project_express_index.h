#pragma once

#include <string_view>

namespace textbausteine {

// backend/src/index.ts of the small web kind with express: serves the static
// site that lies beside the running script.
inline constexpr std::string_view SmallWebProjectExpressIndexTemplate = R"TEXT(import express from 'express';
import dotenv from 'dotenv';
import path from 'path';

// Load the variables of a .env file into the environment
dotenv.config();

const app = express();

// Choose the environment; outside production the port is fixed
const NODE_ENV = process.env.NODE_ENV || 'dev';
const Port = NODE_ENV === 'production' ? parseInt(process.env.PORT || '') || {{.BackendPort}} : {{.BackendPort}};

// Serve the static files from the directory static beside this script
const staticDir = path.join(__dirname, 'static');
app.use(express.static(staticDir));

// Every other GET path answers with index.html (client-side routing)
app.get('/{*path}', (req, res) => {
  res.sendFile(path.join(staticDir, 'index.html'));
});

// Express 5 hands a failed listen (a port in use) to this callback
app.listen(Port, (error) => {
  if (error) {
    console.error(error);
    process.exit(1);
  }
  console.log(`Server läuft auf Port ${Port}`);
});
)TEXT";

}  // namespace textbausteine
