// Kind a, the small web project: a backend that serves a static site, in
// development through the editor task and from the image layout.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { securityPolicyViolations } from './browser.mjs';
import { projectCase } from './case.mjs';
import { commandWords } from './dockerfile.mjs';
import { containerSkip, runHealthcheck, treeSize, uidOf } from './container.mjs';
import { checkEditorConfigurations } from './editor_configs.mjs';
import { checkFirstCommit, gitIdentity } from './repository.mjs';
import { checkBackendLint, lintCheck } from './lint.mjs';
import { freePort, httpGet, waitUntilFree } from './network.mjs';
import { nextStep, withPrintedCommand } from './next_steps.mjs';
import { expectPodStop, expectProbesPass, podNetwork, podOf, startPodContainer, userOf } from './pod.mjs';
import { expectLockFileOf } from './managers.mjs';
import { languageEnv } from './project.mjs';
import { run } from './processes.mjs';
import {
  checkBackendPackage,
  checkCompose,
  checkComposeForATeam,
  checkNoHostOnlyFiles,
  checkProductionDependencies,
  checkToolRun,
  expectClientAsTheProxySawIt,
  expectCompressedText,
  expectNoStackTrace,
  expectOwnErrorBodies,
  expectSecurityHeaders,
  expectStopWithinTheDeadline,
  expectStopsOnSigterm,
  listeningAddresses,
  layoutImage,
  plantHostOnlyFiles,
  seenAddressEnv,
  startImage,
  withBuiltBackend,
  withStartBackendTask,
} from './web_checks.mjs';

// A stylesheet beside index.html, as a site of the user's would have one
// (the first page's own is style.css).
const stylesheet = 'body { color: #1f2933; }\n';
// A text file large enough for the server to compress.
const compressibleText = `${'Eine Zeile Text, die sich gut komprimieren lässt.\n'.repeat(200)}`;

// GET / and a path that is no file both give the site's index.html: on a
// fresh project the tool's own first page.
async function expectSite(base, html) {
  for (const route of ['/', '/some/path']) {
    const response = await httpGet(`${base}${route}`);
    assert.equal(response.status, 200, `GET ${route} answered ${response.status}: ${response.body.slice(0, 300)}`);
    assert.equal(response.body, html, `GET ${route} did not give the static index.html`);
  }
}

// The site's other files are served as what they are, and a file that is
// missing is a 404, not index.html.
async function expectAssets(base) {
  const css = await httpGet(`${base}/site.css`);
  assert.equal(css.status, 200, `GET /site.css answered ${css.status}`);
  assert.match(css.headers['content-type'] ?? '', /^text\/css/, `GET /site.css: Content-Type ${css.headers['content-type']}`);
  assert.equal(css.body, stylesheet, 'GET /site.css did not give the stylesheet');
  const missing = await httpGet(`${base}/x.css`);
  assert.equal(missing.status, 404, `GET /x.css (missing) answered ${missing.status}`);
  assert.doesNotMatch(missing.body, /<html/i, 'GET /x.css (missing) gave a page');
}

// The image's server as Traefik reaches it: on every interface of the
// container, as the node image's user 1000; the client's address as the one
// proxy in front gave it; short answers of its own to what it does not
// serve; its security headers, with a policy the first page loads under in
// Chromium with its stylesheet; compressed text; and a stop within its
// deadline while a request is half sent.
async function checkDeployedServer(ctx, layout, port, t) {
  const base = `http://127.0.0.1:${port}`;
  const container = await startImage(ctx, layout, `${base}/`, { extra: seenAddressEnv() });
  assert.equal(uidOf(container.pid1), 1000, 'the server does not run as the node image\'s user 1000');
  const addresses = listeningAddresses(port);
  assert.ok(addresses.length > 0 && addresses.every((a) => a === '0.0.0.0' || a === '::'), `the server listens on ${addresses}, not on every interface`);
  await expectClientAsTheProxySawIt(base);
  await expectOwnErrorBodies(base, { json: false, paths: { badUrl: '/%ff', unknown: '/' } });
  await expectSecurityHeaders(base, ['/', '/some/path', '/style.css', '/x.css', '/%ff']);
  await expectCompressedText(base, '/notes.txt');
  const { violations, value } = await securityPolicyViolations(`${base}/`, 'getComputedStyle(document.body).backgroundColor', ctx.dir, ctx.log);
  assert.deepEqual(violations, [], 'the first page breaks its Content-Security-Policy');
  assert.equal(value, 'rgb(244, 245, 247)', 'the first page was not styled by its stylesheet');
  const end = await expectStopWithinTheDeadline(container, port);
  t.diagnostic(`with a request half sent: ended ${end.seconds.toFixed(2)} s after SIGTERM, status ${end.code}`);
  await waitUntilFree(port);
}

