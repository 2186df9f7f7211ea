// Kind a with express and --no-install, with yarn 1 (from the registry,
// pinned): nothing installed, every dependency declared; the printed install
// command, then every check of a full run.
import { useManager } from './lib/managers.mjs';
import { smallWebCase } from './lib/small_web_case.mjs';

await useManager('yarn');
smallWebCase('express', 7, { pm: 'yarn', noInstall: true });
