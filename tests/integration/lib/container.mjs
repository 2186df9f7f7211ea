// The final stage's command run as a container runs it, without a container
// engine: PID 1 of a PID namespace of its own (unshare -fp --mount-proc), as
// the stage's USER, with the stage's environment, in its working directory
// under the layout's root. Needs root (for unshare and the change of user).
//
// Only the programs differ from the image's: node, bash and setpriv are the
// host's, and nginx is the host's with the suite's main configuration (a
// directory on PATH holds a stand-in that adds it).

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { commandWords } from './dockerfile.mjs';
import { appEnv, run, start, tail } from './processes.mjs';

export const containerSkip = process.getuid() === 0 ? false : 'needs root (unshare, change of user)';

// The ids behind the names a USER instruction gives: the Node images' user.
const knownUsers = { root: [0, 0], node: [1000, 1000] };

function userIds(user) {
  if (!user) return [0, 0];
  const [name, group] = user.split(':');
  const ids = /^\d+$/.test(name) ? [Number(name), Number(group ?? name)] : knownUsers[name];
  assert.ok(ids, `USER ${user}: not a user this replay knows`);
  return ids;
}

// The host pids of the children of a process.
export function childrenOf(pid) {
  const children = [];
  let tasks = [];
  try {
    tasks = fs.readdirSync(`/proc/${pid}/task`);
  } catch {
    return children;
  }
  for (const task of tasks) {
    try {
      const text = fs.readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim();
      if (text) children.push(...text.split(/\s+/).map(Number));
    } catch {
      // the task ended meanwhile
    }
  }
  return children;
}

export function commandOf(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '';
  }
}

// The real user id of a process.
export function uidOf(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(status.match(/^Uid:\s+(\d+)/m)[1]);
}

// The environment the container's processes get: the image's, on the
// host's PATH (after the stand-ins' directory, when given), and extra as
// "docker run -e" would add it.
export function containerEnv(layout, { binDir, extra = {} } = {}) {
  const hostPath = process.env.PATH || '/usr/bin:/bin';
  return appEnv({
    ...layout.stage.env,
    PATH: binDir ? `${binDir}:${hostPath}` : hostPath,
    ...extra,
  });
}

// Starts the stage's CMD as PID 1. Returns { proc, pid1, command }: proc
// the unshare process, pid1 the host pid of the namespace's first process
// once it is there, command the stage's command as words.
export async function startContainer(ctx, layout, { binDir, extra } = {}) {
  assert.ok(layout.stage.cmd, 'the final stage has no CMD');
  const [uid, gid] = userIds(layout.stage.user);
  const asUser = uid === 0 ? [] : ['setpriv', `--reuid=${uid}`, `--regid=${gid}`, '--clear-groups'];
  const words = commandWords(layout.stage.cmd);
  const proc = start('unshare', ['--fork', '--pid', '--mount-proc', ...asUser, ...words], {
    cwd: layout.workdir,
    env: containerEnv(layout, { binDir, extra }),
    logFile: ctx.log,
  });
  ctx.onEnd(() => proc.stop());
  let pid1 = 0;
  for (let i = 0; i < 100 && !pid1; i++) {
    [pid1 = 0] = childrenOf(proc.child.pid);
    if (!pid1) await sleep(50);
  }
  assert.ok(pid1, `unshare started no first process:\n${tail(proc.output())}`);
  return { proc, pid1, command: words };
}

// Sends the signal to the container's PID 1 and waits at most timeoutMs for
// its end. Resolves with { code, signal, seconds } or { timedOut: true }.
export async function signalContainer(container, signal, timeoutMs = 5000) {
  const started = Date.now();
  process.kill(container.pid1, signal);
  return endOf(container, started, timeoutMs);
}

export async function endOf(container, started, timeoutMs) {
  const ended = await Promise.race([container.proc.exited, sleep(timeoutMs).then(() => null)]);
  if (!ended) return { timedOut: true, seconds: (Date.now() - started) / 1000 };
  return { code: ended.code, signal: ended.signal, seconds: (Date.now() - started) / 1000 };
}

// The stage's HEALTHCHECK command, run as the container's user with its
// environment; resolves with its exit status.
export async function runHealthcheck(ctx, layout) {
  assert.ok(layout.stage.healthcheck, 'the final stage has no HEALTHCHECK');
  const [uid, gid] = userIds(layout.stage.user);
  const [program, ...args] = layout.stage.healthcheck.command;
  const result = await run(program, args, { cwd: layout.workdir, env: containerEnv(layout), logFile: ctx.log, uid, gid, timeoutMs: 30_000 });
  return result.code;
}

// The apparent size of a directory tree in bytes (links not followed).
export function treeSize(dir) {
  let total = 0;
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, entry.name);
    if (entry.isDirectory()) total += treeSize(p);
    else total += fs.lstatSync(p).size;
  }
  return total;
}
