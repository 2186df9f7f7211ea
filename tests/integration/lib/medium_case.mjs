// Kind b, the medium project, with either frontend: the backend API in
// development through the editor task, the React frontend's build, and the
// image layout with its nginx serving the frontend and forwarding /api to
// the backend, loaded in a headless browser. Each frontend's development
// server also runs through its editor task, forwarding /api to the backend.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { renderedDom, serviceWorkerAfterReload, workerControlledVisit } from './browser.mjs';
import { projectCase } from './case.mjs';
import { childrenOf, commandOf, containerSkip, endOf, runHealthcheck, treeSize, uidOf } from './container.mjs';
import { checkEditorConfigurations } from './editor_configs.mjs';
import { checkBackendLint, lintCheck } from './lint.mjs';
import { expectLockFileOf } from './managers.mjs';
import { freePort, httpGet, httpGetStatus, waitUntilFree } from './network.mjs';
import { nextStep, withPrintedCommand } from './next_steps.mjs';
import { checkMediumPod } from './medium_pod.mjs';
import { moveSitePaths, nginxStandIn, nginxTest, siteFileOf, startNginx, writeMainConfig } from './nginx.mjs';
import { runOk, start, tail } from './processes.mjs';
import { readJson } from './project.mjs';
import {
  checkBackendPackage,
  checkBuildSettings,
  checkCompose,
  checkComposeForATeam,
  checkNoHostOnlyFiles,
  checkProductionDependencies,
  checkRefusedFetch,
  checkToolRun,
  expectClientAsTheProxySawIt,
  expectNoStackTrace,
  expectOwnErrorBodies,
  expectStopWithinTheDeadline,
  expectStopsOnSigterm,
  listeningAddresses,
  layoutImage,
  plantBuildSettings,
  plantHostOnlyFiles,
  seenAddressEnv,
  startImage,
  withBuiltBackend,
  withStartBackendTask,
  withTask,
} from './web_checks.mjs';

const hello = { message: 'Hello from the backend!' };

// What the two frontends differ in, as a developer and a browser see it.
const frontends = {
  cra: {
    buildDir: 'build',
    // where the build's content-hashed files lie
    hashedDir: '/static/',
    // the PWA's files that nginx must serve with no-cache; the first is the worker
    revalidated: ['/service-worker.js'],
    // what the template's App renders into #root
    app: [/<div id="root">\s*<div class="App">/, /Learn React/],
  },
  vite: {
    buildDir: 'dist',
    hashedDir: '/assets/',
    revalidated: ['/sw.js', '/registerSW.js', '/manifest.webmanifest'],
    app: [/<div id="root">\s*<section id="center">/, /Count is 0/],
  },
};

// The width and height of a PNG file, or null for any other file.
function pngSize(file) {
  const bytes = fs.readFileSync(file);
  if (bytes.length < 24 || bytes.toString('latin1', 0, 8) !== '\x89PNG\r\n\x1a\n' || bytes.toString('latin1', 12, 16) !== 'IHDR') {
    return null;
  }
  return `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`;
}

