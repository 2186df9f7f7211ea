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
                  // the Kubernetes pod's two containers, each a target of its own
                  "FROM node:26-trixie-slim AS backend",
                  "ENV NODE_ENV=production",
                  "WORKDIR /usr/src/app/backend",
                  "COPY --from=backend-dependencies /usr/src/app/backend/node_modules ./node_modules",
                  "COPY --from=backend-build /usr/src/app/backend/dist ./dist",
                  "USER 10001:10001",
                  "CMD [\"node\", \"dist/index.js\"]",
                  "FROM nginx:1.30-trixie AS nginx",
                  "COPY --from=frontend-build /usr/src/app/frontend/" + c.buildDir + " /var/www/html",
                  "COPY nginx/default.conf /etc/nginx/conf.d/default.conf",
                  "RUN sed -i 's/^\\(\\s*listen\\s\\+\\)4711;/\\18080;/' /etc/nginx/conf.d/default.conf",
                  "USER 101:101",
                  "EXPOSE 8080",
                  "CMD [\"nginx\", \"-g\", \"daemon off; worker_shutdown_timeout 8s;\"]",
                  // the one image of the compose file, docker build's default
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
    // and where the nginx target moves the site from it to 8080
    EXPECT_EQ(occurrences(rendered, "4711"), 3u);
    // the backend's port is the site's business (nginx/default.conf)
    EXPECT_EQ(occurrences(rendered, "9123"), 0u);
    EXPECT_EQ(occurrences(rendered, "3456"), 0u);
    // the backend's own route, answered 200 only when it serves, as the Kubernetes probes ask
    EXPECT_NE(rendered.find("fetch('http://127.0.0.1:4711/api/hello').then((r) => process.exit(r.ok ? 0 : 1)"), std::string::npos);
  }
}

namespace {

// The site, rendered for each frontend.
std::string site(const std::string& frontend) {
  return render(textbausteine::MediumProjectNginxConfTemplate, shopWith(frontend));
}

// The entries of the map block that sets variable, as written: key, value.
std::vector<std::pair<std::string, std::string>> mapEntries(const std::string& text, const std::string& variable) {
  std::vector<std::pair<std::string, std::string>> entries;
  std::smatch block;
  if (!std::regex_search(text, block, std::regex("\nmap \\S+ \\" + variable + " \\{\n([^}]*)\n\\}\n"))) return entries;
  std::istringstream lines(block[1].str());
  const std::regex entry(R"(^\s+("[^"]*"|\S+)\s+("[^"]*"|\S+);$)");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    if (!std::regex_match(line, m, entry)) {
      entries.emplace_back("unreadable", line);
      continue;
    }
    auto unquoted = [](std::string word) { return word.size() >= 2 && word[0] == '"' ? word.substr(1, word.size() - 2) : word; };
    entries.emplace_back(unquoted(m[1].str()), unquoted(m[2].str()));
  }
  return entries;
}

// The site's location blocks: each "location ... {" line with its body.
std::vector<std::string> locations(const std::string& text) {
  std::vector<std::string> blocks;
  for (std::size_t at = text.find("\n    location "); at != std::string::npos; at = text.find("\n    location ", at + 1)) {
    std::size_t end = text.find("\n    }\n", at);
    if (end == std::string::npos) break;
    blocks.push_back(text.substr(at + 1, end + 7 - (at + 1)));
  }
  return blocks;
}

}  // namespace

// The security headers stand once, at the server, with "always" (error pages
// and the API too); no location has an add_header of its own, which would
// drop them there. The policy allows what the builds load (their own files,
// images also as data: URLs) and nothing inline.
TEST(MediumNginxSite, EveryAnswerCarriesTheSecurityHeadersAndNoLocationDropsThem) {
  for (const FrontendCase& c : frontendCases) {
    SCOPED_TRACE("frontend \"" + c.frontend + "\"");
    const std::string text = site(c.frontend);
    EXPECT_EQ(text.find("{{"), std::string::npos);
    std::vector<std::string> headers;
    const std::regex addHeader(R"(\n(\s*)add_header ([^\n]*))");
    for (std::sregex_iterator it(text.begin(), text.end(), addHeader), end; it != end; ++it) {
      EXPECT_EQ((*it)[1].str(), "    ") << "an add_header not at the server level: " << (*it)[2];
      headers.push_back((*it)[2].str());
    }
    EXPECT_EQ(headers, (std::vector<std::string>{
                           "X-Content-Type-Options \"nosniff\" always;",
                           "Referrer-Policy \"strict-origin-when-cross-origin\" always;",
                           "Content-Security-Policy \"default-src 'self'; img-src 'self' data:; object-src 'none'; "
                           "base-uri 'self'; form-action 'self'; frame-ancestors 'self'\" always;",
                           // without always: never on a 404 or 5xx
                           "Cache-Control $cache_control;",
                       }));
    for (const std::string& block : locations(text)) EXPECT_EQ(block.find("add_header"), std::string::npos) << block;
    // the backend's own versions give way to nginx's
    EXPECT_EQ(firstOutOfOrder(text, {"    proxy_hide_header X-Content-Type-Options;\n",
                                     "    proxy_hide_header Referrer-Policy;\n",
                                     "    proxy_hide_header Content-Security-Policy;\n"}),
              "");
  }
}

