// An image's final command started as the Deployment of --deploy kubernetes
// runs it, as far as this machine allows without a cluster: as the pod's
// user id, with the root file system read-only and only the emptyDir paths
// writable (a mount namespace of its own), with the ConfigMap's environment;
// then probed as the kubelet probes (HTTP GET on the probe's path and port
// within its timeout, 200 to 399 healthy) and stopped as the kubelet stops a
// pod: the preStop pause, then the stop signal, with a request in flight.

import assert from 'node:assert/strict';
import net from 'node:net';

import { childrenOf } from './container.mjs';
import { buildBase } from './kubernetes.mjs';
import { appEnv, start, tail } from './processes.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The pod as kustomize builds it, with the environment its ConfigMap gives.
export async function podOf(projectDir, logFile) {
  const objects = await buildBase(projectDir, logFile);
  const deployment = objects.find((o) => o.kind === 'Deployment');
  const config = objects.find((o) => o.kind === 'ConfigMap');
  return { spec: deployment.spec.template.spec, env: config.data };
}

// The user a container runs as: its own securityContext, else the pod's.
export function userOf(pod, container) {
  const uid = container.securityContext?.runAsUser ?? pod.securityContext?.runAsUser;
  const gid = container.securityContext?.runAsGroup ?? pod.securityContext?.runAsGroup ?? uid;
  assert.ok(Number.isInteger(uid), `container ${container.name} has no numeric user`);
  return [uid, gid];
}

// Starts words as PID 1 of new PID and mount namespaces in which / is
// mounted read-only, every directory of `writable` gets an empty tmpfs (an
// emptyDir), and the process runs as uid:gid. Returns { proc, pid1 }.
export async function startPodContainer(ctx, { words, cwd, env, user: [uid, gid], writable = [] }) {
  const script = [
    'set -e',
    'mount -o remount,bind,ro /',
    'for dir in $POD_WRITABLE; do mount -t tmpfs -o mode=1777 emptydir "$dir"; done',
    'unset POD_WRITABLE',
    `exec setpriv --reuid=${uid} --regid=${gid} --clear-groups -- "$@"`,
  ].join('\n');
  const proc = start('unshare', ['--mount', '--propagation', 'private', '--fork', '--pid', '--mount-proc', 'sh', '-c', script, 'pod', ...words], {
    cwd,
    env: appEnv({ ...env, POD_WRITABLE: writable.join(' ') }),
    logFile: ctx.log,
  });
  ctx.onEnd(() => proc.stop());
  let pid1 = 0;
  for (let i = 0; i < 100 && !pid1; i++) {
    [pid1 = 0] = childrenOf(proc.child.pid);
    if (!pid1) await sleep(50);
  }
  assert.ok(pid1, `unshare started no first process:\n${tail(proc.output())}`);
  return { proc, pid1 };
}

// One GET as the kubelet sends it: healthy for 200 to 399 within the
// probe's timeoutSeconds.
export async function probeOnce(port, probe) {
  const { path, port: named } = probe.httpGet;
  assert.ok(named, 'the probe names no port');
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), (probe.timeoutSeconds ?? 1) * 1000);
  try {
    const response = await fetch(`http://127.0.0.1:${port}${path}`, { signal: controller.signal, redirect: 'manual' });
    await response.arrayBuffer();
    return response.status;
  } catch (err) {
    return `no answer (${err.name})`;
  } finally {
    clearTimeout(timer);
  }
}

// The startup probe until it passes (within periodSeconds × failureThreshold),
// then readiness and liveness once each.
export async function expectProbesPass(port, container) {
  const startup = container.startupProbe;
  const deadline = Date.now() + startup.periodSeconds * startup.failureThreshold * 1000;
  let status;
  for (;;) {
    status = await probeOnce(port, startup);
    if (typeof status === 'number' && status >= 200 && status < 400) break;
    assert.ok(Date.now() < deadline, `${container.name}: the startup probe on ${startup.httpGet.path} never passed: ${status}`);
    await sleep(200);
  }
  for (const name of ['readinessProbe', 'livenessProbe']) {
    const answered = await probeOnce(port, container[name]);
    assert.ok(typeof answered === 'number' && answered >= 200 && answered < 400,
      `${container.name}: the ${name} on ${container[name].httpGet.path} answered ${answered}`);
  }
}

// A request whose headers are on their way when the stop comes: sent in two
// parts, the second after `signal` was sent. Resolves with the status line.
function requestAcross(port, path, signal) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    let answer = '';
    socket.setEncoding('utf8');
    socket.on('data', (chunk) => { answer += chunk; });
    socket.on('error', reject);
    socket.on('close', () => resolve(answer.split('\r\n')[0]));
    socket.on('connect', async () => {
      socket.write(`GET ${path} HTTP/1.1\r\nHost: pod\r\n`);
      await sleep(100);
      await signal();
      await sleep(300);
      socket.end('Connection: close\r\n\r\n');
    });
  });
}

// The kubelet's stop: the preStop pause, then the stop signal to PID 1 while a
// request is in flight; the request is answered and PID 1 ends with status
// 0 within what is left of the grace period. Resolves with the seconds from
// the signal to the end.
export async function expectPodStop(pod, started, { port, path, container, stopSignal = 'SIGTERM' }) {
  const pause = container.lifecycle.preStop.sleep.seconds;
  await sleep(pause * 1000);
  let signalled = 0;
  const status = await requestAcross(port, path, async () => {
    signalled = Date.now();
    process.kill(started.pid1, stopSignal);
  });
  assert.match(status, /^HTTP\/1\.1 200 /, `the request in flight at ${stopSignal} got "${status}"`);
  const left = (pod.terminationGracePeriodSeconds - pause) * 1000;
  const ended = await Promise.race([started.proc.exited, sleep(left).then(() => null)]);
  assert.ok(ended, `still running ${left / 1000} s after ${stopSignal}, the rest of the grace period:\n${tail(started.proc.output())}`);
  assert.equal(ended.code, 0, `ended with ${ended.code ?? ended.signal} after ${stopSignal}:\n${tail(started.proc.output())}`);
  return (Date.now() - signalled) / 1000;
}