// The Vite frontend: create-vite's React template with our vite.config.ts,
// the PWA plugin and its icon generator installed, and none of the
// package.json edits of the create-react-app path (vite.config.ts carries
// port and proxy).
function checkViteFrontend(frontend, { frontendPort, backendPort }) {
  const config = fs.readFileSync(path.join(frontend, 'vite.config.ts'), 'utf8');
  assert.match(config, /VitePWA\(/, 'frontend/vite.config.ts is not ours: no VitePWA');
  assert.match(config, new RegExp(`port: ${frontendPort},`), 'vite.config.ts does not serve on the frontend port');
  assert.ok(config.includes(`'^/api([/?]|$)': 'http://localhost:${backendPort}'`), 'vite.config.ts does not forward /api and below to the backend');
  const pkg = readJson(path.join(frontend, 'package.json'));
  for (const dev of ['vite', 'vite-plugin-pwa', '@vite-pwa/assets-generator']) {
    assert.ok(pkg.devDependencies?.[dev], `frontend/package.json lacks the development dependency ${dev}`);
  }
  assert.equal(pkg.scripts?.dev, 'vite', 'the dev script is not create-vite\'s');
  assert.equal(pkg.proxy, undefined, 'frontend/package.json has a proxy member: the create-react-app edits were made');
  assert.equal(pkg.port, undefined, 'frontend/package.json has a port member: the create-react-app edits were made');
  assert.equal(pkg.scripts?.start, undefined, 'frontend/package.json has a start script: the create-react-app edits were made');
}

// The create-react-app frontend: its development server's proxy in
// src/setupProxy.js through http-proxy-middleware 3, installed as a
// development dependency, and no proxy member in package.json (with which
// the development server would not start).
function checkCraFrontend(frontend, { backendPort }) {
  const pkg = readJson(path.join(frontend, 'package.json'));
  assert.equal(pkg.proxy, undefined, 'frontend/package.json still has a proxy member');
  assert.match(pkg.devDependencies?.['http-proxy-middleware'] ?? '', /^\^3\./, 'http-proxy-middleware 3 is no development dependency of the frontend');
  const setup = fs.readFileSync(path.join(frontend, 'src', 'setupProxy.js'), 'utf8');
  assert.ok(setup.includes(`target: 'http://localhost:${backendPort}'`), 'src/setupProxy.js does not forward to the backend port');
  assert.match(fs.readFileSync(path.join(frontend, 'src', 'service-worker.ts'), 'utf8'), /url\.pathname === '\/api'/, 'the service worker does not leave /api alone');
}

// What nginx answers beside the app and the API: a missing file with an
// extension is a 404 (not index.html), a missing hashed file is a 404 that
// no cache keeps, and every answer carries the Content-Security-Policy.
async function checkSiteFallbacksAndPolicy(base, fe, indexHtml) {
  for (const missing of ['/logo.png', `${fe.hashedDir}missing-0000.js`, `${fe.hashedDir}css/missing-0000.css`]) {
    const response = await httpGet(`${base}${missing}`);
    assert.equal(response.status, 404, `GET ${missing} answered ${response.status}`);
    assert.notEqual(response.body, indexHtml, `GET ${missing} gave index.html`);
    assert.equal(response.headers['cache-control'], undefined, `GET ${missing}: Cache-Control ${response.headers['cache-control']} on a 404`);
    expectSiteHeaders(response, `GET ${missing}`);
  }
  for (const route of ['/', '/api/hello', '/missing/file.png']) {
    const policy = (await httpGet(`${base}${route}`)).headers['content-security-policy'] ?? '';
    assert.match(policy, /(^|; )default-src 'self'(;|$)/, `GET ${route}: Content-Security-Policy ${policy}`);
    assert.match(policy, /(^|; )frame-ancestors 'self'(;|$)/, `GET ${route}: Content-Security-Policy ${policy}`);
  }
}

// The Vite build: a Workbox worker with its registration, linked from
// index.html, and a manifest with the project's name and the 192 and 512
// pixel icons, which the generator made.
function checkViteBuild(dist, name) {
  const indexHtml = fs.readFileSync(path.join(dist, 'index.html'), 'utf8');
  assert.match(indexHtml, /<link rel="manifest" href="\/manifest\.webmanifest">/, 'index.html does not link the manifest');
  assert.match(indexHtml, /<script[^>]* src="\/registerSW\.js">/, 'index.html does not load registerSW.js');
  assert.match(fs.readFileSync(path.join(dist, 'registerSW.js'), 'utf8'), /serviceWorker\.register\('\/sw\.js'/, 'registerSW.js does not register /sw.js');
  const worker = fs.readFileSync(path.join(dist, 'sw.js'), 'utf8');
  assert.match(worker, /precacheAndRoute\(/, 'sw.js is no Workbox worker');
  assert.match(worker, /"index\.html"/, 'sw.js does not precache index.html');
  const manifest = readJson(path.join(dist, 'manifest.webmanifest'));
  assert.equal(manifest.name, name, 'the manifest does not carry the project name');
  for (const size of ['192x192', '512x512']) {
    const icon = (manifest.icons ?? []).find((i) => i.sizes === size && i.type === 'image/png');
    assert.ok(icon, `the manifest has no ${size} PNG icon: ${JSON.stringify(manifest.icons)}`);
    const file = path.join(dist, icon.src);
    assert.ok(fs.existsSync(file), `the build has no ${icon.src}`);
    assert.equal(pngSize(file), size, `${icon.src} is no ${size} PNG`);
  }
}

// The build's page and manifest carry the project's name; the manifest of
// the Vite build lists the maskable icon the generator made, and its theme
// colour is the page's one theme-color.
function checkPwaNames(out, name, frontendKind) {
  const indexHtml = fs.readFileSync(path.join(out, 'index.html'), 'utf8');
  assert.match(indexHtml, new RegExp(`<title>${name}</title>`), 'the built index.html does not carry the project name as its title');
  const manifest = readJson(path.join(out, frontendKind === 'vite' ? 'manifest.webmanifest' : 'manifest.json'));
  assert.equal(manifest.name, name, 'the manifest\'s name');
  assert.equal(manifest.short_name, name, 'the manifest\'s short_name');
  if (frontendKind !== 'vite') return;
  const maskable = (manifest.icons ?? []).find((i) => i.purpose === 'maskable');
  assert.ok(maskable, `the manifest lists no maskable icon: ${JSON.stringify(manifest.icons)}`);
  assert.equal(pngSize(path.join(out, maskable.src)), maskable.sizes, `${maskable.src} is no ${maskable.sizes} PNG`);
  const colours = [...indexHtml.matchAll(/<meta name="theme-color" content="([^"]+)"/g)].map((m) => m[1]);
  assert.deepEqual(colours, [manifest.theme_color], 'the page\'s theme-color and the manifest\'s theme_color');
}

// Every file below dir whose name matches re, relative to dir.
function filesMatching(dir, re) {
  const found = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true, recursive: true })) {
    if (entry.isFile() && re.test(entry.name)) found.push(path.relative(dir, path.join(entry.parentPath ?? entry.path, entry.name)));
  }
  return found;
}

