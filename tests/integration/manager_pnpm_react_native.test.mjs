// Kind c with pnpm (from the registry, pinned): the React Native CLI installs
// nothing, pnpm installs the app with npm's flat layout, and its TypeScript
// compiles.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { projectCase } from './lib/case.mjs';
import { expectLockFileOf, useManager } from './lib/managers.mjs';
import { runOk, tail } from './lib/processes.mjs';
import { listing, runGeruest } from './lib/project.mjs';

await useManager('pnpm');

projectCase('c --pm pnpm: React Native app', async (ctx) => {
  const app = path.join(ctx.project, 'MyReactNativeApp');
  const tool = 'the tool creates MyReactNativeApp with pnpm';

  await ctx.check(tool, {}, async () => {
    const result = await runGeruest(ctx.project, ['c', 'mobile-app'], ctx.log, ['--pm', 'pnpm']);
    assert.equal(result.code, 0, `geruest exited ${result.code ?? result.signal}:\n${tail(result.output)}`);
    const files = fs.existsSync(app) ? fs.readdirSync(app) : [];
    assert.ok(files.includes('package.json'), `no MyReactNativeApp/package.json; the project holds: ${listing(ctx.project)}`);
    expectLockFileOf(app, 'pnpm');
    assert.equal(fs.readFileSync(path.join(app, '.npmrc'), 'utf8'), 'node-linker=hoisted\n');
    // hoisted: the CLI's packages stand in node_modules itself, as Metro looks for them
    assert.ok(fs.existsSync(path.join(app, 'node_modules', 'react-native', 'package.json')), 'no node_modules/react-native');
    assert.ok(result.stdout.includes('cd MyReactNativeApp && pnpm exec react-native start'), `the next step does not start Metro with pnpm:\n${result.stdout}`);
  });

  await ctx.check('pnpm exec tsc --noEmit passes in the app', { needs: [tool] }, async () => {
    await runOk('pnpm', ['exec', 'tsc', '--noEmit'], { cwd: app, logFile: ctx.log, timeoutMs: 5 * 60_000 });
  });
});
