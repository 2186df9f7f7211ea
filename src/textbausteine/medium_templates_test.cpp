// The medium kind's template texts, rendered.

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <vector>

#include "project_fields.h"
#include "template.h"
#include "test_support.h"
#include "textbausteine/docker_compose.h"
#include "textbausteine/medium_project_docker_compose.h"
#include "textbausteine/medium_project_dockerfile.h"
#include "textbausteine/medium_project_express_index.h"
#include "textbausteine/medium_project_fastify_index.h"
#include "textbausteine/medium_project_nginx_conf.h"
#include "textbausteine/medium_project_start_script.h"
#include "textbausteine/medium_project_vite_config.h"

namespace {

std::string render(std::string_view text, const Config& config) {
  return test_support::renderText(text, templateFields(config));
}

// Backend 9123, nginx 4711, frontend 3456: each number stands only where its port does.
Config shopWith(std::string frontend) { return Config{"shop", "express", 9123, 4711, 3456, "", std::move(frontend)}; }
const Config shop = shopWith("cra");

// The two frontends and what their Dockerfiles and sites differ in. A
// Config without a frontend (as the dialogue built it before there was a
// choice) renders as create-react-app's.
struct FrontendCase {
  std::string frontend;
  std::string buildDir;
  std::string hashedAssets;  // where the build's content-hashed files lie
};
const FrontendCase frontendCases[] = {
    {"cra", "build", "/static/"},
    {"", "build", "/static/"},
    {"vite", "dist", "/assets/"},
};

using test_support::firstOutOfOrder;
using test_support::instructions;
using test_support::occurrences;

}  // namespace

TEST(MediumDockerfile, InstructionsInOrder) {
  for (const FrontendCase& c : frontendCases) {
    SCOPED_TRACE("frontend \"" + c.frontend + "\"");
    EXPECT_EQ(instructions(render(textbausteine::MediumProjectDockerfileTemplate, shopWith(c.frontend))),
              (std::vector<std::string>{
                  "FROM node:26-trixie-slim AS frontend-build",
                  "WORKDIR /usr/src/app/frontend",
                  "COPY frontend/package.json frontend/package-lock.json ./",
                  "RUN npm ci",
                  "COPY frontend ./",
                  // create-react-app's switch; Vite builds no source maps unless told to
                  "ENV GENERATE_SOURCEMAP=false",
                  "RUN npm run build",
                  "FROM node:26-trixie-slim AS backend-build",
                  "WORKDIR /usr/src/app/backend",
                  "COPY backend/package.json backend/package-lock.json ./",
                  "RUN npm ci",
                  "COPY backend ./",
                  "RUN npm run build",
                  "FROM node:26-trixie-slim AS backend-dependencies",
                  "WORKDIR /usr/src/app/backend",
                  "COPY backend/package.json backend/package-lock.json ./",
                  "RUN npm ci --omit=dev",
                  "FROM nginx:1.30-trixie",
                  "ENV NODE_ENV=production",
                  "RUN apt-get update \\",
                  // the Node stages' own node, the major the backend was built with
                  "COPY --from=backend-build /usr/local/bin/node /usr/local/bin/node",
                  "COPY --from=frontend-build /usr/src/app/frontend/" + c.buildDir + " /var/www/html",
                  "COPY nginx/default.conf /etc/nginx/conf.d/default.conf",
                  "WORKDIR /usr/src/app",
                  "COPY --from=backend-dependencies /usr/src/app/backend/node_modules ./backend/node_modules",
                  "COPY --from=backend-build /usr/src/app/backend/dist ./backend/dist",
                  "COPY docker/start.sh ./start.sh",
                  "EXPOSE 4711",
                  "HEALTHCHECK --interval=30s --timeout=5s --start-period=10s --retries=3 \\",
                  // nginx's image stops with SIGQUIT; the script takes SIGTERM
                  "STOPSIGNAL SIGTERM",
                  "CMD [\"bash\", \"start.sh\"]",
              }));
  }
  const std::string text(textbausteine::MediumProjectDockerfileTemplate);
  for (const std::string phase : {"# Build-Phase", "# Produktionsphase", "# Startkommando"}) {
    EXPECT_NE(text.find(phase), std::string::npos) << phase;
  }
  // the packages the final stage adds, and the user the start script switches to
  EXPECT_NE(text.find(" && apt-get install -y --no-install-recommends libatomic1 \\\n"
                      " && rm -rf /var/lib/apt/lists/* \\\n"
                      " && groupadd --system --gid 10001 backend \\\n"
                      " && useradd --system --uid 10001 --gid backend "),
            std::string::npos);
}