TEST(MediumNginxSite, ServesTheBuildCompressedAndForwardsTheApiOnly) {
  for (const FrontendCase& c : frontendCases) {
    SCOPED_TRACE("frontend \"" + c.frontend + "\"");
    const std::string text = site(c.frontend);
    EXPECT_EQ(firstOutOfOrder(text, {"server {\n", "    listen 4711;\n", "    root /var/www/html;\n",
                                     "    server_tokens off;\n", "    gzip on;\n", "    gzip_proxied any;\n"}),
              "");
    std::smatch types;
    ASSERT_TRUE(std::regex_search(text, types, std::regex(R"(gzip_types ([^;]+);)")));
    for (const std::string type : {"text/css", "text/javascript", "application/javascript", "application/json",
                                   "application/manifest+json", "image/svg+xml"}) {
      EXPECT_NE(types[1].str().find(type), std::string::npos) << type;
    }
    // SPA routing for the rest; a path with an extension, a hashed file
    // among them, is the file or a 404; /api and below (not /apifoo)
    // through one loopback port, ahead of the regex location (^~)
    EXPECT_EQ(locations(text), (std::vector<std::string>{
                                   "    location / {\n        try_files $uri $uri/ /index.html;\n    }\n",
                                   "    location ~ \\.[^/]+$ {\n        try_files $uri =404;\n    }\n",
                                   "    location ^~ " + c.hashedAssets + " {\n        try_files $uri =404;\n    }\n",
                                   "    location ^~ /api/ {\n        proxy_pass http://127.0.0.1:9123;\n    }\n",
                                   "    location = /api {\n        proxy_pass http://127.0.0.1:9123;\n    }\n",
                               }));
    EXPECT_EQ(occurrences(text, "9123"), 2u);
    EXPECT_EQ(occurrences(text, "3456"), 0u);
  }
}

// Which request paths the extension location takes (a missing one is a 404)
// and which go to the app's page; nginx reads the location as a PCRE, this
// one is also an ECMAScript regex.
TEST(MediumNginxSite, APathWithAnExtensionIsAFileAndEveryOtherTheApp) {
  std::smatch match;
  const std::string text = site("cra");
  ASSERT_TRUE(std::regex_search(text, match, std::regex(R"(\n    location ~ (\S+) \{\n)")));
  const std::regex files(match[1].str());
  for (const std::string path : {"/logo.png", "/favicon.ico", "/static/js/main.1a2b3c4d.js", "/a/b.c", "/x.tar.gz"}) {
    EXPECT_TRUE(std::regex_search(path, files)) << path;
  }
  for (const std::string path : {"/", "/some/route", "/user.name/profile", "/apifoo", "/dir/"}) {
    EXPECT_FALSE(std::regex_search(path, files)) << path;
  }
}

