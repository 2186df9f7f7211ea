#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "project_fields.h"
#include "template.h"
#include "test_support.h"
#include "textbausteine/backend_ts_config.h"
#include "textbausteine/docker_compose.h"
#include "textbausteine/medium_project_docker_compose.h"
#include "textbausteine/medium_project_express_index.h"
#include "textbausteine/medium_project_fastify_index.h"
#include "textbausteine/small_web_project_dockerfile.h"
#include "textbausteine/small_web_project_express_index.h"
#include "textbausteine/small_web_project_fastify_index.h"
#include "textbausteine/small_web_project_index_html.h"

namespace {

std::string render(std::string_view text, const Config& config) {
  return test_support::renderText(text, templateFields(config));
}

const Config shop{"shop", "express", 8800, 0, 0, "", ""};

using test_support::firstOutOfOrder;
using test_support::instructions;
using test_support::occurrences;

}  // namespace

TEST(BackendTsConfig, RendersUnchangedAndKeepsItsMemberOrder) {
  const std::string text(textbausteine::BackendTsConfigTemplate);
  EXPECT_EQ(render(text, shop), text);
  EXPECT_EQ(render(text, Config{"", "fastify", -1, 2, 3, "x", ""}), text);

  auto json = nlohmann::ordered_json::parse(text);
  std::vector<std::string> topLevel, options;
  for (auto& [key, value] : json.items()) topLevel.push_back(key);
  for (auto& [key, value] : json["compilerOptions"].items()) options.push_back(key);
  EXPECT_EQ(topLevel, (std::vector<std::string>{"compilerOptions", "include", "exclude"}));
  EXPECT_EQ(options, (std::vector<std::string>{"target", "lib", "module", "strict", "esModuleInterop", "skipLibCheck",
                                               "forceConsistentCasingInFileNames", "outDir", "rootDir"}));
  // the ES level the images' Node.js runs, without the browser's DOM types;
  // CommonJS, which ts-node and node load without a "type" in package.json
  EXPECT_EQ(json["compilerOptions"]["target"], "es2024");
  EXPECT_EQ(json["compilerOptions"]["lib"], nlohmann::ordered_json::parse(R"(["es2024"])"));
  EXPECT_EQ(json["compilerOptions"]["module"], "commonjs");
  EXPECT_EQ(json["compilerOptions"]["strict"], true);
  EXPECT_EQ(json["compilerOptions"]["outDir"], "./dist");
  EXPECT_EQ(json["include"], nlohmann::ordered_json::parse(R"(["src/**/*"])"));
  EXPECT_EQ(json["exclude"], nlohmann::ordered_json::parse(R"(["node_modules", "dist"])"));
}

