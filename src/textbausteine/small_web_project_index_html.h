#pragma once

#include <string_view>

namespace textbausteine {

// backend/src/static/index.html of the small web kind, written only where the
// site has none yet: the first page a fresh project shows. Its style is a
// file of the site (style.css beside it), as the server's
// Content-Security-Policy allows no inline style; the link is absolute, so
// that the page is styled at every path it answers.
inline constexpr std::string_view SmallWebProjectIndexHtmlTemplate = R"TEXT(<!doctype html>
<html lang="de">
<head>
  <meta charset="utf-8">
  <meta name="viewport" content="width=device-width, initial-scale=1">
  <title>{{.DirName}}</title>
  <link rel="stylesheet" href="/style.css">
</head>
<body>
  <main>
    <h1>{{.DirName}}</h1>
    <p>Das Backend läuft und liefert diese Seite aus.</p>
    <p>Lege die Dateien deiner Website in <code>backend/src/static/</code> ab;
       diese Seite ist <code>backend/src/static/index.html</code> und darf ersetzt werden.</p>
  </main>
</body>
</html>
)TEXT";

// backend/src/static/style.css of the small web kind, written only where the
// site has none yet: the first page's style.
inline constexpr std::string_view SmallWebProjectStyleCssTemplate = R"TEXT(body { margin: 0; min-height: 100vh; display: grid; place-items: center;
       font-family: system-ui, sans-serif; background: #f4f5f7; color: #1f2933; }
main { max-width: 36rem; padding: 2rem; background: #fff; border-radius: 0.75rem;
       box-shadow: 0 1px 4px rgba(0, 0, 0, 0.1); }
h1 { margin-top: 0; }
code { background: #eef0f3; padding: 0.1rem 0.3rem; border-radius: 0.25rem; }
)TEXT";

}  // namespace textbausteine
