// --deploy kubernetes for every web kind, framework and frontend: the base
// builds with kustomize, every object fits the Kubernetes API schema, every
// pod meets the Pod Security Standard "restricted", and the values come from
// the answers. The projects are made with the end-to-end tests' stand-ins
// for npm and npx: what is checked here are the manifests, which no install
// changes (the real installs and images are the other cases' business).

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import YAML from 'yaml';

import { projectCase } from './lib/case.mjs';
import { buildBase, byKind, checkFieldNames, restrictedViolations, validateAgainstSchema } from './lib/kubernetes.mjs';
import { childEnv, run } from './lib/processes.mjs';
import { dockerignoreFilter } from './lib/stages.mjs';
import { runGeruest } from './lib/project.mjs';

const standin = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../e2e/standin');

const variants = [
  { name: 'a-express', args: ['-k', 'a', '-s', 'express', '--backend-port', '9123'], kind: 'a', port: 9123, backendPort: 9123 },
  { name: 'a-fastify', args: ['-k', 'a', '-s', 'fastify'], kind: 'a', port: 8800, backendPort: 8800 },
  { name: 'b-express-cra', args: ['-k', 'b', '-s', 'express', '--nginx-port', '8081'], kind: 'b', port: 8081, backendPort: 8800 },
  { name: 'b-fastify-cra', args: ['-k', 'b', '-s', 'fastify'], kind: 'b', port: 80, backendPort: 8800 },
  { name: 'b-express-vite', args: ['-k', 'b', '-s', 'express', '--frontend', 'vite', '--backend-port', '9400'], kind: 'b', port: 80, backendPort: 9400 },
  { name: 'b-fastify-vite', args: ['-k', 'b', '-s', 'fastify', '--frontend', 'vite'], kind: 'b', port: 80, backendPort: 8800 },
];

projectCase('kubernetes manifests', async (ctx) => {
  const bin = path.join(ctx.dir, 'bin');
  fs.mkdirSync(bin);
  for (const name of ['npm', 'npx', 'rm']) fs.copyFileSync(standin, path.join(bin, name));
  for (const name of ['npm', 'npx', 'rm']) fs.chmodSync(path.join(bin, name), 0o755);
  const bases = {};

  for (const variant of variants) {
    const project = path.join(ctx.dir, variant.name);
    let objects;
    await ctx.check(`${variant.name}: the tool writes the base`, {}, async () => {
      const result = await runGeruest(project, [], ctx.log, [...variant.args, '--name', 'shop', '--deploy', 'kubernetes', '-y'], {
        PATH: `${bin}:${childEnv().PATH}`,
        STANDIN_LOG: '',
      });
      assert.equal(result.code, 0, result.output);
    });
    await ctx.check(`${variant.name}: kustomize builds it`, { needs: [`${variant.name}: the tool writes the base`] }, async () => {
      objects = await buildBase(project, ctx.log);
      bases[variant.name] = objects;
      assert.deepEqual(objects.map((o) => o.kind).sort(), [
        'ConfigMap', 'Deployment', 'HorizontalPodAutoscaler', 'Ingress', 'PodDisruptionBudget', 'Secret', 'Service',
      ]);
    });
    const built = `${variant.name}: kustomize builds it`;
    await ctx.check(`${variant.name}: every object fits the API schema`, { needs: [built] }, async () => {
      await validateAgainstSchema(objects);
    });
    await ctx.check(`${variant.name}: every pod meets the restricted Pod Security Standard`, { needs: [built] }, async () => {
      assert.deepEqual(restrictedViolations(byKind(objects, 'Deployment').spec.template.spec), []);
    });
    await ctx.check(`${variant.name}: the Secret's .env stays out of git and out of the image`, { needs: [built] }, async () => {
      const secrets = 'deploy/kubernetes/.env';
      assert.ok(dockerignoreFilter(project)(secrets), `.dockerignore lets ${secrets} into the build context`);
      await run('git', ['init', '-q'], { cwd: project, logFile: ctx.log });
      const ignored = await run('git', ['check-ignore', '-q', secrets], { cwd: project, logFile: ctx.log });
      assert.equal(ignored.code, 0, `.gitignore does not keep ${secrets} out of git`);
    });
    await ctx.check(`${variant.name}: the values are the answers' and the compose file's`, { needs: [built] }, async () => {
      checkValues(objects, variant, fs.readFileSync(path.join(project, 'docker-compose.yml'), 'utf8'));
    });
  }
  await ctx.check('no object has a field the API does not know', {}, async () => {
    assert.equal(Object.keys(bases).length, variants.length, 'not every base was built');
    await checkFieldNames(bases, path.join(ctx.dir, 'typecheck'), ctx.log);
  });
}, { timeoutMs: 10 * 60_000 });

