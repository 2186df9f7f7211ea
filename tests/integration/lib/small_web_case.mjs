// Kind a, the small web project: a backend that serves a static site, in
// development through the editor task and from the image layout.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { projectCase } from './case.mjs';
import { containerSkip, runHealthcheck, treeSize, uidOf } from './container.mjs';
import { checkEditorConfigurations } from './editor_configs.mjs';
import { checkFirstCommit, gitIdentity } from './repository.mjs';
import { freePort, httpGet, waitUntilFree } from './network.mjs';
import { nextStep, withPrintedCommand } from './next_steps.mjs';
import { lockFileOf } from './managers.mjs';
import { languageEnv } from './project.mjs';
import { run } from './processes.mjs';
import {
  checkBackendPackage,
  checkCompose,
  checkNoHostOnlyFiles,
  checkProductionDependencies,
  checkToolRun,
  expectNoStackTrace,
  expectStopsOnSigterm,
  layoutImage,
  plantHostOnlyFiles,
  startImage,
  withBuiltBackend,
  withStartBackendTask,
} from './web_checks.mjs';

// A stylesheet beside index.html, as a site of the user's would have one.
const stylesheet = 'body { color: #1f2933; }\n';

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
  const css = await httpGet(`${base}/style.css`);
  assert.equal(css.status, 200, `GET /style.css answered ${css.status}`);
  assert.match(css.headers['content-type'] ?? '', /^text\/css/, `GET /style.css: Content-Type ${css.headers['content-type']}`);
  assert.equal(css.body, stylesheet, 'GET /style.css did not give the stylesheet');
  const missing = await httpGet(`${base}/x.css`);
  assert.equal(missing.status, 404, `GET /x.css (missing) answered ${missing.status}`);
  assert.doesNotMatch(missing.body, /<html/i, 'GET /x.css (missing) gave a page');
}

const successLines = { de: 'Kleines Webprojekt erfolgreich initialisiert.', en: 'Small web project created successfully.' };
const noInstallLines = {
  de: 'Kleines Webprojekt initialisiert, ohne die Abhängigkeiten zu installieren.',
  en: 'Small web project created without installing the dependencies.',
};

// git: the tool runs with --git, and the project is checked to be one clean
// first commit. language: the tool runs in that language's locale (none: as
// the suite's environment has it, German or C), and its lines are read in it.
// pm: the package manager (--pm; on PATH already); noInstall: --no-install,
// after which the printed install command runs first.
export function smallWebCase(framework, portBlock, { git = false, language, pm = 'npm', noInstall = false } = {}) {
  const spoken = language ?? 'de';
  const options = `${pm !== 'npm' ? ` --pm ${pm}` : ''}${noInstall ? ' --no-install' : ''}`;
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
      const args = [...(git ? ['--git'] : []), ...(pm !== 'npm' ? ['--pm', pm] : []), ...(noInstall ? ['--no-install'] : [])];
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
      const backendFiles = fs.readdirSync(path.join(ctx.project, 'backend'));
      assert.ok(backendFiles.includes(lockFileOf(pm)), `no backend/${lockFileOf(pm)}; backend holds ${backendFiles.join(', ')}`);
      if (pm !== 'npm') assert.ok(!backendFiles.includes('package-lock.json'), `a package-lock.json beside ${lockFileOf(pm)}`);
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
    if (fs.existsSync(staticDir)) fs.writeFileSync(path.join(staticDir, 'style.css'), stylesheet);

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

    await ctx.check(
      'the image, built and laid out without Docker, serves the site as PID 1, unprivileged, and stops on SIGTERM',
      { needs: [tool], skip: containerSkip },
      async (t) => {
        plantHostOnlyFiles(ctx);
        const layout = await layoutImage(ctx);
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
      },
    );

    await ctx.check('the compose file builds this image', { needs: [tool] }, () =>
      checkCompose(ctx, { serviceName: name, servedPort: backendPort }),
    );
  });
}