// The caching header by path: a year for the hashed files, revalidated for
// index.html and the PWA's worker files of the frontend's build, none for
// the rest (the API's own headers decide). The map's keys are PCREs to
// nginx; these are also ECMAScript regexes.
TEST(MediumNginxSite, CachesTheHashedFilesRevalidatesThePwasAndLeavesTheRest) {
  struct PathCase {
    std::string frontend;
    std::vector<std::string> immutable, revalidated, others;
  };
  const PathCase cases[] = {
      {"cra",
       {"/static/js/main.1a2b3c4d.js", "/static/css/main.f855e6bc.css"},
       {"/index.html", "/service-worker.js", "/manifest.json"},
       {"/", "/service-worker.js.map", "/api/index.html", "/xindex.html", "/sw.js", "/favicon.ico", "/api/static/x",
        "/assets/index-oA-jYrDg.js"}},
      {"vite",
       {"/assets/index-oA-jYrDg.js"},
       {"/index.html", "/sw.js", "/registerSW.js", "/manifest.webmanifest"},
       {"/", "/swXjs", "/sw.js.map", "/workbox-9c191d2f.js", "/api/sw.js", "/pwa-192x192.png", "/service-worker.js",
        "/static/js/main.1a2b3c4d.js"}},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.frontend);
    const auto entries = mapEntries(site(c.frontend), "$cache_control");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], (std::pair<std::string, std::string>{"default", ""}));
    // nginx takes the first regex that matches, in order
    auto valueFor = [&](const std::string& path) {
      for (std::size_t i = 1; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].first.front(), '~') << entries[i].first;
        if (std::regex_search(path, std::regex(entries[i].first.substr(1)))) return entries[i].second;
      }
      return entries[0].second;
    };
    for (const std::string& path : c.immutable) EXPECT_EQ(valueFor(path), "public, max-age=31536000, immutable") << path;
    for (const std::string& path : c.revalidated) EXPECT_EQ(valueFor(path), "no-cache") << path;
    for (const std::string& path : c.others) EXPECT_EQ(valueFor(path), "") << path;
  }
}

// Behind Traefik: the client's address is the last one in X-Forwarded-For,
// trusted only from the private ranges and loopback, and goes on to the
// backend in place of the header (so nothing a client wrote reaches it);
// the scheme only as http or https.
TEST(MediumNginxSite, TheClientsAddressFromTraefikAndTheSchemeAsHttpOrHttpsOnly) {
  const std::string text = site("cra");
  EXPECT_EQ(mapEntries(text, "$forwarded_proto"),
            (std::vector<std::pair<std::string, std::string>>{{"default", "$scheme"}, {"http", "http"}, {"https", "https"}}));
  EXPECT_EQ(firstOutOfOrder(text, {"server {\n", "    set_real_ip_from 10.0.0.0/8;\n",
                                   "    set_real_ip_from 172.16.0.0/12;\n", "    set_real_ip_from 192.168.0.0/16;\n",
                                   "    set_real_ip_from 127.0.0.0/8;\n", "    set_real_ip_from ::1;\n",
                                   "    real_ip_header X-Forwarded-For;\n", "    real_ip_recursive off;\n",
                                   "    proxy_set_header Host $http_host;\n",
                                   "    proxy_set_header X-Real-IP $remote_addr;\n",
                                   "    proxy_set_header X-Forwarded-For $remote_addr;\n",
                                   "    proxy_set_header X-Forwarded-Proto $forwarded_proto;\n"}),
            "");
  EXPECT_EQ(occurrences(text, "set_real_ip_from"), 5u);
  EXPECT_EQ(text.find("$proxy_add_x_forwarded_for"), std::string::npos);
}

// A client that sends half a request holds a connection at most 8 s, and the
// graceful stop (SIGQUIT from the start script) ends within the same bound.
TEST(MediumNginxSite, NoHalfSentRequestHoldsItLongerThanTheStopDeadline) {
  const std::string text = site("vite");
  for (const std::string directive : {"client_header_timeout", "client_body_timeout", "send_timeout"}) {
    EXPECT_EQ(occurrences(text, "    " + directive + " 8s;\n"), 1u) << directive;
  }
  const std::string script = render(textbausteine::MediumProjectStartScriptTemplate, shop);
  EXPECT_EQ(occurrences(script, "\nnginx -g 'daemon off; worker_shutdown_timeout 8s;' &\n"), 1u) << script;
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
                                       "nginx -g daemon off; worker_shutdown_timeout 8s;",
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
                             "{ src: 'pwa-512x512.png', sizes: '512x512', type: 'image/png' },",
                             "workbox: {", "navigateFallbackDenylist: [/^\\/api([/?]|$)/],", "server: {",
                             "port: 3456,", "strictPort: true,", "proxy: {", "'^/api([/?]|$)': 'http://localhost:9123',"}),
            "");
  // the frontend port for the development server, the backend port for its
  // proxy; nginx plays no part in development
  EXPECT_EQ(occurrences(rendered, "3456"), 1u);
  EXPECT_EQ(occurrences(rendered, "9123"), 1u);
  EXPECT_EQ(occurrences(rendered, "4711"), 0u);
  EXPECT_EQ(occurrences(rendered, "shop"), 2u);
}

