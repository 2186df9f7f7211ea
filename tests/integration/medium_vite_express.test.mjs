// Kind b with express and the Vite frontend.
import { mediumCase } from './lib/medium_case.mjs';

mediumCase('express', 4, 'vite');