const successLines = { de: 'Kleines Webprojekt erfolgreich initialisiert.', en: 'Small web project created successfully.' };
const noInstallLines = {
  de: 'Kleines Webprojekt initialisiert, ohne die Abhängigkeiten zu installieren.',
  en: 'Small web project created without installing the dependencies.',
};

// git: the tool runs with --git, and the project is checked to be one clean
// first commit. language: the tool runs in that language's locale (none: as
// the suite's environment has it, German or C), and its lines are read in it.
// kubernetes: with --deploy kubernetes, and the image is also run as its pod
// would run it. pm: the package manager (--pm; on PATH already); noInstall:
// --no-install, after which the printed install command runs first.
export function smallWebCase(framework, portBlock, { git = false, language, kubernetes = false, pm = 'npm', noInstall = false } = {}) {
  const spoken = language ?? 'de';
  const options = `${kubernetes ? ' --deploy kubernetes' : ''}${pm !== 'npm' ? ` --pm ${pm}` : ''}${noInstall ? ' --no-install' : ''}`;
  projectCase(`a/${framework}${git ? ' --git' : ''}${options}${language ? ` in ${language}` : ''}: small web project`, async (ctx) => {
    const name = `site-${framework}`;
    const backendPort = await freePort(portBlock);
    const tool = 'the tool creates the project';
    const built = 'npm run build and npm start in backend/ serve the site';
    let html = '';
    let stdout = '';
    let pkg = {};

    await ctx.check(tool, {}, async () => {
      const env = { ...(git ? gitIdentity : {}), ...(language ? languageEnv(language) : {}) };
      const args = [...(git ? ['--git'] : []), ...(kubernetes ? ['--deploy', 'kubernetes'] : []), ...(pm !== 'npm' ? ['--pm', pm] : []), ...(noInstall ? ['--no-install'] : [])];
      ({ stdout } = await checkToolRun(ctx, ['a', name, framework, String(backendPort)],
        (noInstall ? noInstallLines : successLines)[spoken], { args, env }));
      if (noInstall) {
        assert.ok(!fs.existsSync(path.join(ctx.project, 'backend', 'node_modules')), '--no-install: backend/node_modules exists');
        // the first next step installs; after it, everything runs as after a full run
        const install = stdout.split('\n').find((line) => line.includes(' installieren:') || line.includes('Install the dependencies:'));
        assert.ok(install, `--no-install: no install among the next steps:\n${stdout}`);
        const command = install.slice(install.indexOf(':') + 1).trim();
        assert.equal(command, `cd backend && ${pm} install`);
        const installed = await run('/bin/sh', ['-c', command], { cwd: ctx.project, logFile: ctx.log, timeoutMs: 15 * 60_000 });
        assert.equal(installed.code, 0, `the printed "${command}" failed:\n${installed.output.slice(-3000)}`);
      }
      expectLockFileOf(path.join(ctx.project, 'backend'), pm);
      const page = path.join(ctx.project, 'backend', 'src', 'static', 'index.html');
      assert.ok(fs.existsSync(page), 'no first page backend/src/static/index.html');
      html = fs.readFileSync(page, 'utf8');
      assert.ok(html.includes(`<h1>${name}</h1>`), `the first page does not name the project:\n${html}`);
      pkg = checkBackendPackage(ctx);
    });

    // before anything else writes into the project (the compiler's dist/)
    if (git) await ctx.check('--git: one clean first commit of the project, without installed packages', { needs: [tool] }, () => checkFirstCommit(ctx, stdout, spoken));

    // a stylesheet beside the first page, for the checks of the site's other files
    const staticDir = path.join(ctx.project, 'backend', 'src', 'static');
    if (fs.existsSync(staticDir)) fs.writeFileSync(path.join(staticDir, 'site.css'), stylesheet);
    if (fs.existsSync(staticDir)) fs.writeFileSync(path.join(staticDir, 'notes.txt'), compressibleText);

    await ctx.check('the printed next step starts the backend, and the printed address shows the first page', { needs: [tool] }, async () => {
      const url = nextStep(stdout, 'openInBrowser', spoken);
      assert.equal(url, `http://localhost:${backendPort}/`);
      await withPrintedCommand(ctx, { command: nextStep(stdout, 'startBackend', spoken), url, port: backendPort, cwd: ctx.project }, (response) => {
        assert.equal(response.status, 200, `GET ${url} answered ${response.status}`);
        assert.equal(response.body, html, `GET ${url} did not give the first page`);
      });
    });

    await ctx.check(built, { needs: [tool] }, () =>
      withBuiltBackend(ctx, backendPort, async () => {
        const base = `http://127.0.0.1:${backendPort}`;
        await expectSite(base, html);
        await expectAssets(base);
      }),
    );

    await ctx.check('the "Start Backend" task serves the site', { needs: [tool] }, () =>
      withStartBackendTask(ctx, backendPort, async () => {
        await expectSite(`http://127.0.0.1:${backendPort}`, html);
        await expectAssets(`http://127.0.0.1:${backendPort}`);
      }),
    );

    await ctx.check('every editor configuration and task starts on Linux as generated', { needs: [tool] }, () =>
      checkEditorConfigurations(ctx, { backendPort, probePath: '/' }),
    );

    await ctx.check(lintCheck, { needs: [tool] }, () => checkBackendLint(ctx));

    let layout;
    const imageRuns = 'the image, built and laid out without Docker, serves the site as PID 1, unprivileged, and stops on SIGTERM';
    await ctx.check(
      imageRuns,
      { needs: [tool], skip: containerSkip },
      async (t) => {
        plantHostOnlyFiles(ctx);
        layout = await layoutImage(ctx);
        checkNoHostOnlyFiles(ctx);
        assert.deepEqual(layout.stage.expose, [backendPort], 'the image exposes another port than the backend port');
        assert.equal(layout.stage.env.NODE_ENV, 'production', 'the final stage does not set NODE_ENV=production');
        const size = checkProductionDependencies(path.join(layout.workdir, 'node_modules'), pkg);
        t.diagnostic(`the image's own files: ${(treeSize(layout.rootDir) / 1e6).toFixed(1)} MB on the base image, node_modules ${(size / 1e6).toFixed(1)} MB`);

        // as the image starts it: the port of the dialogue
        const base = `http://127.0.0.1:${backendPort}`;
        const container = await startImage(ctx, layout, `${base}/`);
        assert.notEqual(uidOf(container.pid1), 0, 'the server runs as root');
        await expectSite(base, html);
        await expectAssets(base);
        await expectNoStackTrace(`${base}/%ff`);
        assert.equal(await runHealthcheck(ctx, layout), 0, 'the HEALTHCHECK fails against the running server');
        const end = await expectStopsOnSigterm(container);
        t.diagnostic(`ended ${end.seconds.toFixed(2)} s after SIGTERM`);
        await waitUntilFree(backendPort);
        assert.notEqual(await runHealthcheck(ctx, layout), 0, 'the HEALTHCHECK passes with no server running');

        // PORT chooses the port (NODE_ENV is production in the image)
        const productionPort = await freePort(portBlock);
        const again = await startImage(ctx, layout, `http://127.0.0.1:${productionPort}/`, { extra: { PORT: String(productionPort) } });
        await expectSite(`http://127.0.0.1:${productionPort}`, html);
        await expectStopsOnSigterm(again);
        await waitUntilFree(productionPort);

        await checkDeployedServer(ctx, layout, backendPort, t);
      },
    );

    if (kubernetes) {
      await ctx.check(
        'the image runs as its pod runs it: the manifest\'s user, a read-only root, its probes, and a stop after the preStop pause that answers the request in flight',
        { needs: [imageRuns] },
        async (t) => {
          const pod = await podOf(ctx.project, ctx.log);
          const [container] = pod.podSpec.containers;
          const port = container.ports.find((p) => p.name === 'http').containerPort;
          assert.equal(String(port), pod.env.PORT, 'the container port is not the PORT the ConfigMap gives');
          const network = await podNetwork(ctx);
          const started = await startPodContainer(ctx, network, {
            words: commandWords(layout.stage.cmd),
            cwd: layout.workdir,
            env: { ...layout.stage.env, ...pod.env },
            user: userOf(pod.podSpec, container),
          });
          await expectProbesPass(ctx, network, container);
          assert.equal(uidOf(started.pid1), userOf(pod.podSpec, container)[0]);
          const seconds = await expectPodStop(ctx, network, pod.podSpec, {
            port,
            path: '/',
            stops: [{ started, signal: 'SIGTERM', name: container.name }],
          });
          t.diagnostic(`ended ${seconds.toFixed(2)} s after SIGTERM, with the request in flight answered`);
        },
      );
    }

    await ctx.check('the compose file builds this image', { needs: [tool] }, async () => {
      await checkCompose(ctx, { serviceName: name, servedPort: backendPort });
      await checkComposeForATeam(ctx, name);
    });
  });
}