// The worker's denylist and the development proxy's key, both regexes over
// path and query: /api and what lies below it, never /apifoo.
TEST(MediumViteConfig, TheWorkerAndTheProxyTakeTheApiAndNothingElse) {
  const std::string rendered = render(textbausteine::MediumProjectViteConfigTemplate, shopWith("vite"));
  std::smatch denylist, proxyKey;
  ASSERT_TRUE(std::regex_search(rendered, denylist, std::regex(R"(navigateFallbackDenylist: \[/(.+)/\],)")));
  ASSERT_TRUE(std::regex_search(rendered, proxyKey, std::regex(R"(\n      '(\^[^']+)': 'http://localhost:9123',)")));
  for (const std::string& source : {denylist[1].str(), proxyKey[1].str()}) {
    SCOPED_TRACE(source);
    const std::regex api(source, std::regex::ECMAScript);
    for (const std::string url : {"/api", "/api/", "/api/hello", "/api?x=1", "/api/a/b?c"}) {
      EXPECT_TRUE(std::regex_search(url, api)) << url;
    }
    for (const std::string url : {"/apifoo", "/apifoo?x", "/ap", "/", "/some/api", "/x/api/hello"}) {
      EXPECT_FALSE(std::regex_search(url, api)) << url;
    }
  }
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
  asSmall.insert(asSmall.find("    stop_grace_period:"), "    init: true\n");
  EXPECT_EQ(asSmall, small);

  std::string unnamed = render(textbausteine::MediumProjectDockerComposeTemplate, Config{"", "express", 1, 2, 3, "", "cra"});
  EXPECT_NE(unnamed.find("\n  \"\":\n"), std::string::npos);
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
        "import { STATUS_CODES } from 'http';", "dotenv.config({ quiet: true });", "const app = express();",
        "app.disable('x-powered-by');",
        // nginx on loopback is the one proxy trusted; it took the client's address from Traefik
        "app.set('trust proxy', 'loopback');", "const NODE_ENV = process.env.NODE_ENV || 'dev';",
        "NODE_ENV === 'production' ? parseInt(process.env.PORT || '') || 9123 : 9123;", "app.use(express.json());",
        "app.get('/api/hello'", "res.json({ message: 'Hello from the backend!' });",
        // every other path and method: JSON, not express's page
        "app.use((req, res) => {\n  res.status(404).json({ error: STATUS_CODES[404] });",
        "app.use((err: Error & { status?: number }, req: Request, res: Response, next: NextFunction) => {",
        "if (status >= 500) console.error(err);", "res.status(status).json({ error: STATUS_CODES[status]",
        "const server = app.listen(Port, '127.0.0.1',", "console.log(`Server läuft auf Port ${Port}`)",
        "server.close(", "server.closeIdleConnections();", "server.closeAllConnections()",
        "process.once('SIGTERM', shutdown);", "process.once('SIGINT', shutdown);"}},
      {"fastify",
       textbausteine::MediumProjectFastifyIndexTemplate,
       {"import fastify, { FastifyError, FastifyReply, FastifyRequest } from 'fastify';", "import dotenv from 'dotenv';",
        "import { STATUS_CODES } from 'http';", "dotenv.config({ quiet: true });", "const app = fastify({",
        // fastify's form: an address, not a hop count
        "trustProxy: '127.0.0.1',", "forceCloseConnections: 'idle',", "return503OnClosing: false,",
        "frameworkErrors: (error: FastifyError, request: FastifyRequest, reply: FastifyReply) => {",
        "reply.code(status).send({ error: STATUS_CODES[status] });", "const NODE_ENV = process.env.NODE_ENV || 'dev';",
        "NODE_ENV === 'production' ? parseInt(process.env.PORT || '') || 9123 : 9123;",
        "app.get('/api/hello', async () => {", "return { message: 'Hello from the backend!' };",
        "app.setNotFoundHandler((request, reply) => {\n  return reply.code(404).send({ error: STATUS_CODES[404] });",
        "app.setErrorHandler((error: FastifyError, request, reply) => {", "console.error(error);",
        // fastify's own errors (FST_...) name the input: the status text alone
        "if (error.code?.startsWith('FST_') && !error.validation) {",
        "app.listen({ port: Port, host: '127.0.0.1' })", "console.log(`Server läuft auf Port ${Port}`)",
        "process.exit(1);", "app.server.closeAllConnections()", "app.close()", "process.once('SIGTERM', shutdown);",
        "process.once('SIGINT', shutdown);"}},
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
    // reached through nginx alone: no wildcard address, no compression of its own
    EXPECT_EQ(rendered.find("0.0.0.0"), std::string::npos);
    EXPECT_EQ(rendered.find("compress"), std::string::npos);
  }
}
