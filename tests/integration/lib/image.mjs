// Lays out a Dockerfile's final stage under a directory standing in for
// the image's /, without a container engine. What a build stage produced
// (its npm install, its compiled output) is taken from the project itself,
// where the case has produced it with the same tools: a path in a build
// stage is traced back through that stage's COPY from the build context.

import fs from 'node:fs';
import path from 'node:path';

import { parseStages } from './dockerfile.mjs';

// The host path behind an absolute path of a build stage.
function hostPathInStage(stages, stageName, stagePath, contextDir) {
  const stage = stages.find((s) => s.name === stageName) ?? stages[Number(stageName)];
  if (!stage) throw new Error(`COPY --from=${stageName}: the Dockerfile has no such stage`);
  // the last COPY into a path wins, as in the image
  for (const copy of [...stage.copies].reverse()) {
    if (copy.from !== null || copy.sources.length !== 1) continue;
    const dest = copy.destination;
    if (stagePath === dest || stagePath.startsWith(`${dest}/`)) {
      const rest = stagePath.slice(dest.length);
      return path.join(contextDir, copy.sources[0], rest);
    }
  }
  throw new Error(`COPY --from=${stageName} ${stagePath}: nothing in that stage is copied from the build context there`);
}

function copyInto(source, destination, intoDirectory) {
  if (!fs.existsSync(source)) throw new Error(`the image would copy ${source}, which does not exist`);
  const target = intoDirectory && !fs.statSync(source).isDirectory() ? path.join(destination, path.basename(source)) : destination;
  fs.mkdirSync(path.dirname(target), { recursive: true });
  // a directory's content goes into the target, as COPY does; symbolic
  // links (node_modules/.bin) stay links
  fs.cpSync(source, target, { recursive: true, verbatimSymlinks: true, force: true });
}

// Returns { stage, stages, rootDir, workdir, copied } with workdir the host
// path of the stage's working directory under rootDir.
export function layoutFinalStage(dockerfileText, contextDir, rootDir) {
  const stages = parseStages(dockerfileText);
  const stage = stages[stages.length - 1];
  const copied = [];
  for (const copy of stage.copies) {
    for (const source of copy.sources) {
      const hostSource =
        copy.from === null
          ? path.join(contextDir, source)
          : hostPathInStage(stages, copy.from, path.posix.resolve('/', source), contextDir);
      const destination = path.join(rootDir, copy.destination);
      copyInto(hostSource, destination, copy.intoDirectory);
      copied.push({ from: copy.from, source, destination: copy.destination, hostSource });
    }
  }
  const workdir = path.join(rootDir, stage.workdir);
  fs.mkdirSync(workdir, { recursive: true });
  return { stage, stages, rootDir, workdir, copied };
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