// The two headers nginx adds to every answer, the proxied API's too, and
// its name without a version.
function expectSiteHeaders(response, what) {
  assert.equal(response.headers['x-content-type-options'], 'nosniff', `${what}: X-Content-Type-Options`);
  assert.equal(response.headers['referrer-policy'], 'strict-origin-when-cross-origin', `${what}: Referrer-Policy`);
  assert.equal(response.headers.server, 'nginx', `${what}: Server ${response.headers.server}`);
}

// What a client writes itself never reaches the backend: an address before
// the one Traefik appended, a scheme other than http or https.
async function checkForwardedFromClientText(seen) {
  const forged = await seen({ 'x-forwarded-for': '198.51.100.1, 203.0.113.7', 'x-forwarded-proto': 'javascript' });
  assert.equal(forged['x-forwarded-for'], '203.0.113.7', 'an address the client wrote into X-Forwarded-For was passed on');
  assert.equal(forged['x-real-ip'], '203.0.113.7', 'X-Real-IP is not the address Traefik saw');
  assert.equal(forged['x-forwarded-proto'], 'http', 'X-Forwarded-Proto javascript was passed on');
  assert.equal((await seen({ 'x-forwarded-proto': 'http' }))['x-forwarded-proto'], 'http', 'X-Forwarded-Proto http');
}

// A client that sent half a request when the stop came holds nginx no
// longer than its deadline (8 s, inside Docker's 10 s); the container still
// ends with status 0.
async function checkHalfSentRequestAtStop(ctx, layout, nginxPort) {
  const container = await startImage(ctx, layout, `http://127.0.0.1:${nginxPort}/`, { binDir: path.join(ctx.dir, 'bin') });
  return expectStopWithinTheDeadline(container, nginxPort, { timeoutMs: 15_000, atMost: 9 });
}

// The pid of the container's child whose program is name.
function childNamed(container, name) {
  const pid = childrenOf(container.pid1).find((p) => commandOf(p) === name);
  assert.ok(pid, `the start script runs no ${name}: its children are ${childrenOf(container.pid1).map(commandOf).join(', ')}`);
  return pid;
}

async function expectHello(url) {
  const response = await httpGet(url);
  assert.equal(response.status, 200, `GET ${url} answered ${response.status}: ${response.body.slice(0, 300)}`);
  assert.match(response.headers['content-type'] ?? '', /application\/json/, `GET ${url}: no JSON content type`);
  assert.deepEqual(JSON.parse(response.body), hello, `GET ${url}`);
}

