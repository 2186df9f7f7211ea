// Checks shared by the two web kinds (small and medium project).

import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import { signalContainer, startContainer, treeSize } from './container.mjs';
import { execForm } from './dockerfile.mjs';
import { assertNoNodeModulesAbove, layoutFinalStage } from './image.mjs';
import { httpGet, requestOnce, waitUntilFree } from './network.mjs';
import { appEnv, run, runOk, start, tail } from './processes.mjs';
import { listing, readJson, readTask, runGeruest } from './project.mjs';

// The tool run: exit 0, the success line, no stray package.json in the root.
// The result carries the run's wall time in seconds.
export async function checkToolRun(ctx, answers, successLine, { args = [], env = {} } = {}) {
  const started = Date.now();
  const result = await runGeruest(ctx.project, answers, ctx.log, args, env);
  result.seconds = (Date.now() - started) / 1000;
  assert.equal(result.code, 0, `geruest exited ${result.code ?? result.signal}:\n${tail(result.output)}`);
  assert.ok(
    result.stdout.split('\n').includes(successLine),
    `no line "${successLine}" in the tool's output:\n${tail(result.stdout)}`,
  );
  assert.ok(!fs.existsSync(path.join(ctx.project, 'package.json')), 'a stray package.json stands in the project root');
  assert.ok(fs.existsSync(path.join(ctx.project, 'backend', 'package.json')), `no backend/package.json; backend holds: ${listing(path.join(ctx.project, 'backend'))}`);
  for (const file of ['Dockerfile', 'docker-compose.yml', '.vscode/tasks.json', '.vscode/launch.json', '.gitignore', '.dockerignore']) {
    assert.ok(fs.existsSync(path.join(ctx.project, file)), `no ${file}`);
  }
  return result;
}

// A run of kind b in which npm's configuration forbids npx to fetch the
// generator: npx fails, the tool explains the setting, skips the frontend's
// steps, makes the rest and ends with status 1. `why` is the skip line's
// reason. Returns the run.
export async function checkRefusedFetch(ctx, args, generator, why) {
  const result = await runGeruest(ctx.project, [], ctx.log, args, { npm_config_yes: 'false' });
  assert.equal(result.code, 1, `geruest exited ${result.code ?? result.signal}, not 1:\n${tail(result.output)}`);
  const lines = result.stdout.split('\n');
  for (const line of [
    'Fehler beim Ausführen des Befehls npx: exit status 1',
    `Die npm-Konfiguration sagt yes=false: npx holt ${generator} nicht ohne Zustimmung. Erlauben für einen Lauf: ` +
      'npm_config_yes=true vor den Befehl setzen (npm_config_yes=true geruest ...); auf Dauer: npm config set yes true.',
    `Die Schritte in frontend werden übersprungen: ${why}.`,
    'Das Projekt wurde mit Fehlern erstellt: 1 Befehl ist fehlgeschlagen, die Schritte in frontend wurden übersprungen.',
  ]) {
    assert.ok(lines.includes(line), `no line "${line}" in the tool's output:\n${tail(result.stdout)}`);
  }
  for (const file of ['backend/package.json', 'backend/src/index.ts', 'Dockerfile', 'docker-compose.yml', '.vscode/tasks.json']) {
    assert.ok(fs.existsSync(path.join(ctx.project, file)), `no ${file}: the rest of the project was not made`);
  }
  return result;
}

// backend/package.json as the tool leaves it: the scripts dev, build and
// start, and the type packages among the development dependencies only.
export function checkBackendPackage(ctx) {
  const pkg = readJson(path.join(ctx.project, 'backend', 'package.json'));
  assert.match(pkg.scripts?.dev ?? '', /^nodemon .*--watch src .*ts-node src\/index\.ts$/, `scripts.dev: ${pkg.scripts?.dev}`);
  assert.match(pkg.scripts?.build ?? '', /^tsc( |$)/, `scripts.build: ${pkg.scripts?.build}`);
  assert.equal(pkg.scripts?.start, 'node dist/index.js', 'scripts.start');
  assert.equal(pkg.scripts?.test, 'node -r ts-node/register --test test/index.test.ts', 'scripts.test');
  const types = Object.keys(pkg.dependencies ?? {}).filter((name) => name.startsWith('@types/'));
  assert.deepEqual(types, [], 'type packages among the dependencies');
  for (const dev of ['typescript', 'ts-node', 'nodemon']) assert.ok(pkg.devDependencies?.[dev], `no development dependency ${dev}`);
  return pkg;
}

