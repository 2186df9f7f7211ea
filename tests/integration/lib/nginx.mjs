// The image's nginx, run unprivileged under the layout's root: the site file
// is written by the Dockerfile's own RUN instruction (target moved under the
// root), and a small main configuration of ours includes it with every
// runtime path (pid, logs, temp files) in a state directory.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { childEnv, run, start, tail } from './processes.mjs';

// As root, nginx and its checks run as nobody; otherwise as ourselves.
function unprivileged() {
  if (process.getuid() !== 0) return {};
  return { uid: 65534, gid: 65534 };
}

// Runs the final stage's RUN instruction that writes the nginx site and
// returns the path of the written site file (under layout.rootDir).
export async function writeSiteFile(layout, logFile) {
  const runs = layout.stage.runs.filter((r) => /\/etc\/nginx\//.test(r.command));
  assert.equal(runs.length, 1, 'the final stage should have exactly one RUN instruction that writes the nginx site');
  const { command, workdir } = runs[0];
  const target = command.match(/\/etc\/nginx\/[^\s'"]+/)[0];
  const movedTarget = path.join(layout.rootDir, target);
  fs.mkdirSync(path.dirname(movedTarget), { recursive: true });
  const moved = command.replaceAll(target, movedTarget);
  const cwd = path.join(layout.rootDir, workdir);
  fs.mkdirSync(cwd, { recursive: true });
  const result = await run('/bin/sh', ['-c', moved], { cwd, logFile, timeoutMs: 30_000 });
  assert.equal(result.code, 0, `the nginx RUN instruction failed under sh:\n${tail(result.output)}`);
  assert.ok(fs.existsSync(movedTarget), `the nginx RUN instruction wrote no ${target}`);
  return movedTarget;
}

// Moves the site's absolute file-system paths (root, alias) under the
// layout's root, where the image's files are.
export function moveSitePaths(siteFile, rootDir) {
  const text = fs.readFileSync(siteFile, 'utf8');
  const moved = text.replace(/^(\s*(?:root|alias)\s+)(\/[^;\s]*)/gm, (_, directive, p) => `${directive}${path.join(rootDir, p)}`);
  fs.writeFileSync(siteFile, moved);
  return moved;
}

// Writes the main configuration and returns { conf, state, errorLog }.
export function writeMainConfig(siteFile, stateDir) {
  fs.mkdirSync(stateDir, { recursive: true });
  const ids = unprivileged();
  const conf = path.join(stateDir, 'nginx.conf');
  const errorLog = path.join(stateDir, 'error.log');
  fs.writeFileSync(
    conf,
    `worker_processes 1;
pid ${stateDir}/nginx.pid;
error_log ${errorLog} notice;
events { worker_connections 64; }
http {
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  access_log ${stateDir}/access.log;
  client_body_temp_path ${stateDir}/client_body;
  proxy_temp_path ${stateDir}/proxy;
  fastcgi_temp_path ${stateDir}/fastcgi;
  uwsgi_temp_path ${stateDir}/uwsgi;
  scgi_temp_path ${stateDir}/scgi;
  include ${siteFile};
}
`,
  );
  if (ids.uid !== undefined) {
    fs.chownSync(stateDir, ids.uid, ids.gid);
    fs.chmodSync(stateDir, 0o755);
  }
  return { conf, state: stateDir, errorLog };
}

function nginxArgs({ conf, state, errorLog }) {
  return ['-p', `${state}/`, '-c', conf, '-e', errorLog];
}

export async function nginxTest(config, logFile) {
  const result = await run('nginx', ['-t', ...nginxArgs(config)], { logFile, env: childEnv(), ...unprivileged(), timeoutMs: 30_000 });
  assert.equal(result.code, 0, `nginx -t rejects the site:\n${tail(result.output)}`);
}

export function startNginx(config, logFile) {
  return start('nginx', [...nginxArgs(config), '-g', 'daemon off;'], { logFile, env: childEnv(), ...unprivileged() });
}
