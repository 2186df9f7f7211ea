// The medium kind's template texts, rendered.

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "config.h"
#include "template.h"
#include "test_support.h"
#include "textbausteine/docker_compose.h"
#include "textbausteine/medium_project_docker_compose.h"
#include "textbausteine/medium_project_dockerfile.h"
#include "textbausteine/medium_project_express_index.h"
#include "textbausteine/medium_project_fastify_index.h"

namespace {

std::string render(std::string_view text, const Config& config) {
  return test_support::renderText(text, templateFields(config));
}

// Backend 9123, nginx 4711, frontend 3456: each number stands only where its port does.
const Config shop{"shop", "express", 9123, 4711, 3456, "", ""};

using test_support::firstOutOfOrder;
using test_support::instructions;
using test_support::occurrences;

}  // namespace

TEST(MediumDockerfile, InstructionsInOrder) {
  EXPECT_EQ(instructions(render(textbausteine::MediumProjectDockerfileTemplate, shop)),
            (std::vector<std::string>{
                "FROM node:latest AS frontend-build",
                "WORKDIR /app",
                "COPY ./frontend ./frontend",
                "WORKDIR /app/frontend",
                "RUN npm install",
                "RUN npm run build",
                "FROM node:latest AS backend-build",
                "WORKDIR /usr/src/app",
                "COPY ./backend ./backend",
                "WORKDIR /usr/src/app/backend",
                "RUN npm install -g typescript",
                "RUN npm install",
                "RUN tsc",
                "FROM nginx:latest",
                // nginx:latest has no Node.js of its own.
                "RUN apt-get update && apt-get install -y --no-install-recommends nodejs && rm -rf /var/lib/apt/lists/*",
                "COPY --from=frontend-build /app/frontend/build /var/www/html",
                "WORKDIR /usr/src/app",
                "COPY --from=backend-build /usr/src/app/backend/dist /usr/src/app/backend/dist",
                "COPY --from=backend-build /usr/src/app/backend/node_modules /usr/src/app/backend/node_modules",
                "RUN echo \"server {\" > /etc/nginx/conf.d/default.conf && \\",
                "EXPOSE 4711",
                "CMD sh -c \"nginx -g 'daemon off;' & node backend/dist/index.js\"",
            }));
  const std::string text(textbausteine::MediumProjectDockerfileTemplate);
  for (const std::string phase : {"# Build-Phase", "# Produktionsphase", "# Startkommando"}) {
    EXPECT_NE(text.find(phase), std::string::npos) << phase;
  }
}

TEST(MediumDockerfile, PortsStandInListenExposeAndProxyPassOnly) {
  std::string rendered = render(textbausteine::MediumProjectDockerfileTemplate, shop);
  EXPECT_EQ(occurrences(rendered, "4711"), 2u);
  EXPECT_EQ(occurrences(rendered, "9123"), 1u);
  EXPECT_EQ(occurrences(rendered, "3456"), 0u);
  EXPECT_NE(rendered.find("echo \"    listen 4711;\""), std::string::npos);
  EXPECT_NE(rendered.find("echo \"        proxy_pass http://127.0.0.1:9123;\""), std::string::npos);
  // The shell at image build time removes the backslashes, not the renderer.
  EXPECT_NE(rendered.find("try_files \\$uri \\$uri/ /index.html;"), std::string::npos);
  EXPECT_NE(rendered.find("add_header Cache-Control \\\"no-cache\\\";"), std::string::npos);
}

class MediumNginxSite : public test_support::ScratchDir {};

