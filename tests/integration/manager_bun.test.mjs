// Kind a with express and bun (from the registry, pinned): bun installs,
// writes bun.lock, and the image's stages install bun themselves.
import { useManager } from './lib/managers.mjs';
import { smallWebCase } from './lib/small_web_case.mjs';

await useManager('bun');
smallWebCase('express', 8, { pm: 'bun' });
