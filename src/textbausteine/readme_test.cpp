// The files a team reads first: the README of each kind and the backend's
// .env.example, as they render from the answers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project_fields.h"
#include "test_support.h"
#include "textbausteine/backend_env_example.h"
#include "textbausteine/medium_project_readme.h"
#include "textbausteine/small_web_project_readme.h"

namespace {

std::string render(std::string_view text, const Config& config) {
  return test_support::renderText(text, templateFields(config));
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The lines of the first fenced block after `heading`.
std::vector<std::string> blockAfter(const std::string& text, const std::string& heading) {
  std::size_t at = text.find(heading);
  if (at == std::string::npos) return {};
  at = text.find("```sh\n", at);
  if (at == std::string::npos) return {};
  at += 6;
  const std::size_t end = text.find("```", at);
  std::vector<std::string> lines;
  for (std::size_t start = at, next; start < end; start = next + 1) {
    next = text.find('\n', start);
    lines.push_back(text.substr(start, next - start));
  }
  return lines;
}

}  // namespace

TEST(ProjectReadme, EachKindNamesItsCommandsPortsAndFiles) {
  struct Case {
    std::string what;
    std::string_view text;
    Config config;
    std::vector<std::string> develop;  // the first block under "## Entwickeln"
    std::vector<std::string> parts;    // what else it says
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"a, express", textbausteine::SmallWebProjectReadmeTemplate, Config{"shop", "express", 8800, 0, 0, "", ""},
       {"cd backend", "npm install", "npm run dev"},
       {"# shop\n", "mit express", "http://localhost:8800/", "docker build -t shop .",
        "docker run --rm -p 8800:8800 shop", "docker compose up --build", "| 8800 | das Backend",
        "`backend/.env.example`", "npm run lint", "npm test", "`docker-compose.yml`", "`shop.example.com`"},
       {"nginx", "frontend/"}},
      {"a, fastify", textbausteine::SmallWebProjectReadmeTemplate, Config{"web-1", "fastify", 9000, 0, 0, "", ""},
       {"cd backend", "npm install", "npm run dev"},
       {"# web-1\n", "mit fastify", "docker run --rm -p 9000:9000 web-1"},
       {"express"}},
      {"b, create-react-app", textbausteine::MediumProjectReadmeTemplate,
       Config{"shop", "express", 9123, 4711, 3456, "", "cra"},
       {"cd backend", "npm install", "npm run dev"},
       {"# shop\n", "angelegt mit create-react-app", "mit express", "```sh\ncd frontend\nnpm install\nnpm start\n```",
        "http://localhost:3456/", "http://localhost:9123/api/hello", "docker run --rm -p 4711:4711 shop",
        "| 3456 | der Entwicklungsserver", "| 9123 | das Backend", "| 4711 | nginx im Image",
        "`frontend/build`", "`nginx/default.conf`", "`docker/start.sh`", "npm run lint"},
       {"Vite", "frontend/dist"}},
      {"b, Vite", textbausteine::MediumProjectReadmeTemplate, Config{"shop", "fastify", 9123, 4711, 3456, "", "vite"},
       {"cd backend", "npm install", "npm run dev"},
       {"angelegt mit Vite", "mit fastify", "```sh\ncd frontend\nnpm install\nnpm run dev\n```", "`frontend/dist`"},
       {"create-react-app", "frontend/build"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = render(c.text, c.config);
    EXPECT_FALSE(has(text, "{{")) << text;
    EXPECT_TRUE(text.starts_with("# ")) << text;  // a heading first, not a blank line
    EXPECT_TRUE(text.ends_with("\n"));
    EXPECT_EQ(blockAfter(text, "## Entwickeln"), c.develop) << text;
    for (const std::string& part : c.parts) EXPECT_TRUE(has(text, part)) << part << "\n" << text;
    for (const std::string& part : c.absent) EXPECT_FALSE(has(text, part)) << part;
    // every fence is closed
    std::size_t fences = 0;
    for (std::size_t at = 0; (at = text.find("```", at)) != std::string::npos; at += 3) ++fences;
    EXPECT_EQ(fences % 2, 0u);
  }
}

TEST(ProjectReadme, EachCommandIsTheProjectsManagers) {
  struct Case {
    std::string what;
    std::string_view text;
    Config config;
    std::vector<std::string> develop, check, build;  // the blocks under these headings
    std::vector<std::string> parts;
  };
  Config small{"shop", "express", 8800, 0, 0, "", ""};
  small.Manager = PackageManager::Pnpm;
  Config medium{"shop", "fastify", 9123, 4711, 3456, "", "cra"};
  medium.Manager = PackageManager::Bun;
  const Case cases[] = {
      {"a with pnpm", textbausteine::SmallWebProjectReadmeTemplate, small,
       {"cd backend", "pnpm install", "pnpm run dev"},
       {"cd backend", "pnpm test", "pnpm run lint"},
       {"cd backend", "pnpm run build", "pnpm start"},
       {"die Tests, die `pnpm test` ausführt"}},
      // bun's own test and start are no script runners
      {"b with bun", textbausteine::MediumProjectReadmeTemplate, medium,
       {"cd backend", "bun install", "bun run dev"},
       {"cd backend", "bun run test", "bun run lint"},
       {"cd frontend", "bun run build"},
       {"```sh\ncd frontend\nbun install\nbun run start\n```", "`bun run build` in `backend/`",
        "die Tests, die `bun run test` ausführt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = render(c.text, c.config);
    EXPECT_EQ(blockAfter(text, "## Entwickeln"), c.develop) << text;
    EXPECT_EQ(blockAfter(text, "## Testen und prüfen"), c.check) << text;
    EXPECT_EQ(blockAfter(text, "## Bauen und starten"), c.build) << text;
    for (const std::string& part : c.parts) EXPECT_TRUE(has(text, part)) << part << "\n" << text;
    // npm is named nowhere (pnpm's name aside)
    for (std::size_t at = 0; (at = text.find("npm", at)) != std::string::npos; ++at) {
      EXPECT_TRUE(at > 0 && text[at - 1] == 'p') << text.substr(at > 20 ? at - 20 : 0, 40);
    }
  }
}

TEST(BackendEnvExample, HoldsTheSettingsTheBackendReadsWithTheProjectsPort) {
  for (const Config& config : {Config{"shop", "express", 8800, 0, 0, "", ""},
                               Config{"shop", "fastify", 9123, 4711, 3456, "", "vite"}}) {
    const std::string text = render(textbausteine::BackendEnvExampleTemplate, config);
    std::vector<std::string> settings;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = text.substr(start, end - start);
      if (!line.empty() && !line.starts_with('#')) settings.push_back(line);
    }
    EXPECT_EQ(settings, (std::vector<std::string>{"NODE_ENV=development",
                                                  "PORT=" + std::to_string(config.BackendPort)}));
  }
}