// Whichever comes first: url answers (within 30 s), or the process ends.
// Resolves with 'ready' or with what happened instead.
function answersOrEnds(url, proc) {
  const ready = httpGet(url, { timeoutMs: 30_000 }).then(
    () => 'ready',
    (err) => `got no answer (${err.message})`,
  );
  const died = proc.exited.then(({ code, signal }) => `ended (${code ?? signal})`);
  return Promise.race([ready, died]);
}

// "npm run build", then "npm start" in backend/ until the port answers;
// runs probe() and stops it.
export async function withBuiltBackend(ctx, port, probe) {
  const backend = path.join(ctx.project, 'backend');
  await runOk('npm', ['run', 'build'], { cwd: backend, logFile: ctx.log, timeoutMs: 5 * 60_000 });
  assert.ok(fs.existsSync(path.join(backend, 'dist', 'index.js')), 'npm run build wrote no backend/dist/index.js');
  const proc = start('npm', ['start'], { cwd: backend, env: appEnv(), logFile: ctx.log });
  try {
    const outcome = await answersOrEnds(`http://127.0.0.1:${port}/`, proc);
    assert.equal(outcome, 'ready', `npm start in backend/ ${outcome}:\n${tail(proc.output())}`);
    await probe();
  } finally {
    await proc.stop();
    await waitUntilFree(port);
  }
}

// A malformed URL answers a short error, without a stack trace or a path
// of the machine, and no response names the framework.
export async function expectNoStackTrace(url) {
  const response = await httpGet(url);
  assert.ok(response.status >= 400 && response.status < 500, `GET ${url} answered ${response.status}`);
  assert.doesNotMatch(response.body, /\bat [\w.<>]+ \(|URIError|node_modules|\/usr\/src|\.js:\d+/, `GET ${url} leaks internals: ${response.body.slice(0, 500)}`);
  assert.ok(response.body.length < 300, `GET ${url}: a long error body (${response.body.length} bytes)`);
  assert.equal(response.headers['x-powered-by'], undefined, `GET ${url} names the framework`);
}

// The final layout's backend dependencies: none of the development ones.
// Returns their size in bytes.
export function checkProductionDependencies(nodeModules, pkg) {
  assert.ok(fs.existsSync(nodeModules), `the image holds no ${nodeModules}`);
  for (const name of Object.keys(pkg.devDependencies ?? {})) {
    assert.ok(!fs.existsSync(path.join(nodeModules, name)), `the image's node_modules holds the development dependency ${name}`);
  }
  for (const name of Object.keys(pkg.dependencies ?? {})) {
    assert.ok(fs.existsSync(path.join(nodeModules, name)), `the image's node_modules lacks the dependency ${name}`);
  }
  return treeSize(nodeModules);
}

// A secret in backend/.env and a build of this machine in backend/dist
// (the marker file) must reach neither a build stage nor the image.
const hostOnlyMarker = 'built-on-this-machine.txt';
export function plantHostOnlyFiles(ctx) {
  fs.writeFileSync(path.join(ctx.project, 'backend', '.env'), 'DATABASE_PASSWORD=not-for-the-image\n');
  fs.mkdirSync(path.join(ctx.project, 'backend', 'dist'), { recursive: true });
  fs.writeFileSync(path.join(ctx.project, 'backend', 'dist', hostOnlyMarker), 'host\n');
}
export function checkNoHostOnlyFiles(ctx) {
  const found = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, entry.name);
      if (entry.name === 'node_modules') continue;
      if (entry.name === '.env' || entry.name === hostOnlyMarker || entry.name === '.git') found.push(path.relative(ctx.dir, p));
      if (entry.isDirectory()) walk(p);
    }
  };
  for (const dir of ['stages', 'image']) if (fs.existsSync(path.join(ctx.dir, dir))) walk(path.join(ctx.dir, dir));
  assert.deepEqual(found, [], 'files of this machine in the build stages or the image');
}

