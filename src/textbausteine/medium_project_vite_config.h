#pragma once

#include <string_view>

namespace textbausteine {

// frontend/vite.config.ts of the medium kind's Vite frontend, in place of
// create-vite's own: the React plugin, the PWA plugin (its icons made from
// the favicon at build time by the assets generator installed beside it;
// its worker leaves navigations into the API to the network), and the
// development server on the frontend port, forwarding "/api" and what lies
// below it to the backend. It carries what the package.json edits do for create-react-app.
// The manifest's icons are the names the generator's default preset writes;
// the plugin writes the theme colour into index.html too, so it stands here
// only.
inline constexpr std::string_view MediumProjectViteConfigTemplate = R"TEXT(import react from '@vitejs/plugin-react'
import { defineConfig } from 'vite'
import { VitePWA } from 'vite-plugin-pwa'

export default defineConfig({
  plugins: [
    react(),
    VitePWA({
      // Eine neue Version der App ersetzt die alte ohne Rückfrage
      registerType: 'autoUpdate',
      // Die Icons des Manifests entstehen beim Bauen aus dem Favicon
      pwaAssets: { image: 'public/favicon.svg' },
      manifest: {
        name: '{{.DirName}}',
        short_name: '{{.DirName}}',
        // Farbe der Titelleiste der installierten App; das Plugin setzt sie auch in index.html
        theme_color: '#ffffff',
        background_color: '#ffffff',
        // Ein Browser bietet die Installation nur mit Icons in 192 und 512 Pixeln an;
        // das maskierbare Icon füllt die runden und eckigen Formen der Startbildschirme
        icons: [
          { src: 'pwa-192x192.png', sizes: '192x192', type: 'image/png' },
          { src: 'pwa-512x512.png', sizes: '512x512', type: 'image/png' },
          { src: 'maskable-icon-512x512.png', sizes: '512x512', type: 'image/png', purpose: 'maskable' },
        ],
      },
      workbox: {
        // Aufrufe der API im Browser-Tab (/api und alles darunter, mit oder ohne
        // Query) gehen ans Backend, nicht an die Seite der App; es bestimmt auch ihr Caching
        navigateFallbackDenylist: [/^\/api([/?]|$)/],
      },
    }),
  ],
  server: {
    // Entwicklungsserver: fester Port; ist er belegt, bricht der Start ab
    port: {{.FrontendPort}},
    strictPort: true,
    // API-Aufrufe gehen an das Backend: /api und alles darunter, nicht aber /apifoo
    // (ein Schlüssel, der mit ^ beginnt, ist ein regulärer Ausdruck über Pfad und Query)
    proxy: {
      '^/api([/?]|$)': 'http://localhost:{{.BackendPort}}',
    },
  },
})
)TEXT";

}  // namespace textbausteine
