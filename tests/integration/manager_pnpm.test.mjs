// Kind a with express and pnpm (from the registry, pinned): pnpm installs,
// writes pnpm-lock.yaml, and the image's stages install pnpm themselves and
// install exactly what the lock file holds.
import { useManager } from './lib/managers.mjs';
import { smallWebCase } from './lib/small_web_case.mjs';

await useManager('pnpm');
smallWebCase('express', 6, { pm: 'pnpm' });
