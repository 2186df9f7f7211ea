// Headless Chromium (Debian's chromium) loading a page: for the DOM that the
// page's scripts rendered, and for the service worker that controls it.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { childEnv, run, start, tail } from './processes.mjs';

function chromiumArgs(profile) {
  return [
    '--headless',
    '--disable-gpu',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--user-data-dir=${profile}`,
    // the sandbox refuses to start as root; elsewhere it stays on
    ...(process.getuid() === 0 ? ['--no-sandbox'] : []),
  ];
}

export async function renderedDom(url, workDir, logFile) {
  const profile = fs.mkdtempSync(path.join(workDir, 'chromium-'));
  const args = [
    ...chromiumArgs(profile),
    // lets the page's scripts run to quiet before the DOM is taken
    '--virtual-time-budget=10000',
    '--dump-dom',
    url,
  ];
  // HOME too, so that nothing lands in the user's own Chromium settings
  const result = await run('chromium', args, { env: childEnv({ HOME: profile }), logFile, timeoutMs: 120_000 });
  assert.equal(result.code, 0, `chromium exited ${result.code ?? result.signal}:\n${tail(result.stderr)}`);
  return result.stdout;
}

// The DevTools protocol over the pipe pair Chromium reads on descriptor 3
// and writes on 4: JSON messages, each ended by a NUL byte.
function devTools(proc) {
  const [toBrowser, fromBrowser] = [proc.child.stdio[3], proc.child.stdio[4]];
  const pending = new Map();
  const listeners = new Set();
  let buffer = '';
  let lastId = 0;
  fromBrowser.on('data', (chunk) => {
    buffer += chunk.toString();
    for (let end = buffer.indexOf('\0'); end >= 0; end = buffer.indexOf('\0')) {
      const message = JSON.parse(buffer.slice(0, end));
      buffer = buffer.slice(end + 1);
      const waiter = pending.get(message.id);
      if (waiter) {
        pending.delete(message.id);
        if (message.error) waiter.reject(new Error(`${waiter.method}: ${message.error.message}`));
        else waiter.resolve(message.result);
      } else {
        for (const listener of listeners) listener(message);
      }
    }
  });
  const closed = proc.exited.then(({ code, signal }) => {
    throw new Error(`chromium ended (${code ?? signal}):\n${tail(proc.output())}`);
  });
  closed.catch(() => {});
  return {
    send(method, params = {}, sessionId) {
      const id = ++lastId;
      toBrowser.write(`${JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) })}\0`);
      return Promise.race([new Promise((resolve, reject) => pending.set(id, { resolve, reject, method })), closed]);
    },
    // calls fn with the params of every event of that name in that session
    on(method, sessionId, fn) {
      listeners.add((message) => message.method === method && message.sessionId === sessionId && fn(message.params));
    },
    // resolves on the next event of that name in that session
    next(method, sessionId) {
      return new Promise((resolve) => {
        const listener = (message) => {
          if (message.method !== method || message.sessionId !== sessionId) return;
          listeners.delete(listener);
          resolve(message.params);
        };
        listeners.add(listener);
      });
    },
  };
}

// Runs fn with a fresh Chromium over the DevTools pipe and one tab in it:
// fn({ browser, sessionId, page, evaluate, load }), where page sends a
// command to the tab, evaluate returns an expression's value (awaited), and
// load runs a navigation and waits for its load event. Chromium is stopped
// afterwards, and after two minutes at the most.
async function withTab(workDir, logFile, fn) {
  const profile = fs.mkdtempSync(path.join(workDir, 'chromium-'));
  const proc = start('chromium', [...chromiumArgs(profile), '--remote-debugging-pipe', 'about:blank'], {
    env: childEnv({ HOME: profile }),
    logFile,
    extraPipes: 2,
  });
  const timer = setTimeout(() => proc.stop(), 120_000);
  try {
    const browser = devTools(proc);
    const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await browser.send('Target.attachToTarget', { targetId, flatten: true });
    const page = (method, params) => browser.send(method, params, sessionId);
    const evaluate = async (expression) => {
      const { result, exceptionDetails } = await page('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
      assert.equal(exceptionDetails, undefined, `${expression}: ${JSON.stringify(exceptionDetails)}`);
      return result.value;
    };
    const load = async (navigate) => {
      const loaded = browser.next('Page.loadEventFired', sessionId);
      await navigate();
      await loaded;
    };
    await page('Page.enable');
    const value = await fn({ browser, sessionId, page, evaluate, load });
    await browser.send('Browser.close').catch(() => {});
    return value;
  } finally {
    clearTimeout(timer);
    await proc.stop();
  }
}

// 'activated' once a service worker of the page's registration is, or why not within 30 s.
const workerActivated = `Promise.race([
  navigator.serviceWorker.ready.then((registration) => {
    const worker = registration.active;
    return worker.state === 'activated' ? 'activated'
      : new Promise((resolve) => worker.addEventListener('statechange', () => worker.state === 'activated' && resolve('activated')));
  }),
  new Promise((resolve) => setTimeout(() => resolve('no service worker activated within 30 s'), 30000)),
])`;

// Installed before the page's own content runs, by the DevTools protocol,
// which the page's policy does not restrict: its Content-Security-Policy
// violations in window.__violations, each as "directive blockedURI".
function recordViolations(page, directive) {
  return page('Page.addScriptToEvaluateOnNewDocument', {
    source: `window.__violations = [];
      document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.${directive} + ' ' + e.blockedURI));`,
  });
}

// Loads the page, waits until a service worker of its registration is
// activated, reloads it, and returns what controls the reloaded page:
// { scriptURL, state } of navigator.serviceWorker.controller, or null.
export function serviceWorkerAfterReload(url, workDir, logFile) {
  return withTab(workDir, logFile, async ({ page, evaluate, load }) => {
    await load(() => page('Page.navigate', { url }));
    const state = await evaluate(workerActivated);
    assert.equal(state, 'activated', `${url}: ${state}`);
    await load(() => page('Page.reload'));
    return evaluate(
      'navigator.serviceWorker.controller && { scriptURL: navigator.serviceWorker.controller.scriptURL, state: navigator.serviceWorker.controller.state }',
    );
  });
}

// Loads the page, waits for its service worker, reloads it (now under the
// worker's control) and then opens apiUrl in the same tab. Returns the
// Content-Security-Policy violations of both loads (the page's own
// securitypolicyviolation events and the console's reports), the
// controller's script, and what the tab shows at apiUrl: its content type
// and text.
export function workerControlledVisit(url, apiUrl, workDir, logFile) {
  return withTab(workDir, logFile, async ({ browser, sessionId, page, evaluate, load }) => {
    const violations = [];
    browser.on('Log.entryAdded', sessionId, ({ entry }) => {
      if (/Content.Security.Policy/i.test(entry.text)) violations.push(`console: ${entry.text}`);
    });
    await page('Log.enable');
    await recordViolations(page, 'violatedDirective');
    await load(() => page('Page.navigate', { url }));
    const state = await evaluate(workerActivated);
    assert.equal(state, 'activated', `${url}: ${state}`);
    // what a late script or style of the page would have reported
    await sleep(500);
    violations.push(...(await evaluate('window.__violations')).map((v) => `first load: ${v}`));
    await load(() => page('Page.reload'));
    await sleep(500);
    violations.push(...(await evaluate('window.__violations')).map((v) => `reload: ${v}`));
    const controller = await evaluate('navigator.serviceWorker.controller?.scriptURL ?? null');
    await load(() => page('Page.navigate', { url: apiUrl }));
    const shown = await evaluate('({ contentType: document.contentType, text: document.body ? document.body.innerText : "" })');
    return { violations, controller, ...shown };
  });
}

// Loads the page and returns { violations, value }: the Content-Security-
// Policy violations the page reported while it loaded (each as
// "directive blockedURI"), and the value of expression evaluated after the
// load.
export function securityPolicyViolations(url, expression, workDir, logFile) {
  return withTab(workDir, logFile, async ({ page, evaluate, load }) => {
    await recordViolations(page, 'effectiveDirective');
    await load(() => page('Page.navigate', { url }));
    // reports come as events after the load, too
    await sleep(500);
    return evaluate(`({ violations: window.__violations, value: (${expression}) })`);
  });
}