// Starts a background task of .vscode/tasks.json as the editor does: its
// command in a shell, in its cwd, ready when a line matches its own
// endsPattern. Runs probe(), then stops the task and waits until its port is
// free again.
export async function withTask(ctx, label, port, probe) {
  const { command, cwd, endsPattern } = readTask(ctx.project, label);
  assert.equal(typeof endsPattern, 'string', `the "${label}" task has no problemMatcher.background.endsPattern`);
  const proc = start('/bin/sh', ['-c', command], { cwd, env: appEnv(), logFile: ctx.log });
  try {
    await proc.waitForLine(new RegExp(endsPattern), 90_000);
    await probe();
  } finally {
    await proc.stop();
    await waitUntilFree(port);
  }
}

export function withStartBackendTask(ctx, port, probe) {
  return withTask(ctx, 'Start Backend', port, probe);
}

// Builds the image's stages under <case>/stages, lays out its final stage
// under <case>/image and returns the layout.
export async function layoutImage(ctx) {
  const dockerfile = fs.readFileSync(path.join(ctx.project, 'Dockerfile'), 'utf8');
  const rootDir = path.join(ctx.dir, 'image');
  fs.rmSync(rootDir, { recursive: true, force: true });
  fs.mkdirSync(rootDir, { recursive: true });
  assertNoNodeModulesAbove(rootDir);
  const layout = await layoutFinalStage(dockerfile, ctx.project, rootDir, path.join(ctx.dir, 'stages'), ctx.log);
  assert.ok(layout.stage.cmd, 'the final stage has no CMD');
  assert.ok(execForm(layout.stage.cmd), `CMD ${layout.stage.cmd} is not in exec form: a shell as PID 1 would keep the stop signal`);
  return layout;
}

// Starts the final stage's command as PID 1 (container.mjs) and resolves
// once url answers.
export async function startImage(ctx, layout, url, options = {}) {
  const container = await startContainer(ctx, layout, options);
  const outcome = await answersOrEnds(url, container.proc);
  assert.equal(outcome, 'ready', `${container.command.join(' ')} as PID 1 of the image layout ${outcome}:\n${tail(container.proc.output())}`);
  return container;
}

// SIGTERM to PID 1 ends the container within 2 s with status 0.
export async function expectStopsOnSigterm(container) {
  const end = await signalContainer(container, 'SIGTERM');
  assert.ok(!end.timedOut, `still running ${end.seconds} s after SIGTERM to PID 1:\n${tail(container.proc.output())}`);
  assert.ok(end.seconds <= 2, `PID 1 took ${end.seconds.toFixed(2)} s to end after SIGTERM`);
  assert.equal(end.code, 0, `PID 1 ended with ${end.code ?? end.signal} after SIGTERM:\n${tail(container.proc.output())}`);
  return end;
}

// The compose file: YAML with one service, whose build context and
// Dockerfile exist relative to the file, whose load balancer targets the
// port that the image serves on, and which docker-compose accepts.
export async function checkCompose(ctx, { serviceName, servedPort }) {
  const { parse } = await import('yaml');
  const file = path.join(ctx.project, 'docker-compose.yml');
  const doc = parse(fs.readFileSync(file, 'utf8'));
  assert.equal(typeof doc, 'object', 'docker-compose.yml is no YAML mapping');
  assert.deepEqual(Object.keys(doc.services ?? {}), [serviceName], 'the services of docker-compose.yml');
  const service = doc.services[serviceName];
  const context = path.resolve(path.dirname(file), service.build?.context ?? '.');
  assert.ok(fs.statSync(context, { throwIfNoEntry: false })?.isDirectory(), `build context ${service.build?.context} is no directory`);
  const dockerfile = path.resolve(context, service.build?.dockerfile ?? 'Dockerfile');
  assert.ok(fs.existsSync(dockerfile), `build dockerfile ${service.build?.dockerfile} does not exist relative to the context`);
  assert.equal(dockerfile, path.join(ctx.project, 'Dockerfile'), 'the compose file builds another Dockerfile than the generated one');
  const label = (service.labels ?? []).find((l) => /^traefik\.http\.services\.[^.]+\.loadbalancer\.server\.port=/.test(l));
  assert.ok(label, 'no load balancer port label');
  assert.equal(label.split('=')[1], String(servedPort), 'the load balancer port is not the port the image serves on');
  const { code, output } = await run('docker-compose', ['config', '--quiet'], { cwd: ctx.project, logFile: ctx.log, timeoutMs: 120_000 });
  assert.equal(code, 0, `docker-compose config rejects the file:\n${tail(output)}`);
}

