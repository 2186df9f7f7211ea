// Preloaded (node --require) into a generated backend by the integration
// suite only, never part of a project: GET /__seen answers with the client's
// address and scheme as the app's framework works them out from the app's
// own proxy settings (req.ip and req.protocol, fastify's request.ip and
// request.protocol).
const { createRequire } = require('node:module');
const diagnostics = require('node:diagnostics_channel');
const path = require('node:path');

const route = '/__seen';
// the app's packages, found from its entry script as the app finds them
const fromApp = createRequire(path.resolve(process.argv[1] || 'index.js'));

function resolves(name) {
  try {
    fromApp.resolve(name);
    return true;
  } catch {
    return false;
  }
}

// express: handle() gives each request the app's prototype, whose ip and
// protocol read the app's "trust proxy", before it routes it
if (resolves('express')) {
  const application = fromApp('express').application;
  const handle = application.handle;
  application.handle = function (req, res, callback) {
    if (req.url !== route) return handle.call(this, req, res, callback);
    Object.setPrototypeOf(req, this.request);
    res.setHeader('content-type', 'application/json');
    res.end(JSON.stringify({ ip: req.ip, protocol: req.protocol }));
  };
}

// fastify announces each new instance here, before the app adds its routes
diagnostics.subscribe('fastify.initialization', ({ fastify }) => {
  fastify.addHook('onRequest', async (request, reply) => {
    if (request.url === route) return reply.send({ ip: request.ip, protocol: request.protocol });
  });
});
