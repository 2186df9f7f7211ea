// The editor's configurations as VS Code on Linux starts them: each task's
// command (its Linux form) and each debug configuration's runtime, preloaded
// modules and program exist on this machine, and they work: the test
// configuration's run and npm test pass, "Debug Backend" serves, each kill task frees
// its port, and "Docker Build" passes only build arguments the Dockerfile
// declares, with an image name Docker accepts.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

import { parseInstructions } from './dockerfile.mjs';
import { httpGet, waitUntilFree } from './network.mjs';
import { childEnv, run, start, tail } from './processes.mjs';
import { readJson } from './project.mjs';

// The browsers VS Code's debugger looks for on Linux when a configuration
// names none.
const linuxBrowsers = ['google-chrome-stable', 'google-chrome', 'chromium-browser', 'chromium'];

// A Docker image reference: lower-case name components, an optional tag.
const imageReference = /^[a-z0-9]+(?:(?:\.|_|__|-+)[a-z0-9]+)*(?:\/[a-z0-9]+(?:(?:\.|_|__|-+)[a-z0-9]+)*)*(?::[\w][\w.-]{0,127})?$/;

function resolve(text, project) {
  // an input variable is the editor's own; it stands for one word here
  return text.replaceAll('${workspaceFolder}', project).replaceAll(/\$\{input:[^}]+\}/g, 'input');
}

async function onPath(word, cwd) {
  const { code } = await run('/bin/sh', ['-c', 'command -v "$1" >/dev/null', 'sh', word], { cwd, timeoutMs: 10_000 });
  return code === 0;
}

// Each task with its Linux form's command and working directory resolved.
function linuxTasks(project) {
  return readJson(path.join(project, '.vscode', 'tasks.json')).tasks.map((task) => {
    const form = task.linux ?? {};
    const command = form.command ?? task.command;
    assert.equal(typeof command, 'string', `task "${task.label}" has no command for Linux`);
    const cwd = resolve(form.options?.cwd ?? task.options?.cwd ?? '${workspaceFolder}', project);
    return { label: task.label, command: resolve(command, project), cwd };
  });
}

function debugConfigurations(project) {
  return readJson(path.join(project, '.vscode', 'launch.json')).configurations.map((configuration) => {
    const resolved = JSON.parse(resolve(JSON.stringify(configuration), project));
    return { ...resolved, cwd: resolved.cwd ?? project };
  });
}

// The node command line VS Code's debugger runs for a node configuration.
function nodeCommand(configuration) {
  return [configuration.runtimeExecutable ?? 'node', [...(configuration.runtimeArgs ?? []), configuration.program, ...(configuration.args ?? [])]];
}

async function checkProgramsExist(project) {
  const tasks = linuxTasks(project);
  const labels = new Set(tasks.map((t) => t.label));
  for (const task of tasks) {
    assert.ok(fs.statSync(task.cwd, { throwIfNoEntry: false })?.isDirectory(), `task "${task.label}": no directory ${task.cwd}`);
    for (const words of simpleCommands(task.command)) {
      const program = words.find((w) => !/^\w+=/.test(w));
      if (program) assert.ok(await onPath(program, task.cwd), `task "${task.label}": ${program} is not on this machine (${task.command})`);
    }
  }
  for (const configuration of debugConfigurations(project)) {
    const name = configuration.name;
    for (const key of ['preLaunchTask', 'postDebugTask']) {
      if (configuration[key]) assert.ok(labels.has(configuration[key]), `"${name}": no task "${configuration[key]}"`);
    }
    if (configuration.type === 'chrome') {
      const browser = configuration.runtimeExecutable;
      if (browser) assert.ok(await onPath(browser, project), `"${name}": no browser ${browser}`);
      else assert.ok((await Promise.all(linuxBrowsers.map((b) => onPath(b, project)))).some(Boolean), `"${name}": none of ${linuxBrowsers.join(', ')}`);
      continue;
    }
    assert.equal(configuration.type, 'node', `"${name}": a configuration of type ${configuration.type}`);
    const [runtime, args] = nodeCommand(configuration);
    assert.ok(await onPath(runtime, configuration.cwd), `"${name}": ${runtime} is not on this machine`);
    assert.ok(fs.statSync(configuration.program, { throwIfNoEntry: false })?.isFile(), `"${name}": no program ${configuration.program}`);
    // preloaded modules resolve from the working directory, as node looks for them
    const fromCwd = createRequire(path.join(configuration.cwd, 'noop.js'));
    args.forEach((arg, i) => {
      if (arg === '-r' || arg === '--require') assert.doesNotThrow(() => fromCwd.resolve(args[i + 1]), `"${name}": cannot load ${args[i + 1]}`);
    });
  }
}

// The test configuration's run: node's test runner reports passed tests and no failure.
async function checkTestRun(ctx) {
  const configuration = debugConfigurations(ctx.project).find((c) => c.runtimeArgs?.includes('--test'));
  assert.ok(configuration, 'no debug configuration runs the tests');
  const [runtime, args] = nodeCommand(configuration);
  const result = await run(runtime, args, {
    cwd: configuration.cwd,
    // the suite's own runner marks its children as its tests; this run is the editor's, not nested
    env: childEnv({ ...configuration.env, NODE_ENV: undefined, PORT: undefined, NODE_TEST_CONTEXT: undefined }),
    logFile: ctx.log,
    timeoutMs: 120_000,
  });
  expectPassingTests(configuration.name, result);
  // the package's test script runs the same test from a shell
  const npmTest = await run('npm', ['test'], {
    cwd: path.join(ctx.project, 'backend'),
    env: childEnv({ NODE_ENV: undefined, PORT: undefined, NODE_TEST_CONTEXT: undefined }),
    logFile: ctx.log,
    timeoutMs: 120_000,
  });
  expectPassingTests('npm test in backend/', npmTest);
}