TEST(MediumDockerfile, PortsStandInExposeAndTheHealthCheckOnly) {
  for (const FrontendCase& c : frontendCases) {
    SCOPED_TRACE("frontend \"" + c.frontend + "\"");
    std::string rendered = render(textbausteine::MediumProjectDockerfileTemplate, shopWith(c.frontend));
    EXPECT_EQ(occurrences(rendered, "4711"), 2u);
    // the backend's port is the site's business (nginx/default.conf)
    EXPECT_EQ(occurrences(rendered, "9123"), 0u);
    EXPECT_EQ(occurrences(rendered, "3456"), 0u);
    EXPECT_NE(rendered.find("fetch('http://127.0.0.1:4711/api/')"), std::string::npos);
  }
}

// The site, rendered for each frontend. Every location with an add_header
// of its own must repeat the two headers every answer carries, because
// nginx then drops the server's.
TEST(MediumNginxSite, EveryLocationCarriesTheHeadersOfEveryAnswer) {
  for (const FrontendCase& c : frontendCases) {
    SCOPED_TRACE("frontend \"" + c.frontend + "\"");
    const std::string site = render(textbausteine::MediumProjectNginxConfTemplate, shopWith(c.frontend));
    EXPECT_EQ(site.find("{{"), std::string::npos);
    const std::string nosniff = "add_header X-Content-Type-Options \"nosniff\" always;";
    const std::string referrer = "add_header Referrer-Policy \"strict-origin-when-cross-origin\" always;";
    std::size_t server = site.find("\nserver {\n");
    ASSERT_NE(server, std::string::npos);
    std::size_t firstLocation = site.find("    location ", server);
    ASSERT_NE(firstLocation, std::string::npos);
    const std::string serverLevel = site.substr(server, firstLocation - server);
    EXPECT_EQ(occurrences(serverLevel, "    " + nosniff + "\n"), 1u);
    EXPECT_EQ(occurrences(serverLevel, "    " + referrer + "\n"), 1u);
    int locations = 0, withHeaders = 0;
    for (std::size_t at = site.find("\n    location ", server); at != std::string::npos;
         at = site.find("\n    location ", at + 1)) {
      ++locations;
      std::size_t end = site.find("\n    }\n", at);
      ASSERT_NE(end, std::string::npos);
      const std::string block = site.substr(at, end - at);
      if (block.find("add_header") == std::string::npos) continue;
      ++withHeaders;
      EXPECT_EQ(occurrences(block, nosniff), 1u) << block;
      EXPECT_EQ(occurrences(block, referrer), 1u) << block;
    }
    EXPECT_EQ(locations, 5);
    EXPECT_EQ(withHeaders, 2);
  }
}

