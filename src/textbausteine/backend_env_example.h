#pragma once

#include <string_view>

namespace textbausteine {

// backend/.env.example of both web kinds: the settings the backend reads from
// backend/.env (dotenv), with the values the project was made with. It is
// kept in git; the .env made from it is not, nor does the image get it.
inline constexpr std::string_view BackendEnvExampleTemplate = R"TEXT(# The backend's settings, read from backend/.env when it starts.
# Copy this file to backend/.env and change the copy; git and the image
# build leave .env out, so it may hold what must not be shared.
NODE_ENV=development
PORT={{.BackendPort}}
)TEXT";

}  // namespace textbausteine
