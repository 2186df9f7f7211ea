// Kind b's pod of --deploy kubernetes, run as far as this machine allows:
// the Dockerfile's nginx and backend targets laid out and started as the
// Deployment's two containers, in one network namespace as a pod's
// containers share one, each as its user with a read-only root (nginx
// writing only to its emptyDirs: here the state directory of the suite's
// host nginx, which stands in for the image's), then probed and stopped as
// the kubelet does it.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { uidOf } from './container.mjs';
import { commandWords } from './dockerfile.mjs';
import { layoutFinalStage } from './image.mjs';
import { moveSitePaths, nginxCommand, siteFileOf, writeMainConfig } from './nginx.mjs';
import { expectPodStop, expectProbesPass, podNetwork, podOf, startPodContainer, userOf } from './pod.mjs';
import { runOk } from './processes.mjs';

export async function checkMediumPod(ctx, finalLayout, t) {
  const pod = await podOf(ctx.project, ctx.log);
  const nginxContainer = pod.podSpec.containers.find((c) => c.name === 'nginx');
  const backendContainer = pod.podSpec.containers.find((c) => c.name === 'backend');
  assert.ok(nginxContainer && backendContainer, 'the pod lacks its nginx or backend container');
  const dockerfile = fs.readFileSync(path.join(ctx.project, 'Dockerfile'), 'utf8');
  const stagesDir = path.join(ctx.dir, 'stages');
  const lay = (target) =>
    layoutFinalStage(dockerfile, ctx.project, path.join(ctx.dir, `pod-${target}`), stagesDir, ctx.log, { target, built: finalLayout.built });
  const backend = await lay('backend');
  const nginx = await lay('nginx');

  // The nginx target's own RUN lines, on its layout: edits of nginx's configuration.
  for (const step of nginx.stage.runs) {
    assert.match(step.command, /^sed -i /, `RUN ${step.command} in the nginx target: only sed edits are replayed here`);
    await runOk('/bin/sh', ['-c', step.command.replaceAll('/etc/nginx/', `${nginx.rootDir}/etc/nginx/`)], { logFile: ctx.log });
  }
  const port = nginxContainer.ports.find((p) => p.name === 'http').containerPort;
  assert.ok(port > 1024, `nginx's container port ${port} needs a privilege`);
  const siteFile = siteFileOf(nginx);
  assert.match(moveSitePaths(siteFile, nginx.rootDir), new RegExp(`listen\\s+${port}\\s*;`), `the nginx target does not listen on ${port}`);
  // The state directory stands for the emptyDirs; the main configuration lies outside it.
  const state = path.join(ctx.dir, 'pod-nginx-state');
  const config = writeMainConfig(siteFile, state);
  const conf = path.join(ctx.dir, 'pod-nginx.conf');
  fs.renameSync(config.conf, conf);

  const network = await podNetwork(ctx);
  const backendStarted = await startPodContainer(ctx, network, {
    words: commandWords(backend.stage.cmd),
    cwd: backend.workdir,
    env: { ...backend.stage.env, ...pod.env },
    user: userOf(pod.podSpec, backendContainer),
  });
  // the target's own command, on the host's nginx with the suite's configuration
  const [program, ...options] = commandWords(nginx.stage.cmd);
  assert.equal(program, 'nginx', 'the nginx target does not run nginx');
  const nginxStarted = await startPodContainer(ctx, network, {
    words: [...nginxCommand({ ...config, conf }), ...options],
    cwd: nginx.rootDir,
    env: {},
    user: userOf(pod.podSpec, nginxContainer),
    writable: [state],
  });
  await expectProbesPass(ctx, network, nginxContainer);
  await expectProbesPass(ctx, network, backendContainer);
  assert.equal(uidOf(backendStarted.pid1), userOf(pod.podSpec, backendContainer)[0], 'the backend runs as another user');
  assert.equal(uidOf(nginxStarted.pid1), userOf(pod.podSpec, nginxContainer)[0], 'nginx runs as another user');
  // nginx's image stops it with SIGQUIT, its graceful stop; node gets SIGTERM
  const seconds = await expectPodStop(ctx, network, pod.podSpec, {
    port,
    path: '/',
    stops: [
      { started: nginxStarted, signal: 'SIGQUIT', name: 'nginx' },
      { started: backendStarted, signal: 'SIGTERM', name: 'backend' },
    ],
  });
  t.diagnostic(`both containers ended ${seconds.toFixed(2)} s after their stop signals, the request in flight answered`);
}
