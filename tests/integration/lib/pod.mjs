// An image's final command started as the Deployment of --deploy kubernetes
// runs it, as far as this machine allows without a cluster: as the pod's
// user id, with the root file system read-only and only the emptyDir paths
// writable (a mount namespace of its own), with the ConfigMap's environment;
// then probed as the kubelet probes (HTTP GET on the probe's path and port
// within its timeout, 200 to 399 healthy) and stopped as the kubelet stops a
// pod: the preStop pause, then the stop signal, with a request in flight.

import assert from 'node:assert/strict';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';

import { childrenOf, commandOf } from './container.mjs';
import { buildBase, byKind } from './kubernetes.mjs';
import { appEnv, run, runOk, start, tail } from './processes.mjs';

const clientScript = path.join(path.dirname(fileURLToPath(import.meta.url)), 'pod_client.mjs');

// The pod as kustomize builds it, with the environment its ConfigMap gives.
export async function podOf(projectDir, logFile) {
  const objects = await buildBase(projectDir, logFile);
  return { podSpec: byKind(objects, 'Deployment').spec.template.spec, env: byKind(objects, 'ConfigMap').data };
}

// The user a container runs as: its own securityContext, else the pod's.
export function userOf(pod, container) {
  const uid = container.securityContext?.runAsUser ?? pod.securityContext?.runAsUser;
  const gid = container.securityContext?.runAsGroup ?? pod.securityContext?.runAsGroup ?? uid;
  assert.ok(Number.isInteger(uid), `container ${container.name} has no numeric user`);
  return [uid, gid];
}

// A network namespace of its own with its loopback up, as a pod has: its
// containers share it, and the checks reach them there. Removed at the end.
export async function podNetwork(ctx) {
  const name = `geruest-pod-${process.pid}-${Math.random().toString(36).slice(2, 8)}`;
  await runOk('ip', ['netns', 'add', name], { logFile: ctx.log });
  ctx.onEnd(() => runOk('ip', ['netns', 'delete', name], { logFile: ctx.log }));
  await runOk('ip', ['netns', 'exec', name, 'ip', 'link', 'set', 'lo', 'up'], { logFile: ctx.log });
  return name;
}

// Starts words as PID 1 of new PID and mount namespaces inside the pod's
// network namespace, in which / is mounted read-only, every directory of
// `writable` gets an empty tmpfs (an emptyDir), and the process runs as
// uid:gid. Returns { proc, pid1 }.
export async function startPodContainer(ctx, network, { words, cwd, env, user: [uid, gid], writable = [] }) {
  const script = [
    'set -e',
    'mount -o remount,bind,ro /',
    'for dir in $POD_WRITABLE; do mount -t tmpfs -o mode=1777 emptydir "$dir"; done',
    'unset POD_WRITABLE',
    `exec setpriv --reuid=${uid} --regid=${gid} --clear-groups -- "$@"`,
  ].join('\n');
  const proc = start('ip', ['netns', 'exec', network, 'unshare', '--mount', '--propagation', 'private', '--fork', '--pid', '--mount-proc', 'sh', '-c', script, 'pod', ...words], {
    cwd,
    env: appEnv({ ...env, POD_WRITABLE: writable.join(' ') }),
    logFile: ctx.log,
  });
  ctx.onEnd(() => proc.stop());
  let pid1 = 0;
  // ip netns exec becomes unshare, whose one child is the first process
  for (let i = 0; i < 100 && !pid1; i++) {
    if (commandOf(proc.child.pid) === 'unshare') [pid1 = 0] = childrenOf(proc.child.pid);
    if (!pid1) await sleep(50);
  }
  assert.ok(pid1, `unshare started no first process:\n${tail(proc.output())}`);
  return { proc, pid1 };
}

async function client(ctx, network, args) {
  const result = await run('ip', ['netns', 'exec', network, process.execPath, clientScript, ...args], { logFile: ctx.log, timeoutMs: 60_000 });
  assert.equal(result.code, 0, `the pod's client failed:\n${tail(result.output)}`);
  return result.stdout.trim();
}

// The port a probe reaches, as the kubelet finds it: a number as it is, a
// name among the probe's own container's ports only.
function probePort(container, probe) {
  const { port } = probe.httpGet;
  if (typeof port === 'number') return port;
  const named = (container.ports ?? []).find((p) => p.name === port);
  assert.ok(named, `${container.name}: its container has no port named ${port}, which its probe names`);
  return named.containerPort;
}

// One GET as the kubelet sends it: healthy for 200 to 399 within the
// probe's timeoutSeconds.
async function probeOnce(ctx, network, container, probe) {
  const port = probePort(container, probe);
  const answer = await client(ctx, network, ['probe', String(port), probe.httpGet.path, String(probe.timeoutSeconds ?? 1)]);
  return answer === 'none' ? 'no answer in time' : Number(answer);
}

const healthy = (status) => typeof status === 'number' && status >= 200 && status < 400;

// The startup probe until it passes (within periodSeconds × failureThreshold),
// then readiness and liveness once each.
export async function expectProbesPass(ctx, network, container) {
  const startup = container.startupProbe;
  const deadline = Date.now() + startup.periodSeconds * startup.failureThreshold * 1000;
  for (;;) {
    const status = await probeOnce(ctx, network, container, startup);
    if (healthy(status)) break;
    assert.ok(Date.now() < deadline, `${container.name}: the startup probe on ${startup.httpGet.path} never passed: ${status}`);
    await sleep(startup.periodSeconds * 1000);
  }
  for (const name of ['readinessProbe', 'livenessProbe']) {
    const status = await probeOnce(ctx, network, container, container[name]);
    assert.ok(healthy(status), `${container.name}: the ${name} on ${container[name].httpGet.path} answered ${status}`);
  }
}

// The kubelet's stop: the preStop pause, then each container's stop signal
// to its PID 1 while a request to `path` is in flight (its body half sent);
// the request is answered (by the server, whatever it makes of a POST there:
// not dropped, not refused with a 5xx) and every container ends with
// status 0 within what is left of the grace period. `stops`: [{ started, signal, name }]. Resolves with the
// seconds from the signal to the last end.
export async function expectPodStop(ctx, network, pod, { port, path, stops }) {
  const pause = Math.max(...pod.containers.map((c) => c.lifecycle.preStop.sleep.seconds));
  await sleep(pause * 1000);
  const signalled = Date.now();
  const status = await client(ctx, network, ['across', String(port), path, ...stops.map((s) => `${s.started.pid1}:${s.signal}`)]);
  assert.match(status, /^HTTP\/1\.1 [1-4]\d\d /, `the request in flight at the stop got "${status}"`);
  const left = (pod.terminationGracePeriodSeconds - pause) * 1000;
  for (const { started, signal, name } of stops) {
    const ended = await Promise.race([started.proc.exited, sleep(left).then(() => null)]);
    assert.ok(ended, `${name} still runs ${left / 1000} s after ${signal}:\n${tail(started.proc.output())}`);
    assert.equal(ended.code, 0, `${name} ended with ${ended.code ?? ended.signal} after ${signal}:\n${tail(started.proc.output())}`);
  }
  return (Date.now() - signalled) / 1000;
}
