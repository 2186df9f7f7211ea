// Checks shared by the two web kinds (small and medium project).

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { signalContainer, startContainer, treeSize } from './container.mjs';
import { execForm } from './dockerfile.mjs';
import { assertNoNodeModulesAbove, layoutFinalStage } from './image.mjs';
import { httpGet, waitUntilFree } from './network.mjs';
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
