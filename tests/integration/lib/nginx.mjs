// The image's nginx under the layout's root: the site file is the one the
// Dockerfile copies in (its root moved under the layout's root), and a small
// main configuration of ours includes it with every runtime path (pid, logs,
// temp files) in a state directory. Run by the suite, it runs unprivileged;
// started by the image's start script as root, as in the image, its workers
// run as nobody.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { childEnv, run, start, tail } from './processes.mjs';

// As root, nginx and its checks run as nobody; otherwise as ourselves.
function unprivileged() {
  if (process.getuid() !== 0) return {};
  return { uid: 65534, gid: 65534 };
}

// The host path of the site file the final stage copies into nginx's
// configuration (under layout.rootDir).
export function siteFileOf(layout) {
  const copies = layout.copied.filter((c) => c.destination.startsWith('/etc/nginx/'));
  assert.equal(copies.length, 1, 'the final stage should copy exactly one file into /etc/nginx');
  const file = path.join(layout.rootDir, copies[0].destination);
  assert.ok(fs.statSync(file, { throwIfNoEntry: false })?.isFile(), `the final stage's ${copies[0].destination} is no file`);
  return file;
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
    `${ids.uid !== undefined ? 'user nobody nogroup;\n' : ''}worker_processes 1;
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

// The host's nginx with the suite's main configuration, as the first words
// of a command line (its own options may follow).
export function nginxCommand(config) {
  return [findNginx(), ...nginxArgs(config)];
}

export function startNginx(config, logFile) {
  return start('nginx', [...nginxArgs(config), '-g', 'daemon off;'], { logFile, env: childEnv(), ...unprivileged() });
}

// A directory with an "nginx" that runs the host's nginx with the suite's
// main configuration (exec: the caller's signals reach nginx itself).
export function nginxStandIn(config, dir) {
  fs.mkdirSync(dir, { recursive: true });
  const nginx = findNginx();
  const quoted = [nginx, ...nginxArgs(config)].map((w) => `'${w.replaceAll("'", "'\\''")}'`).join(' ');
  fs.writeFileSync(path.join(dir, 'nginx'), `#!/bin/sh\nexec ${quoted} "$@"\n`, { mode: 0o755 });
  return dir;
}

function findNginx() {
  for (const dir of (process.env.PATH || '').split(':').concat(['/usr/sbin', '/sbin'])) {
    const candidate = path.join(dir, 'nginx');
    if (dir.startsWith('/') && fs.existsSync(candidate)) return candidate;
  }
  throw new Error('no nginx on PATH');
}
