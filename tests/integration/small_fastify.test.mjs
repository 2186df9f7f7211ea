// Kind a with fastify, with the Kubernetes manifests beside the compose file.
import { smallWebCase } from './lib/small_web_case.mjs';

smallWebCase('fastify', 1, { kubernetes: true });