TEST(MediumNginxSite, ServesTheBuildCompressedAndForwardsTheApiOnly) {
  for (const FrontendCase& c : frontendCases) {
    SCOPED_TRACE("frontend \"" + c.frontend + "\"");
    const std::string site = render(textbausteine::MediumProjectNginxConfTemplate, shopWith(c.frontend));
    EXPECT_EQ(firstOutOfOrder(site, {"map $http_x_forwarded_proto $forwarded_proto {\n",
                                     "    default $http_x_forwarded_proto;\n", "    \"\"      $scheme;\n",
                                     "server {\n", "    listen 4711;\n", "    root /var/www/html;\n",
                                     "    server_tokens off;\n", "    gzip on;\n", "    gzip_proxied any;\n",
                                     "    proxy_hide_header X-Content-Type-Options;\n",
                                     "    proxy_set_header X-Forwarded-For $proxy_add_x_forwarded_for;\n",
                                     "    proxy_set_header X-Forwarded-Proto $forwarded_proto;\n",
                                     "    location / {\n        try_files $uri $uri/ /index.html;\n    }\n"}),
              "");
    std::smatch types;
    ASSERT_TRUE(std::regex_search(site, types, std::regex(R"(gzip_types ([^;]+);)")));
    for (const std::string type : {"text/css", "text/javascript", "application/javascript", "application/json",
                                   "application/manifest+json", "image/svg+xml"}) {
      EXPECT_NE(types[1].str().find(type), std::string::npos) << type;
    }
    // /api and below, through one loopback port; /apifoo is no API path
    EXPECT_NE(site.find("    location /api/ {\n        proxy_pass http://127.0.0.1:9123;\n    }\n"), std::string::npos);
    EXPECT_NE(site.find("    location = /api {\n        proxy_pass http://127.0.0.1:9123;\n    }\n"), std::string::npos);
    EXPECT_EQ(site.find("location /api {"), std::string::npos);
    EXPECT_EQ(occurrences(site, "9123"), 2u);
    EXPECT_EQ(occurrences(site, "3456"), 0u);
    // the hashed files: cached for a year, a missing one is no index.html
    EXPECT_NE(site.find("    location ^~ " + c.hashedAssets +
                        " {\n        try_files $uri =404;\n"
                        "        add_header Cache-Control \"public, max-age=31536000, immutable\" always;\n"),
              std::string::npos)
        << site;
  }
}

// Revalidated: index.html and the PWA's worker files of the frontend's
// build; its other files keep their default or a year's caching.
TEST(MediumNginxSite, RevalidatesExactlyIndexHtmlAndTheServiceWorkerFiles) {
  struct PathCase {
    std::string frontend;
    std::vector<std::string> revalidated, others;
  };
  const PathCase cases[] = {
      {"cra",
       {"/index.html", "/service-worker.js", "/manifest.json"},
       {"/", "/static/js/main.1a2b3c4d.js", "/service-worker.js.map", "/api/index.html", "/xindex.html",
        "/sw.js", "/favicon.ico"}},
      {"vite",
       {"/index.html", "/sw.js", "/registerSW.js", "/manifest.webmanifest"},
       {"/", "/assets/index-oA-jYrDg.js", "/swXjs", "/sw.js.map", "/workbox-9c191d2f.js", "/api/sw.js",
        "/pwa-192x192.png", "/service-worker.js"}},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.frontend);
    const std::string site = render(textbausteine::MediumProjectNginxConfTemplate, shopWith(c.frontend));
    std::smatch match;
    ASSERT_TRUE(std::regex_search(site, match, std::regex(R"(\n    location ~ (\S+) \{\n        add_header Cache-Control "no-cache" always;\n)")))
        << site;
    // nginx reads the location as a PCRE; this one is also a valid ECMAScript regex.
    const std::regex location(match[1].str());
    for (const std::string& path : c.revalidated) EXPECT_TRUE(std::regex_search(path, location)) << path;
    for (const std::string& path : c.others) EXPECT_FALSE(std::regex_search(path, location)) << path;
  }
}

