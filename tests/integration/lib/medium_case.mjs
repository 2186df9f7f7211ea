// Kind b, the medium project: the backend API in development through the
// editor task, the React frontend's build, and the image layout with its
// nginx serving the frontend and forwarding /api to the backend, loaded in
// a headless browser.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { renderedDom } from './browser.mjs';
import { projectCase } from './case.mjs';
import { freePort, httpGet, waitUntilFree } from './network.mjs';
import { moveSitePaths, nginxTest, startNginx, writeMainConfig, writeSiteFile } from './nginx.mjs';
import { runOk } from './processes.mjs';
import {
  checkBackendCompiles,
  checkCompose,
  checkToolRun,
  layoutImage,
  startImageBackend,
  withStartBackendTask,
} from './web_checks.mjs';

const hello = { message: 'Hello from the backend!' };

async function expectHello(url) {
  const response = await httpGet(url);
  assert.equal(response.status, 200, `GET ${url} answered ${response.status}: ${response.body.slice(0, 300)}`);
  assert.match(response.headers['content-type'] ?? '', /application\/json/, `GET ${url}: no JSON content type`);
  assert.deepEqual(JSON.parse(response.body), hello, `GET ${url}`);
}

export function mediumCase(framework, portBlock) {
  projectCase(`b/${framework}: medium project`, async (ctx) => {
    const name = `shop-${framework}`;
    const backendPort = await freePort(portBlock);
    const nginxPort = await freePort(portBlock);
    const frontendPort = await freePort(portBlock);
    const tool = 'the tool creates the project';
    const compiled = 'npx tsc compiles the backend';
    const built = 'npm run build builds the frontend';
    const served = 'the image, built and laid out without Docker, serves frontend and API through nginx';
    const frontend = path.join(ctx.project, 'frontend');

    await ctx.check(tool, {}, async () => {
      await checkToolRun(
        ctx,
        ['b', name, framework, String(backendPort), String(nginxPort), String(frontendPort)],
        'Mittleres Projekt erfolgreich initialisiert.',
      );
      assert.ok(fs.existsSync(path.join(frontend, 'package.json')), 'no frontend/package.json');
      assert.ok(fs.existsSync(path.join(frontend, 'src', 'App.tsx')), 'no frontend/src/App.tsx: not the TypeScript template');
      assert.ok(!fs.existsSync(path.join(frontend, '.git')), 'frontend/.git was not removed');
    });

    await ctx.check(compiled, { needs: [tool] }, () => checkBackendCompiles(ctx));

    await ctx.check('the "Start Backend" task serves the API', { needs: [tool] }, () =>
      withStartBackendTask(ctx, backendPort, () => expectHello(`http://127.0.0.1:${backendPort}/api/hello`)),
    );

    await ctx.check(built, { needs: [tool] }, async () => {
      await runOk('npm', ['run', 'build'], { cwd: frontend, logFile: ctx.log, timeoutMs: 15 * 60_000 });
      assert.ok(fs.existsSync(path.join(frontend, 'build', 'index.html')), 'the build wrote no build/index.html');
    });

    await ctx.check(served, { needs: [tool] }, async () => {
      const layout = await layoutImage(ctx);
      assert.deepEqual(layout.stage.expose, [nginxPort], 'the image exposes another port than the nginx port');
      const siteFile = await writeSiteFile(layout, ctx.log);
      const site = moveSitePaths(siteFile, layout.rootDir);
      assert.match(site, new RegExp(`listen\\s+${nginxPort}\\s*;`), 'the site does not listen on the nginx port');
      const config = writeMainConfig(siteFile, path.join(ctx.dir, 'nginx-state'));
      await nginxTest(config, ctx.log);

      await startImageBackend(ctx, layout, backendPort);
      const nginx = startNginx(config, ctx.log);
      ctx.onEnd(async () => {
        await nginx.stop();
        await waitUntilFree(nginxPort);
      });
      const base = `http://127.0.0.1:${nginxPort}`;
      // what the site serves from: the frontend build the image copied
      const siteRoot = site.match(/^\s*root\s+([^;\s]+)/m)?.[1];
      assert.ok(siteRoot, 'the site has no root directive');
      const indexHtml = fs.readFileSync(path.join(siteRoot, 'index.html'), 'utf8');
      for (const route of ['/', '/some/route']) {
        const response = await httpGet(`${base}${route}`);
        assert.equal(response.status, 200, `GET ${route} through nginx answered ${response.status}`);
        assert.equal(response.body, indexHtml, `GET ${route} through nginx did not give the built index.html`);
        assert.match(response.headers['cache-control'] ?? '', /no-store/, `GET ${route}: Cache-Control ${response.headers['cache-control']}`);
      }
      await expectHello(`${base}/api/hello`);
      const worker = await httpGet(`${base}/service-worker.js`);
      assert.equal(worker.status, 200, `GET /service-worker.js through nginx answered ${worker.status}`);
      assert.match(worker.headers['cache-control'] ?? '', /no-cache/, `GET /service-worker.js: Cache-Control ${worker.headers['cache-control']}`);
    });

    await ctx.check('Chromium shows the React app through nginx', { needs: [served] }, async () => {
      const dom = await renderedDom(`http://127.0.0.1:${nginxPort}/`, ctx.dir, ctx.log);
      assert.match(dom, /<div id="root">\s*<div class="App">/, `the React app did not render into #root:\n${dom.slice(0, 2000)}`);
      assert.match(dom, /Learn React/, 'the rendered app lacks its link text');
    });

    await ctx.check('the compose file builds this image', { needs: [tool] }, () =>
      checkCompose(ctx, { serviceName: name, servedPort: nginxPort }),
    );
  });
}
