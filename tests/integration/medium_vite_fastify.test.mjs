// Kind b with fastify and the Vite frontend, with the Kubernetes manifests.
import { mediumCase } from './lib/medium_case.mjs';

mediumCase('fastify', 5, 'vite', { kubernetes: true });
