// --git in a real run: the project directory is a repository with one first
// commit that holds the project, and nothing that .gitignore keeps out.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { runOk } from './processes.mjs';

// The run's own identity, so that the case does not depend on the machine's
// git configuration.
export const gitIdentity = {
  GIT_AUTHOR_NAME: 'Integration Test',
  GIT_AUTHOR_EMAIL: 'integration@example.com',
  GIT_COMMITTER_NAME: 'Integration Test',
  GIT_COMMITTER_EMAIL: 'integration@example.com',
};

async function git(ctx, args) {
  const { stdout } = await runOk('git', args, { cwd: ctx.project, logFile: ctx.log, timeoutMs: 60_000 });
  return stdout.split('\n').filter((line) => line !== '');
}

// The first commit's message and the line that names it, in the language
// of the run.
const commitTexts = {
  de: { subject: 'Projektgerüst von geruest', made: 'Git-Repository angelegt, erster Commit: „Projektgerüst von geruest“.' },
  en: { subject: 'Project skeleton by geruest', made: 'Git repository made, first commit: “Project skeleton by geruest”.' },
};

export async function checkFirstCommit(ctx, stdout, language = 'de') {
  const { subject, made } = commitTexts[language];
  assert.ok(stdout.split('\n').includes(made), `the tool did not say "${made}"`);
  assert.ok(fs.statSync(path.join(ctx.project, '.git')).isDirectory(), 'no .git directory');
  assert.deepEqual(await git(ctx, ['log', '--format=%s|%an <%ae>']), [
    `${subject}|${gitIdentity.GIT_AUTHOR_NAME} <${gitIdentity.GIT_AUTHOR_EMAIL}>`,
  ]);
  assert.deepEqual(await git(ctx, ['status', '--porcelain']), [], 'the work tree is not clean after the first commit');
  const files = await git(ctx, ['ls-files']);
  for (const file of ['.gitignore', 'Dockerfile', 'docker-compose.yml', 'backend/package.json', 'backend/package-lock.json', 'backend/src/index.ts']) {
    assert.ok(files.includes(file), `the first commit lacks ${file}`);
  }
  // The editor configurations and the example settings are the team's; the settings themselves are not.
  for (const file of ['.vscode/tasks.json', '.vscode/launch.json', 'backend/.env.example']) {
    assert.ok(files.includes(file), `the first commit lacks ${file}`);
  }
  assert.ok(!files.some((file) => file.split('/').pop() === '.env'), 'the first commit holds a .env');
  const installed = files.filter((file) => file.split('/').includes('node_modules'));
  assert.deepEqual(installed, [], 'the first commit holds installed packages');
  assert.ok(fs.existsSync(path.join(ctx.project, 'backend', 'node_modules')), 'no backend/node_modules to keep out');
}
