// Ports and HTTP for the suite, all on this machine's loopback.

import http from 'node:http';
import net from 'node:net';
import { setTimeout as sleep } from 'node:timers/promises';

function canListen(port, host) {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.once('error', () => resolve(false));
    server.listen({ port, host, exclusive: true }, () => server.close(() => resolve(true)));
  });
}

// A port that nothing listens on, on every interface (the tool's probe and
// the generated servers listen on the wildcard address). Each case takes its
// ports from a block of its own, below the kernel's range for outgoing
// connections, so that parallel cases and npm's own connections never pick
// the same port.
const taken = new Set();
export async function freePort(block) {
  const first = 20000 + (block % 12) * 1000;
  for (let attempt = 0; attempt < 200; attempt++) {
    const port = first + Math.floor(Math.random() * 1000);
    if (taken.has(port)) continue;
    if ((await canListen(port, '::')) && (await canListen(port, '0.0.0.0'))) {
      taken.add(port);
      return port;
    }
  }
  throw new Error(`no free port in ${first}-${first + 999}`);
}

// Resolves when nothing listens on the port any more.
export async function waitUntilFree(port, timeoutMs = 10_000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (await canListen(port, '::')) return;
    await sleep(100);
  }
  throw new Error(`port ${port} is still in use after ${timeoutMs / 1000} s`);
}

// One request of any method, no retry; its answer as httpGet gives it.
export function requestOnce(method, url, { timeoutMs = 15_000, headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const request = http.request(url, { method, timeout: timeoutMs, headers: { connection: 'close', ...headers } }, (response) => {
      const chunks = [];
      response.on('data', (c) => chunks.push(c));
      response.on('end', () =>
        resolve({
          status: response.statusCode,
          headers: response.headers,
          bytes: Buffer.concat(chunks),
          body: Buffer.concat(chunks).toString(),
        }),
      );
      response.on('error', reject);
    });
    request.on('timeout', () => request.destroy(new Error(`${method} ${url} timed out`)));
    request.on('error', reject);
    request.end();
  });
}

// GET with retries while the server is not (yet) accepting connections.
// Any HTTP answer, also an error status, is returned as it is (the body
// undecoded: a compressed one too).
export async function httpGet(url, { timeoutMs = 15_000, headers = {} } = {}) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  while (Date.now() < deadline) {
    try {
      return await requestOnce('GET', url, { timeoutMs: Math.max(1000, deadline - Date.now()), headers });
    } catch (err) {
      lastError = err;
      await sleep(200);
    }
  }
  throw new Error(`GET ${url} got no answer within ${timeoutMs / 1000} s: ${lastError && lastError.message}`);
}

// GET until the answer has the status (a proxy answers 502 while the
// server behind it is still starting); returns that answer.
export async function httpGetStatus(url, status, { timeoutMs = 30_000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    last = await httpGet(url, { timeoutMs: Math.max(1000, deadline - Date.now()) });
    if (last.status === status) return last;
    await sleep(200);
  }
  throw new Error(`GET ${url} did not answer ${status} within ${timeoutMs / 1000} s; last ${last?.status}: ${last?.body.slice(0, 300)}`);
}
