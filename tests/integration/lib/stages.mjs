// Builds a Dockerfile's build stage without a container engine, as the image
// builder would: the stage's COPY instructions take the build context (less
// what .dockerignore excludes) into a directory standing in for the stage's
// /, and its RUN instructions run there with sh. npm's global prefix points
// into that directory, so "npm install -g" installs for the stage alone and
// its programs come first on PATH, as in the image.
//
// Only the Node.js tools run this way; any other RUN instruction fails the
// build with its text, so that nothing else from a generated file is run on
// this machine.

import fs from 'node:fs';
import path from 'node:path';

import { childEnv, runOk } from './processes.mjs';

// .dockerignore patterns as a predicate over context-relative paths.
export function dockerignoreFilter(contextDir) {
  const file = path.join(contextDir, '.dockerignore');
  const rules = [];
  if (fs.existsSync(file)) {
    for (const raw of fs.readFileSync(file, 'utf8').split('\n')) {
      let line = raw.trim();
      if (line === '' || line.startsWith('#')) continue;
      const exception = line.startsWith('!');
      if (exception) line = line.slice(1).trim();
      line = path.posix.normalize(line).replace(/^\/+|\/+$/g, '');
      const pattern = line
        .split('/')
        .map((part) =>
          part === '**'
            ? '.*'
            : part.replace(/[.+^${}()|\\]/g, '\\$&').replace(/\*/g, '[^/]*').replace(/\?/g, '[^/]'),
        )
        .join('/');
      rules.push({ exception, re: new RegExp(`^${pattern}$`) });
    }
  }
  // a path is excluded when it or one of its parent directories matches
  // the last rule that speaks about it
  return (relative) => {
    const parts = relative.split('/');
    let excluded = false;
    for (let n = 1; n <= parts.length; n++) {
      const prefix = parts.slice(0, n).join('/');
      for (const rule of rules) if (rule.re.test(prefix)) excluded = !rule.exception;
      if (excluded) return true;
    }
    return false;
  };
}

export function copyFromContext(contextDir, source, destination, intoDirectory, excluded) {
  const from = path.join(contextDir, source);
  if (!fs.existsSync(from)) throw new Error(`COPY ${source}: not in the build context`);
  const target = intoDirectory && !fs.statSync(from).isDirectory() ? path.join(destination, path.basename(from)) : destination;
  fs.mkdirSync(path.dirname(target), { recursive: true });
  fs.cpSync(from, target, {
    recursive: true,
    verbatimSymlinks: true,
    filter: (p) => {
      const relative = path.relative(contextDir, p).split(path.sep).join('/');
      return relative === '' || !excluded(relative);
    },
  });
}

// The package managers besides npm come from their npm packages, installed by
// the stage itself (npm install -g), as in the image.
const allowedPrograms = new Set(['npm', 'npx', 'tsc', 'node', 'pnpm', 'yarn', 'bun']);

// Builds the named stage under stagesDir/<name> and returns that directory.
export async function buildStage(stages, name, contextDir, stagesDir, logFile) {
  const stage = stages.find((s) => s.name === name);
  if (!stage) throw new Error(`the Dockerfile has no stage ${name}`);
  if (stages.some((s) => s.name === stage.base)) throw new Error(`stage ${name} builds on another stage; not supported here`);
  const root = path.join(stagesDir, name);
  fs.rmSync(root, { recursive: true, force: true });
  const globalPrefix = path.join(root, 'usr', 'local');
  fs.mkdirSync(path.join(globalPrefix, 'bin'), { recursive: true });
  const excluded = dockerignoreFilter(contextDir);
  // The host's node and npm, and nothing a project put on PATH.
  const env = childEnv({
    npm_config_prefix: globalPrefix,
    PATH: [path.join(globalPrefix, 'bin'), path.dirname(process.execPath), '/usr/bin', '/bin'].join(':'),
    NODE_ENV: undefined,
    NODE_PATH: undefined,
    ...stage.env,
  });

  for (const step of stage.steps) {
    if (step.keyword === 'WORKDIR') {
      fs.mkdirSync(path.join(root, step.workdir), { recursive: true });
    } else if (step.keyword === 'COPY') {
      if (step.from !== null) throw new Error(`COPY --from inside build stage ${name}: not supported here`);
      for (const source of step.sources) {
        copyFromContext(contextDir, source, path.join(root, step.destination), step.intoDirectory, excluded);
      }
    } else if (step.keyword === 'RUN') {
      const program = step.command.trim().split(/\s+/)[0];
      if (!allowedPrograms.has(program) || /[;&|`$<>]/.test(step.command)) {
        throw new Error(`RUN ${step.command} in stage ${name}: only plain npm, npx, tsc, node, pnpm, yarn and bun commands are run here`);
      }
      const cwd = path.join(root, step.workdir);
      fs.mkdirSync(cwd, { recursive: true });
      await runOk('/bin/sh', ['-c', step.command], { cwd, env, logFile, timeoutMs: 20 * 60_000 });
    }
  }
  return root;
}