// --- Stopping within a deadline, error bodies, proxies, listening
// addresses, headers, build settings and the compose file a team runs ---

const seenAddressPreload = fileURLToPath(new URL('./seen_address.cjs', import.meta.url));

// The environment that makes a backend answer GET /__seen with the client
// address and scheme its framework works out (seen_address.cjs).
export function seenAddressEnv() {
  return { NODE_OPTIONS: `--require ${seenAddressPreload}` };
}

// The one proxy in front (this suite, on loopback) adds the client's
// address to what the client wrote itself and names the scheme: the
// backend's req.ip is the proxy's addition, never the client's own entry,
// and req.protocol the proxy's word. Without a proxy header: the peer.
export async function expectClientAsTheProxySawIt(base) {
  const seen = async (headers) => {
    const response = await httpGet(`${base}/__seen`, { headers });
    assert.equal(response.status, 200, `GET /__seen answered ${response.status}: ${response.body.slice(0, 200)}`);
    return JSON.parse(response.body);
  };
  assert.deepEqual(
    await seen({ 'x-forwarded-for': '198.51.100.1, 203.0.113.7', 'x-forwarded-proto': 'https' }),
    { ip: '203.0.113.7', protocol: 'https' },
    'the client address and scheme behind one proxy (198.51.100.1 is what the client wrote itself)',
  );
  const direct = await seen({});
  assert.match(direct.ip, /^(::ffff:)?127\.0\.0\.1$/, `the address of a request without a proxy: ${direct.ip}`);
  assert.equal(direct.protocol, 'http', 'the scheme of a request without a proxy');
}

// The local addresses that listen on a TCP port, from /proc/net/tcp and
// tcp6 (as "ss -ltn" shows them): "127.0.0.1", "0.0.0.0", "::", "::1" ...
export function listeningAddresses(port) {
  const found = [];
  for (const [file, v6] of [['/proc/net/tcp', false], ['/proc/net/tcp6', true]]) {
    let text = '';
    try {
      text = fs.readFileSync(file, 'utf8');
    } catch {
      continue;
    }
    for (const line of text.split('\n').slice(1)) {
      const fields = line.trim().split(/\s+/);
      if (fields.length < 4 || fields[3] !== '0A') continue; // 0A: LISTEN
      const [hexAddress, hexPort] = fields[1].split(':');
      if (parseInt(hexPort, 16) !== port) continue;
      // each 32-bit word in the kernel's (little-endian) byte order
      const words = hexAddress.match(/.{8}/g).map((w) => w.match(/../g).reverse().join(''));
      if (!v6) {
        found.push(words[0].match(/../g).map((b) => parseInt(b, 16)).join('.'));
      } else {
        const groups = words.join('').match(/.{4}/g).map((g) => parseInt(g, 16).toString(16));
        found.push(groups.join(':').replace(/(^|:)0(:0)+(:|$)/, '::').replace(/:{3,}/, '::'));
      }
    }
  }
  return found;
}

// The backend's bounds: it waits for the request until its deadline (8 s,
// below the 10 s after which Docker kills), then closes it.
const backendStop = { timeoutMs: 12_000, under: 9.5, over: 7, closes: true };

