// Kind b with the real create-react-app, stopped by a SIGTERM to the tool
// alone (as a CI runner's cancel or a supervisor sends it) while the
// generator's npm install runs: the tool ends by SIGTERM, and no process of
// the run is left (none has its working directory in the project).
import assert from 'node:assert/strict';
import fs from 'node:fs';

import { projectCase } from './lib/case.mjs';
import { geruestBinary } from './lib/project.mjs';
import { start } from './lib/processes.mjs';

// "pid command line" of each process whose working directory is at or below dir.
function processesIn(dir) {
  const found = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let cwd;
    try {
      cwd = fs.readlinkSync(`/proc/${name}/cwd`);
    } catch {
      continue; // gone, or ended and not yet reaped
    }
    if (cwd !== dir && !cwd.startsWith(`${dir}/`)) continue;
    let command = '';
    try {
      command = fs.readFileSync(`/proc/${name}/cmdline`, 'utf8').replaceAll('\0', ' ').trim();
    } catch {
      // gone meanwhile
    }
    found.push(`${name} ${command}`);
  }
  return found;
}

function isZombie(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) === 'Z';
  } catch {
    return true;
  }
}

async function until(what, condition, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (!condition()) {
    if (Date.now() > deadline) throw new Error(`${what} did not come within ${timeoutMs / 1000} s`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

projectCase(
  'orphans: a SIGTERM to the tool during create-react-app\'s npm install leaves nothing running',
  async (ctx) => {
    fs.mkdirSync(ctx.project, { recursive: true });
    const tool = start(geruestBinary, ['-k', 'b', '--name', 'shop', '-s', 'express', '-y'], {
      cwd: ctx.project,
      logFile: ctx.log,
    });
    ctx.onEnd(() => tool.stop());

    await ctx.check('create-react-app\'s npm install runs', {}, async () => {
      await tool.waitForLine(/Installing packages/, 10 * 60_000);
      const frontend = `${ctx.project}/frontend`;
      await until(
        'an npm install in frontend/',
        () => processesIn(frontend).some((p) => / install\b/.test(p)),
        2 * 60_000,
      );
      // Well under way: it has started its own children and fetches
      // (killed at its very first instant, npm may still die with its parent).
      await new Promise((resolve) => setTimeout(resolve, 3000));
    });

    await ctx.check('the tool ends by SIGTERM and leaves no process of the run', { needs: ['create-react-app\'s npm install runs'] }, async () => {
      const running = processesIn(ctx.project);
      assert.ok(running.some((p) => / install\b/.test(p)), `no npm install to stop:\n${running.join('\n')}`);
      process.kill(tool.child.pid, 'SIGTERM');
      // The tool itself, not its output's end: what it left would hold that open.
      await until('the end of the tool', () => !fs.existsSync(`/proc/${tool.child.pid}`) || isZombie(tool.child.pid), 60_000);
      const left = processesIn(ctx.project);
      const { signal } = await tool.exited;
      assert.equal(signal, 'SIGTERM', tool.output().slice(-2000));
      assert.deepEqual(left, [], `still running in the project:\n${left.join('\n')}`);
      assert.match(tool.output(), /Der Lauf wurde durch SIGTERM unterbrochen\./);
    });
  },
  { timeoutMs: 20 * 60_000 },
);
