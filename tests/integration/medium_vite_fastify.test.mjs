// Kind b with fastify and the Vite frontend.
import { mediumCase } from './lib/medium_case.mjs';

mediumCase('fastify', 5, 'vite');