function checkValues(objects, variant, composeText) {
  const compose = YAML.parse(composeText);
  const service = compose.services.shop;
  const labels = service.labels;
  const rule = labels.find((l) => l.startsWith('traefik.http.routers.shop.rule='));
  const host = /Host\(`([^`]+)`\)/.exec(rule)?.[1];
  const published = Number(labels.find((l) => l.includes('loadbalancer.server.port=')).split('=')[1]);
  assert.equal(published, variant.port);

  const deployment = byKind(objects, 'Deployment');
  assert.equal(deployment.spec.replicas, 2);
  assert.equal(deployment.spec.strategy.rollingUpdate.maxUnavailable, 0);
  const pod = deployment.spec.template.spec;
  const containers = pod.containers;
  const http = containers.flatMap((c) => c.ports ?? []).find((p) => p.name === 'http');
  assert.ok(http, 'no container port named http');

  // The Service publishes the compose file's port and leads to the container port.
  const svc = byKind(objects, 'Service');
  assert.deepEqual(svc.spec.ports, [{ name: 'http', port: variant.port, targetPort: 'http' }]);
  assert.deepEqual(svc.spec.selector, deployment.spec.selector.matchLabels);
  assert.deepEqual(deployment.spec.template.metadata.labels, deployment.spec.selector.matchLabels);

  // The Ingress: Traefik, the compose host, the entry points and resolver of its labels.
  const ingress = byKind(objects, 'Ingress');
  assert.equal(ingress.spec.ingressClassName, 'traefik');
  assert.equal(ingress.spec.rules[0].host, host);
  assert.equal(ingress.spec.rules[0].http.paths[0].backend.service.name, svc.metadata.name);
  const entrypoints = labels.find((l) => l.startsWith('traefik.http.routers.shop.entrypoints=')).split('=')[1];
  const resolver = labels.find((l) => l.startsWith('traefik.http.routers.shop.tls.certresolver=')).split('=')[1];
  assert.equal(ingress.metadata.annotations['traefik.ingress.kubernetes.io/router.entrypoints'], entrypoints);
  assert.equal(ingress.metadata.annotations['traefik.ingress.kubernetes.io/router.tls.certresolver'], resolver);

  // The environment the backend reads.
  const config = byKind(objects, 'ConfigMap');
  assert.deepEqual(config.data, { NODE_ENV: 'production', PORT: String(variant.backendPort) });
  const backend = containers.find((c) => c.name === (variant.kind === 'a' ? 'app' : 'backend'));
  assert.ok(backend.envFrom.some((e) => e.configMapRef?.name === config.metadata.name));
  assert.ok(backend.envFrom.some((e) => e.secretRef?.name === byKind(objects, 'Secret').metadata.name));
  if (variant.kind === 'a') assert.equal(http.containerPort, variant.backendPort);

  // Probes: HTTP GET where the process answers 200 once it serves, on a
  // port the kubelet finds: a name among the probe's own container's ports
  // (it looks nowhere else), or a number of the pod's (kind b's backend:
  // nginx's, since the backend listens on the pod's loopback only).
  const paths = { app: '/', nginx: '/', backend: '/api/hello' };
  for (const c of containers) {
    for (const probe of ['startupProbe', 'readinessProbe', 'livenessProbe']) {
      assert.equal(c[probe]?.httpGet?.path, paths[c.name], `${c.name} ${probe}`);
      const port = c[probe].httpGet.port;
      if (typeof port === 'string') {
        assert.ok((c.ports ?? []).some((p) => p.name === port), `${c.name} ${probe}: no port named ${port} in its container`);
      } else {
        assert.equal(port, http.containerPort, `${c.name} ${probe}: not the pod's http port`);
      }
    }
    // It leaves the endpoints before the stop signal, and the grace period
    // covers the pause and the server's own deadline of 8 s.
    const pause = c.lifecycle?.preStop?.sleep?.seconds;
    assert.ok(pause > 0, `${c.name} has no preStop pause`);
    assert.ok(pod.terminationGracePeriodSeconds >= pause + 8, `${c.name}: grace period too short`);
    assert.ok(c.resources?.requests?.cpu && c.resources?.limits?.memory, `${c.name} has no requests and limits`);
  }
  // Written only where the processes write.
  const mounts = containers.flatMap((c) => (c.volumeMounts ?? []).map((m) => `${c.name}:${m.mountPath}`)).sort();
  assert.deepEqual(mounts, variant.kind === 'a' ? [] : ['nginx:/run', 'nginx:/var/cache/nginx']);

  const pdb = byKind(objects, 'PodDisruptionBudget');
  assert.deepEqual(pdb.spec.selector.matchLabels, deployment.spec.selector.matchLabels);
  const hpa = byKind(objects, 'HorizontalPodAutoscaler');
  assert.equal(hpa.apiVersion, 'autoscaling/v2');
  assert.equal(hpa.spec.scaleTargetRef.name, deployment.metadata.name);
  assert.equal(hpa.spec.metrics[0].resource.name, 'cpu');
  assert.ok(hpa.spec.minReplicas >= 2);
}
