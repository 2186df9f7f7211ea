// The create-geruest package (scripts/npm_package.sh) published to a registry
// of our own on the loopback (verdaccio, which passes every other package on
// from the public registry), then started as users start it: npm create,
// npx, pnpm create, yarn create (yarn 1, classic: it runs `yarn global add`)
// and bun create, each in an empty directory with caches of its own and
// standard input no terminal. Each project they make must build and serve.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe } from 'node:test';

import { projectCase } from './lib/case.mjs';
import { lockFiles, pinned } from './lib/managers.mjs';
import { freePort, httpGet, httpGetStatus } from './lib/network.mjs';
import { childEnv, run, runOk, start, tail } from './lib/processes.mjs';
import { listing, makeCaseDir, removeCaseDir, skipReason } from './lib/project.mjs';
import { checkBackendPackage, withBuiltBackend } from './lib/web_checks.mjs';

// Installed by the case itself from the public registry: the managers in the
// versions the other cases use, but bun in the one this case was written
// and run with (bun create has not been tried with the others' 1.2.9).
const managers = { ...pinned, bun: 'bun@1.5.0' };
const tools = ['verdaccio@6.8.0', ...Object.values(managers)];
// integration.sh builds the package and names its tarball here.
const tarball = process.env.GERUEST_IT_CREATE_PACKAGE || '';
const skip = skipReason || (tarball ? false : 'no create-geruest package (GERUEST_IT_CREATE_PACKAGE, made by scripts/npm_package.sh)');

const successLine = 'Kleines Webprojekt erfolgreich initialisiert.';

// bun create takes the short options as its own: users give the long ones.
const answers = (port, { long = false } = {}) => [
  long ? '--yes' : '-y', '--kind', 'a', '--name', 'shop', long ? '--server' : '-s', 'express', '--backend-port', String(port),
];
const starters = [
  { label: 'npm create geruest@latest shop -- ...', command: 'npm', args: (port) => ['create', 'geruest@latest', 'shop', '--', ...answers(port)] },
  { label: 'npx create-geruest shop ...', command: 'npx', args: (port) => ['create-geruest', 'shop', ...answers(port)] },
  { label: 'pnpm create geruest shop ...', command: 'pnpm', args: (port) => ['create', 'geruest', 'shop', ...answers(port)] },
  { label: 'yarn create geruest shop ... (yarn 1)', command: 'yarn', args: (port) => ['create', 'geruest', 'shop', ...answers(port)] },
  { label: 'bun create geruest shop ...', command: 'bun', args: (port) => ['create', 'geruest', 'shop', ...answers(port, { long: true })] },
];

// A fresh user's caches and the registry, for one case: nothing the
// machine's own runs left behind is reused.
function userEnv(dir, registry, bin) {
  const at = (name) => path.join(dir, name);
  fs.mkdirSync(at('tmp'), { recursive: true });
  return childEnv({
    PATH: `${bin}:${process.env.PATH}`,
    npm_config_registry: registry,
    BUN_CONFIG_REGISTRY: registry,
    npm_config_cache: at('npm-cache'),
    XDG_CACHE_HOME: at('cache'),
    XDG_DATA_HOME: at('data'),
    XDG_CONFIG_HOME: at('config'),
    XDG_STATE_HOME: at('state'),
    PNPM_HOME: at('pnpm-home'),
    YARN_CACHE_FOLDER: at('yarn-cache'),
    YARN_GLOBAL_FOLDER: at('yarn-global'),
    // where yarn 1 links the commands of its global packages
    YARN_PREFIX: at('yarn-prefix'),
    PREFIX: at('yarn-prefix'),
    BUN_INSTALL: at('bun'),
    BUN_INSTALL_CACHE_DIR: at('bun-cache'),
    TMPDIR: at('tmp'),
    LANG: 'C.UTF-8',
    LANGUAGE: undefined,
    LC_ALL: undefined,
    LC_MESSAGES: undefined,
  });
}