// The image's backend as nginx reaches it: on 127.0.0.1 alone (nothing else
// on the container's networks gets past nginx); the client's address as the
// one proxy in front of it (nginx, on loopback) gave it; short JSON of its
// own for unknown routes and methods and a URL its framework cannot decode,
// also through nginx; and a stop of the container within the backend's
// deadline while a request to it is half sent.
async function checkBackendBehindNginx(ctx, layout, { nginxPort, backendPort }, t) {
  const base = `http://127.0.0.1:${nginxPort}`;
  const container = await startImage(ctx, layout, `${base}/`, { binDir: path.join(ctx.dir, 'bin'), extra: seenAddressEnv() });
  await httpGetStatus(`${base}/api/hello`, 200);
  assert.deepEqual(listeningAddresses(backendPort), ['127.0.0.1'], 'the addresses the backend listens on');
  const backend = `http://127.0.0.1:${backendPort}`;
  await expectClientAsTheProxySawIt(backend);
  await expectOwnErrorBodies(backend, { json: true, paths: { badUrl: '/api/%ff', unknown: '/api/nope' } });
  for (const route of ['/api/nope', '/api/hello/x']) {
    const response = await httpGet(`${base}${route}`);
    assert.equal(response.status, 404, `GET ${route} through nginx answered ${response.status}`);
    assert.deepEqual(JSON.parse(response.body), { error: 'Not Found' }, `GET ${route} through nginx`);
  }
  const end = await expectStopWithinTheDeadline(container, backendPort);
  t.diagnostic(`with a request to the backend half sent: ended ${end.seconds.toFixed(2)} s after SIGTERM, status ${end.code}`);
  await waitUntilFree(nginxPort);
  await waitUntilFree(backendPort);
}

// The "Start Frontend" task (npm start or npm run dev), ready once its end
// pattern is printed (create-react-app's: the first build compiled), with
// the backend running: the app's page, /api and below forwarded, /apifoo not.
function checkStartFrontendTask(ctx, frontendPort) {
  return withTask(ctx, 'Start Frontend', frontendPort, async () => {
    // where "Debug Frontend" points the browser
    const launch = readJson(path.join(ctx.project, '.vscode', 'launch.json'));
    const debug = (launch.configurations ?? []).find((c) => c.name === 'Debug Frontend');
    assert.equal(debug?.url, `http://localhost:${frontendPort}`, '"Debug Frontend" opens another address');
    const page = await httpGet(`${debug.url}/`);
    assert.equal(page.status, 200, `GET / from the development server answered ${page.status}`);
    assert.match(page.body, /<div id="root"><\/div>/, 'the development server did not give the app\'s index.html');
    await expectHello(`${debug.url}/api/hello`);
    await expectHello(`${debug.url}/api/hello?x=1`);
    // as a browser asks for a page (create-react-app's fallback to the app wants text/html)
    const other = await httpGet(`${debug.url}/apifoo`, { headers: { accept: 'text/html' } });
    assert.match(other.body, /<div id="root"><\/div>/, `GET /apifoo from the development server is no page of the app: ${other.body.slice(0, 200)}`);
  });
}

