// Child processes of the suite. Every child runs in a process group of its
// own, so that stopping it also stops what it started (npm's children, a
// shell's node, nginx's workers, Chromium's helpers). Groups still alive
// when the test process ends are killed, also on a signal.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

const liveGroups = new Set();

// integration.sh gives a directory where each group leaves its id, so that
// the script can kill what a crashed test process left behind.
const groupDir = process.env.GERUEST_IT_GROUP_DIR || '';

function remember(pid) {
  liveGroups.add(pid);
  if (groupDir) {
    try {
      fs.writeFileSync(path.join(groupDir, String(pid)), '');
    } catch {
      // the script's safety net is optional; the exit hook below still runs
    }
  }
}

function forget(pid) {
  liveGroups.delete(pid);
  if (groupDir) fs.rmSync(path.join(groupDir, String(pid)), { force: true });
}

function killGroup(pid, signal) {
  try {
    process.kill(-pid, signal);
  } catch {
    // already gone
  }
}

process.on('exit', () => {
  for (const pid of liveGroups) killGroup(pid, 'SIGKILL');
});
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(signal, () => {
    for (const pid of liveGroups) killGroup(pid, 'SIGKILL');
    process.exit(128 + (signal === 'SIGINT' ? 2 : signal === 'SIGTERM' ? 15 : 1));
  });
}

// The environment of every child: npx must not stop to ask before it
// installs a generator, and the caller's CI marker would make the React
// build treat lint warnings as errors, which a developer's machine and the
// container build do not do.
export function childEnv(extra = {}) {
  const env = { ...process.env, npm_config_yes: 'true', ...extra };
  delete env.CI;
  for (const [key, value] of Object.entries(extra)) {
    if (value === undefined) delete env[key];
  }
  return env;
}

// The environment of an app the suite starts (a backend, a printed command,
// an image's command): none of ours leaks into its choice of port, nor a
// package path into its module lookup.
export function appEnv(extra = {}) {
  return childEnv({ NODE_ENV: undefined, PORT: undefined, NODE_PATH: undefined, ...extra });
}

// Starts a program in a new process group. Its output is collected (and
// appended to logFile when given). Returns a handle with:
//   output()            stdout and stderr as interleaved text so far
//   waitForLine(re, ms) resolves with the first output line matching re
//   exited              promise of { code, signal }
//   stop()              SIGTERM to the group, SIGKILL after a grace period
// extraPipes: that many more pipes as descriptors 3, 4, ... (child.stdio[3] ...).
export function start(command, args, { cwd, env = childEnv(), input, logFile, uid, gid, extraPipes = 0 } = {}) {
  const child = spawn(command, args, {
    cwd,
    env,
    detached: true,
    stdio: [input === undefined ? 'ignore' : 'pipe', 'pipe', 'pipe', ...Array(extraPipes).fill('pipe')],
    uid,
    gid,
  });
  let text = '';
  let stdout = '';
  let stderr = '';
  const lineWaiters = [];
  const log = logFile ? fs.createWriteStream(logFile, { flags: 'a' }) : null;
  if (log) log.write(`\n$ (cd ${cwd || process.cwd()} && ${[command, ...args].join(' ')})\n`);

  if (child.pid !== undefined) remember(child.pid);

  function take(chunk, which) {
    const s = chunk.toString();
    text += s;
    if (which === 'out') stdout += s;
    else stderr += s;
    if (log) log.write(s);
    for (const waiter of [...lineWaiters]) waiter.check();
  }
  child.stdout.on('data', (c) => take(c, 'out'));
  child.stderr.on('data', (c) => take(c, 'err'));

  const exited = new Promise((resolve) => {
    let spawnError = null;
    child.once('error', (err) => {
      spawnError = err;
      if (child.pid === undefined) resolve({ code: null, signal: null, error: err });
    });
    child.once('close', (code, signal) => {
      if (child.pid !== undefined) forget(child.pid);
      for (const waiter of [...lineWaiters]) waiter.check(true);
      if (log) log.end();
      resolve({ code, signal, error: spawnError });
    });
  });

  if (input !== undefined) {
    child.stdin.on('error', () => {}); // a child that ends before reading all of it
    child.stdin.end(input);
  }

  let ended = false;
  exited.then(() => {
    ended = true;
  });

  function waitForLine(re, timeoutMs) {
    return new Promise((resolve, reject) => {
      const waiter = {
        check(closed = false) {
          const line = text.split(/\r?\n/).find((l) => re.test(l));
          if (line !== undefined) {
            finish();
            resolve(line);
          } else if (closed || ended) {
            finish();
            reject(new Error(`${command} ended before printing a line matching ${re}; its output:\n${tail(text)}`));
          }
        },
      };
      const timer = setTimeout(() => {
        finish();
        reject(new Error(`no line matching ${re} within ${timeoutMs / 1000} s; output so far:\n${tail(text)}`));
      }, timeoutMs);
      function finish() {
        clearTimeout(timer);
        const i = lineWaiters.indexOf(waiter);
        if (i >= 0) lineWaiters.splice(i, 1);
      }
      lineWaiters.push(waiter);
      waiter.check();
    });
  }

  async function stop(graceMs = 3000) {
    if (child.pid === undefined || ended) return exited;
    killGroup(child.pid, 'SIGTERM');
    const timer = setTimeout(() => killGroup(child.pid, 'SIGKILL'), graceMs);
    const result = await exited;
    clearTimeout(timer);
    // the leader may be gone while others of its group still run
    killGroup(child.pid, 'SIGKILL');
    return result;
  }

  return {
    child,
    exited,
    stop,
    waitForLine,
    output: () => text,
    stdout: () => stdout,
    stderr: () => stderr,
  };
}

// Runs a program to its end (killed after timeoutMs). Resolves with
// { code, signal, stdout, stderr, output, timedOut }.
export async function run(command, args, { timeoutMs = 10 * 60_000, ...options } = {}) {
  const proc = start(command, args, options);
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    proc.stop();
  }, timeoutMs);
  const { code, signal, error } = await proc.exited;
  clearTimeout(timer);
  // nothing the program started outlives it
  if (proc.child.pid !== undefined) killGroup(proc.child.pid, 'SIGKILL');
  return { code, signal, error, timedOut, stdout: proc.stdout(), stderr: proc.stderr(), output: proc.output() };
}

// Runs a program and fails with its output unless it exits 0.
export async function runOk(command, args, options = {}) {
  const result = await run(command, args, options);
  if (result.code !== 0) {
    const how = result.timedOut
      ? 'timed out'
      : result.error
        ? `failed to start (${result.error.message})`
        : result.signal
          ? `died by ${result.signal}`
          : `exited ${result.code}`;
    throw new Error(`${[command, ...args].join(' ')} (in ${options.cwd || process.cwd()}) ${how}:\n${tail(result.output)}`);
  }
  return result;
}

export function tail(text, lines = 40) {
  const all = text.trimEnd().split('\n');
  return (all.length > lines ? ['...', ...all.slice(-lines)] : all).join('\n');
}