TEST(SmallWebEntryPoints, HoldThePortTwiceAndTheStatementsInOrder) {
  struct Case {
    std::string name;
    std::string_view text;
    std::vector<std::string> inOrder;
  };
  const Case cases[] = {
      {"express",
       textbausteine::SmallWebProjectExpressIndexTemplate,
       {"import express, { NextFunction, Request, Response } from 'express';", "import compression from 'compression';",
        "import dotenv from 'dotenv';", "import { STATUS_CODES } from 'http';", "import path from 'path';",
        "dotenv.config({ quiet: true });", "const app = express();", "app.disable('x-powered-by');",
        // Traefik, the one hop in front
        "app.set('trust proxy', 1);", "const NODE_ENV = process.env.NODE_ENV || 'dev';",
        "NODE_ENV === 'production' ? parseInt(process.env.PORT || '') || 9123 : 9123;",
        // the headers and the compression come before anything that answers
        "const securityHeaders = {", "res.set(securityHeaders);", "app.use(compression());",
        "path.join(__dirname, 'static')", "app.use(express.static(staticDir));",
        // Express 5 rejects a bare '*'; this form also matches "/".
        "app.get('/{*path}'", "if (path.extname(req.path) !== '') {", "res.status(404)",
        "res.sendFile(path.join(staticDir, 'index.html'));",
        // every other method: our own short 404, not express's page
        "app.use((req, res) => {\n  res.status(404).type('text/plain').send(STATUS_CODES[404]);",
        // the error handler: the status of the error, its stack to the log only
        "app.use((err: Error & { status?: number }, req: Request, res: Response, next: NextFunction) => {",
        "if (status >= 500) console.error(err);", "res.status(status).type('text/plain').send(STATUS_CODES[status]",
        "const server = app.listen(Port,", "console.log(`Server läuft auf Port ${Port}`)", "server.close(",
        "server.closeIdleConnections();", "server.closeAllConnections()", "process.once('SIGTERM', shutdown);",
        "process.once('SIGINT', shutdown);"}},
      {"fastify",
       textbausteine::SmallWebProjectFastifyIndexTemplate,
       {"import fastify, { FastifyError, FastifyReply, FastifyRequest } from 'fastify';", "import dotenv from 'dotenv';",
        "import { STATUS_CODES } from 'http';", "import path from 'path';",
        "import fastifyCompress from '@fastify/compress';", "import fastifyStatic from '@fastify/static';",
        "dotenv.config({ quiet: true });", "const securityHeaders = {", "const app = fastify({",
        // addresses, not a hop count: loopback and the private ranges Traefik's network lies in
        "trustProxy: ['loopback', 'uniquelocal'],", "forceCloseConnections: 'idle',",
        "return503OnClosing: false,", "frameworkErrors:", ".headers(securityHeaders).type('text/plain')",
        "const NODE_ENV = process.env.NODE_ENV || 'dev';",
        "NODE_ENV === 'production' ? parseInt(process.env.PORT || '', 10) || 9123 : 9123;",
        "app.addHook('onRequest', async (request, reply) => {\n  reply.headers(securityHeaders);",
        "app.register(fastifyCompress);",
        "app.register(fastifyStatic, {\n  root: path.join(__dirname, 'static'),\n});",
        // what the static plugin does not find: a 404 for a file, index.html for a route
        "app.setNotFoundHandler((request, reply) => {", "path.extname(pathname) !== ''", "reply.code(404)",
        "return reply.sendFile('index.html');", "app.setErrorHandler((error: FastifyError, request, reply) => {",
        "console.error(error);", "app.listen({ port: Port, host: '0.0.0.0' }", "console.error(err);",
        "process.exit(1);", "console.log(`Server läuft unter ${address}`)", "app.server.closeAllConnections()",
        "app.close()", "process.once('SIGTERM', shutdown);", "process.once('SIGINT', shutdown);"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string rendered = render(c.text, Config{"shop", c.name, 9123, 0, 0, "", ""});
    EXPECT_EQ(occurrences(rendered, "9123"), 2u);
    EXPECT_EQ(firstOutOfOrder(rendered, c.inOrder), "");
    EXPECT_EQ(rendered.find("{{"), std::string::npos);
    // A failed listen must not pass for a running server.
    EXPECT_EQ(firstOutOfOrder(rendered, {"process.exit(1)", "Server läuft"}), "");
    // The site is served at /, not below a prefix.
    EXPECT_EQ(rendered.find("prefix"), std::string::npos);
    // Nothing sends an error's stack or the error itself to the client.
    EXPECT_EQ(rendered.find(".stack"), std::string::npos);
    EXPECT_EQ(rendered.find("send(err"), std::string::npos);
    EXPECT_EQ(rendered.find("send(error)"), std::string::npos);
  }
}

TEST(SmallWebDockerfile, InstructionsInOrderWithTheRuntimeLayoutOfTheScript) {
  const std::string rendered =
      render(textbausteine::SmallWebProjectDockerfileTemplate, Config{"shop", "express", 9123, 0, 0, "", ""});
  EXPECT_EQ(instructions(rendered),
            (std::vector<std::string>{
                "FROM node:26-trixie-slim AS build",
                "WORKDIR /usr/src/app/backend",
                "COPY backend/package.json backend/package-lock.json ./",
                "RUN npm ci",
                "COPY backend ./",
                "RUN npm run build",
                "FROM node:26-trixie-slim AS dependencies",
                "WORKDIR /usr/src/app/backend",
                "COPY backend/package.json backend/package-lock.json ./",
                "RUN npm ci --omit=dev",
                "FROM node:26-trixie-slim",
                "ENV NODE_ENV=production",
                "WORKDIR /usr/src/app",
                "COPY --from=dependencies /usr/src/app/backend/node_modules ./node_modules",
                // the build script puts the static site into dist/static, beside dist/index.js
                "COPY --from=build /usr/src/app/backend/dist ./dist",
                "USER 1000:1000",
                "EXPOSE 9123",
                "HEALTHCHECK --interval=30s --timeout=5s --start-period=10s --retries=3 \\",
                "CMD [\"node\", \"dist/index.js\"]",
            }));
  // the health check asks the running server for its first page, on the port it serves
  EXPECT_NE(rendered.find("  CMD [\"node\", \"-e\", \"fetch('http://127.0.0.1:' + (process.env.PORT || 9123) + '/')"),
            std::string::npos)
      << rendered;
  for (const std::string phase : {"# Build-Phase", "# Produktionsphase", "# Startkommando"}) {
    EXPECT_NE(std::string(textbausteine::SmallWebProjectDockerfileTemplate).find(phase), std::string::npos) << phase;
  }
}

TEST(DockerCompose, LabelsCarryTheNameAndTheBackendPort) {
  std::string rendered = render(textbausteine::DockerComposeTemplate, Config{"shop", "express", 8800, 4711, 3123, "", ""});
  // no "version": Compose ignores it
  EXPECT_TRUE(rendered.starts_with("\nservices:\n")) << rendered;
  EXPECT_EQ(firstOutOfOrder(rendered, {"    image: \"shop\"\n", "    restart: \"unless-stopped\"\n", "    init: true\n",
                                       "    networks:\n"}),
            "");
  EXPECT_EQ(firstOutOfOrder(rendered,
                            {"\"traefik.enable=true\"", "\"traefik.http.routers.shop.rule=Host(`shop.example.com`)\"",
                             "\"traefik.http.routers.shop.entrypoints=websecure,publicwebsecure\"",
                             "\"traefik.http.services.shop.loadbalancer.server.port=8800\"",
                             "\"traefik.http.routers.shop.service=shop\"",
                             "\"traefik.http.routers.shop.tls.certresolver=myresolver\""}),
            "");
  EXPECT_EQ(occurrences(rendered, "8800"), 1u);
  // The nginx and frontend ports belong to the medium kind.
  EXPECT_EQ(occurrences(rendered, "4711"), 0u);
  EXPECT_EQ(occurrences(rendered, "3123"), 0u);

  std::string unnamed = render(textbausteine::DockerComposeTemplate, Config{"", "express", 8800, 0, 0, "", ""});
  EXPECT_NE(unnamed.find("\n  \"\":\n"), std::string::npos);
}

// What a team runs: an image name to push, no fixed container name (it
// would forbid --scale and collide between two checkouts), rotated logs, a
// grace period the server's deadline fits in, and Traefik's HSTS and
// compression on the project's own router, whose middlewares are all defined.
TEST(DockerCompose, BothKindsNameTheImageRotateTheLogsAndAddHstsAndCompression) {
  const Config config{"shop", "express", 8800, 4711, 3123, "", "cra"};
  for (std::string_view text : {textbausteine::DockerComposeTemplate, textbausteine::MediumProjectDockerComposeTemplate}) {
    const std::string rendered = render(text, config);
    SCOPED_TRACE(rendered);
    EXPECT_EQ(rendered.find("container_name"), std::string::npos);
    EXPECT_EQ(rendered.find("version:"), std::string::npos);
    EXPECT_NE(rendered.find("    image: \"shop\"\n"), std::string::npos);
    EXPECT_NE(rendered.find("    logging:\n      driver: \"json-file\"\n      options:\n        max-size: \"10m\"\n"
                            "        max-file: \"3\"\n"),
              std::string::npos);
    EXPECT_NE(rendered.find("\"traefik.http.middlewares.shop-headers.headers.stsSeconds=31536000\""), std::string::npos);
    EXPECT_NE(rendered.find("\"traefik.http.middlewares.shop-headers.headers.stsIncludeSubdomains=true\""),
              std::string::npos);
    EXPECT_EQ(rendered.find("stsPreload"), std::string::npos);
    EXPECT_NE(rendered.find("\"traefik.http.middlewares.shop-compress.compress=true\""), std::string::npos);
    // every middleware the router names is one this file defines
    std::smatch used;
    ASSERT_TRUE(std::regex_search(rendered, used, std::regex(R"re("traefik\.http\.routers\.shop\.middlewares=([^"]+)")re")));
    std::istringstream names(used[1].str());
    int count = 0;
    for (std::string name; std::getline(names, name, ',');) {
      ++count;
      EXPECT_NE(rendered.find("\"traefik.http.middlewares." + name + "."), std::string::npos) << name;
    }
    EXPECT_EQ(count, 2);
    // the router, its entry points and resolver keep their names
    EXPECT_NE(rendered.find("\"traefik.http.routers.shop.entrypoints=websecure,publicwebsecure\""), std::string::npos);
    EXPECT_NE(rendered.find("\"traefik.http.routers.shop.tls.certresolver=myresolver\""), std::string::npos);
  }
}

// Every backend ends on a stop signal within a deadline below the 10 s
// after which Docker kills, and the compose files wait at least that long;
// none logs dotenv's line at every start.
TEST(BackendEntryPoints, EndWithinADeadlineTheComposeGracePeriodCovers) {
  auto graceMs = [](std::string_view text) {
    std::smatch m;
    const std::string s(text);
    EXPECT_TRUE(std::regex_search(s, m, std::regex(R"(\n    stop_grace_period: "(\d+)s"\n)")));
    return m.empty() ? 0 : std::stoi(m[1]) * 1000;
  };
  const int smallGrace = graceMs(textbausteine::DockerComposeTemplate);
  const int mediumGrace = graceMs(textbausteine::MediumProjectDockerComposeTemplate);
  struct Case {
    std::string what;
    std::string_view text;
    int graceMs;
  };
  const Case cases[] = {
      {"small, express", textbausteine::SmallWebProjectExpressIndexTemplate, smallGrace},
      {"small, fastify", textbausteine::SmallWebProjectFastifyIndexTemplate, smallGrace},
      {"medium, express", textbausteine::MediumProjectExpressIndexTemplate, mediumGrace},
      {"medium, fastify", textbausteine::MediumProjectFastifyIndexTemplate, mediumGrace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text(c.text);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(\nconst shutdownDeadlineMs = (\d+);\n)")));
    const int deadline = std::stoi(m[1]);
    EXPECT_GT(deadline, 0);
    EXPECT_LT(deadline, 10000);
    // time left to close what remains and exit
    EXPECT_GE(c.graceMs - deadline, 1000);
    // the deadline's timer keeps no process alive that has ended its work
    EXPECT_NE(text.find("closeAllConnections(), shutdownDeadlineMs).unref();"), std::string::npos);
    EXPECT_EQ(firstOutOfOrder(text, {"function shutdown() {", "process.once('SIGTERM', shutdown);"}), "");
    EXPECT_NE(text.find("dotenv.config({ quiet: true });"), std::string::npos);
    EXPECT_EQ(text.find("dotenv.config();"), std::string::npos);
  }
}

// Kind a's backend stands alone behind Traefik: both frameworks send the
// same headers, and the policy's rules are ones the first page keeps (no
// inline style or script, its stylesheet from the site itself).
TEST(SmallWebEntryPoints, SendTheSameSecurityHeadersThatTheFirstPageMeets) {
  auto headersOf = [](std::string_view text) {
    const std::string s(text);
    std::size_t start = s.find("const securityHeaders = {\n");
    std::size_t end = s.find("\n};\n", start);
    EXPECT_NE(start, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    return start == std::string::npos || end == std::string::npos ? std::string() : s.substr(start, end - start);
  };
  const std::string express = headersOf(textbausteine::SmallWebProjectExpressIndexTemplate);
  EXPECT_EQ(headersOf(textbausteine::SmallWebProjectFastifyIndexTemplate), express);
  for (const std::string header :
       {"'Content-Security-Policy':", "'Referrer-Policy': 'strict-origin-when-cross-origin',",
        "'X-Content-Type-Options': 'nosniff',"}) {
    EXPECT_NE(express.find(header), std::string::npos) << header;
  }
  for (const std::string rule : {"default-src 'self'", "frame-ancestors 'self'", "object-src 'none'"}) {
    EXPECT_NE(express.find(rule), std::string::npos) << rule;
  }
  EXPECT_EQ(express.find("unsafe"), std::string::npos);
  EXPECT_EQ(express.find("style-src"), std::string::npos);  // default-src 'self' holds for the stylesheet

  const std::string page = render(textbausteine::SmallWebProjectIndexHtmlTemplate, shop);
  for (const std::string inline_ : {"<style", "<script", " style=", " onload=", "javascript:"}) {
    EXPECT_EQ(page.find(inline_), std::string::npos) << inline_;
  }
  EXPECT_NE(page.find("<link rel=\"stylesheet\" href=\"/style.css\">"), std::string::npos);
  EXPECT_EQ(render(textbausteine::SmallWebProjectStyleCssTemplate, shop).find("url("), std::string::npos);
}