function expectPassingTests(what, result) {
  assert.equal(result.code, 0, `"${what}" ended ${result.code ?? result.signal}:\n${tail(result.output)}`);
  assert.match(result.stdout, /pass [1-9]/, `"${what}" ran no passing test:\n${tail(result.output)}`);
  assert.match(result.stdout, /fail 0/, `"${what}":\n${tail(result.output)}`);
}

// "Debug Backend" as the debugger starts it (without the debugger) answers on the backend port.
async function checkDebugBackend(ctx, backendPort, probePath) {
  const configuration = debugConfigurations(ctx.project).find((c) => c.name === 'Debug Backend');
  assert.ok(configuration, 'no "Debug Backend" configuration');
  const [runtime, args] = nodeCommand(configuration);
  const proc = start(runtime, args, {
    cwd: configuration.cwd,
    env: childEnv({ ...configuration.env, NODE_ENV: undefined, PORT: undefined }),
    logFile: ctx.log,
  });
  try {
    const answer = httpGet(`http://127.0.0.1:${backendPort}${probePath}`, { timeoutMs: 60_000 });
    const died = proc.exited.then(({ code, signal }) => {
      throw new Error(`"Debug Backend" ended (${code ?? signal}):\n${tail(proc.output())}`);
    });
    const response = await Promise.race([answer, died]);
    assert.equal(response.status, 200, `"Debug Backend": GET ${probePath} answered ${response.status}`);
  } finally {
    await proc.stop();
    await waitUntilFree(backendPort);
  }
}

// Each kill task ends what listens on its port.
async function checkKillTasks(ctx) {
  for (const task of linuxTasks(ctx.project).filter((t) => /^Kill\d+$/.test(t.label))) {
    const port = Number(task.label.slice(4));
    const listener = start('node', ['-e', `require('net').createServer().listen(${port}, () => console.log('listening'))`], { logFile: ctx.log });
    try {
      await listener.waitForLine(/^listening$/, 10_000);
      const result = await run('/bin/sh', ['-c', task.command], { cwd: task.cwd, logFile: ctx.log, timeoutMs: 30_000 });
      assert.equal(result.code, 0, `task "${task.label}" (${task.command}) ended ${result.code ?? result.signal}:\n${tail(result.output)}`);
      const ended = await Promise.race([listener.exited.then(() => true), new Promise((r) => setTimeout(() => r(false), 5000))]);
      assert.ok(ended, `task "${task.label}" left the process on port ${port} running`);
    } finally {
      await listener.stop();
      await waitUntilFree(port);
    }
  }
}

// "Docker Build": docker build with the project as context, each build
// argument declared by an ARG of the Dockerfile, an image name Docker takes.
function checkDockerBuild(project) {
  const task = linuxTasks(project).find((t) => t.label === 'Docker Build');
  assert.ok(task, 'no "Docker Build" task');
  const commands = simpleCommands(task.command);
  assert.equal(commands.length, 1, `"Docker Build" runs more than docker build: ${task.command}`);
  const [program, subcommand, ...rest] = commands[0];
  assert.deepEqual([program, subcommand], ['docker', 'build'], task.command);
  const declared = new Set(
    parseInstructions(fs.readFileSync(path.join(project, 'Dockerfile'), 'utf8'))
      .filter((i) => i.keyword === 'ARG')
      .map((i) => i.args.split('=')[0].trim()),
  );
  const positional = [];
  for (let i = 0; i < rest.length; i++) {
    const word = rest[i];
    if (word === '--build-arg') {
      const name = rest[++i].split('=')[0];
      assert.ok(declared.has(name), `"Docker Build" passes --build-arg ${name}, which the Dockerfile does not declare`);
    } else if (word === '-t' || word === '--tag') {
      const tag = rest[++i];
      assert.match(tag, imageReference, `"Docker Build" tags the image "${tag}", which Docker refuses`);
    } else {
      positional.push(word);
    }
  }
  assert.deepEqual(positional.map((p) => path.resolve(task.cwd, p)), [project], `"Docker Build" builds another context: ${task.command}`);
}

export async function checkEditorConfigurations(ctx, { backendPort, probePath }) {
  await checkProgramsExist(ctx.project);
  checkDockerBuild(ctx.project);
  await checkKillTasks(ctx);
  await checkTestRun(ctx);
  await checkDebugBackend(ctx, backendPort, probePath);
}

// Splits a shell command string at & && ; and | (outside quotes) into its
// simple commands, each as a list of words with the quotes removed. Enough
// for the tasks' commands: fuser -k 8800/tcp, docker build -t shop .
function simpleCommands(script) {
  const commands = [];
  let words = [];
  let word = null;
  let quote = null;
  const endWord = () => {
    if (word !== null) words.push(word);
    word = null;
  };
  const endCommand = () => {
    endWord();
    if (words.length) commands.push(words);
    words = [];
  };
  for (let i = 0; i < script.length; i++) {
    const c = script[i];
    if (quote) {
      if (c === quote) quote = null;
      else if (c === '\\' && quote === '"' && i + 1 < script.length) word += script[++i];
      else word += c;
    } else if (c === "'" || c === '"') {
      quote = c;
      word = word ?? '';
    } else if (c === '\\' && i + 1 < script.length) {
      word = (word ?? '') + script[++i];
    } else if (/\s/.test(c)) {
      endWord();
    } else if (c === '&' || c === ';' || c === '|') {
      endCommand();
    } else {
      word = (word ?? '') + c;
    }
  }
  if (quote) throw new Error(`unclosed quote in: ${script}`);
  endCommand();
  return commands;
}
