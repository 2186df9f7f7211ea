// Kind a, the small web project: a backend that serves a static site, in
// development through the editor task and from the image layout.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { projectCase } from './case.mjs';
import { freePort, httpGet } from './network.mjs';
import {
  checkBackendCompiles,
  checkCompose,
  checkToolRun,
  layoutImage,
  startImageBackend,
  stopAndFree,
  withStartBackendTask,
} from './web_checks.mjs';

const indexHtml = (framework) =>
  `<!doctype html>\n<html><head><title>geruest ${framework}</title></head><body><p>static site of the ${framework} case</p></body></html>\n`;

// GET / and a path that is no file both give the site's index.html.
async function expectSite(base, html) {
  for (const route of ['/', '/some/path']) {
    const response = await httpGet(`${base}${route}`);
    assert.equal(response.status, 200, `GET ${route} answered ${response.status}: ${response.body.slice(0, 300)}`);
    assert.equal(response.body, html, `GET ${route} did not give the static index.html`);
  }
}

export function smallWebCase(framework, portBlock) {
  projectCase(`a/${framework}: small web project`, async (ctx) => {
    const name = `site-${framework}`;
    const backendPort = await freePort(portBlock);
    const html = indexHtml(framework);
    const tool = 'the tool creates the project';
    const compiled = 'npx tsc compiles the backend';

    await ctx.check(tool, {}, async () => {
      await checkToolRun(ctx, ['a', name, framework, String(backendPort)], 'Kleines Webprojekt erfolgreich initialisiert.');
      const staticDir = path.join(ctx.project, 'backend', 'src', 'static');
      assert.ok(fs.statSync(staticDir, { throwIfNoEntry: false })?.isDirectory(), 'no backend/src/static');
      fs.writeFileSync(path.join(staticDir, 'index.html'), html);
    });

    await ctx.check(compiled, { needs: [tool] }, () => checkBackendCompiles(ctx));

    await ctx.check('the "Start Backend" task serves the site', { needs: [tool] }, () =>
      withStartBackendTask(ctx, backendPort, () => expectSite(`http://127.0.0.1:${backendPort}`, html)),
    );

    await ctx.check('the image, built and laid out without Docker, serves the site', { needs: [tool] }, async () => {
      const layout = await layoutImage(ctx);
      assert.deepEqual(layout.stage.expose, [backendPort], 'the image exposes another port than the backend port');
      // as the image starts it: the port of the dialogue
      let proc = await startImageBackend(ctx, layout, backendPort);
      await expectSite(`http://127.0.0.1:${backendPort}`, html);
      await stopAndFree(proc, backendPort);
      // in production the PORT variable chooses the port
      const productionPort = await freePort(portBlock);
      proc = await startImageBackend(ctx, layout, productionPort, { NODE_ENV: 'production', PORT: String(productionPort) });
      await expectSite(`http://127.0.0.1:${productionPort}`, html);
      await stopAndFree(proc, productionPort);
    });

    await ctx.check('the compose file builds this image', { needs: [tool] }, () =>
      checkCompose(ctx, { serviceName: name, servedPort: backendPort }),
    );
  });
}
