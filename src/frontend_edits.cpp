#include "frontend_edits.h"

#include <string>

#include "messages.h"

namespace {

TextEditStep edit(std::string path, std::vector<TextReplacement> replacements, std::string purpose) {
  return TextEditStep{std::move(path), std::move(replacements), std::move(purpose)};
}

std::string title(std::string_view name) { return "<title>" + std::string(name) + "</title>"; }

// The template's note on the choice goes with it: the pitfall it warns of is
// that a new build shows only once every tab of the app has been closed.
constexpr std::string_view craUnregister = R"TEXT(// If you want your app to work offline and load faster, you can change
// unregister() to register() below. Note this comes with some pitfalls.
// Learn more about service workers: https://cra.link/PWA
serviceWorkerRegistration.unregister();
)TEXT";

constexpr std::string_view craRegister = R"TEXT(// Der Service Worker hält die App offline bereit und lädt sie schneller.
// Eine neue Version zeigt sich erst, wenn alle Tabs der App geschlossen waren.
// Mehr dazu: https://cra.link/PWA
serviceWorkerRegistration.register();
)TEXT";

// The worker's navigation route answers every navigation with the app's
// page, and its image route keeps every same-origin PNG in a cache of its
// own; the API's addresses go to the network, so that its headers decide.
constexpr std::string_view craUnderscoreSkip = R"TEXT(    // If this is a URL that starts with /_, skip.
    if (url.pathname.startsWith('/_')) {
      return false;
    }
)TEXT";

constexpr std::string_view craApiSkip = R"TEXT(
    // Die API des Backends (/api und alles darunter) antwortet selbst, auch
    // im Browser-Tab; ob und wie lange, bestimmen ihre eigenen Header.
    if (url.pathname === '/api' || url.pathname.startsWith('/api/')) {
      return false;
    }
)TEXT";

constexpr std::string_view craImageRoute =
    "  ({ url }) => url.origin === self.location.origin && url.pathname.endsWith('.png'),\n";

constexpr std::string_view craImageRouteWithoutApi = R"TEXT(  // Bilder der API (unter /api/) hält der Worker nicht vor: das bestimmt das Backend
  ({ url }) =>
    url.origin === self.location.origin && url.pathname.endsWith('.png') && !url.pathname.startsWith('/api/'),
)TEXT";

}  // namespace

std::vector<TextEditStep> createReactAppEdits(std::string_view projectName) {
  const std::string name(projectName);
  return {
      edit("frontend/src/index.tsx", {{std::string(craUnregister), std::string(craRegister)}},
           tr("der Service Worker wird registriert")),
      edit("frontend/src/service-worker.ts",
           {{std::string(craUnderscoreSkip), std::string(craUnderscoreSkip) + std::string(craApiSkip)},
            {std::string(craImageRoute), std::string(craImageRouteWithoutApi)}},
           tr("der Service Worker lässt Aufrufe von /api beim Backend")),
      edit("frontend/public/manifest.json",
           {{"\"short_name\": \"React App\",\n  \"name\": \"Create React App Sample\",",
             "\"short_name\": \"" + name + "\",\n  \"name\": \"" + name + "\","}},
           tr("name und short_name: %s", {name})),
      edit("frontend/public/index.html", {{title("React App"), title(name)}}, tr("Titel: %s", {name})),
  };
}

std::vector<TextEditStep> viteEdits(std::string_view projectName) {
  // create-vite titles the page after the directory it makes.
  return {edit("frontend/index.html", {{title("frontend"), title(projectName)}}, tr("Titel: %s", {projectName}))};
}
