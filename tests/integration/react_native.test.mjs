// Kind c: the React Native tool creates the app, and its TypeScript compiles.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { projectCase } from './lib/case.mjs';
import { runOk, tail } from './lib/processes.mjs';
import { listing, runGeruest } from './lib/project.mjs';

projectCase('c: React Native app', async (ctx) => {
  const app = path.join(ctx.project, 'MyReactNativeApp');

  await ctx.check('the tool creates MyReactNativeApp', {}, async () => {
    const result = await runGeruest(ctx.project, ['c', 'mobile-app'], ctx.log);
    assert.equal(result.code, 0, `geruest exited ${result.code ?? result.signal}:\n${tail(result.output)}`);
    // the prompts end without a line break, so the heading follows the last one
    assert.ok(result.stdout.includes('Initialisiere ein neues React Native Projekt...\n'), 'no heading line');
    assert.ok(fs.existsSync(path.join(app, 'package.json')), `no MyReactNativeApp/package.json; the project holds: ${listing(ctx.project)}`);
    assert.ok(fs.existsSync(path.join(app, 'tsconfig.json')), 'the app has no tsconfig.json: not the TypeScript template');
    assert.ok(fs.existsSync(path.join(app, 'App.tsx')), 'the app has no App.tsx');
    assert.ok(!fs.existsSync(path.join(ctx.project, 'package.json')), 'a stray package.json stands in the project root');
  });

  await ctx.check('npx tsc --noEmit passes in the app', { needs: ['the tool creates MyReactNativeApp'] }, async () => {
    await runOk('npx', ['tsc', '--noEmit'], { cwd: app, logFile: ctx.log, timeoutMs: 5 * 60_000 });
  });
});
