// Kind a with fastify.
import { smallWebCase } from './lib/small_web_case.mjs';

smallWebCase('fastify', 1);
