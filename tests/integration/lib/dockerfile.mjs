// Reads a Dockerfile the way the image builder does, far enough to lay out
// an image's final stage without a container engine: instructions with
// their line continuations joined, comments dropped, grouped into stages
// with their working directories.

import path from 'node:path';

// Instructions in order: { keyword, args } with keyword in upper case.
export function parseInstructions(text) {
  const instructions = [];
  let pending = '';
  for (const rawLine of text.split('\n')) {
    const line = rawLine.replace(/\r$/, '');
    // comment lines are dropped, also inside a continued instruction
    if (/^\s*#/.test(line)) continue;
    if (pending === '' && line.trim() === '') continue;
    const continued = /\\\s*$/.test(line);
    pending += continued ? line.replace(/\\\s*$/, '') : line;
    if (continued) continue;
    const match = pending.trim().match(/^(\S+)\s*([\s\S]*)$/);
    if (match) instructions.push({ keyword: match[1].toUpperCase(), args: match[2].trim() });
    pending = '';
  }
  if (pending.trim() !== '') throw new Error(`Dockerfile ends inside a continued instruction: ${pending.trim()}`);
  return instructions;
}

// The words of an exec-form ("JSON array") argument, or null for shell form.
export function execForm(args) {
  if (!args.startsWith('[')) return null;
  const words = JSON.parse(args);
  if (!Array.isArray(words) || !words.every((w) => typeof w === 'string')) {
    throw new Error(`not an exec form: ${args}`);
  }
  return words;
}

function splitFlags(args) {
  const flags = {};
  const words = execForm(args) ?? args.split(/\s+/).filter(Boolean);
  while (words.length && words[0].startsWith('--')) {
    const [name, value = ''] = words.shift().slice(2).split('=');
    flags[name] = value;
  }
  return { flags, words };
}

// Stages: { name, base, steps, copies, runs, env, expose, cmd, workdir,
// user, healthcheck }, healthcheck as { command } (its words).
// steps holds the WORKDIR, COPY and RUN instructions in order (copies and
// runs the latter two alone): { keyword, workdir } for WORKDIR,
// { keyword, from, sources, destination, intoDirectory } for COPY,
// { keyword, command, workdir } for RUN. Destinations and directories are
// absolute.
export function parseStages(text) {
  const stages = [];
  let stage = null;
  for (const { keyword, args } of parseInstructions(text)) {
    if (keyword === 'FROM') {
      const m = args.match(/^(?:--\S+\s+)*(\S+)(?:\s+AS\s+(\S+))?$/i);
      if (!m) throw new Error(`cannot read FROM ${args}`);
      stage = {
        base: m[1],
        name: m[2] || '',
        steps: [],
        copies: [],
        runs: [],
        env: {},
        expose: [],
        cmd: null,
        workdir: '/',
        user: null,
        healthcheck: null,
      };
      stages.push(stage);
      continue;
    }
    if (!stage) {
      if (keyword === 'ARG') continue;
      throw new Error(`${keyword} before the first FROM`);
    }
    switch (keyword) {
      case 'WORKDIR':
        stage.workdir = path.posix.resolve(stage.workdir, args);
        stage.steps.push({ keyword, workdir: stage.workdir });
        break;
      case 'COPY':
      case 'ADD': {
        const { flags, words } = splitFlags(args);
        if (words.length < 2) throw new Error(`cannot read ${keyword} ${args}`);
        const destination = words.pop();
        const copy = {
          keyword: 'COPY',
          from: flags.from ?? null,
          sources: words,
          destination: path.posix.resolve(stage.workdir, destination),
          intoDirectory: destination.endsWith('/') || words.length > 1,
        };
        stage.copies.push(copy);
        stage.steps.push(copy);
        break;
      }
      case 'RUN':
        stage.runs.push({ keyword, command: args, workdir: stage.workdir });
        stage.steps.push(stage.runs[stage.runs.length - 1]);
        break;
      case 'ENV': {
        // both forms: ENV KEY=value ... and ENV KEY value
        const pairs = [...args.matchAll(/(\w+)=("(?:[^"\\]|\\.)*"|\S+)/g)];
        if (pairs.length) for (const [, k, v] of pairs) stage.env[k] = v.replace(/^"|"$/g, '');
        else {
          const [k, ...rest] = args.split(/\s+/);
          stage.env[k] = rest.join(' ');
        }
        break;
      }
      case 'EXPOSE':
        stage.expose.push(...args.split(/\s+/).map((p) => parseInt(p, 10)));
        break;
      case 'CMD':
        stage.cmd = args;
        break;
      case 'USER':
        stage.user = args;
        break;
      case 'HEALTHCHECK': {
        // HEALTHCHECK [--option=value ...] CMD <command>; any other form (NONE) is refused loudly
        const m = args.match(/^(?:--\S+\s+)*CMD\s+([\s\S]+)$/i);
        if (!m) throw new Error(`cannot read HEALTHCHECK ${args}`);
        stage.healthcheck = { command: commandWords(m[1].trim()) };
        break;
      }
      default:
        break;
    }
  }
  if (stages.length === 0) throw new Error('no FROM in the Dockerfile');
  return stages;
}

// The command of a CMD as argv: exec form as it is, shell form as sh -c.
export function commandWords(cmdArgs) {
  return execForm(cmdArgs) ?? ['/bin/sh', '-c', cmdArgs];
}