// A request half sent (its headers never end) to the port when SIGTERM
// reaches PID 1: PID 1 ends with status 0 within the bounds, in seconds
// after the signal: before `under`, at `atMost` or sooner, after `over`
// (the request held it: the deadline, not an early close, ended it); and,
// with `closes`, the server has closed the request by then. It counts as
// still running after timeoutMs. Resolves with the end ({ code, seconds }).
export async function expectStopWithinTheDeadline(container, port, bounds = backendStop) {
  const { timeoutMs, under, atMost, over, closes } = bounds;
  const socket = net.connect(port, '127.0.0.1');
  socket.on('error', () => {});
  await new Promise((resolve, reject) => {
    socket.once('connect', resolve);
    socket.once('error', reject);
  });
  socket.write('GET / HTTP/1.1\r\nHost: localhost\r\nX-Half: ');
  let closedBy = null;
  socket.once('close', () => {
    closedBy = Date.now();
  });
  // let the server read what came
  await sleep(300);
  const end = await signalContainer(container, 'SIGTERM', timeoutMs);
  socket.destroy();
  assert.ok(!end.timedOut, `still running ${end.seconds.toFixed(1)} s after SIGTERM with a half-sent request:\n${tail(container.proc.output())}`);
  assert.equal(end.code, 0, `PID 1 ended with ${end.code ?? end.signal} after SIGTERM with a half-sent request:\n${tail(container.proc.output())}`);
  if (under !== undefined) assert.ok(end.seconds < under, `PID 1 took ${end.seconds.toFixed(2)} s to end: more than its 8 s deadline`);
  if (atMost !== undefined) assert.ok(end.seconds <= atMost, `PID 1 took ${end.seconds.toFixed(2)} s to end with a half-sent request`);
  if (over !== undefined) {
    assert.ok(end.seconds > over, `PID 1 ended ${end.seconds.toFixed(2)} s after SIGTERM: the half-sent request was cut before the deadline`);
  }
  if (closes) assert.ok(closedBy !== null, 'the half-sent request was never closed');
  return end;
}

// Unknown routes and methods, and a URL the framework cannot decode, answer
// with a short body of the project's own: no framework's page, name, error
// code or echo of the input. json: kind b's API, which answers JSON.
export async function expectOwnErrorBodies(base, { json, paths }) {
  const framework = /fastify|express|FST_|Cannot |<pre>|%ff|\uFFFD/i;
  const checks = [
    ['GET', paths.badUrl],
    ...['POST', 'DELETE', 'TRACE', 'PATCH'].map((method) => [method, paths.unknown]),
  ];
  if (json) checks.push(['GET', paths.unknown]);
  for (const [method, route] of checks) {
    const response = await requestOnce(method, `${base}${route}`);
    const what = `${method} ${route}`;
    assert.ok(response.status >= 400 && response.status < 500, `${what} answered ${response.status}`);
    assert.doesNotMatch(response.body, framework, `${what} names the framework or echoes the input: ${response.body.slice(0, 300)}`);
    assert.ok(response.body.length <= 40, `${what}: a long body (${response.body.length} bytes): ${response.body.slice(0, 200)}`);
    if (json) {
      assert.match(response.headers['content-type'] ?? '', /^application\/json/, `${what}: Content-Type ${response.headers['content-type']}`);
      const body = JSON.parse(response.body);
      assert.deepEqual(Object.keys(body), ['error'], `${what}: ${response.body}`);
      if (response.status === 404) assert.deepEqual(body, { error: 'Not Found' }, what);
    } else {
      assert.match(response.headers['content-type'] ?? '', /^text\/plain/, `${what}: Content-Type ${response.headers['content-type']}`);
    }
  }
}

// Kind a's security headers on every answer (a page, a 404, an error), with
// a policy that keeps other sites from framing it.
export async function expectSecurityHeaders(base, routes) {
  for (const route of routes) {
    const response = await httpGet(`${base}${route}`);
    const what = `GET ${route} (${response.status})`;
    assert.equal(response.headers['x-content-type-options'], 'nosniff', `${what}: X-Content-Type-Options`);
    assert.equal(response.headers['referrer-policy'], 'strict-origin-when-cross-origin', `${what}: Referrer-Policy`);
    const policy = response.headers['content-security-policy'] ?? '';
    assert.match(policy, /(^|;)\s*frame-ancestors 'self'\s*(;|$)/, `${what}: Content-Security-Policy ${policy}`);
    assert.match(policy, /(^|;)\s*default-src 'self'\s*(;|$)/, `${what}: Content-Security-Policy ${policy}`);
  }
}

