// The backend's linter as a developer runs it: npm run lint in backend/
// passes on the code the tool generated.

import path from 'node:path';

import { runOk } from './processes.mjs';

export const lintCheck = 'npm run lint in backend/ passes on the generated code';

export async function checkBackendLint(ctx) {
  await runOk('npm', ['run', 'lint'], { cwd: path.join(ctx.project, 'backend'), logFile: ctx.log, timeoutMs: 180_000 });
}