// kubernetes: with --deploy kubernetes, and the pod's two containers run
// from their Dockerfile targets as the Deployment runs them. pm: the
// package manager (--pm; on PATH already).
export function mediumCase(framework, portBlock, frontendKind = 'cra', { kubernetes = false, pm = 'npm' } = {}) {
  const fe = frontends[frontendKind];
  const withPm = pm !== 'npm' ? ` --pm ${pm}` : '';
  const title = `b/${framework}${kubernetes ? ' --deploy kubernetes' : ''}${withPm}: medium project${frontendKind === 'cra' ? '' : ` with ${frontendKind}`}`;
  projectCase(title, async (ctx) => {
    const name = frontendKind === 'cra' ? `shop-${framework}` : `shop-${frontendKind}-${framework}`;
    const backendPort = await freePort(portBlock);
    const nginxPort = await freePort(portBlock);
    const frontendPort = await freePort(portBlock);
    const tool = 'the tool creates the project';
    const built = 'npm run build builds the frontend';
    const served = 'the image, built and laid out without Docker, runs as PID 1 and serves frontend and API through nginx';
    const frontend = path.join(ctx.project, 'frontend');
    let stdout = '';
    let pkg = {};
    let layout = null;
    let container = null;
    let nginxConfig = null;

    const ports = [String(backendPort), String(nginxPort), String(frontendPort)];
    // create-react-app through the dialogue, Vite through the options
    const [answers, args] =
      frontendKind === 'cra'
        ? [['b', name, framework, ...ports], []]
        : [[], ['--kind', 'b', '--name', name, '--server', framework, '--frontend', frontendKind,
            '--backend-port', ports[0], '--nginx-port', ports[1], '--frontend-port', ports[2], '--yes']];
    if (kubernetes) args.push('--deploy', 'kubernetes');
    if (pm !== 'npm') args.push('--pm', pm);

    // First as on a machine whose npm configuration says yes=false: the
    // fetch is refused, nothing of a frontend is left, and the same command
    // afterwards (the next check) makes the whole project.
    if (frontendKind === 'vite' && framework === 'express' && pm === 'npm') {
      await ctx.check('with npm_config_yes=false the frontend is skipped and explained, exit 1', {}, async () => {
        await checkRefusedFetch(ctx, args, 'create-vite', 'create-vite ist fehlgeschlagen');
        assert.ok(!fs.existsSync(frontend), 'a frontend/ is left after the refused fetch');
      });
    }

    await ctx.check(tool, {}, async (t) => {
      const result = await checkToolRun(ctx, answers, 'Mittleres Projekt erfolgreich initialisiert.', { args });
      t.diagnostic(`tool run ${result.seconds.toFixed(1)} s`);
      stdout = result.stdout;
      assert.ok(fs.existsSync(path.join(frontend, 'package.json')), 'no frontend/package.json');
      assert.ok(fs.existsSync(path.join(frontend, 'src', 'App.tsx')), 'no frontend/src/App.tsx: not the TypeScript template');
      assert.ok(!fs.existsSync(path.join(frontend, '.git')), 'frontend/.git is there');
      if (frontendKind === 'vite') checkViteFrontend(frontend, { frontendPort, backendPort });
      else checkCraFrontend(frontend, { backendPort });
      for (const file of ['nginx/default.conf', 'docker/start.sh']) assert.ok(fs.existsSync(path.join(ctx.project, file)), `no ${file}`);
      pkg = checkBackendPackage(ctx);
      // the manager's lock file beside each package.json, and no other
      for (const dir of ['backend', 'frontend']) expectLockFileOf(path.join(ctx.project, dir), pm);
    });

    await ctx.check('npm run build and npm start in backend/ serve the API', { needs: [tool] }, () =>
      withBuiltBackend(ctx, backendPort, () => expectHello(`http://127.0.0.1:${backendPort}/api/hello`)),
    );

    await ctx.check('the "Start Backend" task serves the API', { needs: [tool] }, () =>
      withStartBackendTask(ctx, backendPort, () => expectHello(`http://127.0.0.1:${backendPort}/api/hello`)),
    );

    await ctx.check('the printed next step starts the backend, and the printed API address answers', { needs: [tool] }, async () => {
      const url = nextStep(stdout, 'backendApi');
      assert.equal(url, `http://localhost:${backendPort}/api/hello`);
      await withPrintedCommand(ctx, { command: nextStep(stdout, 'startBackend'), url, port: backendPort, cwd: ctx.project }, (response) => {
        assert.equal(response.status, 200, `GET ${url} answered ${response.status}`);
        assert.deepEqual(JSON.parse(response.body), hello, `GET ${url}`);
      });
    });

    await ctx.check('every editor configuration and task starts on Linux as generated', { needs: [tool] }, () =>
      checkEditorConfigurations(ctx, { backendPort, probePath: '/api/hello' }),
    );

    await ctx.check(lintCheck, { needs: [tool] }, () => checkBackendLint(ctx));

    if (frontendKind === 'vite') {
      await ctx.check('the printed next step starts the frontend, and the printed address shows the app', { needs: [tool] }, async () => {
        const url = nextStep(stdout, 'openInBrowser');
        assert.equal(url, `http://localhost:${frontendPort}/`);
        const command = nextStep(stdout, 'startFrontend');
        await withPrintedCommand(ctx, { command, url, port: frontendPort, cwd: ctx.project }, (response) => {
          assert.equal(response.status, 200, `GET ${url} answered ${response.status}`);
          assert.match(response.body, /<div id="root"><\/div>/, `GET ${url} did not give the app's index.html`);
        });
      });
    }

    await ctx.check('the "Start Frontend" task serves the app and forwards /api to the backend', { needs: [tool] }, () =>
      withStartBackendTask(ctx, backendPort, () => checkStartFrontendTask(ctx, frontendPort)),
    );

    await ctx.check(built, { needs: [tool] }, async () => {
      await runOk('npm', ['run', 'build'], { cwd: frontend, logFile: ctx.log, timeoutMs: 15 * 60_000 });
      const out = path.join(frontend, fe.buildDir);
      assert.ok(fs.existsSync(path.join(out, 'index.html')), `the build wrote no ${fe.buildDir}/index.html`);
      for (const file of fe.revalidated) assert.ok(fs.existsSync(path.join(out, file)), `the build wrote no ${fe.buildDir}${file}`);
      if (frontendKind === 'vite') checkViteBuild(out, name);
      checkPwaNames(out, name, frontendKind);
    });

    await ctx.check(served, { needs: [tool], skip: containerSkip }, async (t) => {
      plantHostOnlyFiles(ctx);
      plantBuildSettings(ctx);
      layout = await layoutImage(ctx);
      checkNoHostOnlyFiles(ctx);
      checkBuildSettings(ctx);
      assert.deepEqual(layout.stage.expose, [nginxPort], 'the image exposes another port than the nginx port');
      assert.equal(layout.stage.env.NODE_ENV, 'production', 'the final stage does not set NODE_ENV=production');
      // every Node stage on one image, and the final stage's node taken from one of them
      // (the nginx target, for a Kubernetes pod, is nginx's image as the final stage is)
      const nodeStages = layout.stages.slice(0, -1).filter((s) => s.name !== 'nginx');
      assert.equal(new Set(nodeStages.map((s) => s.base)).size, 1, `the build stages differ in their base: ${nodeStages.map((s) => s.base)}`);
      const node = layout.copied.find((c) => c.destination === '/usr/local/bin/node');
      assert.ok(node && nodeStages.some((s) => s.name === node.from), 'the final stage does not take node from the Node stages');
      const size = checkProductionDependencies(path.join(layout.workdir, 'backend', 'node_modules'), pkg);
      t.diagnostic(`the image's own files: ${(treeSize(layout.rootDir) / 1e6).toFixed(1)} MB on the base image and node, backend/node_modules ${(size / 1e6).toFixed(1)} MB`);

      const siteFile = siteFileOf(layout);
      const site = moveSitePaths(siteFile, layout.rootDir);
      assert.match(site, new RegExp(`listen\\s+${nginxPort}\\s*;`), 'the site does not listen on the nginx port');
      nginxConfig = writeMainConfig(siteFile, path.join(ctx.dir, 'nginx-state'));
      await nginxTest(nginxConfig, ctx.log);
      // what the site serves from: the frontend build the image copied
      const siteRoot = site.match(/^\s*root\s+([^;\s]+)/m)?.[1];
      assert.ok(siteRoot, 'the site has no root directive');
      assert.deepEqual(filesMatching(siteRoot, /\.map$/), [], 'source maps in the image');
      const indexHtml = fs.readFileSync(path.join(siteRoot, 'index.html'), 'utf8');

      const base = `http://127.0.0.1:${nginxPort}`;
      container = await startImage(ctx, layout, `${base}/`, { binDir: nginxStandIn(nginxConfig, path.join(ctx.dir, 'bin')) });
      await httpGetStatus(`${base}/api/hello`, 200);
      assert.notEqual(uidOf(childNamed(container, 'node')), 0, 'the backend runs as root');

      for (const route of ['/', '/some/route', '/apifoo']) {
        const response = await httpGet(`${base}${route}`);
        assert.equal(response.status, 200, `GET ${route} through nginx answered ${response.status}`);
        assert.equal(response.body, indexHtml, `GET ${route} through nginx did not give the built index.html`);
        assert.equal(response.headers['cache-control'], 'no-cache', `GET ${route}: Cache-Control ${response.headers['cache-control']}`);
        expectSiteHeaders(response, `GET ${route}`);
      }
      await expectHello(`${base}/api/hello`);
      expectSiteHeaders(await httpGet(`${base}/api/hello`), 'GET /api/hello');
      const exactApi = await httpGet(`${base}/api`);
      assert.notEqual(exactApi.body, indexHtml, 'GET /api was not forwarded to the backend');
      expectSiteHeaders(exactApi, 'GET /api');
      expectSiteHeaders(await httpGet(`${base}/missing/file.png`), 'a 404 of nginx');
      await expectNoStackTrace(`${base}/api/%ff`);
      await expectNoStackTrace(`http://127.0.0.1:${backendPort}/%ff`);
      // the PWA's files with no-cache, each the built file itself (not the
      // index.html fallback); the worker a real Workbox worker
      for (const file of fe.revalidated) {
        const response = await httpGet(`${base}${file}`);
        assert.equal(response.status, 200, `GET ${file} through nginx answered ${response.status}`);
        assert.equal(response.headers['cache-control'], 'no-cache', `GET ${file}: Cache-Control ${response.headers['cache-control']}`);
        assert.equal(response.body, fs.readFileSync(path.join(siteRoot, file), 'utf8'), `GET ${file} did not give the built file`);
      }
      const worker = await httpGet(`${base}${fe.revalidated[0]}`);
      assert.match(worker.headers['content-type'] ?? '', /javascript/, `GET ${fe.revalidated[0]}: Content-Type ${worker.headers['content-type']}`);
      assert.match(worker.body, /precache/, `${fe.revalidated[0]} is no Workbox worker`);
      // the build's hashed files: a year in the cache, compressed for a client that accepts it
      const script = [...indexHtml.matchAll(/src="(\/[^"]+\.js)"/g)].map((m) => m[1]).find((src) => src.startsWith(fe.hashedDir));
      assert.ok(script, `the built index.html loads no script from ${fe.hashedDir}`);
      const asset = await httpGet(`${base}${script}`, { headers: { 'accept-encoding': 'gzip' } });
      assert.equal(asset.status, 200, `GET ${script} through nginx answered ${asset.status}`);
      assert.equal(asset.headers['cache-control'], 'public, max-age=31536000, immutable', `GET ${script}: Cache-Control`);
      assert.equal(asset.headers['content-encoding'], 'gzip', `GET ${script} with Accept-Encoding: gzip came uncompressed`);
      expectSiteHeaders(asset, `GET ${script}`);
      const plain = await httpGet(`${base}${script}`);
      assert.equal(plain.headers['content-encoding'], undefined, `GET ${script} without Accept-Encoding came compressed`);
      assert.ok(asset.bytes.length < plain.bytes.length / 2, `gzip: ${asset.bytes.length} of ${plain.bytes.length} bytes`);
      for (const missing of [`${script}.map`, `${fe.hashedDir}missing-0000.js`]) {
        const response = await httpGet(`${base}${missing}`);
        assert.equal(response.status, 404, `GET ${missing} answered ${response.status}`);
      }
      await checkSiteFallbacksAndPolicy(base, fe, indexHtml);
      assert.equal(await runHealthcheck(ctx, layout), 0, 'the HEALTHCHECK fails against the running container');
    });

    await ctx.check('Chromium shows the React app through nginx', { needs: [served] }, async () => {
      const dom = await renderedDom(`http://127.0.0.1:${nginxPort}/`, ctx.dir, ctx.log);
      for (const mark of fe.app) assert.match(dom, mark, `the React app did not render into #root:\n${dom.slice(0, 2000)}`);
    });

    await ctx.check('Chromium sees an active service worker controlling the page after a reload', { needs: [served] }, async () => {
      const base = `http://127.0.0.1:${nginxPort}`;
      const controller = await serviceWorkerAfterReload(`${base}/`, ctx.dir, ctx.log);
      assert.deepEqual(controller, { scriptURL: `${base}${fe.revalidated[0]}`, state: 'activated' }, 'what controls the reloaded page');
    });

    await ctx.check('Chromium: the policy blocks nothing on load, and /api/hello in a worker-controlled tab is the API\'s JSON', { needs: [served] }, async () => {
      const base = `http://127.0.0.1:${nginxPort}`;
      const visit = await workerControlledVisit(`${base}/`, `${base}/api/hello`, ctx.dir, ctx.log);
      assert.deepEqual(visit.violations, [], 'Content-Security-Policy violations on load');
      assert.equal(visit.controller, `${base}${fe.revalidated[0]}`, 'no worker controls the reloaded page');
      assert.equal(visit.contentType, 'application/json', `the tab at /api/hello shows ${visit.contentType}: ${visit.text.slice(0, 200)}`);
      assert.deepEqual(JSON.parse(visit.text), hello, 'the tab at /api/hello');
    });

    await ctx.check('SIGTERM to PID 1 stops nginx and the backend within 2 s with status 0', { needs: [served] }, async (t) => {
      const end = await expectStopsOnSigterm(container);
      t.diagnostic(`ended ${end.seconds.toFixed(2)} s after SIGTERM`);
      await waitUntilFree(nginxPort);
      await waitUntilFree(backendPort);
      assert.notEqual(await runHealthcheck(ctx, layout), 0, 'the HEALTHCHECK passes with the container stopped');
    });

    await ctx.check('the container ends, with an error status, when nginx dies', { needs: [served] }, async (t) => {
      const again = await startImage(ctx, layout, `http://127.0.0.1:${nginxPort}/`, { binDir: path.join(ctx.dir, 'bin') });
      await httpGetStatus(`http://127.0.0.1:${nginxPort}/api/hello`, 200);
      const killed = Date.now();
      process.kill(childNamed(again, 'nginx'), 'SIGKILL');
      const end = await endOf(again, killed, 5000);
      assert.ok(!end.timedOut, `still running ${end.seconds} s after nginx was killed:\n${tail(again.proc.output())}`);
      assert.ok(end.seconds <= 2, `PID 1 took ${end.seconds.toFixed(2)} s to end after nginx was killed`);
      assert.notEqual(end.code, 0, 'the container ended with status 0 although nginx died');
      t.diagnostic(`ended ${end.seconds.toFixed(2)} s after nginx was killed, status ${end.code ?? end.signal}`);
      await waitUntilFree(nginxPort);
      await waitUntilFree(backendPort);
    });

    await ctx.check('the backend listens on 127.0.0.1 only, trusts nginx alone, answers its own short JSON and stops within its deadline', { needs: [served] }, (t) =>
      checkBackendBehindNginx(ctx, layout, { nginxPort, backendPort }, t),
    );

    if (frontendKind === 'cra' && framework === 'express') {
      await ctx.check('a half-sent request holds the stop at most 8 s, and the container ends with status 0', { needs: [served] }, async (t) => {
        const end = await checkHalfSentRequestAtStop(ctx, layout, nginxPort);
        t.diagnostic(`ended ${end.seconds.toFixed(2)} s after SIGTERM`);
        await waitUntilFree(nginxPort);
        await waitUntilFree(backendPort);
      });
    }

    await ctx.check("nginx passes on the client's address and scheme as Traefik sent them", { needs: [served] }, async () => {
      // a backend that answers with the headers it got
      const echo = start(
        'node',
        ['-e', `require('http').createServer((q, s) => s.end(JSON.stringify(q.headers))).listen(${backendPort}, '127.0.0.1')`],
        { logFile: ctx.log },
      );
      const nginx = startNginx(writeMainConfig(siteFileOf(layout), path.join(ctx.dir, 'nginx-alone')), ctx.log);
      try {
        const url = `http://127.0.0.1:${nginxPort}/api/echo`;
        await httpGetStatus(url, 200);
        const seen = async (headers) => JSON.parse((await httpGet(url, { headers })).body);
        // this client on loopback stands for Traefik, which appended the address it saw
        const fromTraefik = await seen({ 'x-forwarded-proto': 'https', 'x-forwarded-for': '203.0.113.7' });
        assert.equal(fromTraefik['x-forwarded-proto'], 'https', 'X-Forwarded-Proto from Traefik not passed on');
        assert.equal(fromTraefik['x-forwarded-for'], '203.0.113.7', 'X-Forwarded-For is not the address Traefik saw');
        assert.equal(fromTraefik['x-real-ip'], '203.0.113.7', 'X-Real-IP is not the address Traefik saw');
        await checkForwardedFromClientText(seen);
        const direct = await seen({});
        assert.equal(direct['x-forwarded-proto'], 'http', "without Traefik, X-Forwarded-Proto is not the request's scheme");
        assert.equal(direct['x-forwarded-for'], '127.0.0.1', 'X-Forwarded-For without Traefik');
      } finally {
        await nginx.stop();
        await echo.stop();
        await waitUntilFree(nginxPort);
        await waitUntilFree(backendPort);
      }
    });

    if (kubernetes) {
      await ctx.check(
        "the pod's nginx and backend, each from its Dockerfile target, run as the Deployment runs them: its users, read-only roots, its probes, and a stop after the preStop pause that answers the request in flight",
        { needs: [served] },
        (t) => checkMediumPod(ctx, layout, t),
      );
    }

    await ctx.check('the compose file builds this image', { needs: [tool] }, async () => {
      await checkCompose(ctx, { serviceName: name, servedPort: nginxPort });
      await checkComposeForATeam(ctx, name);
    });
  });
}
