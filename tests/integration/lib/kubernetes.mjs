// The kustomize base of --deploy kubernetes, read the way a cluster reads
// it: built by kustomize (kubectl's own), each object checked against the
// Kubernetes API schema that the kubernetes-models package carries (its
// JSON-schema validation for types, required fields and enums; its
// TypeScript declarations, compiled with excess-property checks, for fields
// the API does not know), and each pod checked field by field against the
// Pod Security Standard "restricted".

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import YAML from 'yaml';

import { run } from './processes.mjs';

const require = createRequire(import.meta.url);

// kubectl kustomize's output, one object per document.
export async function buildBase(projectDir, logFile) {
  const result = await run('kubectl', ['kustomize', path.join(projectDir, 'deploy', 'kubernetes')], {
    cwd: projectDir,
    logFile,
    timeoutMs: 60_000,
  });
  assert.equal(result.code, 0, `kubectl kustomize failed:\n${result.stderr ?? ''}`);
  return YAML.parseAllDocuments(result.stdout).map((document) => document.toJS());
}

// The module of kubernetes-models that holds the object's kind.
function modelPath(object) {
  const [group, version] = object.apiVersion.includes('/') ? object.apiVersion.split('/') : ['', object.apiVersion];
  return ['kubernetes-models', ...(group ? [group] : []), version, object.kind].join('/');
}

// Validates each object against its JSON schema; throws with the schema's
// own message where one does not fit.
export async function validateAgainstSchema(objects) {
  for (const object of objects) {
    const module = await import(modelPath(object));
    const Model = module[object.kind];
    assert.ok(Model, `kubernetes-models has no ${object.apiVersion} ${object.kind}`);
    try {
      new Model(object).validate();
    } catch (err) {
      throw new Error(`${object.kind} ${object.metadata?.name}: ${err.message}`);
    }
  }
}

// Every field of every object must be one the API declares: the objects
// written as TypeScript constants of the models' interface types, which the
// compiler's excess-property check refuses to carry an unknown member.
// One compilation for all the bases given (name -> objects).
export async function checkFieldNames(bases, workDir, logFile) {
  const lines = [];
  let n = 0;
  for (const [name, objects] of Object.entries(bases)) {
    for (const object of objects) {
      const type = `I${object.kind}`;
      lines.push(`import type { ${type} as T${n} } from "${modelPath(object)}";`);
      lines.push(`// ${name}: ${object.kind} ${object.metadata?.name}`);
      lines.push(`export const object${n}: T${n} = ${JSON.stringify(object)};`);
      n += 1;
    }
  }
  fs.mkdirSync(workDir, { recursive: true });
  // resolved from the file's place: the suite's own packages
  const packages = path.resolve(path.dirname(require.resolve('kubernetes-models/package.json')), '..');
  fs.symlinkSync(packages, path.join(workDir, 'node_modules'));
  const file = path.join(workDir, 'manifests.ts');
  fs.writeFileSync(file, lines.join('\n') + '\n');
  const tsc = require.resolve('typescript/bin/tsc');
  const result = await run(
    process.execPath,
    [tsc, '--noEmit', '--strict', '--module', 'nodenext', '--moduleResolution', 'nodenext', '--skipLibCheck', file],
    { cwd: workDir, logFile, timeoutMs: 120_000 },
  );
  assert.equal(result.code, 0, `fields the Kubernetes API does not know:\n${result.stdout}${result.stderr ?? ''}`);
}

// The Pod Security Standard "restricted" (which includes "baseline"), as
// its controls are written, for one pod template: the list of what breaks it.
export function restrictedViolations(pod) {
  const v = [];
  const containers = [...(pod.initContainers ?? []), ...(pod.containers ?? []), ...(pod.ephemeralContainers ?? [])];
  const podContext = pod.securityContext ?? {};
  // baseline
  for (const field of ['hostNetwork', 'hostPID', 'hostIPC']) if (pod[field]) v.push(`${field} is set`);
  for (const volume of pod.volumes ?? []) {
    if (volume.hostPath) v.push(`volume ${volume.name} is a hostPath`);
    const allowed = ['configMap', 'csi', 'downwardAPI', 'emptyDir', 'ephemeral', 'persistentVolumeClaim', 'projected', 'secret'];
    const types = Object.keys(volume).filter((k) => k !== 'name');
    for (const t of types) if (!allowed.includes(t)) v.push(`volume ${volume.name} has the type ${t}`);
  }
  for (const sysctl of podContext.sysctls ?? []) v.push(`sysctl ${sysctl.name} is set`);
  if (podContext.seccompProfile && !['RuntimeDefault', 'Localhost'].includes(podContext.seccompProfile.type)) {
    v.push(`the pod's seccomp profile is ${podContext.seccompProfile.type}`);
  }
  if (podContext.runAsUser === 0) v.push('the pod runs as user 0');
  for (const c of containers) {
    const s = c.securityContext ?? {};
    const name = `container ${c.name}`;
    if (s.privileged) v.push(`${name} is privileged`);
    for (const port of c.ports ?? []) if (port.hostPort) v.push(`${name} uses the host port ${port.hostPort}`);
    if (s.procMount && s.procMount !== 'Default') v.push(`${name} has procMount ${s.procMount}`);
    if (s.windowsOptions?.hostProcess) v.push(`${name} is a host process`);
    // restricted
    if (s.allowPrivilegeEscalation !== false) v.push(`${name} does not set allowPrivilegeEscalation: false`);
    const runAsNonRoot = s.runAsNonRoot ?? podContext.runAsNonRoot;
    if (runAsNonRoot !== true) v.push(`${name} does not run as non-root`);
    const user = s.runAsUser ?? podContext.runAsUser;
    if (user === 0) v.push(`${name} runs as user 0`);
    // a numeric user, so that the kubelet can verify runAsNonRoot without the image's USER
    if (!Number.isInteger(user) || user <= 0) v.push(`${name} has no numeric user id above 0`);
    const seccomp = s.seccompProfile ?? podContext.seccompProfile;
    if (!seccomp || !['RuntimeDefault', 'Localhost'].includes(seccomp.type)) v.push(`${name} has no RuntimeDefault seccomp profile`);
    if (!(s.capabilities?.drop ?? []).includes('ALL')) v.push(`${name} does not drop ALL capabilities`);
    for (const cap of s.capabilities?.add ?? []) if (cap !== 'NET_BIND_SERVICE') v.push(`${name} adds ${cap}`);
    // and what this project asks beyond the standard: nothing written into the image
    if (s.readOnlyRootFilesystem !== true) v.push(`${name} has a writable root file system`);
  }
  return v;
}

// The base's object of that kind; a base without one fails the check.
export function byKind(objects, kind) {
  const object = objects.find((o) => o.kind === kind);
  assert.ok(object, `the base has no ${kind}; it has: ${objects.map((o) => o.kind).join(', ') || 'nothing'}`);
  return object;
}
