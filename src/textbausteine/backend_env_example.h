#pragma once

#include <string_view>

namespace textbausteine {

// backend/.env.example of both web kinds: the settings the backend reads from
// backend/.env (dotenv), with the values the project was made with. It is
// kept in git; the .env made from it is not, nor does the image get it.
inline constexpr std::string_view BackendEnvExampleTemplate = R"TEXT(# Die Einstellungen des Backends, beim Start aus backend/.env gelesen.
# Diese Datei nach backend/.env kopieren und die Kopie anpassen; Git und
# das Image lassen .env aus, es darf also enthalten, was nicht geteilt wird.
NODE_ENV=development
PORT={{.BackendPort}}
)TEXT";

}  // namespace textbausteine