// The start script, run with stand-ins for nginx and node: each records how
// it was started and every stop signal it gets, says when it is ready (its
// traps set), or ends by itself with a given status once both are. A stop
// ends it, but the one named DRAIN_NAME first drains, as nginx finishes the
// requests in flight: it says so (draining-<name>) and ends once the test
// lets it (the file drained).
class MediumStartScript : public test_support::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    std::filesystem::create_directories("bin");
    test_support::put("start.sh", render(textbausteine::MediumProjectStartScriptTemplate, shop));
    // bash starts background commands with SIGQUIT and SIGINT ignored; the
    // real nginx and node set their own handlers, the stand-ins reset them first
    const std::string standIn =
        "#!/bin/sh\n"
        "exec env --default-signal=QUIT,INT,TERM sh -c '\n"
        "  name=$1; shift\n"
        "  echo \"$name $*\" >> started\n"
        "  stop=\n"
        "  for sig in QUIT TERM INT; do trap \"echo \\\"$name got $sig\\\" >> signals; stop=1\" $sig; done\n"
        "  : > \"ready-$name\"\n"
        "  if [ -n \"$END_STATUS\" ] && [ \"$END_NAME\" = \"$name\" ]; then\n"
        "    until [ -e ready-nginx ] && [ -e ready-node ]; do sleep 0.02; done\n"
        "    exit \"$END_STATUS\"\n"
        "  fi\n"
        "  until [ -n \"$stop\" ]; do sleep 0.02; done\n"
        "  if [ \"$DRAIN_NAME\" = \"$name\" ]; then\n"
        "    : > \"draining-$name\"\n"
        "    until [ -e drained ]; do sleep 0.02; done\n"
        "  fi\n"
        "  : > \"ended-$name\"\n"
        "  exit 0' standin \"${0##*/}\" \"$@\"\n";
    for (const char* name : {"nginx", "node"}) {
      test_support::put(std::string("bin/") + name, standIn);
      std::filesystem::permissions(std::string("bin/") + name, std::filesystem::perms(0755));
    }
    // the change of user needs root; here it only passes the command on
    test_support::put("bin/setpriv", "#!/bin/sh\necho \"setpriv $*\" >> started\nwhile [ \"${1#--}\" != \"$1\" ]; do shift; done\nexec \"$@\"\n");
    std::filesystem::permissions("bin/setpriv", std::filesystem::perms(0755));
  }

  // Starts the script; `env` adds END_NAME/END_STATUS.
  pid_t startScript(const std::string& env = "") {
    const std::string command = "PATH=\"$PWD/bin:$PATH\" " + env + " exec bash start.sh 2>stderr";
    pid_t pid = ::fork();
    if (pid == 0) {
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  }

  // Waits until both stand-ins are ready.
  void waitForBoth() {
    for (int i = 0; i < 500; ++i) {
      if (std::filesystem::exists("ready-nginx") && std::filesystem::exists("ready-node")) return;
      ::usleep(10'000);
    }
    ADD_FAILURE() << "the stand-ins did not start: " << test_support::get("started");
  }

  void clear() {
    for (const char* file : {"started", "signals", "ready-nginx", "ready-node", "stderr", "draining-nginx", "drained",
                             "ended-nginx", "ended-node"}) {
      std::filesystem::remove(file);
    }
  }

  // The lines of a file, sorted: the stand-ins write at the same time.
  static std::vector<std::string> sortedLines(const std::string& file) {
    std::vector<std::string> lines;
    std::istringstream in(test_support::get(file));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
  }
};

TEST_F(MediumStartScript, StartsBothWithTheBackendAsItsOwnUser) {
  pid_t pid = startScript();
  waitForBoth();
  EXPECT_EQ(sortedLines("started"), (std::vector<std::string>{
                                       "nginx -g daemon off;",
                                       "node backend/dist/index.js",
                                       "setpriv --reuid=10001 --regid=10001 --clear-groups node backend/dist/index.js",
                                   }));
  ::kill(pid, SIGTERM);
  EXPECT_EQ(test_support::exitStatusOf(pid), 0);
}

TEST_F(MediumStartScript, AStopSignalReachesBothAndEndsItWithStatusZero) {
  for (int signal : {SIGTERM, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    clear();
    pid_t pid = startScript();
    waitForBoth();
    ::kill(pid, signal);
    EXPECT_EQ(test_support::exitStatusOf(pid), 0);
    // nginx's graceful stop is SIGQUIT; node closes its server on SIGTERM
    std::string signals = test_support::get("signals");
    EXPECT_NE(signals.find("nginx got QUIT\n"), std::string::npos) << signals;
    EXPECT_NE(signals.find("node got TERM\n"), std::string::npos) << signals;
    EXPECT_EQ(test_support::get("stderr"), "");
  }
}

TEST_F(MediumStartScript, FurtherSignalsWhileNginxDrainsKeepItWaitingForBoth) {
  // Pending signals of the process, to the thread or the whole process.
  auto pendingSignals = [](pid_t pid) {
    std::istringstream status(test_support::get("/proc/" + std::to_string(pid) + "/status"));
    unsigned long long pending = 0;
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("SigPnd:") || line.starts_with("ShdPnd:")) pending |= std::stoull(line.substr(7), nullptr, 16);
    }
    return pending;
  };
  pid_t pid = startScript("DRAIN_NAME=nginx");
  waitForBoth();
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 500 && !std::filesystem::exists("draining-nginx"); ++i) ::usleep(10'000);
  ASSERT_TRUE(std::filesystem::exists("draining-nginx"));
  for (int signal : {SIGTERM, SIGTERM, SIGINT}) {
    ::kill(pid, signal);
    // Taken and handled: nothing pending, and the script waits for a child again.
    for (int i = 0; i < 3000 && pendingSignals(pid) != 0; ++i) ::usleep(1000);
    EXPECT_TRUE(test_support::waitsInSystemCall(pid, SYS_wait4, 10));
  }
  // The script has not ended while nginx still drains.
  int status = 0;
  const pid_t endedEarly = ::waitpid(pid, &status, WNOHANG);
  test_support::put("drained", "");
  ASSERT_EQ(endedEarly, 0) << "the script ended while nginx was still draining";
  EXPECT_EQ(test_support::exitStatusOf(pid), 0);
  EXPECT_TRUE(std::filesystem::exists("ended-nginx"));
  EXPECT_TRUE(std::filesystem::exists("ended-node"));
  // Passed on once to each: a second SIGTERM would end the backend at once.
  EXPECT_EQ(sortedLines("signals"), (std::vector<std::string>{"nginx got QUIT", "node got TERM"}));
  EXPECT_EQ(test_support::get("stderr"), "");
}

