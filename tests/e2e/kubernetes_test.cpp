// --deploy kubernetes: the kustomize base beside the compose file, with the
// answers' name, ports and host rule; --deploy compose is the default and
// changes nothing.

#include <gtest/gtest.h>

#include "harness.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

// Runs geruest in a scratch directory with --deploy set or left out and checks the files it
// leaves, the lines it prints and its exit status. The fixture's run() adds --yes and gives empty
// input, so the tests state their choices in the argument list. Tests that loop over cases empty
// the work directory first, because files of an earlier run would change what the next one keeps
// or replaces. The ports and the host are checked in the manifests and in the compose file of the
// same run, which holds the two forms of deployment against each other.
class Kubernetes : public InScratch {
 protected:
  RunResult run(Lines args) {
    RunOptions options;
    options.args = std::move(args);
    options.args.push_back("--yes");
    return runGeruest(scratch, "", options);
  }
};

// What the base holds, below deploy/kubernetes.
const char* const baseFiles[] = {"kustomization.yaml", "deployment.yaml", "service.yaml", "ingress.yaml",
                                 "poddisruptionbudget.yaml", "horizontalpodautoscaler.yaml", ".env"};

// The host of the compose file's router rule: Host(`<host>`).
std::string composeHost(const std::string& compose) {
  const std::string opening = "Host(`";
  const std::size_t from = compose.find(opening);
  // If the opening is missing, npos is passed on instead of searching from npos + 6, which would
  // wrap round to 5 and could find an unrelated backtick.
  const std::size_t to = from == std::string::npos ? from : compose.find('`', from + opening.size());
  // ASSERT_NE does not compile in a function that returns a value, so a missing rule is recorded
  // and an empty host returned.
  EXPECT_NE(to, std::string::npos) << compose;
  // Cuts out what lies between the backticks: for "Host(`shop.test`)" from is 0, the opening has 6
  // characters and to is 15, so 9 characters from position 6 remain.
  return to == std::string::npos ? "" : compose.substr(from + opening.size(), to - from - opening.size());
}

TEST_F(Kubernetes, ComposeIsTheDefaultAndWritesExactlyWhatARunWithoutTheOptionWrites) {
  for (const Lines& kind : {Lines{"-k", "a", "-s", "fastify"}, Lines{"-k", "b", "-s", "express", "--frontend", "vite"}}) {
    SCOPED_TRACE(kind[1]);
    emptyWork(scratch);
    Lines args = kind;
    args.insert(args.end(), {"--name", "shop"});
    RunResult plain = run(args);
    ASSERT_EQ(plain.exitStatus, 0) << plain.out;
    const auto withoutTheOption = snapshot(scratch.work);
    emptyWork(scratch);
    args.insert(args.end(), {"--deploy", "compose"});
    RunResult chosen = run(args);
    ASSERT_EQ(chosen.exitStatus, 0) << chosen.out;
    EXPECT_EQ(withoutTheOption, snapshot(scratch.work));
    EXPECT_EQ(withoutDefaultPortWarnings(plain.out), withoutDefaultPortWarnings(chosen.out));
    EXPECT_FALSE(exists("deploy"));
  }
}

