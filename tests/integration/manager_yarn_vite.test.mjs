// Kind b with express, the Vite frontend and yarn 1 (from the registry,
// pinned): yarn create vite, yarn installs in both directories, the image's
// stages install yarn themselves.
import { useManager } from './lib/managers.mjs';
import { mediumCase } from './lib/medium_case.mjs';

await useManager('yarn');
mediumCase('express', 10, 'vite', { pm: 'yarn' });
