// The package managers besides npm, as a user of one has it: installed from
// the npm registry in a pinned version into a prefix of the case file's own,
// whose bin directory then leads PATH for the tool, the printed commands and
// the tasks. Each case file runs in a process of its own, so the PATH is its
// alone.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { runOk } from './processes.mjs';
import { skipReason } from './project.mjs';

// The versions the suite installs (read from the registry on 2027-01-03).
export const pinned = {
  pnpm: 'pnpm@10.34.11',
  yarn: 'yarn@1.22.22',
  bun: 'bun@1.2.9',
};

// Installs the manager and puts it first on PATH; returns its bin directory
// (nothing when the suite is skipped).
export async function useManager(name) {
  if (skipReason) return '';
  const base = process.env.GERUEST_IT_TMP || os.tmpdir();
  const prefix = fs.mkdtempSync(path.join(base, `geruest-it-${name}-`));
  process.on('exit', () => fs.rmSync(prefix, { recursive: true, force: true }));
  await runOk('npm', ['install', '-g', '--prefix', prefix, '--no-audit', '--no-fund', pinned[name]], {
    logFile: path.join(prefix, 'install.log'),
    timeoutMs: 10 * 60_000,
  });
  const bin = path.join(prefix, 'bin');
  process.env.PATH = `${bin}:${process.env.PATH}`;
  return bin;
}

// What each manager writes beside package.json.
export const lockFiles = { npm: 'package-lock.json', pnpm: 'pnpm-lock.yaml', yarn: 'yarn.lock', bun: 'bun.lock' };

// The directory holds the manager's lock file and, unless the manager is
// npm, no package-lock.json beside it.
export function expectLockFileOf(dir, pm) {
  const files = fs.readdirSync(dir);
  assert.ok(files.includes(lockFiles[pm]), `no ${path.join(dir, lockFiles[pm])}; ${dir} holds ${files.join(', ')}`);
  if (pm !== 'npm') assert.ok(!files.includes('package-lock.json'), `a package-lock.json beside ${lockFiles[pm]} in ${dir}`);
}
