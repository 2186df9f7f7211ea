// Headless Chromium (Debian's chromium) loading a page, for the DOM that the
// page's scripts rendered.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { childEnv, run, tail } from './processes.mjs';

export async function renderedDom(url, workDir, logFile) {
  const profile = fs.mkdtempSync(path.join(workDir, 'chromium-'));
  const args = [
    '--headless',
    '--disable-gpu',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--user-data-dir=${profile}`,
    // the sandbox refuses to start as root; elsewhere it stays on
    ...(process.getuid() === 0 ? ['--no-sandbox'] : []),
    // lets the page's scripts run to quiet before the DOM is taken
    '--virtual-time-budget=10000',
    '--dump-dom',
    url,
  ];
  // HOME too, so that nothing lands in the user's own Chromium settings
  const result = await run('chromium', args, { env: childEnv({ HOME: profile }), logFile, timeoutMs: 120_000 });
  assert.equal(result.code, 0, `chromium exited ${result.code ?? result.signal}:\n${tail(result.stderr)}`);
  return result.stdout;
}
