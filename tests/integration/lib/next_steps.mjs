// The next steps the tool prints after a successful run ("Nächste
// Schritte:", "Next steps:"): each line a label, a colon and a command or an
// address, to be used exactly as printed.

import assert from 'node:assert/strict';

import { httpGet, waitUntilFree } from './network.mjs';
import { appEnv, start, tail } from './processes.mjs';

// The block's heading and labels in each language the tool speaks.
const texts = {
  de: {
    heading: 'Nächste Schritte:',
    startBackend: 'Backend starten',
    backendApi: 'Backend-API',
    startFrontend: 'Frontend starten',
    openInBrowser: 'Im Browser öffnen',
  },
  en: {
    heading: 'Next steps:',
    startBackend: 'Start the backend',
    backendApi: 'Backend API',
    startFrontend: 'Start the frontend',
    openInBrowser: 'Open in a browser',
  },
};

// The lines of the block by their labels, as printed in `language`.
export function nextSteps(stdout, language = 'de') {
  const lines = stdout.split('\n');
  const heading = texts[language].heading;
  const at = lines.indexOf(heading);
  assert.ok(at >= 0, `no "${heading}" block in the tool's output:\n${tail(stdout)}`);
  const steps = new Map();
  for (const line of lines.slice(at + 1)) {
    const match = /^  ([^:]+): +(.+)$/.exec(line);
    if (!match) break;
    steps.set(match[1], match[2]);
  }
  return steps;
}

// The text of one step: `step` names it in every language (startBackend,
// openInBrowser, ...).
export function nextStep(stdout, step, language = 'de') {
  const label = texts[language][step];
  assert.ok(label, `no next step "${step}" in ${language}`);
  const text = nextSteps(stdout, language).get(label);
  assert.ok(text, `the next steps have no "${label}" line:\n${tail(stdout)}`);
  return text;
}

// Runs a printed command line in a shell, in the directory the tool ran in,
// waits until the printed address answers, runs probe(response) and stops it.
export async function withPrintedCommand(ctx, { command, url, port, cwd }, probe) {
  const proc = start('/bin/sh', ['-c', command], { cwd, env: appEnv(), logFile: ctx.log });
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