TEST_F(MediumStartScript, EitherEndingByItselfStopsTheOtherAndEndsWithAnErrorStatus) {
  struct Case {
    std::string ends;
    std::string status;
    int expected;
    std::string other;  // the stand-in stopped by the script
  };
  const Case cases[] = {
      {"nginx", "3", 3, "node got TERM\n"},
      {"node", "1", 1, "nginx got QUIT\n"},
      // an end without error is still unplanned: the container must come back
      {"node", "0", 1, "nginx got QUIT\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ends + " ends with " + c.status);
    clear();
    pid_t pid = startScript("END_NAME=" + c.ends + " END_STATUS=" + c.status);
    EXPECT_EQ(test_support::exitStatusOf(pid), c.expected);
    EXPECT_EQ(test_support::get("signals"), c.other);
    EXPECT_NE(test_support::get("stderr").find("unerwartet beendet (Status " + c.status + ")"), std::string::npos)
        << test_support::get("stderr");
  }
}

TEST(MediumViteConfig, TheProjectsNameIconsAndPortsWhereTheyBelong) {
  std::string rendered = render(textbausteine::MediumProjectViteConfigTemplate, shopWith("vite"));
  EXPECT_EQ(rendered.find("{{"), std::string::npos);
  EXPECT_EQ(firstOutOfOrder(rendered,
                            {"import react from '@vitejs/plugin-react'", "import { defineConfig } from 'vite'",
                             "import { VitePWA } from 'vite-plugin-pwa'", "export default defineConfig({",
                             "plugins: [", "react(),", "VitePWA({", "registerType: 'autoUpdate',",
                             "pwaAssets: { image: 'public/favicon.svg' },", "manifest: {", "name: 'shop',",
                             "short_name: 'shop',", "icons: [",
                             "{ src: 'pwa-192x192.png', sizes: '192x192', type: 'image/png' },",
                             "{ src: 'pwa-512x512.png', sizes: '512x512', type: 'image/png' },", "server: {",
                             "port: 3456,", "strictPort: true,", "proxy: {", "'/api': 'http://localhost:9123',"}),
            "");
  // the frontend port for the development server, the backend port for its
  // proxy; nginx plays no part in development
  EXPECT_EQ(occurrences(rendered, "3456"), 1u);
  EXPECT_EQ(occurrences(rendered, "9123"), 1u);
  EXPECT_EQ(occurrences(rendered, "4711"), 0u);
  EXPECT_EQ(occurrences(rendered, "shop"), 2u);
}

// The start script waits for its children itself and needs no init in front
// of it; otherwise the file is the small kind's.
TEST(MediumDockerCompose, TheSmallKindsFileWithTheNginxPortForTheLoadBalancerAndNoInit) {
  std::string medium = render(textbausteine::MediumProjectDockerComposeTemplate, shop);
  std::string small = render(textbausteine::DockerComposeTemplate, shop);
  EXPECT_EQ(occurrences(medium, "loadbalancer.server.port=4711\""), 1u);
  EXPECT_EQ(occurrences(medium, "9123"), 0u);
  EXPECT_EQ(medium.find("init:"), std::string::npos);
  EXPECT_NE(medium.find("    restart: \"unless-stopped\"\n"), std::string::npos);
  std::string asSmall = medium;
  asSmall.replace(asSmall.find("port=4711"), 9, "port=9123");
  asSmall.replace(asSmall.find("version: \"3.3\""), 14, "version: \"3.7\"");
  asSmall.insert(asSmall.find("    networks:"), "    init: true\n");
  EXPECT_EQ(asSmall, small);

  std::string unnamed = render(textbausteine::MediumProjectDockerComposeTemplate, Config{"", "express", 1, 2, 3, "", "cra"});
  EXPECT_NE(unnamed.find("\n  \"\":\n"), std::string::npos);
  EXPECT_NE(unnamed.find("container_name: \"_container\""), std::string::npos);
}

TEST(MediumEntryPoints, HoldThePortTwiceAndTheStatementsInOrder) {
  struct Case {
    std::string name;
    std::string_view text;
    std::vector<std::string> inOrder;
  };
  const Case cases[] = {
      {"express",
       textbausteine::MediumProjectExpressIndexTemplate,
       {"import express, { NextFunction, Request, Response } from 'express';", "import dotenv from 'dotenv';",
        "import { STATUS_CODES } from 'http';", "dotenv.config();", "const app = express();",
        "app.disable('x-powered-by');", "const NODE_ENV = process.env.NODE_ENV || 'dev';",
        "NODE_ENV === 'production' ? parseInt(process.env.PORT || '') || 9123 : 9123;", "app.use(express.json());",
        "app.get('/api/hello'", "res.json({ message: 'Hello from the backend!' });",
        "app.use((err: Error & { status?: number }, req: Request, res: Response, next: NextFunction) => {",
        "if (status >= 500) console.error(err);", "res.status(status).json({ error: STATUS_CODES[status]",
        "const server = app.listen(Port,", "console.log(`Server läuft auf Port ${Port}`)", "server.close(",
        "process.once('SIGTERM', shutdown);", "process.once('SIGINT', shutdown);"}},
      {"fastify",
       textbausteine::MediumProjectFastifyIndexTemplate,
       {"import fastify, { FastifyError } from 'fastify';", "import dotenv from 'dotenv';",
        "import { STATUS_CODES } from 'http';", "dotenv.config();", "const app = fastify();",
        "const NODE_ENV = process.env.NODE_ENV || 'dev';",
        "NODE_ENV === 'production' ? parseInt(process.env.PORT || '') || 9123 : 9123;",
        "app.get('/api/hello', async () => {", "return { message: 'Hello from the backend!' };",
        "app.setErrorHandler((error: FastifyError, request, reply) => {", "console.error(error);",
        "app.listen({ port: Port })", "console.log(`Server läuft auf Port ${Port}`)", "process.exit(1);",
        "app.close()", "process.once('SIGTERM', shutdown);", "process.once('SIGINT', shutdown);"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string rendered = render(c.text, Config{"shop", c.name, 9123, 4711, 3456, "", "cra"});
    EXPECT_EQ(occurrences(rendered, "9123"), 2u);
    EXPECT_EQ(occurrences(rendered, "4711"), 0u);
    EXPECT_EQ(firstOutOfOrder(rendered, c.inOrder), "");
    EXPECT_EQ(rendered.find("{{"), std::string::npos);
    EXPECT_EQ(rendered.find("import path"), std::string::npos);  // no static files here
    EXPECT_EQ(rendered.find(".stack"), std::string::npos);
  }
}
