// Kind b with express, create-react-app and pnpm (from the registry,
// pinned): create-react-app's own npm install gives way to pnpm's.
import { useManager } from './lib/managers.mjs';
import { mediumCase } from './lib/medium_case.mjs';

await useManager('pnpm');
mediumCase('express', 11, 'cra', { pm: 'pnpm' });