TEST_F(Kubernetes, TheBaseCarriesTheAnswersNamePortsAndTheComposeHostRule) {
  struct Case {
    std::string what;
    Lines args;
    std::string publishedPort;  // what the Service and the compose labels publish
    std::string containerPort;  // what the Service leads to
    std::string backendPort;    // what the backend reads as PORT
    Lines images;
  };
  // For kind a the three ports are the same; kind b tells them apart. With --nginx-port 8081 and
  // --backend-port 9123 the Service publishes 8081, leads to 8080 in the container, and the
  // backend reads 9123, so two ports mixed up in a manifest fail the test.
  const Case cases[] = {
      {"a, express", {"-k", "a", "-s", "express", "--backend-port", "9123"}, "9123", "9123", "9123", {"web-shop"}},
      {"a, fastify", {"-k", "a", "-s", "fastify"}, "8800", "8800", "8800", {"web-shop"}},
      {"b, fastify, Vite",
       {"-k", "b", "-s", "fastify", "--frontend", "vite", "--backend-port", "9123", "--nginx-port", "8081"},
       "8081",
       "8080",
       "9123",
       {"web-shop-nginx", "web-shop-backend"}},
      {"b, express, create-react-app", {"-k", "b", "-s", "express", "--nginx-port", "8082"}, "8082", "8080", "8800",
       {"web-shop-nginx", "web-shop-backend"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emptyWork(scratch);
    Lines args = c.args;
    args.insert(args.end(), {"--name", "web-shop", "--deploy", "kubernetes"});
    RunResult result = run(args);
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    const fs::path base = at("deploy/kubernetes");
    for (const char* file : baseFiles) {
      EXPECT_TRUE(fs::is_regular_file(base / file)) << file;
    }
    // The compose file stays, and both publish the same port under the same host.
    const std::string compose = file("docker-compose.yml");
    // The closing quote ends the number; without it 8081 would be found in 80810 as well.
    EXPECT_NE(compose.find("loadbalancer.server.port=" + c.publishedPort + "\""), std::string::npos);
    EXPECT_TRUE(holdsLine(readFile(base / "ingress.yaml"), "    - host: " + composeHost(compose)));
    EXPECT_TRUE(holdsLine(readFile(base / "service.yaml"), "      port: " + c.publishedPort));
    EXPECT_TRUE(holdsLine(readFile(base / "deployment.yaml"), "              containerPort: " + c.containerPort));
    const std::string kustomization = readFile(base / "kustomization.yaml");
    EXPECT_TRUE(holdsLine(kustomization, "      - PORT=" + c.backendPort));
    // The deployment names the image plainly, and kustomize's images entry maps that name to the
    // registry's. The entry applies by matching names, so both files must agree or the image would
    // stay unmapped.
    for (const std::string& image : c.images) {
      EXPECT_TRUE(holdsLine(kustomization, "  - name: " + image)) << image;
      EXPECT_TRUE(holdsLine(kustomization, "    newName: registry.example.com/" + image)) << image;
      EXPECT_TRUE(holdsLine(readFile(base / "deployment.yaml"), "          image: " + image)) << image;
    }
    EXPECT_TRUE(holdsLine(readFile(base / "service.yaml"), "  name: web-shop"));
    // What a user runs next, with the same image names.
    const std::string out = withoutDefaultPortWarnings(result.out);
    EXPECT_NE(out.find("kubectl apply -k deploy/kubernetes\n"), std::string::npos) << out;
    for (const std::string& image : c.images) {
      const std::string name = "registry.example.com/" + image + ":latest";
      // Build and push must name the same image in one command line, and it must be the registry
      // name from the kustomization.
      EXPECT_NE(out.find(" -t " + name + " . && docker push " + name + "\n"), std::string::npos) << out;
    }
    if (c.images.size() == 2) {
      EXPECT_NE(out.find("docker build --target nginx -t "), std::string::npos) << out;
      EXPECT_NE(out.find("docker build --target backend -t "), std::string::npos) << out;
    }
  }
}

// The manifests are project files (replaced with consent); the user's
// secrets in .env never are.
TEST_F(Kubernetes, ASecondRunKeepsTheUsersSecretsAndTheDryRunListsTheFiles) {
  const Lines args = {"-k", "a", "-s", "express", "--name", "shop", "--deploy", "kubernetes"};
  ASSERT_EQ(run(args).exitStatus, 0);
  const fs::path secrets = at("deploy/kubernetes/.env");
  // Text the tool did not write itself, so a rewritten file would show in the comparison below.
  writeFile(secrets, "API_KEY=geheim\n");

  Lines dry = args;
  dry.push_back("-n");
  RunResult plan = run(dry);
  EXPECT_EQ(plan.exitStatus, 0) << plan.out;
  // .env stays although its content has changed since the first run; the deployment stays because
  // nothing in it has.
  for (const char* line : {"  Datei bleibt: deploy/kubernetes/deployment.yaml", "  Datei bleibt: deploy/kubernetes/.env",
                           "  Verzeichnis bleibt: deploy/kubernetes"}) {
    EXPECT_TRUE(holdsLine(plan.out, line)) << line << "\n" << plan.out;
  }
  ASSERT_EQ(run(args).exitStatus, 0);
  EXPECT_EQ(readFile(secrets), "API_KEY=geheim\n");

  emptyWork(scratch);
  RunResult fresh = run(dry);
  for (const char* file : baseFiles) {
    EXPECT_TRUE(holdsLine(fresh.out, std::string("  Datei neu: deploy/kubernetes/") + file)) << file << fresh.out;
  }
  EXPECT_FALSE(exists("deploy"));
}

// The base's directories are guarded as the project's others are: a link
// there stops the run before its first command, and the dry run says so.
TEST_F(Kubernetes, ALinkWhereTheBaseGoesStopsTheRunBeforeItsFirstCommand) {
  for (const char* linked : {"deploy", "deploy/kubernetes"}) {
    SCOPED_TRACE(linked);
    emptyWork(scratch);
    // The link's target is an existing empty directory, so a run that followed the link could
    // leave files there, which the is_empty check below would catch.
    const fs::path elsewhere = scratch.root / "elsewhere";
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere);
    // The link needs a real parent directory; in the first round the link itself takes the name
    // deploy.
    if (std::string(linked) != "deploy") fs::create_directories(at("deploy"));
    fs::create_directory_symlink(elsewhere, at(linked));
    const Lines args = {"-k", "a", "-s", "express", "--name", "shop", "--deploy", "kubernetes"};
    Lines dry = args;
    dry.push_back("-n");
    RunResult plan = run(dry);
    RunResult result = run(args);
    EXPECT_EQ(plan.exitStatus, 1) << plan.out;
    EXPECT_EQ(result.exitStatus, 1) << result.out;
    EXPECT_TRUE(recordedCommands(scratch).empty());
    EXPECT_TRUE(fs::is_empty(elsewhere));
    const Lines lines = linesOf(result.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(linked), std::string::npos) << result.out;
    // The dry run must carry the very line with which the run stopped, so the two cannot give
    // different reasons.
    EXPECT_TRUE(holdsLine(plan.out, lines.back())) << plan.out;
  }
}

}  // namespace