// Runs the RUN instruction that writes the site with the shell, as the image
// build does, into a file here instead of /etc/nginx/conf.d.
TEST_F(MediumNginxSite, TheShellWritesTheSiteLineByLine) {
  std::string rendered = render(textbausteine::MediumProjectDockerfileTemplate, shop);
  std::size_t begin = rendered.find("RUN echo \"server {\"");
  std::size_t end = rendered.find("\nEXPOSE");
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::string command = rendered.substr(begin + 4, end - begin - 4);
  const std::string target = "/etc/nginx/conf.d/default.conf";
  ASSERT_EQ(occurrences(command, target), 27u);
  ASSERT_EQ(occurrences(command, "\" > " + target), 1u);  // the first echo replaces, the others append
  for (std::size_t at; (at = command.find(target)) != std::string::npos;) command.replace(at, target.size(), "site.conf");
  test_support::put("write-site.sh", command + "\n");
  ASSERT_EQ(std::system("/bin/sh write-site.sh"), 0);

  EXPECT_EQ(test_support::get("site.conf"),
            "server {\n"
            "    listen 4711;\n"
            "    root /var/www/html;\n"
            "    index index.html index.htm index.nginx-debian.html;\n"
            "    location / {\n"
            "        if ($uri = '/index.html') {\n"
            "            add_header Cache-Control no-store always;\n"
            "        }\n"
            "        try_files $uri $uri/ /index.html;\n"
            "    }\n"
            "    location /service-worker.js {\n"
            "        add_header Cache-Control \"no-cache\";\n"
            "        proxy_cache_bypass $http_pragma;\n"
            "        proxy_cache_revalidate on;\n"
            "        expires off;\n"
            "        access_log off;\n"
            "    }\n"
            "    location /api {\n"
            "        proxy_set_header X-Real-IP $remote_addr;\n"
            "        proxy_set_header X-Forwarded-For $proxy_add_x_forwarded_for;\n"
            "        proxy_set_header X-NginX-Proxy true;\n"
            "        proxy_pass http://127.0.0.1:9123;\n"
            "        proxy_set_header Host $http_host;\n"
            "        proxy_cache_bypass $http_upgrade;\n"
            "        proxy_redirect off;\n"
            "    }\n"
            "}\n");
}

TEST(MediumDockerCompose, TheSmallKindsFileWithTheNginxPortForTheLoadBalancer) {
  std::string medium = render(textbausteine::MediumProjectDockerComposeTemplate, shop);
  std::string small = render(textbausteine::DockerComposeTemplate, shop);
  EXPECT_EQ(occurrences(medium, "loadbalancer.server.port=4711\""), 1u);
  EXPECT_EQ(occurrences(medium, "9123"), 0u);
  std::string asSmall = medium;
  asSmall.replace(asSmall.find("port=4711"), 9, "port=9123");
  EXPECT_EQ(asSmall, small);

  std::string unnamed = render(textbausteine::MediumProjectDockerComposeTemplate, Config{"", "express", 1, 2, 3, "", ""});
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
       {"import express from 'express';", "import dotenv from 'dotenv';", "dotenv.config();",
        "const app = express();", "const NODE_ENV = process.env.NODE_ENV || 'dev';",
        "NODE_ENV === 'production' ? parseInt(process.env.PORT || '') || 9123 : 9123;", "app.use(express.json());",
        "app.get('/api/hello'", "res.json({ message: 'Hello from the backend!' });", "app.listen(Port,",
        "console.log(`Server läuft auf Port ${Port}`)"}},
      {"fastify",
       textbausteine::MediumProjectFastifyIndexTemplate,
       {"import fastify from 'fastify';", "import dotenv from 'dotenv';", "dotenv.config();",
        "const app = fastify();", "const NODE_ENV = process.env.NODE_ENV || 'dev';",
        "NODE_ENV === 'production' ? parseInt(process.env.PORT || '') || 9123 : 9123;",
        "app.get('/api/hello', async () => {", "return { message: 'Hello from the backend!' };",
        "app.listen({ port: Port })", "console.log(`Server läuft auf Port ${Port}`)", "process.exit(1);"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string rendered = render(c.text, Config{"shop", c.name, 9123, 4711, 3456, "", ""});
    EXPECT_EQ(occurrences(rendered, "9123"), 2u);
    EXPECT_EQ(occurrences(rendered, "4711"), 0u);
    EXPECT_EQ(firstOutOfOrder(rendered, c.inOrder), "");
    EXPECT_EQ(rendered.find("{{"), std::string::npos);
    EXPECT_EQ(rendered.find("import path"), std::string::npos);  // no static files here
  }
}
