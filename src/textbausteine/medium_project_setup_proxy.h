#pragma once

#include <string_view>

namespace textbausteine {

// frontend/src/setupProxy.js of the medium kind's create-react-app frontend:
// react-scripts loads it into its development server, which forwards "/api"
// and what lies below it to the backend. It takes the place of package.json's
// "proxy" member, with which the current development server refuses to start
// on a machine without a private IPv4 address. http-proxy-middleware 3 is the
// line that react-scripts can load (its require() of this file takes
// CommonJS only) and whose pathFilter sees the path without the query.
inline constexpr std::string_view MediumProjectSetupProxyTemplate = R"TEXT(// Der Entwicklungsserver ({{.FrontendStartCommand}}) leitet API-Aufrufe an das Backend weiter:
// /api und alles darunter, nicht aber /apifoo. react-scripts lädt diese Datei
// selbst; im Build der App kommt sie nicht vor.
const { createProxyMiddleware } = require('http-proxy-middleware');

module.exports = function setupProxy(app) {
  app.use(
    createProxyMiddleware({
      target: 'http://localhost:{{.BackendPort}}',
      changeOrigin: true,
      pathFilter: (path) => path === '/api' || path.startsWith('/api/'),
    }),
  );
};
)TEXT";

}  // namespace textbausteine
