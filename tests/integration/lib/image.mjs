// Lays out a Dockerfile's final stage under a directory standing in for
// the image's /, without a container engine. The build stages that it
// copies from are built first, each in a directory of its own (stages.mjs).

import fs from 'node:fs';
import path from 'node:path';

import { parseStages } from './dockerfile.mjs';
import { buildStage, copyFromContext, dockerignoreFilter } from './stages.mjs';

function copyInto(source, destination, intoDirectory) {
  if (!fs.existsSync(source)) throw new Error(`the image would copy ${source}, which its build stage did not produce`);
  const target = intoDirectory && !fs.statSync(source).isDirectory() ? path.join(destination, path.basename(source)) : destination;
  fs.mkdirSync(path.dirname(target), { recursive: true });
  // a directory's content goes into the target, as COPY does; symbolic
  // links (node_modules/.bin) stay links
  fs.cpSync(source, target, { recursive: true, verbatimSymlinks: true, force: true });
}

// What a build stage's base image brings along that a final stage may copy
// from it: the Node images' node binary, which here is the host's own (the
// stages run on it as well).
function baseImageFile(stages, stageName, source) {
  const base = stages.find((s) => s.name === stageName)?.base ?? '';
  if (/^node:/.test(base) && source === '/usr/local/bin/node') return process.execPath;
  return null;
}

// Returns { stage, stages, rootDir, workdir, copied, built } with workdir the
// host path of the stage's working directory under rootDir. The build stages
// go to stagesDir; `built` (stage name to directory) may come from an
// earlier layout of the same Dockerfile, which it then reuses. `target`
// names another stage than the last, as docker build --target does.
export async function layoutFinalStage(dockerfileText, contextDir, rootDir, stagesDir, logFile, { target, built = new Map() } = {}) {
  const stages = parseStages(dockerfileText);
  const stage = target ? stages.find((s) => s.name === target) : stages[stages.length - 1];
  if (!stage) throw new Error(`the Dockerfile has no stage ${target}`);
  const excluded = dockerignoreFilter(contextDir);
  const copied = [];
  for (const copy of stage.copies) {
    if (copy.from === null) {
      for (const source of copy.sources) {
        copyFromContext(contextDir, source, path.join(rootDir, copy.destination), copy.intoDirectory, excluded);
        copied.push({ from: null, source, destination: copy.destination });
      }
      continue;
    }
    if (!built.has(copy.from)) built.set(copy.from, await buildStage(stages, copy.from, contextDir, stagesDir, logFile));
    for (const source of copy.sources) {
      const inStage = path.join(built.get(copy.from), path.posix.resolve('/', source));
      const standIn = fs.existsSync(inStage) ? null : baseImageFile(stages, copy.from, path.posix.resolve('/', source));
      const hostSource = standIn ?? inStage;
      if (standIn) {
        // linked, not copied: the binary is large, and the layout only needs it to be there
        const target = copy.intoDirectory ? path.join(rootDir, copy.destination, path.basename(source)) : path.join(rootDir, copy.destination);
        fs.mkdirSync(path.dirname(target), { recursive: true });
        fs.symlinkSync(standIn, target);
      } else {
        copyInto(hostSource, path.join(rootDir, copy.destination), copy.intoDirectory);
      }
      copied.push({ from: copy.from, source, destination: copy.destination, hostSource });
    }
  }
  const workdir = path.join(rootDir, stage.workdir);
  fs.mkdirSync(workdir, { recursive: true });
  return { stage, stages, rootDir, workdir, copied, built };
}

// Node finds packages in node_modules of every directory above a script;
// one above the stand-in root would let the layout run on packages the
// image does not hold.
export function assertNoNodeModulesAbove(dir) {
  for (let d = path.dirname(dir); ; d = path.dirname(d)) {
    if (fs.existsSync(path.join(d, 'node_modules'))) {
      throw new Error(`${d}/node_modules would be found from the image layout; choose another GERUEST_IT_TMP`);
    }
    if (path.dirname(d) === d) break;
  }
}