describe('create-geruest through a local registry', { skip, concurrency: true }, () => {
  let dir = '';
  let registry = '';
  let bin = '';
  let server = null;
  let published = false;

  // An interrupted run leaves the registry's directory behind no more than
  // a case's (see case.mjs): removed on exit, or by integration.sh.
  const removeWhenInterrupted = () => dir && fs.rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  let note = '';

  before(async () => {
    dir = makeCaseDir('create-geruest-registry');
    process.on('exit', removeWhenInterrupted);
    if (process.env.GERUEST_IT_GROUP_DIR) {
      note = path.join(process.env.GERUEST_IT_GROUP_DIR, `case-${path.basename(dir)}`);
      fs.writeFileSync(note, dir);
    }
    const log = path.join(dir, 'registry.log');
    const toolsDir = path.join(dir, 'tools');
    await runOk('npm', ['install', '--prefix', toolsDir, '--no-audit', '--no-fund', '--loglevel=error', ...tools], { logFile: log, timeoutMs: 5 * 60_000 });
    bin = path.join(toolsDir, 'node_modules', '.bin');
    const upstream = (await runOk('npm', ['config', 'get', 'registry'])).stdout.trim();
    const port = await freePort(11);
    registry = `http://127.0.0.1:${port}/`;
    // create-geruest only from here; everything else from the public registry
    const config = path.join(dir, 'config.yaml');
    fs.writeFileSync(config, [
      `storage: ${path.join(dir, 'storage')}`,
      'auth:',
      '  htpasswd:',
      `    file: ${path.join(dir, 'htpasswd')}`,
      'uplinks:',
      '  public:',
      `    url: ${upstream}`,
      '    timeout: 60s',
      'packages:',
      '  create-geruest:',
      '    access: $all',
      '    publish: $authenticated',
      "  '**':",
      '    access: $all',
      '    proxy: public',
      'web:',
      '  enable: false',
      'log: { type: stdout, format: pretty, level: warn }',
      '',
    ].join('\n'));
    server = start(path.join(bin, 'verdaccio'), ['--config', config, '--listen', `127.0.0.1:${port}`], { logFile: log });
    await httpGetStatus(`${registry}-/ping`, 200, { timeoutMs: 60_000 }).catch((err) => {
      assert.fail(`verdaccio did not answer within 60 s (${err.message}):\n${tail(server.output())}`);
    });
    // a user to publish as, and the package
    const response = await fetch(`${registry}-/user/org.couchdb.user:publisher`, {
      method: 'PUT',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ name: 'publisher', password: 'publisher-password' }),
    });
    const { token } = await response.json();
    assert.ok(token, `verdaccio made no user (${response.status})`);
    const npmrc = path.join(dir, 'publisher.npmrc');
    fs.writeFileSync(npmrc, `//127.0.0.1:${port}/:_authToken=${token}\n`, { mode: 0o600 });
    await runOk('npm', ['publish', tarball, '--registry', registry, '--userconfig', npmrc], { logFile: log });
    const version = JSON.parse(fs.readFileSync(path.join(path.dirname(tarball), 'create-geruest', 'package.json'), 'utf8')).version;
    const view = await runOk('npm', ['view', 'create-geruest', 'dist-tags.latest', '--registry', registry]);
    assert.equal(view.stdout.trim(), version, 'the registry does not serve the published version as latest');
    published = true;
  });

  after(async () => {
    if (server) await server.stop();
    process.off('exit', removeWhenInterrupted);
    if (note) fs.rmSync(note, { force: true });
    if (dir) removeCaseDir(dir, published);
  });

  for (const starter of starters) {
    projectCase(`create-geruest: ${starter.label}`, async (ctx) => {
      const work = path.join(ctx.dir, 'work');
      fs.mkdirSync(work);
      const here = { ...ctx, project: path.join(work, 'shop') };
      const port = await freePort(10);
      const started = 'the command fetches create-geruest and the tool makes the project';

      await ctx.check(started, {}, async () => {
        assert.ok(published, 'create-geruest was not published to the local registry');
        const env = userEnv(path.join(ctx.dir, 'user'), registry, bin);
        const result = await run(starter.command, starter.args(port), { cwd: work, env, logFile: ctx.log, timeoutMs: 15 * 60_000 });
        assert.equal(result.code, 0, `${starter.command} exited ${result.code ?? result.signal}:\n${tail(result.output)}`);
        assert.ok(result.stdout.split('\n').includes(successLine), `no line "${successLine}":\n${tail(result.stdout)}`);
        if (starter.command === 'yarn') {
          // yarn 1's route: the package's command linked into its own prefix
          assert.ok(fs.existsSync(path.join(env.YARN_PREFIX, 'bin', 'create-geruest')), 'yarn create linked no create-geruest');
        }
        for (const file of ['Dockerfile', 'docker-compose.yml', '.vscode/tasks.json', '.gitignore', '.dockerignore', 'backend/src/index.ts']) {
          assert.ok(fs.existsSync(path.join(here.project, file)), `no ${file}; the project holds: ${listing(here.project)}`);
        }
        checkBackendPackage(here);
        const backend = path.join(here.project, 'backend');
        assert.ok(Object.values(lockFiles).some((name) => fs.existsSync(path.join(backend, name))), `no lock file in backend/: ${listing(backend)}`);
      });

      await ctx.check('the backend builds, starts and serves the first page', { needs: [started] }, () =>
        withBuiltBackend(here, port, async () => {
          const response = await httpGet(`http://127.0.0.1:${port}/`);
          assert.equal(response.status, 200, `GET / answered ${response.status}`);
          assert.ok(response.body.includes('<h1>shop</h1>'), `GET / did not give the project's first page:\n${response.body.slice(0, 300)}`);
        }),
      );
    });
  }
});
