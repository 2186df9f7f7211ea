// Kind b with fastify.
import { mediumCase } from './lib/medium_case.mjs';

mediumCase('fastify', 3);
