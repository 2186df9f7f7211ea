// The "Nächste Schritte:" block the tool prints after a successful run: each
// line a label, a colon and a command or an address, to be used exactly as
// printed.

import assert from 'node:assert/strict';

import { httpGet, waitUntilFree } from './network.mjs';
import { childEnv, start, tail } from './processes.mjs';

export function nextSteps(stdout) {
  const lines = stdout.split('\n');
  const at = lines.indexOf('Nächste Schritte:');
  assert.ok(at >= 0, `no "Nächste Schritte:" block in the tool's output:\n${tail(stdout)}`);
  const steps = new Map();
  for (const line of lines.slice(at + 1)) {
    const match = /^  ([^:]+): +(.+)$/.exec(line);
    if (!match) break;
    steps.set(match[1], match[2]);
  }
  return steps;
}

export function nextStep(stdout, label) {
  const text = nextSteps(stdout).get(label);
  assert.ok(text, `the next steps have no "${label}" line:\n${tail(stdout)}`);
  return text;
}

// Runs a printed command line in a shell, in the directory the tool ran in,
// waits until the printed address answers, runs probe(response) and stops it.
export async function withPrintedCommand(ctx, { command, url, port, cwd }, probe) {
  const env = childEnv({ NODE_ENV: undefined, PORT: undefined, NODE_PATH: undefined });
  const proc = start('/bin/sh', ['-c', command], { cwd, env, logFile: ctx.log });
  try {
    const deadline = Date.now() + 90_000;
    let response;
    while (!response) {
      const ended = await Promise.race([proc.exited, new Promise((r) => setTimeout(() => r(null), 500))]);
      assert.equal(ended, null, `"${command}" ended (${ended?.code ?? ended?.signal}) before ${url} answered:\n${tail(proc.output())}`);
      response = await httpGet(url, { timeoutMs: 2_000 }).catch(() => null);
      assert.ok(response || Date.now() < deadline, `${url} gave no answer within 90 s of "${command}":\n${tail(proc.output())}`);
    }
    await probe(response);
  } finally {
    await proc.stop();
    await waitUntilFree(port);
  }
}