// A text file of the site comes gzip-compressed to a client that accepts
// it, and plain to one that does not.
export async function expectCompressedText(base, route) {
  const packed = await httpGet(`${base}${route}`, { headers: { 'accept-encoding': 'gzip' } });
  assert.equal(packed.status, 200, `GET ${route} answered ${packed.status}`);
  assert.equal(packed.headers['content-encoding'], 'gzip', `GET ${route} with Accept-Encoding: gzip came uncompressed`);
  const plain = await httpGet(`${base}${route}`);
  assert.equal(plain.headers['content-encoding'], undefined, `GET ${route} without Accept-Encoding came compressed`);
  assert.equal(zlib.gunzipSync(packed.bytes).toString(), plain.body, `GET ${route}: the compressed answer is another file`);
  assert.ok(packed.bytes.length < plain.bytes.length / 2, `gzip: ${packed.bytes.length} of ${plain.bytes.length} bytes`);
}

// The frontend's production settings (no secrets: the build puts them into
// its files) reach the image's build; the local overrides do not.
export function plantBuildSettings(ctx) {
  fs.writeFileSync(path.join(ctx.project, 'frontend', '.env.production'), 'REACT_APP_SETTING=1\nVITE_SETTING=1\n');
  fs.writeFileSync(path.join(ctx.project, 'frontend', '.env.production.local'), 'API_TOKEN=not-for-the-image\n');
}
export function checkBuildSettings(ctx) {
  const frontend = path.join(ctx.dir, 'stages', 'frontend-build', 'usr', 'src', 'app', 'frontend');
  assert.ok(fs.existsSync(path.join(frontend, '.env.production')), 'frontend/.env.production did not reach the frontend build');
  assert.ok(!fs.existsSync(path.join(frontend, '.env.production.local')), 'frontend/.env.production.local reached the frontend build');
}

// What a team needs of the compose file: the image named after the project,
// no fixed container name, rotated logs, a stop grace period the backend's
// deadline fits in, and Traefik's HSTS and compression on the router.
export async function checkComposeForATeam(ctx, serviceName) {
  const { parse } = await import('yaml');
  const doc = parse(fs.readFileSync(path.join(ctx.project, 'docker-compose.yml'), 'utf8'));
  const service = doc.services?.[serviceName] ?? {};
  assert.equal(service.image, serviceName, 'the image is not named after the project');
  assert.equal(service.container_name, undefined, 'a fixed container_name');
  assert.equal(service.logging?.driver, 'json-file', 'the logging driver');
  assert.ok(service.logging?.options?.['max-size'] && service.logging?.options?.['max-file'], `no log rotation: ${JSON.stringify(service.logging)}`);
  assert.match(service.stop_grace_period ?? '', /^\d+s$/, `stop_grace_period: ${service.stop_grace_period}`);
  assert.ok(parseInt(service.stop_grace_period, 10) >= 9, `stop_grace_period ${service.stop_grace_period} is shorter than the backend's 8 s deadline and its end`);
  const labels = Object.fromEntries((service.labels ?? []).map((l) => [l.slice(0, l.indexOf('=')), l.slice(l.indexOf('=') + 1)]));
  const middlewares = (labels[`traefik.http.routers.${serviceName}.middlewares`] ?? '').split(',');
  const headers = middlewares.find((m) => labels[`traefik.http.middlewares.${m}.headers.stsSeconds`]);
  assert.ok(headers, `no HSTS middleware on the router: ${middlewares}`);
  assert.ok(Number(labels[`traefik.http.middlewares.${headers}.headers.stsSeconds`]) >= 31536000, 'HSTS for less than a year');
  assert.ok(middlewares.some((m) => labels[`traefik.http.middlewares.${m}.compress`] === 'true'), `no compress middleware on the router: ${middlewares}`);
}
